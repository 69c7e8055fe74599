// The Java VM benchmark's kernels, run by our VM and by HotSpot's
// interpreter (java -Xint) on the same class files:
//
//   KvmKernels KERNEL N
//
// runs the kernel once as a warm-up, then once more timed with
// System.currentTimeMillis, and prints "MILLISECONDS CHECKSUM". No kernel
// allocates: what they use is made by the static initialiser.
public class KvmKernels {
    static final int[] DATA = new int[1000];
    static final Cell CELL = new Cell();
    static final Shape[] SHAPES = {new Square(3), new Rect(2, 5), new Square(7), new Tri(4, 6)};
    static final Area[] AREAS = {new Square(3), new Rect(2, 5), new Tri(4, 6), new Circle(2)};

    static {
        for (int i = 0; i < DATA.length; i++) {
            DATA[i] = i * 7 - 300;
        }
    }

    static final class Cell {
        int a, b = 1;
    }

    interface Area {
        int area();
    }

    abstract static class Shape implements Area {
        public abstract int area();
    }

    static class Square extends Shape {
        final int s;

        Square(int s) {
            this.s = s;
        }

        public int area() {
            return s * s;
        }
    }

    static class Rect extends Shape {
        final int w, h;

        Rect(int w, int h) {
            this.w = w;
            this.h = h;
        }

        public int area() {
            return w * h;
        }
    }

    static class Tri extends Shape {
        final int b, h;

        Tri(int b, int h) {
            this.b = b;
            this.h = h;
        }

        public int area() {
            return b * h / 2;
        }
    }

    static class Circle implements Area {
        final int r;

        Circle(int r) {
            this.r = r;
        }

        public int area() {
            return 3 * r * r;
        }
    }

    static int intLoop(int n) {
        int s = 0;
        for (int i = 0; i < n; i++) {
            s += i ^ (s >>> 3);
        }
        return s;
    }

    static int longArithmetic(int n) {
        long x = 1;
        for (int i = 0; i < n; i++) {
            x = x * 6364136223846793005L + i;
            x ^= x >>> 17;
        }
        return (int) (x ^ (x >>> 32));
    }

    static int arraySum(int n) {
        int s = 0;
        int[] a = DATA;
        for (int r = 0; r < n; r++) {
            for (int i = 0; i < a.length; i++) {
                s += a[i];
            }
        }
        return s;
    }

    static int fields(int n) {
        Cell c = CELL;
        for (int i = 0; i < n; i++) {
            c.a += c.b;
            c.b ^= i;
        }
        return c.a;
    }

    static int virtualCalls(int n) {
        Shape[] s = SHAPES;
        int t = 0;
        for (int i = 0; i < n; i++) {
            t += s[i & 3].area();
        }
        return t;
    }

    static int interfaceCalls(int n) {
        Area[] s = AREAS;
        int t = 0;
        for (int i = 0; i < n; i++) {
            t += s[i & 3].area();
        }
        return t;
    }

    static int fib(int n) {
        return n < 2 ? n : fib(n - 1) + fib(n - 2);
    }

    static int recursiveCalls(int n) {
        int t = 0;
        for (int i = 0; i < n; i++) {
            t += fib(15);
        }
        return t;
    }

    static int run(String kernel, int n) {
        switch (kernel) {
        case "intLoop":
            return intLoop(n);
        case "longArithmetic":
            return longArithmetic(n);
        case "arraySum":
            return arraySum(n);
        case "fields":
            return fields(n);
        case "virtualCalls":
            return virtualCalls(n);
        case "interfaceCalls":
            return interfaceCalls(n);
        case "recursiveCalls":
            return recursiveCalls(n);
        default:
            return -1;
        }
    }

    public static void main(String[] args) {
        String kernel = args[0];
        int n = Integer.parseInt(args[1]);
        run(kernel, n);
        long start = System.currentTimeMillis();
        int checksum = run(kernel, n);
        long end = System.currentTimeMillis();
        System.out.println((end - start) + " " + checksum);
    }
}
