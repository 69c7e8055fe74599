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
    /**
     * A resource of the class path as a stream, or null: a name beginning
     * with '/' from the top of the class path, any other from this class's
     * package.
     */
    public java.io.InputStream getResourceAsStream(String name) {
        if (name == null) {
            throw new NullPointerException();
        }
        if (name.length() > 0 && name.charAt(0) == '/') {
            name = name.substring(1);
        } else {
            String cls = getName();
            int dot = cls.lastIndexOf('.');
            if (dot >= 0) {
                name = cls.substring(0, dot + 1).replace('.', '/') + name;
            }
        }
        byte[] data = resource(name);
        return data == null ? null : new java.io.ByteArrayInputStream(data);
    }

    private static native byte[] resource(String name);

    public boolean desiredAssertionStatus() {
        return false;
    }
}
