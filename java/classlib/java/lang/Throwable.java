package java.lang;

/**
 * The superclass of every error and exception.
 */
public class Throwable {
    /** The message; the VM sets it for the exceptions it raises. */
    private String detailMessage;

    public Throwable() {
    }

    public Throwable(String message) {
        detailMessage = message;
    }

    public String getMessage() {
        return detailMessage;
    }

    public String toString() {
        String name = getClass().getName();
        return detailMessage != null ? name + ": " + detailMessage : name;
    }

    public void printStackTrace() {
        System.err.println(this);
    }
}
