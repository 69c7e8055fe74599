package com.velto.mid.impl.ujx.ui.gdi;

/**
 * Conversions between RGB integers (0xRRGGBB) and the display colours of a
 * display type. The first instance installs the RGB conversion as the
 * system's colour converter, which the drawing natives use.
 */
public class RgbColorCtrl {
    byte displayType;

    public RgbColorCtrl(int displayType) {
        this.displayType = (byte) displayType;
        rgbNativeInit();
    }

    public int getDisplayType() {
        return displayType;
    }

    private native void rgbNativeInit();

    /** The display colour of an RGB integer. */
    public native int toGdi(int rgb);

    /** The RGB integer of a display colour (top byte 0). */
    public native int fromGdi(int colour);

    /** The per-component maximum of two RGB colours, as the display shows it. */
    public native int brighter(int a, int b);

    /** The per-component minimum of two RGB colours, as the display shows it. */
    public native int darker(int a, int b);
}
