package javax.microedition.lcdui;

/**
 * A font of the phone for MIDlets. The three sizes are the phone's small,
 * medium and large fonts; every face shows as the phone's font of its size.
 * Bold and italic are reported as asked; underlined text is underlined.
 */
public final class Font {
    public static final int STYLE_PLAIN = 0;
    public static final int STYLE_BOLD = 1;
    public static final int STYLE_ITALIC = 2;
    public static final int STYLE_UNDERLINED = 4;

    public static final int SIZE_SMALL = 8;
    public static final int SIZE_MEDIUM = 0;
    public static final int SIZE_LARGE = 16;

    public static final int FACE_SYSTEM = 0;
    public static final int FACE_MONOSPACE = 32;
    public static final int FACE_PROPORTIONAL = 64;

    private static final Font[] s_fonts = new Font[3 * 3 * 8];

    private final int face;
    private final int style;
    private final int size;
    private final com.velto.mid.impl.ujx.ui.gdi.Font gdiFont;
    // Its line height and baseline, as the phone font gave them when it was
    // made (every string drawn asks for both).
    private final int height;
    private final int baseline;

    private Font(int face, int style, int size) {
        this.face = face;
        this.style = style;
        this.size = size;
        int gdiSize;
        if (size == SIZE_SMALL) {
            gdiSize = com.velto.mid.impl.ujx.ui.gdi.Font.SIZE_SMALL;
        } else if (size == SIZE_LARGE) {
            gdiSize = com.velto.mid.impl.ujx.ui.gdi.Font.SIZE_LARGE;
        } else {
            gdiSize = com.velto.mid.impl.ujx.ui.gdi.Font.SIZE_MEDIUM;
        }
        int gdiStyle = style & (STYLE_BOLD | STYLE_ITALIC);
        if ((style & STYLE_UNDERLINED) != 0) {
            gdiStyle |= com.velto.mid.impl.ujx.ui.gdi.Font.STYLE_UNDERLINED;
        }
        gdiFont = com.velto.mid.impl.ujx.ui.gdi.Font.getSizedFont(gdiSize, gdiStyle);
        height = gdiFont.getHeight();
        baseline = gdiFont.getAscent();
    }

    public static Font getDefaultFont() {
        return getFont(FACE_SYSTEM, STYLE_PLAIN, SIZE_MEDIUM);
    }

    public static Font getFont(int face, int style, int size) {
        int faceIndex;
        if (face == FACE_SYSTEM) {
            faceIndex = 0;
        } else if (face == FACE_MONOSPACE) {
            faceIndex = 1;
        } else if (face == FACE_PROPORTIONAL) {
            faceIndex = 2;
        } else {
            throw new IllegalArgumentException("Unsupported face");
        }
        if ((style & ~(STYLE_BOLD | STYLE_ITALIC | STYLE_UNDERLINED)) != 0) {
            throw new IllegalArgumentException("Illegal style");
        }
        int sizeIndex;
        if (size == SIZE_SMALL) {
            sizeIndex = 0;
        } else if (size == SIZE_MEDIUM) {
            sizeIndex = 1;
        } else if (size == SIZE_LARGE) {
            sizeIndex = 2;
        } else {
            throw new IllegalArgumentException("Unsupported size");
        }
        int index = (faceIndex * 3 + sizeIndex) * 8 + style;
        synchronized (s_fonts) {
            Font f = s_fonts[index];
            if (f == null) {
                f = new Font(face, style, size);
                s_fonts[index] = f;
            }
            return f;
        }
    }

    public int getStyle() {
        return style;
    }

    public int getSize() {
        return size;
    }

    public int getFace() {
        return face;
    }

    public boolean isPlain() {
        return style == STYLE_PLAIN;
    }

    public boolean isBold() {
        return (style & STYLE_BOLD) != 0;
    }

    public boolean isItalic() {
        return (style & STYLE_ITALIC) != 0;
    }

    public boolean isUnderlined() {
        return (style & STYLE_UNDERLINED) != 0;
    }

    /** The height of a line of text. */
    public int getHeight() {
        return height;
    }

    /** Rows from the top of a line to the baseline. */
    public int getBaselinePosition() {
        return baseline;
    }

    public int charWidth(char ch) {
        return gdiFont.charWidth(ch);
    }

    public int charsWidth(char[] ch, int offset, int length) {
        if (ch == null) {
            throw new NullPointerException();
        }
        return gdiFont.charsWidth(ch, offset, length);
    }

    public int stringWidth(String str) {
        if (str == null) {
            throw new NullPointerException();
        }
        return gdiFont.stringWidth(str);
    }

    public int substringWidth(String str, int offset, int len) {
        if (str == null) {
            throw new NullPointerException();
        }
        return gdiFont.substringWidth(str, offset, len);
    }

    /** The phone font that draws this font (for Graphics). */
    com.velto.mid.impl.ujx.ui.gdi.Font getGdiFont() {
        return gdiFont;
    }
}
