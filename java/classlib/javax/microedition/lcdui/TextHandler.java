package javax.microedition.lcdui;

/**
 * The text of a TextBox or a TextField: its characters (the array's length
 * is the maximum size), how many of them are used, the cursor and the
 * constraints. Every change is checked as MIDP asks: a text longer than the
 * maximum size, constraints that are not MIDP's, or a text the constraints
 * do not allow throw IllegalArgumentException and change nothing.
 *
 * The phone's editor reads and writes `text`, `textLen`, `cursorPosition`
 * and `constraints` directly, so their names and types are fixed.
 */
final class TextHandler {
    static final int ANY = 0;
    static final int EMAILADDR = 1;
    static final int NUMERIC = 2;
    static final int PHONENUMBER = 3;
    static final int URL = 4;
    static final int PASSWORD = 0x10000;
    static final int CONSTRAINT_MASK = 0xFFFF;

    /** The largest text the phone's editor takes (set by the native side). */
    static int EDITING_CAPACITY;

    char[] text;
    int textLen;
    int cursorPosition;
    int constraints;

    static {
        nativeStaticInitialiser();
        if (EDITING_CAPACITY <= 0) {
            EDITING_CAPACITY = 900;
        }
    }

    /**
     * A text of at most maxSize characters (at most EDITING_CAPACITY are
     * given: getMaxSize tells); null is the empty text.
     */
    TextHandler(String initial, int maxSize, int constraints) {
        checkConstraints(constraints);
        if (maxSize <= 0) {
            throw new IllegalArgumentException();
        }
        char[] chars = initial == null ? new char[0] : initial.toCharArray();
        int size = capped(maxSize);
        if (chars.length > size || !allowed(chars, 0, chars.length, constraints)) {
            throw new IllegalArgumentException();
        }
        text = new char[size];
        System.arraycopy(chars, 0, text, 0, chars.length);
        textLen = chars.length;
        cursorPosition = textLen;
        this.constraints = constraints;
    }

    String getString() {
        return new String(text, 0, textLen);
    }

    void setString(String s) {
        char[] chars = s == null ? new char[0] : s.toCharArray();
        replace(chars, 0, chars.length);
    }

    /** data null sets the empty text; a range outside data throws ArrayIndexOutOfBoundsException. */
    void setChars(char[] data, int offset, int length) {
        if (data == null) {
            replace(new char[0], 0, 0);
            return;
        }
        checkRange(data.length, offset, length);
        replace(data, offset, length);
    }

    /** Copies the text to the start of data and gives its size. */
    int getChars(char[] data) {
        if (data == null) {
            throw new NullPointerException();
        }
        if (data.length < textLen) {
            throw new ArrayIndexOutOfBoundsException();
        }
        System.arraycopy(text, 0, data, 0, textLen);
        return textLen;
    }

    void insert(String src, int position) {
        if (src == null) {
            throw new NullPointerException();
        }
        char[] chars = src.toCharArray();
        insert(chars, 0, chars.length, position);
    }

    /** Positions below 0 insert at the start, beyond the end at the end. */
    void insert(char[] data, int offset, int length, int position) {
        if (data == null) {
            throw new NullPointerException();
        }
        checkRange(data.length, offset, length);
        if (position < 0) {
            position = 0;
        } else if (position > textLen) {
            position = textLen;
        }
        if (length > text.length - textLen) {
            throw new IllegalArgumentException();
        }
        char[] result = new char[textLen + length];
        System.arraycopy(text, 0, result, 0, position);
        System.arraycopy(data, offset, result, position, length);
        System.arraycopy(text, position, result, position + length, textLen - position);
        if (!allowed(result, 0, result.length, constraints)) {
            throw new IllegalArgumentException();
        }
        System.arraycopy(result, 0, text, 0, result.length);
        textLen = result.length;
        if (cursorPosition >= position) {
            cursorPosition += length;
        }
        clampCursor();
    }

