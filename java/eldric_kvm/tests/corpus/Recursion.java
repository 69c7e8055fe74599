// Recursive calls: plain, mutual, with long results, and deep.
public class Recursion {
    static int fib(int n) {
        return n < 2 ? n : fib(n - 1) + fib(n - 2);
    }

    static long factorial(int n) {
        return n <= 1 ? 1 : n * factorial(n - 1);
    }

    static int ackermann(int m, int n) {
        if (m == 0) {
            return n + 1;
        }
        if (n == 0) {
            return ackermann(m - 1, 1);
        }
        return ackermann(m - 1, ackermann(m, n - 1));
    }

    static boolean isEven(int n) {
        return n == 0 || isOdd(n - 1);
    }

    static boolean isOdd(int n) {
        return n != 0 && isEven(n - 1);
    }

    static int hanoi(int n, int from, int to, int via) {
        if (n == 0) {
            return 0;
        }
        return hanoi(n - 1, from, via, to) + 1 + hanoi(n - 1, via, to, from);
    }

    static int depth(int n) {
        return n == 0 ? 0 : 1 + depth(n - 1);
    }

    static long sumDigits(long v, int base) {
        return v == 0 ? 0 : v % base + sumDigits(v / base, base);
    }

    int instanceDepth(int n) {
        return n == 0 ? 0 : 1 + instanceDepth(n - 1);
    }

    public static void main(String[] args) {
        System.out.println(fib(20) + " " + factorial(20) + " " + factorial(21) + " " + ackermann(2, 3));
        System.out.println(isEven(100) + " " + isOdd(77) + " " + hanoi(10, 1, 3, 2) + " " + depth(300));
        System.out.println(sumDigits(Long.MAX_VALUE, 10) + " " + sumDigits(1234567890123L, 7)
                + " " + new Recursion().instanceDepth(200));
    }
}
