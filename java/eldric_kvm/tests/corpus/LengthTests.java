// Tests of an int local against an array's length, the commonest loop test:
// each comparison javac makes of them, with the local among the first four
// and beyond, on empty, short and null arrays; and loops whose step jumps
// back to their test.
public class LengthTests {
    static int compare(int i, int[] a) {
        int r = 0;
        if (i == a.length) r |= 1;
        if (i != a.length) r |= 2;
        if (i < a.length) r |= 4;
        if (i >= a.length) r |= 8;
        if (i > a.length) r |= 16;
        if (i <= a.length) r |= 32;
        return r;
    }

    static int far(int p, int q, int[] a, int s, int i) {
        int t = p + q + s;
        if (i == a.length) t |= 1 << 8;
        if (i != a.length) t |= 2 << 8;
        if (i < a.length) t |= 4 << 8;
        if (i >= a.length) t |= 8 << 8;
        if (i > a.length) t |= 16 << 8;
        if (i <= a.length) t |= 32 << 8;
        return t;
    }

    static int sum(int[] a) {
        int s = 0;
        for (int i = 0; i < a.length; i++) {
            s += a[i] * (i + 1);
        }
        return s;
    }

    static int sumFar(int[] a, int x, int y, int z) {
        int s = x + y + z;
        for (int i = 0; i < a.length; i += 2) {
            s += a[i];
        }
        for (int i = a.length - 1; i >= 0; i--) {
            s = s * 3 + a[i];
        }
        return s;
    }

    public static void main(String[] args) {
        int[][] arrays = {new int[0], new int[1], new int[3], {5, -2, 7, 9, 11}};
        for (int k = 0; k < arrays.length; k++) {
            StringBuffer line = new StringBuffer();
            for (int i = -1; i <= 6; i++) {
                line.append(compare(i, arrays[k])).append(' ').append(far(1, 2, arrays[k], 4, i)).append(' ');
            }
            System.out.println(line);
            System.out.println(sum(arrays[k]) + " " + sumFar(arrays[k], 1, 2, 3));
        }
        int caught = 0;
        for (int round = 0; round < 5; round++) {
            try {
                sum(round % 2 == 0 ? null : arrays[3]);
            } catch (NullPointerException e) {
                caught++;
            }
            try {
                compare(round, round == 3 ? arrays[2] : null);
            } catch (NullPointerException e) {
                caught += 10;
            }
            try {
                far(0, 0, round == 1 ? arrays[1] : null, 0, round);
            } catch (NullPointerException e) {
                caught += 100;
            }
        }
        System.out.println("caught " + caught);
    }
}
