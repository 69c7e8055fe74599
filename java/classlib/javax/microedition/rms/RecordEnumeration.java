package javax.microedition.rms;

/** A walk, in both directions, over the records of a store. */
public interface RecordEnumeration {
    /** The number of records the enumeration holds. */
    int numRecords();

    /** A copy of the next record's bytes. */
    byte[] nextRecord() throws InvalidRecordIDException, RecordStoreNotOpenException,
            RecordStoreException;

    /** The id of the next record. */
    int nextRecordId() throws InvalidRecordIDException;

    /** A copy of the previous record's bytes. */
    byte[] previousRecord() throws InvalidRecordIDException, RecordStoreNotOpenException,
            RecordStoreException;

    /** The id of the previous record. */
    int previousRecordId() throws InvalidRecordIDException;

    /** Whether nextRecord would find a record. */
    boolean hasNextElement();

    /** Whether previousRecord would find a record. */
    boolean hasPreviousElement();

    /** Back to the state right after the enumeration was made. */
    void reset();

    /** Reads the store's records again, with the filter and the order. */
    void rebuild();

    /** Whether the enumeration follows the store's changes. */
    void keepUpdated(boolean keepUpdated);

    /** Whether the enumeration follows the store's changes. */
    boolean isKeptUpdated();

    /** Frees the enumeration; later calls throw. */
    void destroy();
}
