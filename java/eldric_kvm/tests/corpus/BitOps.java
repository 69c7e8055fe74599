// Bit manipulation on ints and longs.
public class BitOps {
    static int popcount(int v) {
        int n = 0;
        while (v != 0) {
            v &= v - 1;
            n++;
        }
        return n;
    }

    static int reverse(int v) {
        int r = 0;
        for (int i = 0; i < 32; i++) {
            r = (r << 1) | (v & 1);
            v >>>= 1;
        }
        return r;
    }

    static long rotate(long v, int n) {
        return (v << n) | (v >>> (64 - n));
    }

    static int leadingZeros(long v) {
        int n = 0;
        for (long mask = 1L << 63; mask != 0 && (v & mask) == 0; mask >>>= 1) {
            n++;
        }
        return n;
    }

    public static void main(String[] args) {
        int[] values = {0, 1, -1, 0x55555555, 0x80000000, 12345678, -12345678};
        for (int i = 0; i < values.length; i++) {
            int v = values[i];
            System.out.println(v + " " + popcount(v) + " " + reverse(v) + " " + (~v) + " " + (v ^ 0xF0F0F0F0) + " "
                    + (v & 0xFF) + " " + (v | 0x100) + " " + (v & -v));
        }
        long x = 0x0123456789ABCDEFL;
        System.out.println(rotate(x, 8) + " " + rotate(x, 63) + " " + leadingZeros(x) + " " + leadingZeros(0)
                + " " + (~x) + " " + (x ^ -1L) + " " + (x & 0xFFFFFFFF00000000L) + " " + (x | 1L << 62));
        long bits = 0;
        for (int i = 0; i < 64; i += 3) {
            bits |= 1L << i;
        }
        System.out.println(bits + " " + Long.toString(bits, 2).length());
        boolean p = true, q = false;
        System.out.println((p & q) + " " + (p | q) + " " + (p ^ q) + " " + (!p ^ q));
    }
}
