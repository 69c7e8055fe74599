package com.velto.vrx.emulator;

/** The emulator's front end: powers the device on. With the emulator's own
 *  window the power-on returns when the window has been closed; without it
 *  the device runs until the program is interrupted. */
public final class Emulator {
    private Emulator() {}

    /** The device, printing its state changes and warnings. */
    static final class Device extends EmulatorDevice {
        private int state;
        private Thread shutDownOn;

        @Override
        public void deviceStateChanged(int newState) {
            synchronized (this) {
                state = newState;
                if (newState == 3 && shutDownOn == null) shutDownOn = Thread.currentThread();
                notifyAll();
            }
            System.out.println("Device state: " + newState);
            System.out.flush();
        }

        @Override
        public void deviceWarning(String text) {
            System.err.println("Warning: " + text);
        }

        synchronized Thread shutDownOn() {
            return shutDownOn;
        }

        synchronized int state() {
            return state;
        }

        /** Waits until the state is at least `wanted`, up to `millis`. */
        synchronized boolean awaitState(int wanted, long millis) throws InterruptedException {
            final long end = System.currentTimeMillis() + millis;
            while (state < wanted) {
                final long left = end - System.currentTimeMillis();
                if (left <= 0) return false;
                wait(left);
            }
            return true;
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
        // The window's message loop runs inside devicePowerOn: its close
        // shuts the device down on this thread.
        if (device.state() == 3 && device.shutDownOn() == Thread.currentThread()) {
            System.out.println("The emulator window has closed.");
        }
        // Without the window the device runs until it is shut down.
        device.awaitState(3, Long.MAX_VALUE);
    }
}
