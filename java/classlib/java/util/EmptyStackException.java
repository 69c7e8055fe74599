package java.util;

/** pop or peek on an empty Stack. */
public class EmptyStackException extends RuntimeException {
    public EmptyStackException() {
    }
}
