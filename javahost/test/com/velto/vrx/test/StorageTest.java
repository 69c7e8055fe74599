package com.velto.vrx.test;

import com.velto.vrx.emulator.EmulatorDevice;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;

/** One run of the emulator in a process of its own, over a data folder that
 *  the test program keeps between runs. The phase says what the run checks:
 *  "first" and "second" boot, check the phone's files natively and shut down
 *  ("second" holds the data folder until the test program lets it go);
 *  "refused" expects its start to be refused; "nopack" expects the process
 *  to end before the device runs. run() returns the number of failed checks. */
public final class StorageTest {
    private static final long STATE_WAIT_MS = 60000;
    private static final long BOOT_WAIT_MS = 120000;

    static native String phase();
    /** The phase's checks of the running phone: empty when all passed. */
    static native String phoneChecks(String phase);
    /** Tells the test program that the device runs and waits until it may end. */
    static native boolean holdFolder();

    static final BlockingQueue<Integer> states = new LinkedBlockingQueue<>();
    static final List<String> warnings = new ArrayList<>();
    private static int failures;

    static final class Device extends EmulatorDevice {
        @Override public void deviceStateChanged(int state) { states.add(state); }
        @Override public void deviceWarning(String text) {
            synchronized (warnings) { warnings.add(text); }
        }
    }

    private static void check(boolean ok, String what) {
        System.out.println((ok ? "ok: " : "FAILED: ") + what);
        if (!ok) ++failures;
    }

    private static Integer next(long waitMs) throws InterruptedException {
        return states.poll(waitMs, TimeUnit.MILLISECONDS);
    }

    public static int run() throws InterruptedException {
        final String phase = phase();
        Device device = new Device();
        device.registerDeviceListener();
        device.registerDeviceLogListener();
        device.deviceInitialize();
        Integer got = next(STATE_WAIT_MS);
        check(got != null && got == 1, "state 1 after deviceInitialize (got " + got + ")");

        device.devicePowerOn();
        got = next(phase.equals("refused") ? STATE_WAIT_MS : BOOT_WAIT_MS);
        if (phase.equals("refused")) {
            // The start is refused: the device ends without having run.
            check(got != null && got == 3, "state 3, not 2, after a refused devicePowerOn (got " + got + ")");
            return failures;
        }
        check(got != null && got == 2, "state 2 after devicePowerOn (got " + got + ")");
        if (got == null || got != 2) return failures;

        String problems = phoneChecks(phase);
        check(problems.isEmpty(), "phone-side checks of " + phase + (problems.isEmpty() ? "" : ":\n" + problems));
        if (phase.equals("second")) check(holdFolder(), "held the data folder until released");

        device.deviceShutdown();
        got = next(STATE_WAIT_MS);
        check(got != null && got == 3, "state 3 after deviceShutdown (got " + got + ")");
        return failures;
    }
}
