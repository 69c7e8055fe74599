package com.velto.mid.impl.ujx.ui.gdi;

/**
 * The colours of a drawing target: foreground and background as RGB
 * integers (0xRRGGBB; the top byte is ignored), the composition mode, the
 * blend factor and the target's display type. The Graphics natives convert
 * the colours to the target's display colours when they draw.
 */
public class ColorCtrl {
    /** Composition modes: copy, transparent background, blend. */
    public static final int COMP_COPY = 1;
    public static final int COMP_TRANSPARENT = 256;
    public static final int COMP_BLEND = 512;

    int fgColor;
    int bgColor;
    int colorsNo;
    int colorComp;
    int blendFactor;
    byte displayType;

    /** Black on white, copying, fully opaque, for targets of the display type. */
    public ColorCtrl(int displayType) {
        this.displayType = (byte) displayType;
        fgColor = 0x000000;
        bgColor = 0xFFFFFF;
        colorComp = COMP_COPY;
        blendFactor = 100;
        nativeInit();
    }

    /** A copy of another controller's state. */
    public ColorCtrl(ColorCtrl other) {
        this(other.displayType);
        set(other);
    }

    /** Takes over another controller's colours and modes. */
    public void set(ColorCtrl other) {
        fgColor = other.fgColor;
        bgColor = other.bgColor;
        colorComp = other.colorComp;
        blendFactor = other.blendFactor;
    }

    public void setForeground(int rgb) {
        fgColor = rgb & 0xFFFFFF;
    }

    public int getForeground() {
        return fgColor;
    }

    public void setBackground(int rgb) {
        bgColor = rgb & 0xFFFFFF;
    }

    public int getBackground() {
        return bgColor;
    }

    public void setColorComp(int comp) {
        colorComp = comp;
    }

    public int getColorComp() {
        return colorComp;
    }

    /** 0 (invisible) to 100 (opaque); values outside are clamped. */
    public void setBlendFactor(int factor) {
        blendFactor = factor < 0 ? 0 : (factor > 100 ? 100 : factor);
    }

    public int getBlendFactor() {
        return blendFactor;
    }

    /** The number of colours the display type shows (low 16 bits). */
    public int getColorsNo() {
        return colorsNo;
    }

    public int getDisplayType() {
        return displayType;
    }

    private native void nativeInit();
}
