package com.velto.mid.impl.ujx.ui;

/**
 * Events the library posts to itself: they come back through the event
 * stream after the delay (at least 1 ms).
 */
public class JavaEventGenerator {
    private JavaEventGenerator() {
    }

    /** With replace, an equal event still pending is dropped first. */
    public static void generateEvent(int delay, int type, int subtype, int value, boolean replace) {
        s_generateEventInternal(delay, type, subtype, value, replace);
    }

    private static native void s_generateEventInternal(int delay, int type, int subtype, int value,
            boolean replace);
}
