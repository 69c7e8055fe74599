// The class whose method run0 the code fuzz target replaces with mutated
// code and maps. Its constant pool gives the mutations classes, fields,
// methods and constants to reach; its methods run1 to run11 are the seeds
// (each a valid body of the same descriptor).
public class FuzzTemplate {
    int field;
    long wide;
    static Object shared;
    static long total;
    static String text = "template";

    FuzzTemplate() {
        field = 1;
    }

    int virt(int x) {
        return x + field;
    }

    static int helper(int x) {
        return x * 2 + 1;
    }

    interface Op {
        int apply(int x);
    }

    static class Twice implements Op {
        public int apply(int x) {
            return x * 2;
        }
    }

    static int run0(int a, long b) {
        return a;
    }

    static int run1(int a, long b) {
        int s = 0;
        for (int i = 0; i < a + 10; i++) {
            s += i * a;
        }
        return s;
    }

    static int run2(int a, long b) {
        long x = b * 31 + a;
        x ^= x >>> 7;
        x <<= a & 63;
        if (x > b) {
            return (int) (x % 1000);
        }
        return x == b ? 1 : (int) (x >> 32);
    }

    static int run3(int a, long b) {
        try {
            return 10 / (a - 3);
        } catch (ArithmeticException e) {
            return -1;
        } finally {
            total++;
        }
    }

    static int run4(int a, long b) {
        FuzzTemplate t = new FuzzTemplate();
        t.field = a;
        t.wide = b;
        return t.virt(a) + (int) t.wide;
    }

    static int run5(int a, long b) {
        int[] values = new int[a + 2];
        for (int i = 0; i < values.length; i++) {
            values[i] = i * i;
        }
        String[] names = {"x", "yy"};
        byte[] bytes = new byte[3];
        bytes[1] = (byte) a;
        return values[values.length - 1] + names[1].length() + bytes[1] + values.clone()[1];
    }

    static int run6(int a, long b) {
        switch (a) {
        case 1:
            return 10;
        case 2:
        case 3:
            return 20;
        default:
            break;
        }
        switch ((int) b) {
        case -100:
            return 1;
        case 5:
            return 2;
        case 100000:
            return 3;
        default:
            return 4;
        }
    }

    static int run7(int a, long b) {
        String s = text + a;
        return s.length() + s.hashCode() + s.indexOf('e');
    }

    static int run8(int a, long b) {
        shared = new int[a + 1][2];
        Object o = shared;
        if (o instanceof int[][]) {
            int[][] grid = (int[][]) o;
            grid[0][1] = a;
            return grid.length + grid[0][1];
        }
        return 0;
    }

    static int run9(int a, long b) {
        Object[] objects = new String[2];
        try {
            objects[0] = Integer.valueOf(a);
        } catch (ArrayStoreException e) {
            a++;
        }
        FuzzTemplate t = null;
        try {
            return t.field;
        } catch (NullPointerException e) {
            return a;
        }
    }

    static int run10(int a, long b) {
        try {
            return run10(a + 1, b);
        } catch (StackOverflowError e) {
            return a;
        }
    }

    static int run11(int a, long b) {
        Op op = new Twice();
        int r = op.apply(a);
        synchronized (text) {
            r += helper(r);
        }
        System.out.println(r);
        return r + new StringBuffer("sb").append(a).length();
    }
}
