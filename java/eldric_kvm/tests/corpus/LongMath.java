// Number theory on longs: gcd, modular powers, Collatz chains.
public class LongMath {
    static long gcd(long a, long b) {
        while (b != 0) {
            long t = a % b;
            a = b;
            b = t;
        }
        return a;
    }

    static long mulmod(long a, long b, long m) {
        long r = 0;
        a %= m;
        while (b > 0) {
            if ((b & 1) != 0) {
                r = (r + a) % m;
            }
            a = (a * 2) % m;
            b >>= 1;
        }
        return r;
    }

    static long powmod(long base, long exp, long m) {
        long r = 1;
        base %= m;
        while (exp > 0) {
            if ((exp & 1) == 1) {
                r = mulmod(r, base, m);
            }
            base = mulmod(base, base, m);
            exp >>= 1;
        }
        return r;
    }

    static int collatz(long n) {
        int steps = 0;
        while (n != 1) {
            n = (n & 1) == 0 ? n / 2 : 3 * n + 1;
            steps++;
        }
        return steps;
    }

    public static void main(String[] args) {
        System.out.println(gcd(1071, 462) + " " + gcd(1L << 40, 6L << 20) + " " + gcd(-12, 18) + " " + gcd(0, 5));
        System.out.println(powmod(2, 61, 1000000007L) + " " + powmod(3, 1000000, 998244353L) + " "
                + powmod(7, 0, 13));
        int best = 0;
        long at = 0;
        for (long n = 1; n < 3000; n++) {
            int s = collatz(n);
            if (s > best) {
                best = s;
                at = n;
            }
        }
        System.out.println(best + " " + at);
        long fib = 0, prev = 1;
        for (int i = 0; i < 90; i++) {
            long t = fib + prev;
            prev = fib;
            fib = t;
        }
        System.out.println(fib);
    }
}
