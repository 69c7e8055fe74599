package javax.microedition.rms;

/**
 * A record store of the running suite: numbered records of bytes, kept in a
 * byte file of RecordStoreFile.
 */
public class RecordStore {
    private RecordStore() {
    }

    /** Opens (or, with createIfNecessary, creates) the suite's store of that name. */
    public static RecordStore openRecordStore(String recordStoreName, boolean createIfNecessary)
            throws RecordStoreException, RecordStoreFullException, RecordStoreNotFoundException {
        throw new RecordStoreException("not yet");
    }

    /** Closes one opening of the store; the last one frees it. */
    public void closeRecordStore() throws RecordStoreNotOpenException, RecordStoreException {
    }

    /** Deletes the suite's store of that name; it may not be open. */
    public static void deleteRecordStore(String recordStoreName)
            throws RecordStoreException, RecordStoreNotFoundException {
    }

    /** The names of the suite's stores; null when it has none. */
    public static String[] listRecordStores() {
        return null;
    }

    /** The store's name. */
    public String getName() throws RecordStoreNotOpenException {
        return null;
    }

    /** A number that changes on every change of the store's records. */
    public int getVersion() throws RecordStoreNotOpenException {
        return 0;
    }

    /** The number of records. */
    public int getNumRecords() throws RecordStoreNotOpenException {
        return 0;
    }

    /** The bytes the store takes. */
    public int getSize() throws RecordStoreNotOpenException {
        return 0;
    }

    /** The bytes the store may still grow by. */
    public int getSizeAvailable() throws RecordStoreNotOpenException {
        return 0;
    }

    /** The time of the last change, in milliseconds as System.currentTimeMillis counts them. */
    public long getLastModified() throws RecordStoreNotOpenException {
        return 0;
    }

    /** Tells the listener of every change while the store is open. */
    public void addRecordListener(RecordListener listener) {
    }

    /** Stops telling the listener. */
    public void removeRecordListener(RecordListener listener) {
    }

    /** The id the next added record gets. */
    public int getNextRecordID() throws RecordStoreNotOpenException, RecordStoreException {
        return 0;
    }

    /** Adds a record of numBytes bytes of data from offset; its id. */
    public int addRecord(byte[] data, int offset, int numBytes)
            throws RecordStoreNotOpenException, RecordStoreException, RecordStoreFullException {
        return 0;
    }

    /** Deletes the record. */
    public void deleteRecord(int recordId)
            throws RecordStoreNotOpenException, InvalidRecordIDException, RecordStoreException {
    }

    /** The record's length in bytes. */
    public int getRecordSize(int recordId)
            throws RecordStoreNotOpenException, InvalidRecordIDException, RecordStoreException {
        return 0;
    }

    /** Copies the record into buffer at offset; the number of bytes copied. */
    public int getRecord(int recordId, byte[] buffer, int offset)
            throws RecordStoreNotOpenException, InvalidRecordIDException, RecordStoreException {
        return 0;
    }

    /** A copy of the record's bytes; null for a record without data. */
    public byte[] getRecord(int recordId)
            throws RecordStoreNotOpenException, InvalidRecordIDException, RecordStoreException {
        return null;
    }

    /** Replaces the record's bytes with numBytes bytes of newData from offset. */
    public void setRecord(int recordId, byte[] newData, int offset, int numBytes)
            throws RecordStoreNotOpenException, InvalidRecordIDException, RecordStoreException,
            RecordStoreFullException {
    }

    /** The records that pass the filter (all for null) in the comparator's order. */
    public RecordEnumeration enumerateRecords(RecordFilter filter, RecordComparator comparator,
            boolean keepUpdated) throws RecordStoreNotOpenException {
        return null;
    }
}
