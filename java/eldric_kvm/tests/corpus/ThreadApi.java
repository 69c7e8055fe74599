// Thread's CLDC methods: a Runnable target, priorities and their bounds,
// isAlive around start and join, a second start.
public class ThreadApi {
    static int ran;

    public static void main(String[] args) throws InterruptedException {
        Runnable job = new Runnable() {
            public void run() {
                synchronized (ThreadApi.class) {
                    ran += 1;
                }
            }
        };
        Thread t = new Thread(job);
        System.out.println(t.isAlive() + " " + t.getPriority() + " " + Thread.currentThread().getPriority());
        t.setPriority(Thread.MAX_PRIORITY);
        System.out.println(t.getPriority() + " " + Thread.MIN_PRIORITY + " " + Thread.NORM_PRIORITY + " " + Thread.MAX_PRIORITY);
        int[] bad = {0, 11, -1};
        for (int i = 0; i < bad.length; i++) {
            try {
                t.setPriority(bad[i]);
            } catch (IllegalArgumentException e) {
                System.out.println("priority " + bad[i] + ": IllegalArgumentException");
            }
        }
        t.start();
        t.join();
        System.out.println(t.isAlive() + " " + ran);
        try {
            t.start();
        } catch (IllegalThreadStateException e) {
            System.out.println("second start: IllegalThreadStateException");
        }
        Thread plain = new Thread();
        plain.start();
        plain.join();
        Thread[] many = new Thread[5];
        for (int i = 0; i < many.length; i++) {
            many[i] = new Thread(job);
            many[i].setPriority(1 + 2 * i);
            many[i].start();
        }
        for (int i = 0; i < many.length; i++) {
            many[i].join();
        }
        Thread.yield();
        Thread.sleep(1);
        System.out.println(ran + " " + Thread.currentThread().isAlive());
        try {
            Thread.sleep(-1);
        } catch (IllegalArgumentException e) {
            System.out.println("sleep -1: IllegalArgumentException");
        }
    }
}