    /** Removes length characters from offset (StringIndexOutOfBoundsException outside the text). */
    void delete(int offset, int length) {
        if (offset < 0 || length < 0 || offset > textLen || length > textLen - offset) {
            throw new StringIndexOutOfBoundsException();
        }
        char[] result = new char[textLen - length];
        System.arraycopy(text, 0, result, 0, offset);
        System.arraycopy(text, offset + length, result, offset, textLen - offset - length);
        if (!allowed(result, 0, result.length, constraints)) {
            throw new IllegalArgumentException();
        }
        System.arraycopy(result, 0, text, 0, result.length);
        for (int i = result.length; i < textLen; i++) {
            text[i] = 0;
        }
        textLen = result.length;
        if (cursorPosition > offset + length) {
            cursorPosition -= length;
        } else if (cursorPosition > offset) {
            cursorPosition = offset;
        }
        clampCursor();
    }

    int getMaxSize() {
        return text.length;
    }

    /** The size given (at most EDITING_CAPACITY); a longer text is cut to it. */
    int setMaxSize(int maxSize) {
        if (maxSize <= 0) {
            throw new IllegalArgumentException();
        }
        int size = capped(maxSize);
        int keep = textLen < size ? textLen : size;
        if (keep < textLen && !allowed(text, 0, keep, constraints)) {
            throw new IllegalArgumentException();
        }
        char[] bigger = new char[size];
        System.arraycopy(text, 0, bigger, 0, keep);
        text = bigger;
        textLen = keep;
        clampCursor();
        return size;
    }

    int size() {
        return textLen;
    }

    int getCaretPosition() {
        clampCursor();
        return cursorPosition;
    }

    /** New constraints; a text they do not allow is emptied. */
    void setConstraints(int c) {
        checkConstraints(c);
        constraints = c;
        if (!allowed(text, 0, textLen, c)) {
            for (int i = 0; i < textLen; i++) {
                text[i] = 0;
            }
            textLen = 0;
            cursorPosition = 0;
        }
    }

    int getConstraints() {
        return constraints;
    }

    // ---- Checks ----

    static void checkConstraints(int c) {
        if ((c & ~(PASSWORD | CONSTRAINT_MASK)) != 0 || (c & CONSTRAINT_MASK) > URL) {
            throw new IllegalArgumentException();
        }
    }

    /**
     * Whether the constraints allow the characters: NUMERIC an optional
     * leading minus and digits, PHONENUMBER digits and + * # p w, the
     * others anything.
     */
    static boolean allowed(char[] chars, int offset, int length, int c) {
        int kind = c & CONSTRAINT_MASK;
        for (int i = 0; i < length; i++) {
            char ch = chars[offset + i];
            if (kind == NUMERIC) {
                if (!(ch >= '0' && ch <= '9') && !(ch == '-' && i == 0)) {
                    return false;
                }
            } else if (kind == PHONENUMBER) {
                if (!(ch >= '0' && ch <= '9') && "+*#pw".indexOf(ch) < 0) {
                    return false;
                }
            }
        }
        return true;
    }

    private static int capped(int maxSize) {
        return maxSize > EDITING_CAPACITY ? EDITING_CAPACITY : maxSize;
    }

    private static void checkRange(int arrayLength, int offset, int length) {
        if (offset < 0 || length < 0 || offset > arrayLength || length > arrayLength - offset) {
            throw new ArrayIndexOutOfBoundsException();
        }
    }

    private void replace(char[] chars, int offset, int length) {
        if (length > text.length || !allowed(chars, offset, length, constraints)) {
            throw new IllegalArgumentException();
        }
        System.arraycopy(chars, offset, text, 0, length);
        for (int i = length; i < textLen; i++) {
            text[i] = 0;
        }
        textLen = length;
        cursorPosition = length;
    }

    private void clampCursor() {
        if (cursorPosition < 0) {
            cursorPosition = 0;
        } else if (cursorPosition > textLen) {
            cursorPosition = textLen;
        }
    }

    private static native void nativeStaticInitialiser();
}
