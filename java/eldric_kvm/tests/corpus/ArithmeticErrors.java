// Division by zero in int and long raises ArithmeticException.
public class ArithmeticErrors {
    static int zero = 0;

    static String name(Throwable t) {
        return t.getClass().getName();
    }

    public static void main(String[] args) {
        try {
            System.out.println(1 / zero);
        } catch (ArithmeticException e) {
            System.out.println("int / 0: " + name(e));
        }
        try {
            System.out.println(1 % zero);
        } catch (ArithmeticException e) {
            System.out.println("int % 0: " + name(e));
        }
        try {
            System.out.println(1L / zero);
        } catch (ArithmeticException e) {
            System.out.println("long / 0: " + name(e));
        }
        try {
            System.out.println(5L % (long) zero);
        } catch (RuntimeException e) {
            System.out.println("long % 0: " + name(e));
        }
        int caught = 0;
        for (int i = -3; i <= 3; i++) {
            try {
                System.out.println(100 / i);
            } catch (ArithmeticException e) {
                caught++;
            }
        }
        System.out.println("caught " + caught);
        try {
            int[] a = new int[1];
            a[0] = 7 / zero;
        } catch (Exception e) {
            System.out.println("in a store: " + name(e));
        }
    }
}
