package com.velto.vrx.test;

import com.velto.vrx.emulator.EmulatorDevice;

import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;

/** Boots the phone through the host classes without the emulator window and
 *  checks the device states; the phone-side checks run natively once the
 *  device runs. run() returns the number of failed checks. */
public final class BootTest {
    private static final long STATE_WAIT_MS = 60000;
    private static final long BOOT_WAIT_MS = 120000;

    /** The phone-side checks of the running phone: an empty text when all
     *  passed, else one line per failure. */
    static native String phoneChecks();

    static final BlockingQueue<Integer> states = new LinkedBlockingQueue<>();
    private static int failures;

    static final class Device extends EmulatorDevice {
        @Override public void deviceStateChanged(int state) { states.add(state); }
    }

    private static void check(boolean ok, String what) {
        if (ok) {
            System.out.println("ok: " + what);
        } else {
            ++failures;
            System.out.println("FAILED: " + what);
        }
    }

    private static void expectState(int state, long waitMs, String when) throws InterruptedException {
        Integer got = states.poll(waitMs, TimeUnit.MILLISECONDS);
        check(got != null && got == state, "state " + state + " " + when + " (got " + got + ")");
    }

    public static int run() throws InterruptedException {
        Device device = new Device();
        device.registerDeviceListener();
        device.deviceInitialize();
        expectState(1, STATE_WAIT_MS, "after deviceInitialize");

        long start = System.nanoTime();
        device.devicePowerOn();
        expectState(2, BOOT_WAIT_MS, "after devicePowerOn");
        System.out.println("device running after " + (System.nanoTime() - start) / 1000000 + " ms");

        String problems = phoneChecks();
        check(problems.isEmpty(), "phone-side checks" + (problems.isEmpty() ? "" : ":\n" + problems));

        device.deviceShutdown();
        expectState(3, STATE_WAIT_MS, "after deviceShutdown");
        return failures;
    }
}
