package java.lang;

import com.sun.midp.io.SystemOutputStream;
import java.io.PrintStream;

/**
 * The console streams, the clock, array copies, the system properties, the
 * collector and the VM's end.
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

    /** Runtime.exit: on the phone it throws SecurityException. */
    public static void exit(int status) {
        Runtime.getRuntime().exit(status);
    }

    public static void gc() {
        Runtime.getRuntime().gc();
    }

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
