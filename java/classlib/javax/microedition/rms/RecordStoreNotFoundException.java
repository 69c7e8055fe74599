package javax.microedition.rms;

/**
 * Thrown when a record store of the given name does not exist.
 */
public class RecordStoreNotFoundException extends RecordStoreException {
    /** An exception without a message. */
    public RecordStoreNotFoundException() {
        super();
    }

    /** An exception with a message. */
    public RecordStoreNotFoundException(String message) {
        super(message);
    }
}
