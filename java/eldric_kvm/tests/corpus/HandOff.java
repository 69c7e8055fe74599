// Two threads take turns through one monitor: each waits until it is its
// turn, prints, and hands the turn over.
public class HandOff {
    private int turn;
    private final StringBuffer log = new StringBuffer();

    synchronized void play(int me, String word, int rounds) throws InterruptedException {
        for (int i = 0; i < rounds; i++) {
            while (turn != me) {
                wait();
            }
            log.append(word).append(i).append(' ');
            turn = 1 - me;
            notify();
        }
    }

    public static void main(String[] args) throws InterruptedException {
        final HandOff h = new HandOff();
        Thread pong = new Thread() {
            public void run() {
                try {
                    h.play(1, "pong", 6);
                } catch (InterruptedException e) {
                    System.out.println("interrupted");
                }
            }
        };
        pong.start();
        h.play(0, "ping", 6);
        pong.join();
        System.out.println(h.log.toString().trim());
        // A relay: each thread waits for the one before it.
        final Object lock = new Object();
        final int[] next = new int[1];
        final StringBuffer order = new StringBuffer();
        Thread[] runners = new Thread[5];
        for (int i = runners.length - 1; i >= 0; i--) {
            final int me = i;
            runners[i] = new Thread() {
                public void run() {
                    synchronized (lock) {
                        while (next[0] != me) {
                            try {
                                lock.wait();
                            } catch (InterruptedException e) {
                                return;
                            }
                        }
                        order.append(me);
                        next[0]++;
                        lock.notifyAll();
                    }
                }
            };
            runners[i].start();
        }
        for (int i = 0; i < runners.length; i++) {
            runners[i].join();
        }
        System.out.println("relay " + order);
        // notify without the monitor, wait with a negative time.
        try {
            lock.notify();
        } catch (IllegalMonitorStateException e) {
            System.out.println("notify: IllegalMonitorStateException");
        }
        try {
            synchronized (lock) {
                lock.wait(-1);
            }
        } catch (IllegalArgumentException e) {
            System.out.println("wait(-1): IllegalArgumentException");
        }
        try {
            lock.wait();
        } catch (IllegalMonitorStateException e) {
            System.out.println("wait: IllegalMonitorStateException");
        }
        // A timed wait that nobody notifies ends by itself.
        synchronized (lock) {
            lock.wait(5);
        }
        System.out.println("timed wait over");
    }
}
