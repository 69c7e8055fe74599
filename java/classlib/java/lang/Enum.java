package java.lang;

/**
 * The superclass of every enum type.
 */
public abstract class Enum<E extends Enum<E>> {
    private final String name;
    private final int ordinal;

    protected Enum(String name, int ordinal) {
        this.name = name;
        this.ordinal = ordinal;
    }

    public final String name() {
        return name;
    }

    public final int ordinal() {
        return ordinal;
    }

    public String toString() {
        return name;
    }

    public final boolean equals(Object other) {
        return this == other;
    }

    public final int hashCode() {
        return super.hashCode();
    }

    public final int compareTo(E other) {
        Enum<?> o = other;
        return ordinal - o.ordinal;
    }

    /** The constant of the enum type with the given name. */
    public static <T extends Enum<T>> T valueOf(Class<T> type, String name) {
        if (name == null) {
            throw new NullPointerException("Name is null");
        }
        Object constant = constant(type, name);
        if (constant == null) {
            throw new IllegalArgumentException("No enum constant " + type.getName() + "." + name);
        }
        @SuppressWarnings("unchecked")
        T result = (T) constant;
        return result;
    }

    /** The enum constant field of that name in the type, initialising it; null when none. */
    private static native Object constant(Class<?> type, String name);
}
