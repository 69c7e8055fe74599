package com.velto.mid.impl.ujx.ui.gdi;

/**
 * A phone font. A font made from a face and a style is the phone's font of
 * that family and style (the phone's medium font when it has none); the
 * three sized fonts are the phone's small, medium and large fonts.
 *
 * Style bits: 1 bold, 2 italic, 8 underlined. The underline bit is kept in
 * the font type and drawn by the text operations of Graphics.
 */
public class Font {
    public static final int STYLE_PLAIN = 0;
    public static final int STYLE_BOLD = 1;
    public static final int STYLE_ITALIC = 2;
    public static final int STYLE_UNDERLINED = 8;

    public static final int SIZE_SMALL = 0;
    public static final int SIZE_MEDIUM = 1;
    public static final int SIZE_LARGE = 2;

    /** The character that stands for one the font cannot show. */
    public static final char REPLACEMENT_CHAR = '\uE000';

    /** The phone font (a handle of the natives). */
    int nativeData;
    /** The phone font's type word, with the underline bit of the style. */
    int fontType;

    private int face;
    private int style;

    static int midpSmallType;
    static int midpSmallData;
    static int midpMediumType;
    static int midpMediumData;
    static int midpLargeType;
    static int midpLargeData;

    static {
        nativeStaticInitialiser();
    }

    /** The phone's font of a family (face) and style. */
    public Font(int face, int style) {
        this.face = face;
        this.style = style;
        nativeInit(face, style, false);
    }

    private Font(int face, int style, int nativeData, int fontType) {
        this.face = face;
        this.style = style;
        this.nativeData = nativeData;
        this.fontType = fontType;
    }

    /**
     * One of the three sized fonts (SIZE_SMALL, SIZE_MEDIUM, SIZE_LARGE;
     * any other size is medium), with the underline bit of the style.
     */
    public static Font getSizedFont(int size, int style) {
        int data;
        int type;
        if (size == SIZE_SMALL) {
            data = midpSmallData;
            type = midpSmallType;
        } else if (size == SIZE_LARGE) {
            data = midpLargeData;
            type = midpLargeType;
        } else {
            data = midpMediumData;
            type = midpMediumType;
        }
        return new Font(-1, style, data, type | (style & STYLE_UNDERLINED));
    }

    /** The face asked for (-1 for a sized font). */
    public int getFace() {
        return face;
    }

    /** The style asked for. */
    public int getStyle() {
        return style;
    }

    /** The font type: the phone font's type word and the underline bit. */
    public int getFontType() {
        return fontType;
    }

    public boolean isUnderlined() {
        return (fontType & STYLE_UNDERLINED) != 0;
    }

    /** Rows from the top of a line to the baseline: the spacing above and the space's baseline. */
    public int getAscent() {
        return getAbove() + getCharBaseline(' ');
    }

    /** Rows from the baseline to the bottom of a line. */
    public int getDescent() {
        return getHeight() - getAscent();
    }

    /**
     * The height of a line of text: the spacing above and below and the
     * tallest of the characters the font is asked for most.
     */
    public int getHeight() {
        return getAbove() + getDefaultCharHeightInt() + getBelow();
    }

    /** The advance of a character: its bearings and its width. */
    public int charWidth(char ch) {
        return getCharASpace(ch) + getCharWidth(ch) + getCharCSpace(ch);
    }

    /** The advance of len characters of ch from off. */
    public int charsWidth(char[] ch, int off, int len) {
        if (off < 0 || len < 0 || off > ch.length - len) {
            throw new ArrayIndexOutOfBoundsException();
        }
        // The remembered advances read here, a call only for the others.
        short[] a = advances;
        int w = 0;
        for (int i = off; i < off + len; i++) {
            char c = ch[i];
            int v = a != null && c < 256 ? a[c] : 0;
            w += v != 0 ? v - 1 : advance(c);
            if (a == null) {
                a = advances;
            }
        }
        return w;
    }

    // The advances of the characters below 256 once asked for, each plus 1
    // (0: not asked yet): a width of a string asks three natives a character
    // otherwise. A font's glyphs stay as they are while it lives.
    private short[] advances;

    private int advance(char ch) {
        if (ch >= 256) {
            return charWidth(ch);
        }
        short[] a = advances;
        if (a == null) {
            a = new short[256];
            advances = a;
        }
        int v = a[ch];
        if (v != 0) {
            return v - 1;
        }
        int w = charWidth(ch);
        if (w >= -1 && w < Short.MAX_VALUE - 1) {
            a[ch] = (short) (w + 1);
        }
        return w;
    }

    public int stringWidth(String s) {
        return substringWidth(s, 0, s.length());
    }

    public int substringWidth(String s, int off, int len) {
        if (off < 0 || len < 0 || off > s.length() - len) {
            throw new StringIndexOutOfBoundsException();
        }
        int w = 0;
        for (int i = off; i < off + len; i++) {
            w += advance(s.charAt(i));
        }
        return w;
    }

    /** The characters of s the font can show, the others as REPLACEMENT_CHAR. */
    public char[] getCompatibleChars(String s) {
        return getCharsWithCompatibleFont(s);
    }

    /** The tallest of the font's usual characters. */
    public int getDefaultCharHeight() {
        return getDefaultCharHeightInt();
    }

    public int getBaseline(char ch) {
        return getCharBaseline(ch);
    }

    private static native void nativeStaticInitialiser();

    private native void nativeInit(int face, int style, boolean unused);

    native int getCharWidth(char ch);

    native int getCharBaseline(char ch);

    native int getCharASpace(char ch);

    native int getCharCSpace(char ch);

    native int getDefaultCharHeightInt();

    native int getAbove();

    native int getBelow();

    native char[] getCharsWithCompatibleFont(String s);
}
