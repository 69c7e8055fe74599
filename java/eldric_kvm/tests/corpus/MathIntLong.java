// Math on ints and longs at the edge values.
public class MathIntLong {
    public static void main(String[] args) {
        int[] ints = {0, 1, -1, 42, -42, Integer.MAX_VALUE, Integer.MIN_VALUE};
        long[] longs = {0L, 1L, -1L, 1L << 40, -(1L << 40), Long.MAX_VALUE, Long.MIN_VALUE};
        for (int i = 0; i < ints.length; i++) {
            StringBuffer b = new StringBuffer("abs " + Math.abs(ints[i]) + ":");
            for (int j = 0; j < ints.length; j++) {
                b.append(' ').append(Math.max(ints[i], ints[j])).append('/').append(Math.min(ints[i], ints[j]));
            }
            System.out.println(b);
        }
        for (int i = 0; i < longs.length; i++) {
            StringBuffer b = new StringBuffer("abs " + Math.abs(longs[i]) + ":");
            for (int j = 0; j < longs.length; j++) {
                b.append(' ').append(Math.max(longs[i], longs[j])).append('/').append(Math.min(longs[i], longs[j]));
            }
            System.out.println(b);
        }
    }
}
