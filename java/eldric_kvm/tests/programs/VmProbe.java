// Static methods the VM tests call directly.
public class VmProbe {
    static int initialised = 7;

    static int allocate(int bytes) {
        return new byte[bytes].length;
    }

    static int sum(int n) {
        int s = 0;
        for (int i = 0; i < n; i++) {
            s += i ^ initialised;
        }
        return s;
    }

    static int lengths(int n) {
        int[] a = new int[n];
        int s = 0;
        for (int i = 0; i < a.length; i++) {
            a[i] = i * 3;
        }
        for (int i = 0; i < a.length; i++) {
            s += a[i] ^ initialised;
        }
        return s;
    }

    static final class Cell {
        int a, b = 1;
        byte c;
    }

    // Fields updated in place and a sum kept in a local.
    static int fields(int n) {
        Cell c = new Cell();
        int s = 0;
        for (int i = 0; i < n; i++) {
            c.a += c.b;
            c.b ^= i;
            c.c += 3;
            s = s + c.a;
        }
        return s ^ c.b ^ c.c;
    }

    static long mix(int a, long b, int c) {
        return (b << a) - c;
    }

    static long now() {
        return System.currentTimeMillis();
    }

    static int deep(int n) {
        return n == 0 ? 0 : 1 + deep(n - 1);
    }

    static int chars(int n) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < n; i++) {
            b.append((char) ('a' + i % 26));
        }
        System.out.print(b.toString());
        return b.length();
    }

    static int fails(int n) {
        return 10 / n;
    }

    // Starts threads that wait until told to end, as many as the VM lets
    // start; then ends them. The count started, or -1 when the refusal was
    // no OutOfMemoryError.
    static int threads(int most) {
        final Object lock = new Object();
        final boolean[] over = new boolean[1];
        int started = 0;
        int result = -1;
        try {
            for (; started < most; started++) {
                Thread t = new Thread() {
                    public void run() {
                        synchronized (lock) {
                            while (!over[0]) {
                                try {
                                    lock.wait();
                                } catch (InterruptedException e) {
                                    return;
                                }
                            }
                        }
                    }
                };
                t.start();
            }
        } catch (OutOfMemoryError e) {
            result = started;
        }
        synchronized (lock) {
            over[0] = true;
            lock.notifyAll();
        }
        return result;
    }
}
