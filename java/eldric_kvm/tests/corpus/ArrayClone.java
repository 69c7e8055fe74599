// clone() of arrays: a copy of the elements, shallow for references.
public class ArrayClone {
    public static void main(String[] args) {
        int[] a = {1, 2, 3};
        int[] b = a.clone();
        b[0] = 100;
        System.out.println(a[0] + " " + b[0] + " " + (a != b) + " " + b.length);
        long[] l = {Long.MIN_VALUE, 5};
        long[] lc = l.clone();
        System.out.println(lc[0] + " " + lc[1]);
        char[] c = "hello".toCharArray();
        char[] cc = c.clone();
        cc[0] = 'j';
        System.out.println(new String(c) + " " + new String(cc));
        StringBuffer[] buffers = {new StringBuffer("x"), new StringBuffer("y")};
        StringBuffer[] copy = buffers.clone();
        copy[0].append("!");
        copy[1] = new StringBuffer("z");
        System.out.println(buffers[0] + " " + buffers[1] + " " + copy[1]);
        int[][] grid = {{1, 2}, {3, 4}};
        int[][] shallow = grid.clone();
        shallow[0][0] = 9;
        shallow[1] = new int[] {7};
        System.out.println(grid[0][0] + " " + grid[1].length + " " + shallow[1].length);
        Object[] objects = new String[] {"s"};
        Object[] objectCopy = objects.clone();
        System.out.println(objectCopy.getClass().getName() + " " + objectCopy[0]);
        int[] empty = new int[0];
        System.out.println(empty.clone().length);
        byte[] bytes = {-1, 0, 1};
        short[] shorts = {-2, 2};
        boolean[] flags = {true, false};
        System.out.println(bytes.clone()[0] + " " + shorts.clone()[1] + " " + flags.clone()[0]);
    }
}
