package java.lang;

/**
 * A byte as an object.
 */
public final class Byte {
    public static final byte MIN_VALUE = (byte) -0x80;
    public static final byte MAX_VALUE = (byte) 0x7f;

    /** The boxes of -128 to 127, made when first asked for. */
    private static final Byte[] small = new Byte[256];

    private final byte value;

    public Byte(byte value) {
        this.value = value;
    }

    public static Byte valueOf(byte value) {
        if (value >= -128 && value <= 127) {
            Byte box = small[value + 128];
            if (box == null) {
                box = new Byte(value);
                small[value + 128] = box;
            }
            return box;
        }
        return new Byte(value);
    }

    public static byte parseByte(String s) throws NumberFormatException {
        return parseByte(s, 10);
    }

    public static byte parseByte(String s, int radix) throws NumberFormatException {
        return (byte) Long.parse(s, radix, MIN_VALUE, MAX_VALUE);
    }

    public byte byteValue() {
        return value;
    }

    public String toString() {
        return Integer.toString(value);
    }

    public int hashCode() {
        return value;
    }

    public boolean equals(Object obj) {
        return obj instanceof Byte && ((Byte) obj).value == value;
    }
}
