package com.velto.vrx.emulator;

/** The emulator's front end: powers the device on. With the emulator's own
 *  window the power-on returns when the window has been closed; without it
 *  the device runs until the program is interrupted. */
public final class Emulator {
    private Emulator() {}

    /** The console device, noting the thread that shut it down. */
    static final class Device extends ConsoleDevice {
        private Thread shutDownOn;
        private boolean ran;

        @Override
        public void deviceStateChanged(int newState) {
            synchronized (this) {
                if (newState == 2) ran = true;
                if (newState == 3 && shutDownOn == null) shutDownOn = Thread.currentThread();
            }
            super.deviceStateChanged(newState);
        }

        synchronized Thread shutDownOn() {
            return shutDownOn;
        }

        synchronized boolean ran() {
            return ran;
        }
    }

    public static void main(String[] args) throws Exception {
        final Device device = new Device();
        device.registerDeviceListener();
        device.registerDeviceLogListener();
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            if (device.state() < 3) device.deviceShutdown();
        }));
        device.deviceInitialize();
        device.devicePowerOn();
        // A refused start (its reason is on standard error) ends in state 3
        // without the device having run; a window closed while the device
        // was starting ends there too, but as the user asked.
        if (device.state() == 3 && !device.ran() && device.startRefused()) {
            System.err.println("The emulator did not start.");
            System.exit(1);
        }
        // The window's message loop runs inside devicePowerOn: its close
        // shuts the device down on this thread.
        if (device.state() == 3 && device.shutDownOn() == Thread.currentThread()) {
            System.out.println("The emulator window has closed.");
        }
        // Without the window the device runs until it is shut down.
        device.awaitState(3, Long.MAX_VALUE);
    }
}
