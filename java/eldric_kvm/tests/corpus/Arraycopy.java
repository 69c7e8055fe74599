// System.arraycopy: overlapping copies, type checks and bounds.
public class Arraycopy {
    static String show(int[] a) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < a.length; i++) {
            b.append(a[i]).append(i + 1 < a.length ? "," : "");
        }
        return b.toString();
    }

    static String name(Throwable t) {
        return t.getClass().getName();
    }

    public static void main(String[] args) {
        int[] a = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        System.arraycopy(a, 0, a, 2, 5);
        System.out.println(show(a));
        int[] b = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        System.arraycopy(b, 3, b, 1, 6);
        System.out.println(show(b));
        long[] longs = {1, 2, 3};
        long[] longCopy = new long[5];
        System.arraycopy(longs, 0, longCopy, 2, 3);
        System.out.println(longCopy[0] + " " + longCopy[2] + " " + longCopy[4]);
        char[] chars = "abcdef".toCharArray();
        System.arraycopy(chars, 1, chars, 0, 5);
        System.out.println(new String(chars));
        Object[] objects = {"a", "b", Integer.valueOf(3), "d"};
        String[] strings = new String[4];
        try {
            System.arraycopy(objects, 0, strings, 0, 4);
        } catch (ArrayStoreException e) {
            System.out.println(name(e) + " " + strings[0] + strings[1] + strings[2] + strings[3]);
        }
        Object[] wider = new Object[3];
        System.arraycopy(new String[] {"x", "y"}, 0, wider, 1, 2);
        System.out.println(wider[0] + " " + wider[1] + wider[2]);
        Object[][] cases = {
            {a, Integer.valueOf(-1), a, Integer.valueOf(0), Integer.valueOf(1)},
            {a, Integer.valueOf(0), a, Integer.valueOf(-1), Integer.valueOf(1)},
            {a, Integer.valueOf(0), a, Integer.valueOf(0), Integer.valueOf(-1)},
            {a, Integer.valueOf(5), a, Integer.valueOf(0), Integer.valueOf(6)},
            {a, Integer.valueOf(0), a, Integer.valueOf(9), Integer.valueOf(2)},
            {a, Integer.valueOf(10), a, Integer.valueOf(0), Integer.valueOf(0)},
            {a, Integer.valueOf(11), a, Integer.valueOf(0), Integer.valueOf(0)},
            {a, Integer.valueOf(0), longs, Integer.valueOf(0), Integer.valueOf(1)},
            {a, Integer.valueOf(0), objects, Integer.valueOf(0), Integer.valueOf(1)},
            {"notarray", Integer.valueOf(0), a, Integer.valueOf(0), Integer.valueOf(1)},
            {null, Integer.valueOf(0), a, Integer.valueOf(0), Integer.valueOf(1)},
            {a, Integer.valueOf(0), null, Integer.valueOf(0), Integer.valueOf(0)},
        };
        for (int i = 0; i < cases.length; i++) {
            Object[] c = cases[i];
            try {
                System.arraycopy(c[0], ((Integer) c[1]).intValue(), c[2], ((Integer) c[3]).intValue(),
                        ((Integer) c[4]).intValue());
                System.out.println(i + ": copied");
            } catch (RuntimeException e) {
                System.out.println(i + ": " + name(e));
            }
        }
        System.out.println(show(a));
    }
}
