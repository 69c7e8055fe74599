package com.velto.mid.impl.ujx.ui.gdi;

/**
 * Drawing into a pixmap with the phone's graphics library. All drawing
 * state (clip, colours, line width, rotation, font) lives in the fields;
 * every native builds the library's drawing context from them and draws one
 * primitive. The system pixmap is the Java area's canvas: refresh shows a
 * rectangle of it on the screen.
 */
public class Graphics {
    /** Rotation codes (bits): rotate 90, 180, 270, mirror top to bottom, left to right. */
    public static final int ROT_90 = 1;
    public static final int ROT_180 = 2;
    public static final int ROT_270 = 4;
    public static final int MIRROR_TOP_BOTTOM = 8;
    public static final int MIRROR_LEFT_RIGHT = 16;

    /** Attribute words of the colour controller's colorComp. */
    public static final int COMP_COPY = 1;
    public static final int COMP_TRANSPARENT = 256;
    public static final int COMP_BLEND = 512;

    Pixmap target;
    short clipX;
    short clipY;
    short clipWidth;
    short clipHeight;
    short rotOrigX;
    short rotOrigY;
    int lineWidth = 1;
    int rotation;
    int[] nativeData;
    ColorCtrl colorCtrl;
    Font font;
    boolean txtTransparency;

    /**
     * Draws into the pixmap: the clip is the whole pixmap, the colours black
     * on white, copied.
     */
    public Graphics(Pixmap target) {
        this.target = target;
        nativeInit();
        colorCtrl = new ColorCtrl(getTargetDisplayType());
        resetClip();
    }

    public Pixmap getTarget() {
        return target;
    }

    /** The target's width and height as the natives see them. */
    public int getTargetWidth() {
        return nativeData == null ? 0 : nativeData[2] & 0xFFFF;
    }

    public int getTargetHeight() {
        return nativeData == null ? 0 : (nativeData[2] >>> 16) & 0xFFFF;
    }

    /** The display type of the target. */
    public int getTargetDisplayType() {
        return nativeData == null ? 0 : nativeData[3] & 0xFF;
    }

    public void resetClip() {
        setClip(0, 0, getTargetWidth(), getTargetHeight());
    }

    public void setClip(int x, int y, int width, int height) {
        clipX = (short) x;
        clipY = (short) y;
        clipWidth = (short) (width < 0 ? 0 : width);
        clipHeight = (short) (height < 0 ? 0 : height);
    }

    public int getClipX() {
        return clipX;
    }

    public int getClipY() {
        return clipY;
    }

    public int getClipWidth() {
        return clipWidth;
    }

    public int getClipHeight() {
        return clipHeight;
    }

    public void setRotation(int code) {
        rotation = code;
    }

    public int getRotation() {
        return rotation;
    }

    public void setRotationOrigin(int x, int y) {
        rotOrigX = (short) x;
        rotOrigY = (short) y;
    }

    public void setLineWidth(int width) {
        lineWidth = width;
    }

    public int getLineWidth() {
        return lineWidth;
    }

    /** The ink as an RGB integer (0xRRGGBB). */
    public void setColor(int rgb) {
        colorCtrl.setForeground(rgb);
    }

    public int getColor() {
        return colorCtrl.getForeground();
    }

    /** The second colour: glyph cells of opaque text, the transparent colour of drawPixels. */
    public void setBackground(int rgb) {
        colorCtrl.setBackground(rgb);
    }

    /** 0 (nothing drawn) to 100 (opaque) for shapes on targets without alpha. */
    public void setBlendFactor(int factor) {
        colorCtrl.setBlendFactor(factor);
    }

    public void setColorCtrl(ColorCtrl ctrl) {
        colorCtrl = ctrl;
    }

    public ColorCtrl getColorCtrl() {
        return colorCtrl;
    }

    public void setFont(Font f) {
        font = f;
    }

    public Font getFont() {
        return font;
    }

    public void setTextTransparency(boolean on) {
        txtTransparency = on;
    }

    public boolean getTextTransparency() {
        return txtTransparency;
    }

    private native void nativeInit();

    public native void drawPixel(short x, short y);

    public native void drawLine(short x1, short y1, short x2, short y2);

    public native void s_drawLine(short x1, short y1, short x2, short y2);

    public native void drawDottedLine(short x1, short y1, short x2, short y2);

    public native void drawRect(short x, short y, short w, short h);

    public native void drawDottedRect(short x, short y, short w, short h);

    public native void drawRoundRect(short x, short y, short w, short h, short arcWidth, short arcHeight);

    public native void drawDottedRoundRect(short x, short y, short w, short h, short arcWidth, short arcHeight);

    public native void drawOval(short x, short y, short w, short h);

    public native void drawDottedOval(short x, short y, short w, short h);

    public native void drawArc(short x, short y, short w, short h, short startAngle, short arcAngle);

    public native void drawDottedArc(short x, short y, short w, short h, short startAngle, short arcAngle);

    public native void drawTriangle(short x1, short y1, short x2, short y2, short x3, short y3);

    public native void drawPoly(short[] xs, short[] ys, short count, boolean closed);

    public native void drawDottedPoly(short[] xs, short[] ys, short count, boolean closed);

    public native void fillRect(short x, short y, short w, short h);

    public native void fillRoundRect(short x, short y, short w, short h, short arcWidth, short arcHeight);

    public native void fillOval(short x, short y, short w, short h);

    public native void fillArc(short x, short y, short w, short h, short startAngle, short arcAngle);

    public native void fillTriangle(short x1, short y1, short x2, short y2, short x3, short y3);

    public native void fillPoly(short[] xs, short[] ys, short count);

    public native void drawPixmap(Pixmap pixmap, short x, short y);

    /** One character with its baseline at y; the x after it. */
    public native int drawUnicode(char c, short x, short y);

    /** A prepared line with its top at y, cut to width pixels. */
    public native void renderText(TextLine line, short x, short y, short width);

    public native void replaceColor(int oldRgb, int newRgb, short x, short y, short w, short h);

    /** Shows the rectangle of the canvas on the screen (partial false: the whole area). */
    public native void refresh(int x, int y, int w, int h, boolean partial);

    public native int getNativePixelFormat();

    public native void getPixels(short[] pixels, int offset, int scanLength, int x, int y, int w, int h,
            int format);

    public native void drawPixels(short[] pixels, boolean transparency, int offset, int scanLength, int x, int y,
            int w, int h, int manipulation, int format);

    public native void getPixels(byte[] pixels, byte[] alpha, int offset, int scanLength, int x, int y, int w,
            int h, int format);

    public native void getPixels(int[] pixels, int offset, int scanLength, int x, int y, int w, int h,
            int format);

    public native void drawPixels(byte[] pixels, byte[] alpha, int offset, int scanLength, int x, int y, int w,
            int h, int manipulation, int format);

    public native void drawPixels(int[] pixels, boolean transparency, int offset, int scanLength, int x, int y,
            int w, int h, int manipulation, int format);
}
