// The Java VM runtime benchmark's kernels, run by our VM and by HotSpot's
// interpreter on the same class files:
//
//   KvmRuntimeKernels KERNEL N
//
// runs the kernel once as a warm-up, then once more timed with
// System.currentTimeMillis, and prints "MILLISECONDS CHECKSUM".
// - alloc: N rounds of a 200-node list with small arrays, eight lists kept
//   alive at a time (about 60 KB), the rest garbage.
// - handoff: two threads take N turns through one monitor with wait and
//   notify.
public class KvmRuntimeKernels {
    static final class Node {
        Node next;
        int[] data;
        int value;
    }

    static long alloc(int rounds) {
        Node[] kept = new Node[8];
        long sum = 0;
        for (int r = 0; r < rounds; r++) {
            Node head = null;
            for (int i = 0; i < 200; i++) {
                Node n = new Node();
                n.next = head;
                n.value = r ^ i;
                n.data = new int[i & 7];
                head = n;
            }
            kept[r & 7] = head;
            for (Node n = kept[(r + 3) & 7]; n != null; n = n.next) {
                sum += n.value + n.data.length;
            }
        }
        return sum;
    }

    static final class Turns {
        int turn;
        long count;

        synchronized void play(int me, int rounds) throws InterruptedException {
            for (int i = 0; i < rounds; i++) {
                while (turn != me) {
                    wait();
                }
                count += me + 1;
                turn = 1 - me;
                notify();
            }
        }
    }

    static long handoff(final int rounds) throws InterruptedException {
        final Turns t = new Turns();
        Thread other = new Thread() {
            public void run() {
                try {
                    t.play(1, rounds);
                } catch (InterruptedException e) {
                    return;
                }
            }
        };
        other.start();
        t.play(0, rounds);
        other.join();
        return t.count;
    }

    static long run(String kernel, int n) throws InterruptedException {
        if (kernel.equals("alloc")) {
            return alloc(n);
        }
        if (kernel.equals("handoff")) {
            return handoff(n);
        }
        throw new IllegalArgumentException(kernel);
    }

    public static void main(String[] args) throws InterruptedException {
        int n = Integer.parseInt(args[1]);
        run(args[0], n);
        long start = System.currentTimeMillis();
        long checksum = run(args[0], n);
        long ms = System.currentTimeMillis() - start;
        System.out.println(ms + " " + checksum);
    }
}
