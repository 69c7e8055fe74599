package javax.microedition.rms;

/**
 * Thrown when a record id does not name a record of the store.
 */
public class InvalidRecordIDException extends RecordStoreException {
    /** An exception without a message. */
    public InvalidRecordIDException() {
        super();
    }

    /** An exception with a message. */
    public InvalidRecordIDException(String message) {
        super(message);
    }
}
