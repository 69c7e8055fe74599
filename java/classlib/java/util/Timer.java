package java.util;

/**
 * Runs tasks at given times on a Java thread of its own, one task after
 * the other.
 */
public class Timer {
    public Timer() {
    }

    public void schedule(TimerTask task, long delay) {
    }

    public void schedule(TimerTask task, Date time) {
    }

    public void schedule(TimerTask task, long delay, long period) {
    }

    public void schedule(TimerTask task, Date firstTime, long period) {
    }

    public void scheduleAtFixedRate(TimerTask task, long delay, long period) {
    }

    public void scheduleAtFixedRate(TimerTask task, Date firstTime, long period) {
    }

    /** Ends the timer: no task runs after the one running now. */
    public void cancel() {
    }
}
