package com.velto.vrx.emulator;

/** The device of a front end on the console: prints its state changes and
 *  warnings and lets the front end wait for a state. */
public class ConsoleDevice extends EmulatorDevice {
    private int state;

    @Override
    public void deviceStateChanged(int newState) {
        synchronized (this) {
            state = newState;
            notifyAll();
        }
        System.out.println("Device state: " + newState);
        System.out.flush();
    }

    @Override
    public void deviceWarning(String text) {
        System.err.println("Warning: " + text);
    }

    public synchronized int state() {
        return state;
    }

    /** Waits until the state is at least `wanted`, up to `millis`. */
    public synchronized boolean awaitState(int wanted, long millis) throws InterruptedException {
        final long end = System.currentTimeMillis() + millis;
        while (state < wanted) {
            final long left = end - System.currentTimeMillis();
            if (left <= 0) return false;
            wait(left);
        }
        return true;
    }
}
