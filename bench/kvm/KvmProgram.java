// A CPU-bound program run by our VM and by HotSpot's interpreter (java
// -Xint) on the same class files: integer arithmetic, an array filled and
// summed, virtual and static calls and recursion, one after the other in
// each round, as a game's or a parser's inner loops mix them.
//
//   KvmProgram ROUNDS
//
// runs the rounds once as a warm-up, then once more timed with
// System.currentTimeMillis, and prints "MILLISECONDS CHECKSUM".
public class KvmProgram {
    abstract static class Step {
        abstract int next(int x);
    }

    static final class Mix extends Step {
        int next(int x) {
            return x * 31 + 7;
        }
    }

    static final class Fold extends Step {
        int next(int x) {
            return (x ^ (x >>> 5)) + 1;
        }
    }

    static final class Turn extends Step {
        int next(int x) {
            return (x << 3) - x;
        }
    }

    static int arithmetic(int seed, int n) {
        int x = seed;
        for (int i = 0; i < n; i++) {
            x = x * 1103515245 + 12345;
            x ^= x >> 7;
            x += i & 0xFF;
        }
        return x;
    }

    static int fillAndSum(int[] a, int seed) {
        for (int i = 0; i < a.length; i++) {
            a[i] = seed + i * 3;
        }
        int s = 0;
        for (int i = 0; i < a.length; i++) {
            s += a[i];
        }
        return s;
    }

    static int clamp(int v) {
        return v < 0 ? -v : v;
    }

    static int calls(Step[] steps, int n) {
        int x = 1;
        for (int i = 0; i < n; i++) {
            x = clamp(steps[i % 3].next(x)) & 0xFFFF;
        }
        return x;
    }

    static int fib(int n) {
        return n < 2 ? n : fib(n - 1) + fib(n - 2);
    }

    static int run(int rounds) {
        int[] a = new int[512];
        Step[] steps = {new Mix(), new Fold(), new Turn()};
        int checksum = 0;
        for (int r = 0; r < rounds; r++) {
            checksum += arithmetic(r, 2000);
            checksum ^= fillAndSum(a, r);
            checksum += calls(steps, 1000);
            checksum += fib(12);
        }
        return checksum;
    }

    public static void main(String[] args) {
        int rounds = Integer.parseInt(args[0]);
        run(rounds);
        long start = System.currentTimeMillis();
        int checksum = run(rounds);
        long end = System.currentTimeMillis();
        System.out.println((end - start) + " " + checksum);
    }
}
