import java.util.Hashtable;

// Four threads move money between accounts kept in a Hashtable under one
// lock; the total stays and each thread's own count is fixed, whatever
// the order.
public class BankThreads {
    static final Hashtable accounts = new Hashtable();

    static void move(String from, String to, int amount) {
        synchronized (accounts) {
            int a = ((Integer) accounts.get(from)).intValue();
            int b = ((Integer) accounts.get(to)).intValue();
            accounts.put(from, Integer.valueOf(a - amount));
            accounts.put(to, Integer.valueOf(b + amount));
        }
    }

    public static void main(String[] args) throws InterruptedException {
        final String[] names = {"alice", "bob", "carol", "dave", "erin"};
        for (int i = 0; i < names.length; i++) {
            accounts.put(names[i], Integer.valueOf(1000));
        }
        final int[] moves = new int[4];
        Thread[] workers = new Thread[4];
        for (int w = 0; w < workers.length; w++) {
            final int me = w;
            workers[w] = new Thread() {
                public void run() {
                    for (int i = 0; i < 500; i++) {
                        move(names[(i + me) % 5], names[(i * 3 + me + 1) % 5], (i * 7 + me) % 50);
                        moves[me]++;
                        if (i % 50 == 0) {
                            Thread.yield();
                        }
                    }
                }
            };
            workers[w].start();
        }
        for (int w = 0; w < workers.length; w++) {
            workers[w].join();
        }
        int total = 0;
        for (int i = 0; i < names.length; i++) {
            total += ((Integer) accounts.get(names[i])).intValue();
        }
        System.out.println(total + " " + moves[0] + " " + moves[1] + " " + moves[2] + " " + moves[3]);
    }
}
