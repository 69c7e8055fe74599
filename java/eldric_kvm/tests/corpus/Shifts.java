// Shift counts masked by 31 for int and 63 for long.
public class Shifts {
    public static void main(String[] args) {
        int[] counts = {0, 1, 31, 32, 33, 63, 64, -1, -31, -32, 100};
        int x = 0x81234567;
        long y = 0x8123456789ABCDEFL;
        for (int i = 0; i < counts.length; i++) {
            int n = counts[i];
            System.out.println(n + ": " + (x << n) + " " + (x >> n) + " " + (x >>> n) + " " + (y << n) + " "
                    + (y >> n) + " " + (y >>> n));
        }
        System.out.println((-1 >>> 1) + " " + (-1L >>> 1) + " " + (1 << 31) + " " + (1L << 63));
        byte b = -16;
        short s = -16;
        char c = 0xFFF0;
        System.out.println((b >> 2) + " " + (b >>> 28) + " " + (s >>> 2) + " " + (c >> 2));
        int m = 1;
        m <<= 35;
        long l = 1;
        l <<= 70;
        System.out.println(m + " " + l);
    }
}
