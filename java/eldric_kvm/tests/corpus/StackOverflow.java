// Unbounded recursion ends in a StackOverflowError the program can catch,
// and the program goes on.
public class StackOverflow {
    static int calls;

    static void recurse(int n) {
        calls++;
        recurse(n + 1);
    }

    static long recurseWide(long a, long b, long c) {
        return recurseWide(a + 1, b, c) + 1;
    }

    public static void main(String[] args) {
        try {
            recurse(0);
        } catch (StackOverflowError e) {
            System.out.println("caught " + e.getClass().getName() + " " + (calls > 100));
        }
        try {
            recurseWide(1, 2, 3);
        } catch (VirtualMachineError e) {
            System.out.println("caught again " + e.getClass().getName());
        }
        int after = 0;
        for (int i = 0; i < 10; i++) {
            after += i;
        }
        System.out.println("after " + after);
    }
}
