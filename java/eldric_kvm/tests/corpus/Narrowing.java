// Narrowing conversions: i2b, i2c, i2s, l2i, and widening ones.
public class Narrowing {
    static byte b;
    static short s;
    static char c;

    public static void main(String[] args) {
        int[] values = {0, 1, 127, 128, 255, 256, -1, -128, -129, 32767, 32768, 65535, 65536, -32768, -32769,
            Integer.MAX_VALUE, Integer.MIN_VALUE, 0x12345678};
        for (int i = 0; i < values.length; i++) {
            int v = values[i];
            b = (byte) v;
            s = (short) v;
            c = (char) v;
            System.out.println(v + " -> " + b + " " + s + " " + (int) c + " " + (long) v);
        }
        long[] longs = {0x100000000L, 0xFFFFFFFFL, -1L, 0x7FFFFFFF80000000L, Long.MIN_VALUE};
        for (int i = 0; i < longs.length; i++) {
            System.out.println(longs[i] + " -> " + (int) longs[i] + " " + (byte) longs[i] + " " + (int) (char) longs[i]);
        }
        char ch = 'A';
        ch += 2;
        ch++;
        System.out.println(ch);
        byte by = 120;
        by += 10;
        System.out.println(by);
        short sh = 32767;
        sh++;
        System.out.println(sh);
        char[] chars = new char[3];
        chars[0] = (char) -1;
        chars[1] = (char) 65536;
        chars[2] = 'z';
        System.out.println((int) chars[0] + " " + (int) chars[1] + " " + chars[2]);
        byte[] bytes = {(byte) 200, (byte) -200, 127};
        short[] shorts = {(short) 40000, (short) -40000};
        System.out.println(bytes[0] + " " + bytes[1] + " " + bytes[2] + " " + shorts[0] + " " + shorts[1]);
        boolean[] flags = new boolean[2];
        flags[1] = true;
        System.out.println(flags[0] + " " + flags[1]);
    }
}
