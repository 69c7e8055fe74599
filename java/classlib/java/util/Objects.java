package java.util;

/**
 * The null check the compiler emits for a qualified inner class creation
 * (outer.new Inner()).
 */
public final class Objects {
    private Objects() {
    }

    public static <T> T requireNonNull(T obj) {
        if (obj == null) {
            throw new NullPointerException();
        }
        return obj;
    }
}
