package javax.microedition.lcdui;

/**
 * MIDP drawing on an image or on the canvas: translation, clip, colour,
 * font and stroke style over the phone's own Graphics, whose natives draw.
 * Coordinates are translated here and handed on as 16-bit values.
 */
public class Graphics {
    public static final int HCENTER = 1;
    public static final int VCENTER = 2;
    public static final int LEFT = 4;
    public static final int RIGHT = 8;
    public static final int TOP = 16;
    public static final int BOTTOM = 32;
    public static final int BASELINE = 64;

    public static final int SOLID = 0;
    public static final int DOTTED = 1;

    private final com.velto.mid.impl.ujx.ui.gdi.Graphics g;
    private int tx;
    private int ty;
    private int color;
    private int gray;
    private int strokeStyle = SOLID;
    private Font font;
    // The clip in target coordinates.
    private int clipX;
    private int clipY;
    private int clipW;
    private int clipH;

    /** Drawing into the pixmap (an image's or the system pixmap). */
    Graphics(com.velto.mid.impl.ujx.ui.gdi.Pixmap target) {
        g = new com.velto.mid.impl.ujx.ui.gdi.Graphics(target);
        reset();
    }

    /** The phone's Graphics below. */
    com.velto.mid.impl.ujx.ui.gdi.Graphics getNativeGraphics() {
        return g;
    }

    /** Back to the state of a new Graphics: no translation, the whole target, black, the default font, solid. */
    void reset() {
        tx = 0;
        ty = 0;
        strokeStyle = SOLID;
        font = null;
        setColor(0);
        clipX = 0;
        clipY = 0;
        clipW = g.getTargetWidth();
        clipH = g.getTargetHeight();
        g.resetClip();
    }

    /** Shows the rectangle (in target coordinates) of the canvas on the screen. */
    void refresh(int x, int y, int width, int height) {
        g.refresh(x, y, width, height, true);
    }

    // ---- Translation ----

    public void translate(int x, int y) {
        tx += x;
        ty += y;
    }

    public int getTranslateX() {
        return tx;
    }

    public int getTranslateY() {
        return ty;
    }

    // ---- Colour ----

    public int getColor() {
        return color;
    }

    public int getRedComponent() {
        return (color >> 16) & 0xFF;
    }

    public int getGreenComponent() {
        return (color >> 8) & 0xFF;
    }

    public int getBlueComponent() {
        return color & 0xFF;
    }

    public int getGrayScale() {
        return gray;
    }

    public void setColor(int red, int green, int blue) {
        if (red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255) {
            throw new IllegalArgumentException();
        }
        setColor((red << 16) | (green << 8) | blue);
    }

    public void setColor(int rgb) {
        color = rgb & 0xFFFFFF;
        int r = (color >> 16) & 0xFF;
        int gr = (color >> 8) & 0xFF;
        int b = color & 0xFF;
        gray = (77 * r + 151 * gr + 28 * b) >> 8;
        g.setColor(color);
    }

    public void setGrayScale(int value) {
        if (value < 0 || value > 255) {
            throw new IllegalArgumentException();
        }
        setColor((value << 16) | (value << 8) | value);
        gray = value;
    }

    // ---- Font and stroke ----

    public Font getFont() {
        if (font == null) {
            font = Font.getDefaultFont();
        }
        return font;
    }

    public void setFont(Font f) {
        font = f;
    }

    public int getStrokeStyle() {
        return strokeStyle;
    }

    public void setStrokeStyle(int style) {
        if (style != SOLID && style != DOTTED) {
            throw new IllegalArgumentException();
        }
        strokeStyle = style;
    }

    // ---- Clip ----

    public int getClipX() {
        return clipX - tx;
    }

    public int getClipY() {
        return clipY - ty;
    }

    public int getClipWidth() {
        return clipW;
    }

    public int getClipHeight() {
        return clipH;
    }

