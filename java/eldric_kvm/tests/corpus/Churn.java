// Allocates far more than the heap holds: linked lists built and dropped,
// arrays of many sizes, strings; a small set stays alive throughout and is
// checked at the end.
public class Churn {
    static final class Node {
        Node next;
        int value;
        Object payload;

        Node(Node next, int value) {
            this.next = next;
            this.value = value;
        }
    }

    static long listRounds(int rounds, int length) {
        long sum = 0;
        for (int r = 0; r < rounds; r++) {
            Node head = null;
            for (int i = 0; i < length; i++) {
                head = new Node(head, r + i);
                if (i % 7 == 0) {
                    head.payload = new int[i % 13];
                }
            }
            for (Node n = head; n != null; n = n.next) {
                sum += n.value;
            }
        }
        return sum;
    }

    static long arrayRounds(int rounds) {
        long sum = 0;
        Object[] window = new Object[16];
        for (int r = 0; r < rounds; r++) {
            int size = (r * 37) % 700 + 1;
            byte[] bytes = new byte[size];
            bytes[size - 1] = (byte) r;
            long[] longs = new long[size / 8 + 1];
            longs[0] = r;
            window[r % window.length] = (r & 1) == 0 ? (Object) bytes : (Object) longs;
            sum += bytes[size - 1] + longs[0];
        }
        for (int i = 0; i < window.length; i++) {
            if (window[i] instanceof byte[]) {
                sum += ((byte[]) window[i]).length;
            } else {
                sum += ((long[]) window[i]).length;
            }
        }
        return sum;
    }

    public static void main(String[] args) {
        // Kept alive across all the garbage.
        Node keep = null;
        for (int i = 0; i < 100; i++) {
            keep = new Node(keep, i);
            keep.payload = "kept " + i;
        }
        System.out.println("lists " + listRounds(150, 400));
        System.out.println("arrays " + arrayRounds(4000));
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < 3000; i++) {
            String s = "s" + i + "-" + (i * 31);
            if (i % 500 == 0) {
                b.append(s).append(' ');
            }
        }
        System.out.println(b.toString().trim());
        int count = 0;
        long sum = 0;
        for (Node n = keep; n != null; n = n.next) {
            count++;
            sum += n.value + ((String) n.payload).length();
        }
        System.out.println("kept " + count + " " + sum + " " + keep.payload);
        // Garbage made by other threads too.
        Thread[] workers = new Thread[3];
        final long[] sums = new long[workers.length];
        for (int w = 0; w < workers.length; w++) {
            final int me = w;
            workers[w] = new Thread() {
                public void run() {
                    sums[me] = listRounds(40, 300 + me);
                }
            };
            workers[w].start();
        }
        for (int w = 0; w < workers.length; w++) {
            try {
                workers[w].join();
            } catch (InterruptedException e) {
                return;
            }
            System.out.println("worker " + w + " " + sums[w]);
        }
    }
}
