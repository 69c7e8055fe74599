package com.velto.mid.ui;

/**
 * The phone's display light and vibrator for MIDlets.
 *
 * <p>Only light 0, the display light, exists; its levels are 0 (off) to 100
 * (the phone raises a small non-zero level to its lowest visible one). The
 * light and the vibrator obey only while the MIDlet has the display; the
 * suite's settings may forbid the lights. The vibrator is refused during a
 * call, while a charger or a blocking accessory is connected, and while the
 * active profile has its vibrating alert off; it stops by itself when one of
 * these begins or the MIDlet leaves the display, and the display light then
 * returns to the phone's own level.
 *
 * <p>Every method may wait for the phone's servers: call them from a
 * MIDlet's own thread rather than from a paint or key callback.
 */
public final class DeviceControl {
    // Results of the phone's side.
    private static final int DONE = 0, REFUSED = 1, INVALID = 2, NO_MEMORY = 3, READ_STATES = 4, BUSY = 5,
            READ_STATES_KNOWN_PROFILE = 6;

    private static final int VIBRA = 0, INTENSITY = 1, LIGHT = 2, FLASH = 3, CHARGER = 4, ACCESSORY = 5,
            CALL = 6, PROFILE = 7;

    /** The highest light level and vibrator frequency. */
    public static final int MAX_LEVEL = 100;

    private static final Object lock = new Object();
    // Raised by every start and stop: a timer ends only its own run.
    private static int vibraRun, flashRun;

    private DeviceControl() {
    }

    /**
     * Sets the level of a light.
     *
     * @param num the light: 0, the display light
     * @param level 0 (off) to 100
     * @throws IllegalArgumentException for another light or a level outside 0 to 100
     * @throws IllegalStateException when the MIDlet does not have the display, the suite may not
     *         use the lights, or the phone has no memory for the request
     */
    public static void setLights(int num, int level) {
        if (num != 0) throw new IllegalArgumentException("light " + num);
        if (level < 0 || level > MAX_LEVEL) throw new IllegalArgumentException("level " + level);
        synchronized (lock) {
            check(run(LIGHT, num, level));
        }
    }

    /**
     * Flashes the display light at full level for a while; a level set with
     * {@link #setLights} meanwhile is taken when the flash ends.
     *
     * @param duration milliseconds; 0 ends a running flash at once
     * @throws IllegalArgumentException for a negative duration
     * @throws IllegalStateException as {@link #setLights}
     */
    public static void flashLights(long duration) {
        if (duration < 0) throw new IllegalArgumentException("duration " + duration);
        synchronized (lock) {
            final int run = ++flashRun;
            if (duration == 0) {
                check(run(FLASH, 0, 0));
                return;
            }
            check(run(FLASH, 1, 0));
            after(duration, new Runnable() {
                public void run() {
                    synchronized (lock) {
                        if (flashRun == run) DeviceControl.run(FLASH, 0, 0);
                    }
                }
            });
        }
    }

    /**
     * Starts the vibrator.
     *
     * @param freq 0 to 100 (the phone's vibrator runs at one intensity)
     * @param duration milliseconds; 0 runs it until {@link #stopVibra}
     * @throws IllegalArgumentException for a frequency outside 0 to 100 or a negative duration
     * @throws IllegalStateException when the vibrator is refused now (a call, a charger or a
     *         blocking accessory, the profile's vibrating alert off, the display not the MIDlet's)
     */
    public static void startVibra(int freq, long duration) {
        if (freq < 0 || freq > MAX_LEVEL) throw new IllegalArgumentException("frequency " + freq);
        if (duration < 0) throw new IllegalArgumentException("duration " + duration);
        synchronized (lock) {
            check(prepare(freq));
            final int run = ++vibraRun;
            check(run(VIBRA, 1, 0));
            if (duration > 0) {
                after(duration, new Runnable() {
                    public void run() {
                        synchronized (lock) {
                            if (vibraRun == run) DeviceControl.run(VIBRA, 0, 0);
                        }
                    }
                });
            }
        }
    }

    /** Stops the vibrator; nothing happens when it does not run. */
    public static void stopVibra() {
        synchronized (lock) {
            ++vibraRun;
            check(run(VIBRA, 0, 0));
        }
    }

    /**
     * Whether the vibrator may run now: reads the call, charger, accessory
     * and profile states first when they are not known.
     */
    public static boolean isVibraAvailable() {
        synchronized (lock) {
            return prepare(MAX_LEVEL) == DONE;
        }
    }

    /**
     * Reads the call, charger, accessory and profile states again (the
     * phone reports their changes by itself; this is for a MIDlet that
     * wants to be sure).
     *
     * @throws IllegalStateException when the phone has no memory for a request
     */
    public static void readDeviceStates() {
        synchronized (lock) {
            check(run(CALL, 0, 0));
            check(run(CHARGER, 0, 0));
            check(run(ACCESSORY, 0, 0));
            check(run(PROFILE, 0, 0));
        }
    }

    // The device states read when the phone asks for them, then the
    // vibrator's check: DONE or REFUSED (or NO_MEMORY).
    private static int prepare(int freq) {
        int r = run(INTENSITY, freq, 0);
        if (r == READ_STATES || r == READ_STATES_KNOWN_PROFILE) {
            check(run(CALL, 0, 0));
            check(run(CHARGER, 0, 0));
            check(run(ACCESSORY, 0, 0));
            if (r == READ_STATES) check(run(PROFILE, 0, 0));
            r = run(INTENSITY, freq, 0);
            if (r == READ_STATES || r == READ_STATES_KNOWN_PROFILE) r = NO_MEMORY;
        }
        return r;
    }

    // A native, called again while it is busy.
    private static int run(int which, int a, int b) {
        for (;;) {
            int r;
            switch (which) {
            case VIBRA: r = vibraRequest(a); break;
            case INTENSITY: r = vibraSetIntensity(a); break;
            case LIGHT: r = lightStart(a, b); break;
            case FLASH: r = lightFlashRequest(a); break;
            case CHARGER: r = readChargingState(); break;
            case ACCESSORY: r = readAccessoryMode(); break;
            case CALL: r = readCallState(); break;
            default: r = readUPFVibraState(); break;
            }
            if (r != BUSY) return r;
            try {
                Thread.sleep(10);
            } catch (InterruptedException e) {
                // called again at once
            }
        }
    }

    private static void check(int r) {
        switch (r) {
        case DONE: return;
        case INVALID: throw new IllegalArgumentException();
        case REFUSED: throw new IllegalStateException("refused");
        default: throw new IllegalStateException("no memory");
        }
    }

    private static void after(final long ms, final Runnable r) {
        new Thread() {
            public void run() {
                try {
                    Thread.sleep(ms);
                } catch (InterruptedException e) {
                    // ends now
                }
                r.run();
            }
        }.start();
    }

    private static native int vibraRequest(int on);
    private static native int vibraSetIntensity(int intensity);
    private static native int lightStart(int num, int level);
    private static native int lightFlashRequest(int on);
    private static native int readChargingState();
    private static native int readAccessoryMode();
    private static native int readCallState();
    private static native int readUPFVibraState();
}
