// long arithmetic at its edges and comparisons (lcmp).
public class LongEdges {
    static long div(long a, long b) {
        return a / b;
    }

    static long rem(long a, long b) {
        return a % b;
    }

    static int cmp(long a, long b) {
        if (a < b) {
            return -1;
        }
        if (a > b) {
            return 1;
        }
        return a == b ? 0 : 99;
    }

    public static void main(String[] args) {
        long min = Long.MIN_VALUE;
        long max = Long.MAX_VALUE;
        System.out.println(div(min, -1));
        System.out.println(rem(min, -1));
        System.out.println(min * -1);
        System.out.println(-min);
        System.out.println(Math.abs(min));
        System.out.println(max + 1);
        System.out.println(min - 1);
        System.out.println(max * max);
        long[] as = {7, -7, 7, -7, 0, 1L << 40, -(1L << 40), min, max};
        long[] bs = {2, 2, -2, -2, 3, 3, 7, 7, -7};
        for (int i = 0; i < as.length; i++) {
            System.out.println(as[i] + " / " + bs[i] + " = " + div(as[i], bs[i]) + ", % = " + rem(as[i], bs[i]));
        }
        long[] vs = {min, -1, 0, 1, max, 0x80000000L, 0xFFFFFFFFL, -0x80000000L};
        for (int i = 0; i < vs.length; i++) {
            StringBuffer line = new StringBuffer();
            for (int j = 0; j < vs.length; j++) {
                line.append(cmp(vs[i], vs[j])).append(' ');
            }
            System.out.println(line);
        }
        long h = 1;
        for (int i = 0; i < 64; i++) {
            h = h * 6364136223846793005L + 1442695040888963407L;
        }
        System.out.println(h);
        int i = (int) 0x123456789ABCDEFL;
        System.out.println(i);
        System.out.println((long) Integer.MIN_VALUE * Integer.MIN_VALUE);
        System.out.println(Long.MIN_VALUE + " " + Long.MAX_VALUE);
        long acc = 0;
        for (long k = -5; k <= 5; k++) {
            acc += k * k * k;
        }
        System.out.println(acc);
    }
}
