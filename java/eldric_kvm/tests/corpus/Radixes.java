// Integer and Long to and from text in every radix from 2 to 36 at the
// edge values, and the texts that parse refuses.
public class Radixes {
    static void parseInt(String s, int radix) {
        try {
            System.out.println("int " + s + " r" + radix + " = " + Integer.parseInt(s, radix));
        } catch (NumberFormatException e) {
            System.out.println("int " + s + " r" + radix + " NumberFormatException");
        }
    }

    static void parseLong(String s, int radix) {
        try {
            System.out.println("long " + s + " r" + radix + " = " + Long.parseLong(s, radix));
        } catch (NumberFormatException e) {
            System.out.println("long " + s + " r" + radix + " NumberFormatException");
        }
    }

    public static void main(String[] args) {
        int[] ints = {0, 1, -1, 7, -36, 35, 36, Integer.MAX_VALUE, Integer.MIN_VALUE, Integer.MIN_VALUE + 1, 123456789};
        long[] longs = {0L, 1L, -1L, Long.MAX_VALUE, Long.MIN_VALUE, Long.MIN_VALUE + 1, 1234567890123456789L,
                (long) Integer.MIN_VALUE - 1};
        for (int radix = 2; radix <= 36; radix++) {
            StringBuffer line = new StringBuffer("r" + radix + ":");
            for (int i = 0; i < ints.length; i++) {
                String text = Integer.toString(ints[i], radix);
                line.append(' ').append(text);
                if (Integer.parseInt(text, radix) != ints[i]) {
                    line.append("(!)");
                }
            }
            for (int i = 0; i < longs.length; i++) {
                String text = Long.toString(longs[i], radix);
                line.append(' ').append(text);
                if (Long.parseLong(text, radix) != longs[i]) {
                    line.append("(!)");
                }
            }
            System.out.println(line.toString());
            String upper = Integer.toString(Integer.MAX_VALUE, radix).toUpperCase();
            parseInt(upper, radix);
        }
        System.out.println(Integer.toString(255, 1) + " " + Integer.toString(255, 37) + " " + Long.toString(255L, 99));
        System.out.println(Integer.toHexString(-1) + " " + Integer.toOctalString(-1) + " " + Integer.toBinaryString(-8));
        System.out.println(Integer.toHexString(Integer.MIN_VALUE) + " " + Integer.toBinaryString(0) + " " + Integer.toOctalString(8));
        String[] badInts = {"", "-", "2147483648", "-2147483649", "12a", " 1", "1 ", "--1", "99999999999", "0x10"};
        for (int i = 0; i < badInts.length; i++) {
            parseInt(badInts[i], 10);
        }
        parseInt("-2147483648", 10);
        parseInt("2147483647", 10);
        parseInt("-80000000", 16);
        parseInt("80000000", 16);
        parseInt("11", 1);
        parseInt("11", 37);
        parseInt("z", 36);
        parseInt("Z", 35);
        parseInt("-0", 10);
        String[] badLongs = {"", "-", "9223372036854775808", "-9223372036854775809", "1L", "12 "};
        for (int i = 0; i < badLongs.length; i++) {
            parseLong(badLongs[i], 10);
        }
        parseLong("-9223372036854775808", 10);
        parseLong("7fffffffffffffff", 16);
        parseLong("8000000000000000", 16);
        parseLong("-1y2p0ij32e8e8", 36);
        parseLong("11", 37);
        try {
            Integer.parseInt(null);
            System.out.println("parsed null");
        } catch (NumberFormatException e) {
            System.out.println("null: NumberFormatException");
        }
        System.out.println(Integer.valueOf("-123").intValue() + Integer.valueOf("zz", 36).intValue());
        System.out.println(Byte.parseByte("-128") + " " + Short.parseShort("7fff", 16));
        try {
            Byte.parseByte("128");
        } catch (NumberFormatException e) {
            System.out.println("byte 128: NumberFormatException");
        }
        try {
            Short.parseShort("-32769");
        } catch (NumberFormatException e) {
            System.out.println("short -32769: NumberFormatException");
        }
    }
}
