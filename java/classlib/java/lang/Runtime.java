package java.lang;

/**
 * The VM's memory figures, its collector and its end.
 */
public class Runtime {
    private static final Runtime current = new Runtime();

    private Runtime() {
    }

    public static Runtime getRuntime() {
        return current;
    }

    /**
     * Ends the VM where its host allows it; on the phone no application may,
     * and it throws SecurityException.
     */
    public native void exit(int status);

    public native long freeMemory();

    public native long totalMemory();

    public native void gc();
}
