package com.velto.vrx.test;

import com.velto.vrx.emulator.ConsoleDevice;

/** A host that stops the emulator while it starts, run by a launcher in a
 *  process of its own. Arguments: "close" (the window closes itself, after
 *  the time that R740_WINDOW_CLOSE_MS gives) or "shutdown" followed by the
 *  milliseconds after the start of devicePowerOn at which another thread
 *  calls deviceShutdown. Prints every device state (the console front end's
 *  device); main returns once state 3 has been reported, and the process
 *  must then end. Runs on the front ends' class path. */
public final class StopDuringStart {
    private static final long STATE_WAIT_MS = 60000;

    private StopDuringStart() {}

    public static void main(String[] args) throws Exception {
        final ConsoleDevice device = new ConsoleDevice();
        device.registerDeviceListener();
        device.registerDeviceLogListener();
        device.deviceInitialize();
        if (args.length == 2 && args[0].equals("shutdown")) {
            final long delay = Long.parseLong(args[1]);
            final long powerOn = System.nanoTime();
            final Thread stopper = new Thread(() -> {
                // The moment of the stop is the test's input, not a wait for
                // anything.
                final long left = delay - (System.nanoTime() - powerOn) / 1000000;
                try {
                    if (left > 0) Thread.sleep(left);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
                System.out.println("deviceShutdown at " + (System.nanoTime() - powerOn) / 1000000 + " ms");
                device.deviceShutdown();
            }, "stopper");
            stopper.start();
            device.devicePowerOn();
            stopper.join(STATE_WAIT_MS);
        } else {
            device.devicePowerOn();
        }
        if (!device.awaitState(3, STATE_WAIT_MS)) {
            System.out.println("no state 3 within " + STATE_WAIT_MS + " ms");
            System.exit(1);
        }
        System.out.println("main ends");
    }
}
