package java.lang;

/**
 * A static initialiser ended with an exception that is not an error.
 */
public class ExceptionInInitializerError extends LinkageError {
    /** The initialiser's exception; the VM sets it. */
    private Throwable exception;

    public ExceptionInInitializerError() {
    }

    public ExceptionInInitializerError(String message) {
        super(message);
    }

    public ExceptionInInitializerError(Throwable thrown) {
        exception = thrown;
    }

    public Throwable getException() {
        return exception;
    }
}
