package com.velto.mid.impl.ujx.ui.gdi;

/**
 * The drawing surface behind every image and behind the screen. Its pixels
 * are in its own short array (TYPE_PIXELS), in the canvas of the display
 * bridge (TYPE_SYSTEM) or in a built-in picture of the phone
 * (JAVA_PIXMAP_TYPE_PPM_ANIMATION); the natives keep that in nativeData.
 */
public class Pixmap {
    /** A pixmap with pixels of its own. */
    public static final short TYPE_PIXELS = 0;
    /** The canvas the display bridge shows. */
    public static final short TYPE_SYSTEM = 1;
    /** A built-in picture of the phone. */
    public static final short JAVA_PIXMAP_TYPE_PPM_ANIMATION = 2;

    /** Display type of a pixmap with alpha (4 bits each of alpha, red, green, blue). */
    public static final byte DISPLAY_TYPE_ARGB4444 = 9;

    short[] nativeData;
    short width;
    short height;
    short dataType;

    /** A pixmap without pixels yet (the natives fill it in). */
    public Pixmap() {
    }

    /**
     * A pixmap of its own pixels, all zero; a width or height of 0 takes the
     * screen's. With alpha its pixels have 4 bits of alpha each, otherwise
     * they are of the screen's display type.
     */
    public Pixmap(int width, int height, boolean alpha) {
        this.width = (short) width;
        this.height = (short) height;
        nativeInitEmptyPixmap(alpha);
    }

    /** A pixmap over the display bridge's canvas, of the current zone's size. */
    public static Pixmap createSystemPixmap() {
        Pixmap p = new Pixmap();
        p.nativeInitSystemPixmap();
        return p;
    }

    public int getWidth() {
        return width;
    }

    public int getHeight() {
        return height;
    }

    public int getDataType() {
        return dataType;
    }

    /** Whether the pixmap has pixels of its own. */
    public boolean hasPixels() {
        return dataType == TYPE_PIXELS && nativeData != null;
    }

    /** Whether its pixels carry alpha. */
    public boolean hasAlpha() {
        return dataType == TYPE_PIXELS && nativeData != null && getDisplayType() == DISPLAY_TYPE_ARGB4444;
    }

    /**
     * A pixmap of the same size and kind with a copy of the pixels; the
     * system pixmap and built-in pictures are shared, not copied.
     */
    public Pixmap copy() {
        if (dataType != TYPE_PIXELS || nativeData == null) {
            return this;
        }
        Pixmap p = new Pixmap();
        p.width = width;
        p.height = height;
        p.dataType = TYPE_PIXELS;
        short[] data = new short[nativeData.length];
        System.arraycopy(nativeData, 0, data, 0, data.length);
        p.nativeData = data;
        return p;
    }

    /** The display type of the pixels (0 for a built-in picture). */
    public native byte getDisplayType();

    public native void invert();

    /** Fills the whole pixmap with one colour, 0xAARRGGBB. */
    public native void setImageColor(int argb);

    private native void nativeInitEmptyPixmap(boolean alpha);

    private native void nativeInitSystemPixmap();
}
