package javax.microedition.lcdui;

/**
 * Whether a displayable's repaint event is on its way (and since when).
 * An event the phone dropped (its queue or timers full) is asked for again
 * after a while. Its owner calls it under the lock of what is pending.
 */
final class RepaintPost {
    private static final long REPOST_MS = 100;

    private boolean posted;
    private long postedAt;

    /** True when the event is to be posted now; it is on its way then. */
    boolean due() {
        long now = System.currentTimeMillis();
        if (posted && now - postedAt <= REPOST_MS) {
            return false;
        }
        posted = true;
        postedAt = now;
        return true;
    }

    /** The event came, or what was pending was dropped. */
    void clear() {
        posted = false;
    }
}
