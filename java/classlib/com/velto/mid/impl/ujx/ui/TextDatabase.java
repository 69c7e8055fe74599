package com.velto.mid.impl.ujx.ui;

/** The phone's own texts for the Java UI, in the phone's current language. */
public class TextDatabase {
    public static final int RUNNING_IN_BACKGROUND = 0;
    public static final int SWITCH = 18;
    public static final int ALERT = 23;
    public static final int ALARM = 24;
    public static final int OK = 25;
    public static final int ERROR = 26;
    public static final int INFORMATION = 27;
    public static final int WARNING = 28;
    /** The number of texts. */
    public static final int COUNT = 41;

    private TextDatabase() {
    }

    /** Text id (0 to COUNT - 1) in the current language; null for another id. */
    public static String getText(int id) {
        return getNativeText(id);
    }

    private static native String getNativeText(int id);
}
