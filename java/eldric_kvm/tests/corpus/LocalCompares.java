// Tests of two int locals (loop conditions and ifs) at the edges of each
// comparison, and fields of every kind read and written many times over,
// through a null reference too.
public class LocalCompares {
    static byte sb;
    static short ss;
    static char sc;
    static boolean sz;
    static int si;
    static long sj;
    static Object so;

    byte b;
    short s;
    char c;
    boolean z;
    int i;
    long j;
    Object o;

    static int conditions(int a, int b) {
        int bits = 0;
        if (a == b) bits |= 1;
        if (a != b) bits |= 2;
        if (a < b) bits |= 4;
        if (a >= b) bits |= 8;
        if (a > b) bits |= 16;
        if (a <= b) bits |= 32;
        return bits;
    }

    static int loops(int from, int to) {
        int n = 0;
        for (int k = from; k < to; k++) n++;
        for (int k = from; k <= to; k++) n += 2;
        for (int k = to; k > from; k--) n += 3;
        for (int k = to; k >= from; k--) n += 5;
        for (int k = from; k != to; k++) n += 7;
        int k = from;
        while (k == from) {
            k++;
            n += 11;
        }
        return n;
    }

    static void fields(LocalCompares x, int round) {
        x.b += (byte) round;
        x.s -= (short) (round * 300);
        x.c += (char) (round * 7000);
        x.z = !x.z;
        x.i = x.i * 31 + round;
        x.j = x.j * 1000003L + x.i;
        x.o = (round & 1) == 0 ? null : x;
        sb += (byte) round;
        ss -= (short) (round * 300);
        sc += (char) (round * 7000);
        sz = !sz;
        si = si * 31 + round;
        sj = sj * 1000003L + si;
        so = (round & 1) == 0 ? x : null;
    }

    public static void main(String[] args) {
        int[] edges = {Integer.MIN_VALUE, Integer.MIN_VALUE + 1, -1, 0, 1, Integer.MAX_VALUE - 1, Integer.MAX_VALUE};
        for (int p = 0; p < edges.length; p++) {
            StringBuffer line = new StringBuffer();
            for (int q = 0; q < edges.length; q++) line.append(conditions(edges[p], edges[q])).append(' ');
            System.out.println(line.toString());
        }
        System.out.println(loops(0, 0) + " " + loops(-3, 4) + " " + loops(5, 6) + " " + loops(-10, -2));
        LocalCompares x = new LocalCompares();
        for (int round = 0; round < 200; round++) {
            fields(x, round);
            if (round % 40 == 39) {
                System.out.println(x.b + " " + x.s + " " + (int) x.c + " " + x.z + " " + x.i + " " + x.j + " "
                    + (x.o == x) + " " + sb + " " + ss + " " + (int) sc + " " + sz + " " + si + " " + sj + " "
                    + (so == x));
            }
        }
        LocalCompares none = null;
        int caught = 0;
        for (int round = 0; round < 3; round++) {
            try {
                fields(round == 1 ? none : x, round);
            } catch (NullPointerException e) {
                caught++;
            }
        }
        System.out.println("caught " + caught + " " + x.i + " " + x.j);
    }
}
