package java.lang;

/**
 * A long as an object, and the long conversions to and from text.
 */
public final class Long {
    public static final long MIN_VALUE = 0x8000000000000000L;
    public static final long MAX_VALUE = 0x7fffffffffffffffL;

    /** The boxes of -128 to 127, made when first asked for. */
    private static final Long[] small = new Long[256];

    private final long value;

    public Long(long value) {
        this.value = value;
    }

    public static Long valueOf(long l) {
        if (l >= -128 && l <= 127) {
            int i = (int) l + 128;
            Long box = small[i];
            if (box == null) {
                box = new Long(l);
                small[i] = box;
            }
            return box;
        }
        return new Long(l);
    }

    public static long parseLong(String s) throws NumberFormatException {
        return parseLong(s, 10);
    }

    public static long parseLong(String s, int radix) throws NumberFormatException {
        return parse(s, radix, MIN_VALUE, MAX_VALUE);
    }

    /** The number of the text in the radix, between min and max (min negative). */
    static long parse(String s, int radix, long min, long max) throws NumberFormatException {
        if (s == null) {
            throw new NumberFormatException("null");
        }
        if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) {
            throw new NumberFormatException("radix " + radix + " out of range");
        }
        int length = s.length();
        int i = 0;
        boolean negative = false;
        if (length > 0) {
            char first = s.charAt(0);
            if (first == '-' || first == '+') {
                negative = first == '-';
                i = 1;
            }
        }
        if (i >= length) {
            throw new NumberFormatException("For input string: \"" + s + "\"");
        }
        // Accumulated negatively: the magnitude of min is one more than max's.
        long limit = negative ? min : -max;
        long multmin = limit / radix;
        long result = 0;
        for (; i < length; i++) {
            int digit = Character.digit(s.charAt(i), radix);
            if (digit < 0 || result < multmin) {
                throw new NumberFormatException("For input string: \"" + s + "\"");
            }
            result *= radix;
            if (result < limit + digit) {
                throw new NumberFormatException("For input string: \"" + s + "\"");
            }
            result -= digit;
        }
        return negative ? result : -result;
    }

    public static String toString(long l) {
        return toString(l, 10);
    }

    public static String toString(long l, int radix) {
        if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) {
            radix = 10;
        }
        char[] buf = new char[65];
        int at = 65;
        boolean negative = l < 0;
        if (!negative) {
            l = -l;
        }
        do {
            buf[--at] = Character.forDigit((int) -(l % radix), radix);
            l /= radix;
        } while (l != 0);
        if (negative) {
            buf[--at] = '-';
        }
        return new String(buf, at, 65 - at);
    }

    /** The unsigned value in a power-of-two radix of `shift` bits. */
    static String toUnsignedString(long l, int shift) {
        char[] buf = new char[64];
        int at = 64;
        long mask = (1 << shift) - 1;
        do {
            buf[--at] = Character.forDigit((int) (l & mask), 1 << shift);
            l >>>= shift;
        } while (l != 0);
        return new String(buf, at, 64 - at);
    }

    public long longValue() {
        return value;
    }

    public int intValue() {
        return (int) value;
    }

    public String toString() {
        return toString(value);
    }

    public int hashCode() {
        return (int) (value ^ (value >>> 32));
    }

    public boolean equals(Object obj) {
        return obj instanceof Long && ((Long) obj).value == value;
    }
}
