package javax.microedition.rms;

/** Hears the changes of the records of a store. */
public interface RecordListener {
    /** A record was added. */
    void recordAdded(RecordStore recordStore, int recordId);

    /** A record's bytes were replaced. */
    void recordChanged(RecordStore recordStore, int recordId);

    /** A record was deleted. */
    void recordDeleted(RecordStore recordStore, int recordId);
}