    public void clipRect(int x, int y, int width, int height) {
        int x1 = x + tx;
        int y1 = y + ty;
        int x2 = x1 + width;
        int y2 = y1 + height;
        if (x1 < clipX) x1 = clipX;
        if (y1 < clipY) y1 = clipY;
        if (x2 > clipX + clipW) x2 = clipX + clipW;
        if (y2 > clipY + clipH) y2 = clipY + clipH;
        applyClip(x1, y1, x2 - x1, y2 - y1);
    }

    public void setClip(int x, int y, int width, int height) {
        applyClip(x + tx, y + ty, width, height);
    }

    private void applyClip(int x, int y, int width, int height) {
        if (width < 0) width = 0;
        if (height < 0) height = 0;
        clipX = x;
        clipY = y;
        clipW = width;
        clipH = height;
        // The phone's clip is 16-bit: cut it to the target first.
        int x1 = x < 0 ? 0 : x;
        int y1 = y < 0 ? 0 : y;
        int x2 = x + width;
        int y2 = y + height;
        int tw = g.getTargetWidth();
        int th = g.getTargetHeight();
        if (x2 > tw) x2 = tw;
        if (y2 > th) y2 = th;
        g.setClip(x1, y1, x2 - x1, y2 - y1);
    }

    // ---- Shapes ----

    // A 16-bit coordinate: values beyond the range are held at its ends.
    private static short s(int v) {
        if (v > 32767) return 32767;
        if (v < -32768) return -32768;
        return (short) v;
    }

    public void drawLine(int x1, int y1, int x2, int y2) {
        if (strokeStyle == DOTTED) {
            g.drawDottedLine(s(x1 + tx), s(y1 + ty), s(x2 + tx), s(y2 + ty));
        } else {
            g.drawLine(s(x1 + tx), s(y1 + ty), s(x2 + tx), s(y2 + ty));
        }
    }

    public void fillRect(int x, int y, int width, int height) {
        if (width <= 0 || height <= 0) return;
        g.fillRect(s(x + tx), s(y + ty), s(width), s(height));
    }

    public void drawRect(int x, int y, int width, int height) {
        if (width < 0 || height < 0) return;
        if (strokeStyle == DOTTED) {
            g.drawDottedRect(s(x + tx), s(y + ty), s(width + 1), s(height + 1));
        } else {
            g.drawRect(s(x + tx), s(y + ty), s(width + 1), s(height + 1));
        }
    }

