package com.velto.mid.sound;

/**
 * A sound of the phone for MIDlets: a single tone of a frequency and a
 * duration, a ringing tone given as bytes in the ringing-tone bit-stream
 * format, or one of the phone's five alert sounds. One sound plays at a
 * time; a new play while another sound plays is refused.
 *
 * <p>The phone plays sounds only while the MIDlet has the display, no call
 * is active and the active profile allows them (its ringing is not silent or
 * its warning tones are on). A sound that plays when that changes is stopped.
 */
public class Sound {
    /** {@link #getState()}: the sound plays. */
    public static final int SOUND_PLAYING = 0;
    /** {@link #getState()}: the sound does not play. */
    public static final int SOUND_STOPPED = 1;

    /** Listener event: the sound ended. */
    public static final int SOUND_ENDED = 0;
    /** Listener event: the phone does not allow sounds now. */
    public static final int SOUND_NOT_ALLOWED = 1;
    /** Listener event: the phone allows sounds again. */
    public static final int SOUND_ALLOWED = 2;
    /** Listener event: the MIDlet ends; no sound plays any more. */
    public static final int SOUND_CLOSED = 3;

    /** The number of alert sounds ({@link #alert(int)}). */
    public static final int ALERT_COUNT = 5;

    static final int TYPE_TONE = 8;
    static final int TYPE_RINGING_TONE = 9;
    static final int TYPE_ALERT = 10;

    // Results of the natives.
    private static final int WRONG_STATE = 1;
    private static final int REJECTED = 2;
    private static final int FAILED = 3;
    private static final int PLAYING = 4;
    private static final int NOT_READY = 5;
    private static final int NO_MEMORY = 6;
    private static final int NOT_SENT = 7;

    private static final Object lock = new Object();
    private static boolean initialised;
    private static Sound current;

    private final int type;
    private final int format;
    private final long duration;
    private final int frequency;
    private final byte[] data;
    private SoundListener listener;
    private int state = SOUND_STOPPED;

    /**
     * A single tone.
     *
     * @param frequency the frequency in Hz, 1 to 65535, or 0 for the phone's
     *        default tone
     * @param duration the duration in ms, at most 2550 (longer tones play
     *        2.55 s)
     * @throws IllegalArgumentException for a frequency or a duration out of range
     */
    public Sound(int frequency, long duration) {
        if (frequency < 0 || frequency > 65535) throw new IllegalArgumentException("frequency");
        if (duration < 0) throw new IllegalArgumentException("duration");
        this.type = TYPE_TONE;
        this.format = 0;
        this.duration = duration;
        this.frequency = frequency;
        this.data = null;
        init();
    }

    /**
     * A ringing tone.
     *
     * @param data the tone in the ringing-tone bit-stream format (copied)
     * @throws NullPointerException when data is null
     */
    public Sound(byte[] data) {
        if (data == null) throw new NullPointerException();
        this.type = TYPE_RINGING_TONE;
        this.format = 0;
        this.duration = 0;
        this.frequency = 0;
        this.data = new byte[data.length];
        System.arraycopy(data, 0, this.data, 0, data.length);
        init();
    }

    private Sound(int alert) {
        this.type = TYPE_ALERT;
        this.format = alert;
        this.duration = 0;
        this.frequency = 0;
        this.data = null;
        init();
    }

    /**
     * One of the phone's alert sounds.
     *
     * @param index 0 to {@link #ALERT_COUNT} - 1
     * @throws IllegalArgumentException for another index
     */
    public static Sound alert(int index) {
        if (index < 0 || index >= ALERT_COUNT) throw new IllegalArgumentException("alert");
        return new Sound(index);
    }

    /** Plays the sound once at the default volume; see {@link #play(int, int)}. */
    public boolean play(int loop) {
        return play(loop, 255);
    }

    /**
     * Plays the sound. Waits until the phone has taken or refused it.
     *
     * @param loop how many times a tone or ringing tone plays, 1 to 255, or
     *        0 for endlessly (alerts play once)
     * @param gain the volume, 0 to 10, or 255 for the phone's default
     * @return true when the sound plays; false when the phone does not allow
     *         sounds now, another sound plays or the phone could not play it
     * @throws IllegalArgumentException for a loop or gain out of range, or a
     *         ringing tone the phone cannot play
     */
    public boolean play(int loop, int gain) {
        if (loop < 0 || loop > 255) throw new IllegalArgumentException("loop");
        if (gain < 0 || (gain > 10 && gain != 255)) throw new IllegalArgumentException("gain");
        int r;
        synchronized (lock) {
            for (;;) {
                r = play0(type, format, duration, frequency, data, gain, loop);
                if (r != NOT_READY && r != NOT_SENT) break;
                pause();
            }
            if (r == PLAYING) {
                current = this;
                state = SOUND_PLAYING;
            }
        }
        if (r == REJECTED) throw new IllegalArgumentException("sequence");
        if (r == NO_MEMORY) throw new OutOfMemoryError();
        return r == PLAYING;
    }

    /**
     * Stops the sound when it plays; waits until it has stopped. Does nothing
     * when it does not play.
     */
    public void stop() {
        synchronized (lock) {
            if (current != this || state != SOUND_PLAYING) return;
            int r;
            for (;;) {
                r = stop0(format);
                if (r != NOT_SENT && r != NO_MEMORY) break;
                pause();
            }
            state = SOUND_STOPPED;
        }
    }

    /** {@link #SOUND_PLAYING} or {@link #SOUND_STOPPED}. */
    public int getState() {
        return state;
    }

    /** The listener told of this sound's state changes (null: none). */
    public void setSoundListener(SoundListener listener) {
        this.listener = listener;
    }

    private static void pause() {
        try {
            Thread.sleep(5);
        } catch (InterruptedException e) {
        }
    }

    // The sound natives start once per MIDlet run, with one status thread.
    private void init() {
        synchronized (lock) {
            if (initialised) return;
            initialised = true;
            init0();
            final Sound any = this;
            Thread status = new Thread() {
                public void run() {
                    for (;;) {
                        int event = any.getStatusChange0();
                        Sound s;
                        synchronized (lock) {
                            s = current;
                            if (s != null && event != SOUND_ALLOWED) s.state = SOUND_STOPPED;
                        }
                        SoundListener l = s != null ? s.listener : null;
                        if (l != null) {
                            try {
                                l.soundStateChanged(s, event);
                            } catch (RuntimeException e) {
                            }
                        }
                        if (event == SOUND_CLOSED) return;
                        if (event == WRONG_STATE) pause();
                    }
                }
            };
            status.start();
        }
    }

    private native void init0();
    private native int getStatusChange0();
    private native int play0(int type, int format, long duration, int frequency, byte[] data, int gain, int loop);
    private native int stop0(int format);
}
