package javax.microedition.rms;

/**
 * Thrown when an operation is tried on a closed record store.
 */
public class RecordStoreNotOpenException extends RecordStoreException {
    /** An exception without a message. */
    public RecordStoreNotOpenException() {
        super();
    }

    /** An exception with a message. */
    public RecordStoreNotOpenException(String message) {
        super(message);
    }
}
