// The boxes: autoboxing, their caches, parsing and formatting numbers.
public class Boxing {
    static String name(Throwable t) {
        return t.getClass().getName();
    }

    public static void main(String[] args) {
        Integer a = 127, b = 127, c = 128, d = 128;
        System.out.println((a == b) + " " + (c == d) + " " + c.equals(d) + " " + (c.intValue() + d));
        Long la = 127L, lb = 127L, lc = -129L, ld = -129L;
        System.out.println((la == lb) + " " + (lc == ld) + " " + lc.equals(ld) + " " + la.hashCode() + " "
                + Long.valueOf(1L << 40).hashCode());
        Character ca = 'a', cb = 'a';
        Boolean t1 = true, t2 = true;
        Byte by1 = -5, by2 = -5;
        Short s1 = 100, s2 = 100;
        System.out.println((ca == cb) + " " + (t1 == t2) + " " + (by1 == by2) + " " + (s1 == s2) + " " + ca.hashCode()
                + " " + t1.hashCode() + " " + Boolean.FALSE.hashCode() + " " + by1 + " " + s1.hashCode());
        int sum = 0;
        Integer boxed = 0;
        for (int i = 0; i < 10; i++) {
            boxed += i;
            sum += boxed;
        }
        System.out.println(sum + " " + boxed);
        String[] texts = {"0", "-0", "+5", "123456789", "-2147483648", "2147483647", "2147483648", "-2147483649", "",
            "-", "+", "12a", " 1", "0x10", "007"};
        for (int i = 0; i < texts.length; i++) {
            try {
                System.out.println("int " + texts[i] + " = " + Integer.parseInt(texts[i]));
            } catch (NumberFormatException e) {
                System.out.println("int " + texts[i] + ": " + name(e));
            }
        }
        String[] longs = {"9223372036854775807", "-9223372036854775808", "9223372036854775808", "-1", "12345678901"};
        for (int i = 0; i < longs.length; i++) {
            try {
                System.out.println("long " + longs[i] + " = " + Long.parseLong(longs[i]));
            } catch (NumberFormatException e) {
                System.out.println("long " + longs[i] + ": " + name(e));
            }
        }
        System.out.println(Integer.parseInt("ff", 16) + " " + Integer.parseInt("-1010", 2) + " "
                + Integer.parseInt("zz", 36) + " " + Long.parseLong("7fffffffffffffff", 16) + " "
                + Byte.parseByte("-128") + " " + Short.parseShort("32767"));
        try {
            Byte.parseByte("128");
        } catch (NumberFormatException e) {
            System.out.println("byte 128: " + name(e));
        }
        int[] values = {0, 1, -1, 255, Integer.MIN_VALUE, Integer.MAX_VALUE, 0x1234ABCD};
        for (int i = 0; i < values.length; i++) {
            int v = values[i];
            System.out.println(Integer.toString(v) + " " + Integer.toHexString(v) + " " + Integer.toOctalString(v) + " "
                    + Integer.toBinaryString(v) + " " + Integer.toString(v, 36) + " " + Integer.toString(v, 7));
        }
        System.out.println(Long.toString(Long.MIN_VALUE, 16) + " " + Long.toString(-255, 2) + " "
                + Integer.toString(10, 99) + " " + Long.toString(Long.MAX_VALUE, 36));
        System.out.println(Integer.valueOf("42") + Integer.valueOf("-z", 36) + " " + new Integer(5).byteValue() + " "
                + new Long(1L << 33).intValue() + " " + new Character('q').charValue());
        Object[] objects = {Integer.valueOf(3), Long.valueOf(3), Character.valueOf('3'), Boolean.TRUE, "3"};
        for (int i = 0; i < objects.length; i++) {
            System.out.println(objects[i] + " " + objects[i].equals(Integer.valueOf(3)) + " "
                    + objects[i].getClass().getName());
        }
    }
}
