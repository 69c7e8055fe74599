// synchronized methods and blocks on one thread, with exceptions leaving them.
public class Synchronized {
    private int count;
    private static int total;

    synchronized void add(int n) {
        count += n;
    }

    static synchronized void addTotal(int n) {
        total += n;
    }

    int guarded(Object lock, boolean fail) {
        synchronized (lock) {
            synchronized (this) {
                if (fail) {
                    throw new IllegalArgumentException("inside");
                }
                return count;
            }
        }
    }

    public static void main(String[] args) {
        Synchronized s = new Synchronized();
        Object lock = new Object();
        for (int i = 0; i < 10; i++) {
            s.add(i);
            addTotal(i * 2);
            synchronized (lock) {
                synchronized (lock) {
                    total++;
                }
            }
        }
        System.out.println(s.count + " " + total + " " + s.guarded(lock, false));
        try {
            s.guarded(lock, true);
        } catch (IllegalArgumentException e) {
            System.out.println(e.getMessage());
        }
        synchronized (Synchronized.class) {
            System.out.println("class lock " + s.guarded(s, false));
        }
    }
}
