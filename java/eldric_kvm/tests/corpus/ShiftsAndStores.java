// Shifts by constant counts (in range, beyond the width, negative) of ints
// and longs, int operations with a constant right operand (iconst, bipush,
// sipush), and locals stored and read back at once.
public class ShiftsAndStores {
    static long longs(long x) {
        long a = x >>> 17;
        a ^= x << 40;
        a += x >> 63;
        a ^= x >>> 70;
        a += x << -1;
        a ^= x >> 100;
        return a;
    }

    static int ints(int x) {
        int a = x >>> 7;
        a ^= x << 20;
        a += x >> 31;
        a ^= x >>> 40;
        a += x << -3;
        a ^= x >> 127;
        return a;
    }

    static int constants(int x) {
        int a = x + 5;
        a ^= x - 1;
        a += x * 1000;
        a ^= x & 0xFF;
        a += x | -2;
        a ^= x ^ 100;
        a += x << 3;
        a ^= x >> 5;
        a += x >>> 4;
        a ^= x * -1;
        a += x - 32768;
        a ^= x / 3;
        a += x % 7;
        a ^= x + 0;
        return a;
    }

    static long mix(long seed, int n) {
        long x = seed;
        int y = (int) seed;
        for (int i = 0; i < n; i++) {
            x = x * 6364136223846793005L + i;
            x ^= x >>> 29;
            y = y * 31 + (int) x;
            y ^= y >>> 11;
        }
        return x + y;
    }

    public static void main(String[] args) {
        long[] ls = {0, 1, -1, Long.MIN_VALUE, Long.MAX_VALUE, 0x123456789ABCDEFL, -0x7EDCBA9876543210L};
        for (int i = 0; i < ls.length; i++) System.out.println(ls[i] + " " + longs(ls[i]));
        int[] is = {0, 1, -1, Integer.MIN_VALUE, Integer.MAX_VALUE, 0x12345678, -0x789ABCDE};
        for (int i = 0; i < is.length; i++) System.out.println(is[i] + " " + ints(is[i]) + " " + constants(is[i]));
        System.out.println(mix(1, 1000) + " " + mix(-42, 777));
    }
}
