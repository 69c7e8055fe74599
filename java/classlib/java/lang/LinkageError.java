package java.lang;

/**
 * A class depends on another one that changed incompatibly.
 */
public class LinkageError extends Error {
    public LinkageError() {
    }

    public LinkageError(String message) {
        super(message);
    }
}
