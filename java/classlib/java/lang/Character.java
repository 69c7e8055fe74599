package java.lang;

/**
 * A char as an object, and the character classes of ISO Latin-1.
 */
public final class Character {
    public static final int MIN_RADIX = 2;
    public static final int MAX_RADIX = 36;
    public static final char MIN_VALUE = '\u0000';
    public static final char MAX_VALUE = '\uffff';

    private static final Character[] small = new Character[128];

    private final char value;

    public Character(char value) {
        this.value = value;
    }

    public static Character valueOf(char c) {
        if (c < 128) {
            Character box = small[c];
            if (box == null) {
                box = new Character(c);
                small[c] = box;
            }
            return box;
        }
        return new Character(c);
    }

    public char charValue() {
        return value;
    }

    public int hashCode() {
        return value;
    }

    public boolean equals(Object obj) {
        return obj instanceof Character && ((Character) obj).value == value;
    }

    public String toString() {
        return String.valueOf(value);
    }

    public static String toString(char c) {
        return String.valueOf(c);
    }

    public static boolean isLowerCase(char ch) {
        // The feminine and masculine ordinals and the micro sign count too.
        return (ch >= 'a' && ch <= 'z') || (ch >= 0xDF && ch <= 0xFF && ch != 0xF7) || ch == 0xAA || ch == 0xB5
                || ch == 0xBA;
    }

    public static boolean isUpperCase(char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7);
    }

    public static boolean isDigit(char ch) {
        return ch >= '0' && ch <= '9';
    }

    public static char toLowerCase(char ch) {
        return isUpperCase(ch) ? (char) (ch + 0x20) : ch;
    }

    public static char toUpperCase(char ch) {
        if (ch >= 'a' && ch <= 'z' || ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) {
            return (char) (ch - 0x20);
        }
        if (ch == 0xB5) {
            return '\u039C';  // the micro sign's capital is Greek MU
        }
        if (ch == 0xFF) {
            return '\u0178';
        }
        return ch;
    }

    /** The value of the digit in the radix, or -1. */
    public static int digit(char ch, int radix) {
        if (radix < MIN_RADIX || radix > MAX_RADIX) {
            return -1;
        }
        int d;
        if (ch >= '0' && ch <= '9') {
            d = ch - '0';
        } else if (ch >= 'a' && ch <= 'z') {
            d = ch - 'a' + 10;
        } else if (ch >= 'A' && ch <= 'Z') {
            d = ch - 'A' + 10;
        } else {
            return -1;
        }
        return d < radix ? d : -1;
    }

    /** The lower-case digit of the value in the radix, or '\0'. */
    public static char forDigit(int digit, int radix) {
        if (digit < 0 || digit >= radix || radix < MIN_RADIX || radix > MAX_RADIX) {
            return '\0';
        }
        return (char) (digit < 10 ? '0' + digit : 'a' + digit - 10);
    }
}
