package java.util;

/** Work a Timer runs once or again and again. */
public abstract class TimerTask implements Runnable {
    public TimerTask() {
    }

    public abstract void run();

    /** Stops further runs; true when that prevented at least one. */
    public boolean cancel() {
        return false;
    }

    /** The time the latest run was due (milliseconds since 1970). */
    public long scheduledExecutionTime() {
        return 0;
    }
}
