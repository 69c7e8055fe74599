package java.lang;

/**
 * A method was called when the object's state does not allow it.
 */
public class IllegalStateException extends RuntimeException {
    public IllegalStateException() {
    }

    public IllegalStateException(String message) {
        super(message);
    }
}
