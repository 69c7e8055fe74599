package java.io;

/** An input or output operation was interrupted. */
public class InterruptedIOException extends IOException {
    /** How many bytes were transferred before the interruption. */
    public int bytesTransferred;

    public InterruptedIOException() {
    }

    public InterruptedIOException(String s) {
        super(s);
    }
}
