package java.lang;

/**
 * The run-time class of an object. Instances are made by the VM only.
 */
public final class Class<T> {
    /** The VM's number of the class this object stands for. */
    private int vmClass;

    private Class() {
    }

    /**
     * The class of that name (with dots), loaded, linked and initialised;
     * ClassNotFoundException when there is none.
     */
    public static native Class<?> forName(String className) throws ClassNotFoundException;

    /** A new instance through the public constructor without arguments. */
    public native T newInstance() throws InstantiationException, IllegalAccessException;

    public native boolean isInstance(Object obj);

    public native boolean isAssignableFrom(Class<?> cls);

    /** The class name with dots, or an array descriptor such as "[I". */
    public native String getName();

    public native boolean isInterface();

    public native boolean isArray();

    public String toString() {
        return (isInterface() ? "interface " : "class ") + getName();
    }

    /** Assertions are never enabled. */
    public boolean desiredAssertionStatus() {
        return false;
    }
}
