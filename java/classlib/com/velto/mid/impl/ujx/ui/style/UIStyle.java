package com.velto.mid.impl.ujx.ui.style;

/**
 * The phone's look as the Java UI uses it: the soft key count, colour and
 * four-way scrolling, style metrics and the screen zones (ids 0 to 39) of
 * the phone's UI layouts. The style's colours are in the class that
 * getStyleClassName names.
 */
public class UIStyle {
    /** The number of Java zones. */
    public static final int ZONE_COUNT = 40;
    /** Style metric ids. */
    public static final int METRIC_0 = 0;
    public static final int METRIC_1 = 1;
    public static final int METRIC_2 = 2;
    public static final int METRIC_3 = 3;
    /** What getStyleMetric answers for an unknown id. */
    public static final int NO_METRIC = -999999;

    public static int num_soft_keys;
    public static boolean ui_colour;
    public static boolean four_way_scroll;

    private static UIStyle current;

    static {
        nativeStaticInitialiser();
    }

    protected UIStyle() {
    }

    /** The phone's style object (the class getStyleClassName names). */
    public static synchronized UIStyle getStyle() {
        if (current == null) {
            try {
                current = (UIStyle) Class.forName(getStyleClassName()).newInstance();
            } catch (Exception e) {
                current = new UIStyle();
            }
        }
        return current;
    }

    /** A new zone of the Java zone id, or null when the id has none. */
    public static Zone getZone(int id) {
        Zone z = new Zone();
        return assignZoneFields(id, z) != 0 ? z : null;
    }

    private static native void nativeStaticInitialiser();

    /** With alignment on, zone flags come back as the layout gives them. */
    public static native void nativeStaticSetAlignment(boolean on);

    public static native String getStyleClassName();

    /** The metric's value; NO_METRIC for an unknown id. */
    public static native int getStyleMetric(int id);

    /** Fills the zone of a Java zone id: 1 when filled, 0 otherwise. */
    public static native int assignZoneFields(int id, Zone zone);
}
