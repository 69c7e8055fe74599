// A bounded buffer between a producer and a consumer with wait and
// notifyAll: the hand-offs, not the scheduler, decide what is printed.
public class ProducerConsumer {
    static final int SIZE = 4;
    static final int ITEMS = 200;

    private final int[] slots = new int[SIZE];
    private int head, count;

    synchronized void put(int v) throws InterruptedException {
        while (count == SIZE) {
            wait();
        }
        slots[(head + count) % SIZE] = v;
        count++;
        notifyAll();
    }

    synchronized int take() throws InterruptedException {
        while (count == 0) {
            wait();
        }
        int v = slots[head];
        head = (head + 1) % SIZE;
        count--;
        notifyAll();
        return v;
    }

    public static void main(String[] args) throws InterruptedException {
        final ProducerConsumer buffer = new ProducerConsumer();
        Thread producer = new Thread() {
            public void run() {
                try {
                    for (int i = 1; i <= ITEMS; i++) {
                        buffer.put(i * i % 1000);
                    }
                    buffer.put(-1);
                } catch (InterruptedException e) {
                    System.out.println("interrupted");
                }
            }
        };
        producer.start();
        long sum = 0;
        int n = 0;
        StringBuffer firsts = new StringBuffer();
        for (int v = buffer.take(); v >= 0; v = buffer.take()) {
            sum += v;
            if (n++ < 10) {
                firsts.append(v).append(' ');
            }
        }
        producer.join();
        System.out.println(firsts.toString().trim());
        System.out.println(n + " items, sum " + sum);
        System.out.println("producer alive: " + producer.isAlive());
        // Two consumers share the items; each counts, the sum is fixed.
        final ProducerConsumer shared = new ProducerConsumer();
        final int[] taken = new int[2];
        final long[] sums = new long[2];
        Thread[] consumers = new Thread[2];
        for (int c = 0; c < 2; c++) {
            final int me = c;
            consumers[c] = new Thread(new Runnable() {
                public void run() {
                    try {
                        for (int v = shared.take(); v >= 0; v = shared.take()) {
                            taken[me]++;
                            sums[me] += v;
                        }
                    } catch (InterruptedException e) {
                        System.out.println("interrupted");
                    }
                }
            });
            consumers[c].start();
        }
        for (int i = 0; i < ITEMS; i++) {
            shared.put(i);
        }
        shared.put(-1);
        shared.put(-1);
        for (int c = 0; c < 2; c++) {
            consumers[c].join();
        }
        System.out.println((taken[0] + taken[1]) + " items, sum " + (sums[0] + sums[1]));
    }
}
