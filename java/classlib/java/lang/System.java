package java.lang;

import com.sun.midp.io.SystemOutputStream;
import java.io.PrintStream;

/**
 * The console streams, the clock, array copies and the system properties.
 */
public final class System {
    /** Both streams write to the console. */
    public static final PrintStream out = new PrintStream(new SystemOutputStream());
    public static final PrintStream err = new PrintStream(new SystemOutputStream());

    private System() {
    }

    /** Milliseconds since 1970-01-01 UTC. */
    public static native long currentTimeMillis();

    /**
     * Copies `length` elements of `src` from `srcPos` to `dst` from
     * `dstPos`, as if through a temporary array when both are the same.
     */
    public static native void arraycopy(Object src, int srcPos, Object dst, int dstPos, int length);

    public static native int identityHashCode(Object x);

    public static String getProperty(String key) {
        if (key == null) {
            throw new NullPointerException("key can't be null");
        }
        if (key.length() == 0) {
            throw new IllegalArgumentException("key can't be empty");
        }
        return getProperty0(key);
    }

    private static native String getProperty0(String key);
}