    public void drawRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) {
        if (width < 0 || height < 0) return;
        if (strokeStyle == DOTTED) {
            g.drawDottedRoundRect(s(x + tx), s(y + ty), s(width + 1), s(height + 1), s(abs(arcWidth)),
                    s(abs(arcHeight)));
        } else {
            g.drawRoundRect(s(x + tx), s(y + ty), s(width + 1), s(height + 1), s(abs(arcWidth)),
                    s(abs(arcHeight)));
        }
    }

    public void fillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) {
        if (width <= 0 || height <= 0) return;
        g.fillRoundRect(s(x + tx), s(y + ty), s(width), s(height), s(abs(arcWidth)), s(abs(arcHeight)));
    }

    public void drawArc(int x, int y, int width, int height, int startAngle, int arcAngle) {
        if (width < 0 || height < 0 || arcAngle == 0) return;
        short a = s(startAngle % 360);
        short b = s(clampArc(arcAngle));
        if (strokeStyle == DOTTED) {
            g.drawDottedArc(s(x + tx), s(y + ty), s(width + 1), s(height + 1), a, b);
        } else {
            g.drawArc(s(x + tx), s(y + ty), s(width + 1), s(height + 1), a, b);
        }
    }

    public void fillArc(int x, int y, int width, int height, int startAngle, int arcAngle) {
        if (width <= 0 || height <= 0 || arcAngle == 0) return;
        g.fillArc(s(x + tx), s(y + ty), s(width), s(height), s(startAngle % 360), s(clampArc(arcAngle)));
    }

    private static int abs(int v) {
        return v < 0 ? -v : v;
    }

    // An arc of a full turn or more either way is the whole ellipse.
    private static int clampArc(int a) {
        if (a >= 360) return 360;
        if (a <= -360) return -360;
        return a;
    }

    // ---- Text ----

    public void drawString(String str, int x, int y, int anchor) {
        if (str == null) throw new NullPointerException();
        drawText(str.toCharArray(), x, y, anchor);
    }

    public void drawSubstring(String str, int offset, int len, int x, int y, int anchor) {
        if (str == null) throw new NullPointerException();
        if (offset < 0 || len < 0 || offset > str.length() - len) {
            throw new StringIndexOutOfBoundsException();
        }
        drawText(str.substring(offset, offset + len).toCharArray(), x, y, anchor);
    }

    public void drawChar(char character, int x, int y, int anchor) {
        char[] one = new char[1];
        one[0] = character;
        drawText(one, x, y, anchor);
    }

    public void drawChars(char[] data, int offset, int length, int x, int y, int anchor) {
        if (data == null) throw new NullPointerException();
        if (offset < 0 || length < 0 || offset > data.length - length) {
            throw new ArrayIndexOutOfBoundsException();
        }
        char[] part = new char[length];
        System.arraycopy(data, offset, part, 0, length);
        drawText(part, x, y, anchor);
    }

    // Text is drawn as one prepared line with its top-left corner at the
    // anchor's point; only the glyphs are drawn.
    private void drawText(char[] text, int x, int y, int anchor) {
        checkTextAnchor(anchor);
        Font f = getFont();
        int w = f.charsWidth(text, 0, text.length);
        int h = f.getHeight();
        int above = f.getBaselinePosition();
        if (w <= 0 || h <= 0) return;
        if ((anchor & HCENTER) != 0) {
            x -= w / 2;
        } else if ((anchor & RIGHT) != 0) {
            x -= w;
        }
        if ((anchor & BASELINE) != 0) {
            y -= above;
        } else if ((anchor & BOTTOM) != 0) {
            y -= h;
        }
        com.velto.mid.impl.ujx.ui.gdi.TextLine line =
                new com.velto.mid.impl.ujx.ui.gdi.TextLine(text, w, h, above, f.getGdiFont(), null);
        g.setTextTransparency(true);
        g.renderText(line, s(x + tx), s(y + ty), s(w));
    }

    private static void checkTextAnchor(int anchor) {
        if (anchor == 0) return;
        int h = anchor & (LEFT | RIGHT | HCENTER);
        int v = anchor & (TOP | BOTTOM | BASELINE);
        if ((anchor & ~(LEFT | RIGHT | HCENTER | TOP | BOTTOM | BASELINE)) != 0 || !single(h) || !single(v)) {
            throw new IllegalArgumentException();
        }
    }

    private static boolean single(int bits) {
        return bits != 0 && (bits & (bits - 1)) == 0;
    }

    // ---- Images ----

    public void drawImage(Image img, int x, int y, int anchor) {
        if (img == null) throw new NullPointerException();
        if (anchor != 0) {
            int h = anchor & (LEFT | RIGHT | HCENTER);
            int v = anchor & (TOP | BOTTOM | VCENTER);
            if ((anchor & ~(LEFT | RIGHT | HCENTER | TOP | BOTTOM | VCENTER)) != 0 || !single(h) || !single(v)) {
                throw new IllegalArgumentException();
            }
        }
        int w = img.getWidth();
        int h = img.getHeight();
        if ((anchor & HCENTER) != 0) {
            x -= w / 2;
        } else if ((anchor & RIGHT) != 0) {
            x -= w;
        }
        if ((anchor & VCENTER) != 0) {
            y -= h / 2;
        } else if ((anchor & BOTTOM) != 0) {
            y -= h;
        }
        g.drawPixmap(img.getPixmap(), s(x + tx), s(y + ty));
    }
}
