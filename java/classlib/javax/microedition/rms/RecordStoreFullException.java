package javax.microedition.rms;

/**
 * Thrown when a record store, or the suite's record data as a whole, has no room for a change.
 */
public class RecordStoreFullException extends RecordStoreException {
    /** An exception without a message. */
    public RecordStoreFullException() {
        super();
    }

    /** An exception with a message. */
    public RecordStoreFullException(String message) {
        super(message);
    }
}
