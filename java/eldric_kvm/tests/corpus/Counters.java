// Threads that add to shared counters: synchronized methods, static
// synchronized methods and synchronized blocks keep every addition; join
// waits for them all; a started thread cannot start again.
public class Counters {
    private int count;
    private static int total;
    private static final Object lock = new Object();
    private static long blockSum;

    synchronized void add(int n) {
        int c = count;
        Thread.yield();
        count = c + n;
    }

    static synchronized void addTotal(int n) {
        int t = total;
        Thread.yield();
        total = t + n;
    }

    public static void main(String[] args) throws InterruptedException {
        final Counters counters = new Counters();
        Thread[] threads = new Thread[6];
        for (int i = 0; i < threads.length; i++) {
            final int id = i;
            threads[i] = new Thread() {
                public void run() {
                    for (int k = 0; k < 50; k++) {
                        counters.add(1);
                        addTotal(id);
                        synchronized (lock) {
                            long b = blockSum;
                            Thread.yield();
                            blockSum = b + k;
                        }
                    }
                }
            };
        }
        for (int i = 0; i < threads.length; i++) {
            threads[i].start();
        }
        for (int i = 0; i < threads.length; i++) {
            threads[i].join();
        }
        System.out.println("count " + counters.count);
        System.out.println("total " + total);
        System.out.println("block sum " + blockSum);
        boolean alive = false;
        for (int i = 0; i < threads.length; i++) {
            alive |= threads[i].isAlive();
        }
        System.out.println("any alive: " + alive);
        try {
            threads[0].start();
        } catch (IllegalThreadStateException e) {
            System.out.println("second start: IllegalThreadStateException");
        }
        Thread t = new Thread();
        System.out.println("priority " + t.getPriority());
        t.setPriority(Thread.MAX_PRIORITY);
        System.out.println("priority " + t.getPriority());
        try {
            t.setPriority(11);
        } catch (IllegalArgumentException e) {
            System.out.println("priority 11: IllegalArgumentException");
        }
        t.start();
        t.join();
        System.out.println("same thread: " + (Thread.currentThread() == Thread.currentThread()));
        try {
            Thread.sleep(-1);
        } catch (IllegalArgumentException e) {
            System.out.println("sleep(-1): IllegalArgumentException");
        }
        Thread.sleep(0);
        Thread.sleep(2);
        System.out.println("slept");
    }
}
