package com.velto.mid.impl.ujx.ui;

/**
 * What the phone's display and keys offer the Java UI, and the date format
 * the user chose. Filled when the class is initialised; the update methods
 * read the phone's state again.
 */
public class DeviceInfo {
    public static boolean isColor;
    public static int numColorS;
    public static boolean hasRepeatEvents;
    public static boolean hasPointerEvents;
    public static boolean hasPointerMotionEvents;
    public static int numSoftButtons;

    /** Date formats (dateFormatInUse). */
    public static int java_ui_date_format_language;
    public static int java_ui_date_format_DD_MM_YYYY;
    public static int java_ui_date_format_DD_MMM_YYYY;
    public static int java_ui_date_format_MM_DD_YYYY;
    public static int java_ui_date_format_MMM_DD_YYYY;
    public static int java_ui_date_format_YYYY_MM_DD;
    /** Date separators (dateSeparatorInUse). */
    public static int java_ui_date_separator_language;
    public static int java_ui_date_separator_dot;
    public static int java_ui_date_separator_slash;
    public static int java_ui_date_separator_dash;
    public static int java_ui_date_separator_space;

    public static int dateSeparatorInUse;
    public static int dateFormatInUse;

    static {
        updateDeviceColors();
        updateDeviceEvents();
        updateNativeDateFormatAndSeparator();
    }

    private DeviceInfo() {
    }

    public static native void updateDeviceColors();

    public static native void updateDeviceEvents();

    public static native void updateNativeDateFormatAndSeparator();

    /** The width of a zone (0 to 3) of the Java display; 0 for another. */
    public static native int getDisplayWidth(int zone);

    /** The height of a zone (0 to 3) of the Java display; 0 for another. */
    public static native int getDisplayHeight(int zone);

    public static native int getTickerPollInterval();

    public static native int getTickerIncrement();
}
