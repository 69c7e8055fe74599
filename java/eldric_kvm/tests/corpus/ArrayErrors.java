// The exceptions of arrays, casts and null references.
public class ArrayErrors {
    static class Node {
        int value;
        Node next;

        int get() {
            return value;
        }
    }

    interface Marker {
    }

    static String name(Throwable t) {
        return t.getClass().getName();
    }

    static int[] make(int n) {
        return new int[n];
    }

    public static void main(String[] args) {
        int[] a = make(3);
        int[] indexes = {-1, 3, 2, Integer.MIN_VALUE, 0};
        for (int i = 0; i < indexes.length; i++) {
            try {
                a[indexes[i]] = 1;
                System.out.println("stored at " + indexes[i]);
            } catch (ArrayIndexOutOfBoundsException e) {
                System.out.println("store at " + indexes[i] + ": " + name(e));
            }
            try {
                System.out.println("loaded " + a[indexes[i]]);
            } catch (IndexOutOfBoundsException e) {
                System.out.println("load at " + indexes[i] + ": " + name(e));
            }
        }
        int[] sizes = {-1, 0, Integer.MIN_VALUE};
        for (int i = 0; i < sizes.length; i++) {
            try {
                System.out.println("length " + make(sizes[i]).length);
            } catch (NegativeArraySizeException e) {
                System.out.println("size " + sizes[i] + ": " + name(e));
            }
        }
        try {
            Object[][] grid = new Object[2][-2];
            System.out.println(grid.length);
        } catch (NegativeArraySizeException e) {
            System.out.println("multi: " + name(e));
        }
        Object[] objects = new String[2];
        try {
            objects[0] = "fine";
            objects[1] = Integer.valueOf(1);
        } catch (ArrayStoreException e) {
            System.out.println("store: " + name(e) + " " + objects[0] + " " + objects[1]);
        }
        Object[][] nested = new Integer[1][];
        try {
            nested[0] = new String[1];
        } catch (ArrayStoreException e) {
            System.out.println("nested store: " + name(e));
        }
        Object o = "text";
        try {
            Integer bad = (Integer) o;
            System.out.println(bad);
        } catch (ClassCastException e) {
            System.out.println("cast: " + name(e));
        }
        try {
            Marker m = (Marker) o;
            System.out.println(m);
        } catch (ClassCastException e) {
            System.out.println("interface cast: " + name(e));
        }
        Object array = new int[1];
        try {
            long[] l = (long[]) array;
            System.out.println(l.length);
        } catch (ClassCastException e) {
            System.out.println("array cast: " + name(e));
        }
        Node n = null;
        try {
            System.out.println(n.value);
        } catch (NullPointerException e) {
            System.out.println("getfield: " + name(e));
        }
        try {
            n.next = null;
        } catch (NullPointerException e) {
            System.out.println("putfield: " + name(e));
        }
        try {
            System.out.println(n.get());
        } catch (NullPointerException e) {
            System.out.println("invoke: " + name(e));
        }
        int[] none = null;
        try {
            System.out.println(none.length);
        } catch (NullPointerException e) {
            System.out.println("arraylength: " + name(e));
        }
        try {
            none[0] = 1;
        } catch (NullPointerException e) {
            System.out.println("iastore: " + name(e));
        }
        try {
            RuntimeException r = null;
            throw r;
        } catch (NullPointerException e) {
            System.out.println("athrow: " + name(e));
        }
        try {
            synchronized (n) {
                System.out.println("inside");
            }
        } catch (NullPointerException e) {
            System.out.println("monitorenter: " + name(e));
        }
        String s = null;
        try {
            System.out.println(s.length());
        } catch (NullPointerException e) {
            System.out.println("string: " + name(e));
        }
    }
}
