package com.velto.vrx.emulator;

/** The device of a front end on the console: prints its state changes and
 *  warnings and lets the front end wait for a state. */
public class ConsoleDevice extends EmulatorDevice {
    private int state;
    private boolean refused;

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

    /** An error of the emulator; before the device runs, it is why the
     *  start was refused. The emulator has written it on standard error and
     *  into its log already, so it is not printed again; a refused start is
     *  remembered. */
    @Override
    public void deviceError(String text) {
        synchronized (this) {
            if (state < 2) refused = true;
        }
    }

    /** Whether the emulator refused to start (it said why as an error). */
    public synchronized boolean startRefused() {
        return refused;
    }

    /** Presses and releases function key `key` (0 to 51) of the simulated
     *  network, the remote party's keys: 0 when the press is on its way, -1
     *  when it is not (a key outside 0 to 51, or a full command queue). */
    public native int pressFunctionKey(int key);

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
