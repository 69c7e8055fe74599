package java.lang;

/**
 * A thread of the VM: green threads with priorities 1 to 10, round robin
 * within a priority.
 */
public class Thread implements Runnable {
    public static final int MIN_PRIORITY = 1;
    public static final int NORM_PRIORITY = 5;
    public static final int MAX_PRIORITY = 10;

    private int priority;
    private Runnable target;
    /** The VM's number of the thread: 0 before its start, -1 after its end. */
    private int vmThread;

    public Thread() {
        this(null);
    }

    public Thread(Runnable target) {
        this.target = target;
        Thread parent = currentThread();
        priority = parent != null ? parent.getPriority() : NORM_PRIORITY;
    }

    public static native Thread currentThread();

    public static native void yield();

    /** A negative time throws IllegalArgumentException. */
    public static native void sleep(long millis) throws InterruptedException;

    /** A thread starts once: a second start throws IllegalThreadStateException. */
    public native void start();

    public void run() {
        if (target != null) {
            target.run();
        }
    }

    public final native boolean isAlive();

    public final void setPriority(int newPriority) {
        if (newPriority < MIN_PRIORITY || newPriority > MAX_PRIORITY) {
            throw new IllegalArgumentException();
        }
        priority = newPriority;
        setPriority0(newPriority);
    }

    private native void setPriority0(int newPriority);

    public final int getPriority() {
        return priority;
    }

    public static native int activeCount();

    /** Waits until the thread has ended: the VM notifies its waiters then. */
    public final void join() throws InterruptedException {
        synchronized (this) {
            while (isAlive()) {
                wait();
            }
        }
    }

    public String toString() {
        return "Thread[" + getPriority() + "]";
    }
}
