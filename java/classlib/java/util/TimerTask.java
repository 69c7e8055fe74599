package java.util;

/** Work a Timer runs once or again and again. */
public abstract class TimerTask implements Runnable {
    // States of a task.
    static final int VIRGIN = 0;
    static final int SCHEDULED = 1;
    static final int EXECUTED = 2;
    static final int CANCELLED = 3;

    /** Guards the fields below; the timer takes it inside its queue's lock. */
    final Object lock = new Object();
    int state = VIRGIN;
    /** When the next run is due (milliseconds since 1970). */
    long nextExecutionTime;
    /** 0 for one run; > 0 fixed rate; < 0 fixed delay (its negative). */
    long period;
    /** When the latest run was due. */
    long lastExecutionTime;

    protected TimerTask() {
    }

    public abstract void run();

    /**
     * Stops further runs: true when that prevented at least one (a task
     * scheduled once and not run yet, or one that repeats).
     */
    public boolean cancel() {
        synchronized (lock) {
            boolean prevented = state == SCHEDULED;
            state = CANCELLED;
            return prevented;
        }
    }

    /**
     * The time the latest run was due (milliseconds since 1970); for a
     * repeating task called from run, the time this run was due.
     */
    public long scheduledExecutionTime() {
        synchronized (lock) {
            return lastExecutionTime;
        }
    }
}
