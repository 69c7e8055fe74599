package javax.microedition.rms;

/**
 * The general failure of a record store operation.
 */
public class RecordStoreException extends Exception {
    /** An exception without a message. */
    public RecordStoreException() {
        super();
    }

    /** An exception with a message. */
    public RecordStoreException(String message) {
        super(message);
    }
}
