package javax.microedition.rms;

import java.util.Hashtable;
import java.util.Vector;

/**
 * A record store of the running suite: numbered records of bytes, kept in a
 * byte file of RecordStoreFile under the store's name.
 *
 * The store's bytes (all integers little-endian):
 *
 * <pre>
 *   offset  size  field
 *   0       4     tag: 'R', 'S', format 1, 0
 *   4       4     next record id (ids start at 1 and are never reused)
 *   8       4     version, one more on every added, changed or deleted record
 *   12      8     time of the last change, milliseconds of System.currentTimeMillis
 *   20            the records, in the order they were added, one after another:
 *                 4 bytes record id, 4 bytes data length n, n bytes of data
 * </pre>
 *
 * Nothing else follows the last record. A deleted record is removed and the
 * records after it move up; a changed record keeps its place. The Java side
 * keeps an index of every record's id, place and length while the store is
 * open and reads the data from the file when asked.
 *
 * Every change writes the record bytes first, in one write, and the head
 * last; a write the suite has no room for throws RecordStoreFullException
 * before anything of the store changed. A store read back takes the larger
 * of the head's next id and one more than its largest record id, and stops
 * at the first record that does not fit in the bytes (it and what follows
 * are cut away by the next change).
 *
 * One object serves every opening of the same name; it is closed when each
 * opening has been closed.
 */
public class RecordStore {
    /** The length of the store's head. */
    static final int HEAD_SIZE = 20;
    /** The bytes before a record's data: its id and its length. */
    static final int RECORD_HEAD_SIZE = 8;
    /** The longest name a store may have. */
    static final int MAX_NAME_LENGTH = 32;

    private static final byte TAG_0 = 'R';
    private static final byte TAG_1 = 'S';
    private static final byte FORMAT = 1;

    /** The open stores by name. */
    private static final Hashtable openStores = new Hashtable();
    /** Serialises opening, closing and deleting. */
    private static final Object tableLock = new Object();

    private final String name;
    private int handle;
    private int openCount;

    private int nextId;
    private int version;
    private long lastModified;

    /** The records in file order: ids, places of their heads, data lengths. */
    private int count;
    private int[] ids;
    private int[] places;
    private int[] lengths;
    /** Where the last record ends (the store's length once it is sound). */
    private int end;

    private final Vector listeners = new Vector();
    /** The enumerations that follow the store's changes. */
    private final Vector followers = new Vector();

    /**
     * The store file of a name: the suite's container keeps 31 characters
     * of a name, so a 32-character name is cut to 31 already in the run that
     * makes it, and the store is found again after the next load (names
     * that differ only in their 32nd character share one store).
     */
    static final int FILE_NAME_LENGTH = 31;

    static String fileName(String name) {
        return name.length() > FILE_NAME_LENGTH ? name.substring(0, FILE_NAME_LENGTH) : name;
    }

    /** The name of its store file (the key of openStores). */
    private String file;

    private RecordStore(String name) {
        this.name = name;
        ids = new int[8];
        places = new int[8];
        lengths = new int[8];
    }

    /** Opens (or, with createIfNecessary, creates) the suite's store of that name. */
    public static RecordStore openRecordStore(String recordStoreName, boolean createIfNecessary)
            throws RecordStoreException, RecordStoreFullException, RecordStoreNotFoundException {
        checkName(recordStoreName);
        String file = fileName(recordStoreName);
        synchronized (tableLock) {
            RecordStore store = (RecordStore) openStores.get(file);
            if (store != null) {
                store.openCount++;
                return store;
            }
            boolean existed = RecordStoreFile.exists(file);
            if (!existed && !createIfNecessary) {
                throw new RecordStoreNotFoundException(recordStoreName);
            }
            int h = RecordStoreFile.open(file);
            if (h == -1) {
                if (!existed) {
                    RecordStoreFile.delete(file);
                }
                throw new RecordStoreException("no free handle");
            }
            store = new RecordStore(recordStoreName);
            store.file = file;
            store.handle = h;
            boolean loaded = false;
            try {
                store.load();
                loaded = true;
            } finally {
                if (!loaded) {
                    RecordStoreFile.close(h);
                    if (!existed) {
                        RecordStoreFile.delete(file);
                    }
                }
            }
            store.openCount = 1;
            openStores.put(file, store);
            return store;
        }
    }

    /** Closes one opening of the store; the last one frees it. */
    public void closeRecordStore() throws RecordStoreNotOpenException, RecordStoreException {
        synchronized (tableLock) {
            synchronized (this) {
                checkOpen();
                if (--openCount > 0) {
                    return;
                }
                openStores.remove(file);
                listeners.removeAllElements();
                followers.removeAllElements();
                int h = handle;
                handle = 0;
                if (RecordStoreFile.close(h) != 0) {
                    throw new RecordStoreException("close failed");
                }
            }
        }
    }

    /** Deletes the suite's store of that name; it may not be open. */
    public static void deleteRecordStore(String recordStoreName)
            throws RecordStoreException, RecordStoreNotFoundException {
        String file = fileName(recordStoreName);
        synchronized (tableLock) {
            if (openStores.get(file) != null) {
                throw new RecordStoreException("record store is open");
            }
            if (!RecordStoreFile.exists(file)) {
                throw new RecordStoreNotFoundException(recordStoreName);
            }
            if (!RecordStoreFile.delete(file)) {
                throw new RecordStoreException("delete failed");
            }
        }
    }

    /** The names of the suite's stores; null when it has none. */
    public static String[] listRecordStores() {
        String[] names = RecordStoreFile.names();
        return names.length == 0 ? null : names;
    }

    /** The store's name. */
    public String getName() throws RecordStoreNotOpenException {
        checkOpen();
        return name;
    }

    /** A number that changes on every change of the store's records. */
    public synchronized int getVersion() throws RecordStoreNotOpenException {
        checkOpen();
        return version;
    }

    /** The number of records. */
    public synchronized int getNumRecords() throws RecordStoreNotOpenException {
        checkOpen();
        return count;
    }

    /** The bytes the store takes. */
    public synchronized int getSize() throws RecordStoreNotOpenException {
        checkOpen();
        int size = RecordStoreFile.length(handle);
        return size < 0 ? end : size;
    }

    /** The bytes the store may still grow by. */
    public synchronized int getSizeAvailable() throws RecordStoreNotOpenException {
        checkOpen();
        int available = RecordStoreFile.available();
        return available < 0 ? 0 : available;
    }

    /** The time of the last change, in milliseconds as System.currentTimeMillis counts them. */
    public synchronized long getLastModified() throws RecordStoreNotOpenException {
        checkOpen();
        return lastModified;
    }

    /** Tells the listener of every change while the store is open. */
    public synchronized void addRecordListener(RecordListener listener) {
        if (listener != null && handle != 0 && !listeners.contains(listener)) {
            listeners.addElement(listener);
        }
    }

    /** Stops telling the listener. */
    public synchronized void removeRecordListener(RecordListener listener) {
        listeners.removeElement(listener);
    }

    /** The id the next added record gets. */
    public synchronized int getNextRecordID() throws RecordStoreNotOpenException, RecordStoreException {
        checkOpen();
        return nextId;
    }

    /** Adds a record of numBytes bytes of data from offset; its id. */
    public int addRecord(byte[] data, int offset, int numBytes)
            throws RecordStoreNotOpenException, RecordStoreException, RecordStoreFullException {
        int id;
        synchronized (this) {
            checkOpen();
            checkRange(data, offset, numBytes);
            id = nextId;
            byte[] record = new byte[RECORD_HEAD_SIZE + numBytes];
            putInt(record, 0, id);
            putInt(record, 4, numBytes);
            if (numBytes > 0) {
                System.arraycopy(data, offset, record, RECORD_HEAD_SIZE, numBytes);
            }
            int place = end;
            writeAt(place, record, 0, record.length);
            end = place + record.length;
            cutToEnd();
            insertIndex(count, id, place, numBytes);
            nextId = id + 1;
            changed();
        }
        tell(ADDED, id);
        return id;
    }

    /** Deletes the record. */
    public void deleteRecord(int recordId)
            throws RecordStoreNotOpenException, InvalidRecordIDException, RecordStoreException {
        synchronized (this) {
            checkOpen();
            int i = indexOf(recordId);
            int place = places[i];
            int size = RECORD_HEAD_SIZE + lengths[i];
            moveTail(i + 1, place, null, 0, 0);
            end -= size;
            removeIndex(i);
            for (int k = i; k < count; k++) {
                places[k] -= size;
            }
            cutToEnd();
            changed();
        }
        tell(DELETED, recordId);
    }

    /** The record's length in bytes. */
    public synchronized int getRecordSize(int recordId)
            throws RecordStoreNotOpenException, InvalidRecordIDException, RecordStoreException {
        checkOpen();
        return lengths[indexOf(recordId)];
    }

    /** Copies the record into buffer at offset; the number of bytes copied. */
    public synchronized int getRecord(int recordId, byte[] buffer, int offset)
            throws RecordStoreNotOpenException, InvalidRecordIDException, RecordStoreException {
        checkOpen();
        int i = indexOf(recordId);
        int n = lengths[i];
        if (buffer == null) {
            throw new NullPointerException();
        }
        if (offset < 0 || offset > buffer.length || buffer.length - offset < n) {
            throw new ArrayIndexOutOfBoundsException(offset);
        }
        readAt(places[i] + RECORD_HEAD_SIZE, buffer, offset, n);
        return n;
    }

    /** A copy of the record's bytes; null for a record without data. */
    public synchronized byte[] getRecord(int recordId)
            throws RecordStoreNotOpenException, InvalidRecordIDException, RecordStoreException {
        checkOpen();
        int i = indexOf(recordId);
        int n = lengths[i];
        if (n == 0) {
            return null;
        }
        byte[] data = new byte[n];
        readAt(places[i] + RECORD_HEAD_SIZE, data, 0, n);
        return data;
    }

    /** Replaces the record's bytes with numBytes bytes of newData from offset. */
    public void setRecord(int recordId, byte[] newData, int offset, int numBytes)
            throws RecordStoreNotOpenException, InvalidRecordIDException, RecordStoreException,
            RecordStoreFullException {
        synchronized (this) {
            checkOpen();
            int i = indexOf(recordId);
            checkRange(newData, offset, numBytes);
            int place = places[i];
            int delta = numBytes - lengths[i];
            if (delta == 0) {
                if (numBytes > 0) {
                    writeAt(place + RECORD_HEAD_SIZE, newData, offset, numBytes);
                }
            } else {
                moveTail(i + 1, place, newData, offset, numBytes);
                end += delta;
                lengths[i] = numBytes;
                for (int k = i + 1; k < count; k++) {
                    places[k] += delta;
                }
                cutToEnd();
            }
            changed();
        }
        tell(CHANGED, recordId);
    }

    /** The records that pass the filter (all for null) in the comparator's order. */
    public synchronized RecordEnumeration enumerateRecords(RecordFilter filter,
            RecordComparator comparator, boolean keepUpdated) throws RecordStoreNotOpenException {
        checkOpen();
        return new RecordEnumerationImpl(this, filter, comparator, keepUpdated);
    }

    // ---- for RecordEnumerationImpl ----

    /** The ids of the records in the order they were added (a copy). */
    synchronized int[] recordIds() throws RecordStoreNotOpenException {
        checkOpen();
        int[] copy = new int[count];
        System.arraycopy(ids, 0, copy, 0, count);
        return copy;
    }

    /** The enumeration hears of every change until unfollow or the last close. */
    synchronized void follow(RecordEnumerationImpl e) {
        if (handle != 0 && !followers.contains(e)) {
            followers.addElement(e);
        }
    }

    synchronized void unfollow(RecordEnumerationImpl e) {
        followers.removeElement(e);
    }

    // ---- inside ----

    static final int ADDED = 0;
    static final int CHANGED = 1;
    static final int DELETED = 2;

    private static void checkName(String recordStoreName) {
        if (recordStoreName.length() == 0 || recordStoreName.length() > MAX_NAME_LENGTH) {
            throw new IllegalArgumentException("record store name");
        }
    }

    private static void checkRange(byte[] data, int offset, int numBytes) {
        if (numBytes < 0) {
            throw new ArrayIndexOutOfBoundsException(numBytes);
        }
        if (numBytes == 0) {
            return;
        }
        if (data == null) {
            throw new NullPointerException();
        }
        if (offset < 0 || offset > data.length || data.length - offset < numBytes) {
            throw new ArrayIndexOutOfBoundsException(offset);
        }
    }

    private void checkOpen() throws RecordStoreNotOpenException {
        if (handle == 0) {
            throw new RecordStoreNotOpenException(name);
        }
    }

    private int indexOf(int recordId) throws InvalidRecordIDException {
        // Records stay in id order: a binary search.
        int lo = 0;
        int hi = count - 1;
        while (lo <= hi) {
            int mid = (lo + hi) >>> 1;
            int id = ids[mid];
            if (id < recordId) {
                lo = mid + 1;
            } else if (id > recordId) {
                hi = mid - 1;
            } else {
                return mid;
            }
        }
        throw new InvalidRecordIDException(String.valueOf(recordId));
    }

    /** Reads the store's head and index; a new (empty) store gets its head. */
    private void load() throws RecordStoreException {
        int length = RecordStoreFile.length(handle);
        if (length < 0) {
            throw new RecordStoreException("cannot read " + name);
        }
        if (length == 0) {
            nextId = 1;
            version = 0;
            lastModified = System.currentTimeMillis();
            end = HEAD_SIZE;
            writeHead();
            return;
        }
        byte[] bytes = new byte[length];
        readAt(0, bytes, 0, length);
        if (length < HEAD_SIZE || bytes[0] != TAG_0 || bytes[1] != TAG_1 || bytes[2] != FORMAT
                || bytes[3] != 0) {
            throw new RecordStoreException("not a record store: " + name);
        }
        nextId = getInt(bytes, 4);
        version = getInt(bytes, 8);
        lastModified = ((long) getInt(bytes, 12) & 0xFFFFFFFFL) | ((long) getInt(bytes, 16) << 32);
        int place = HEAD_SIZE;
        int lastId = 0;
        while (length - place >= RECORD_HEAD_SIZE) {
            int id = getInt(bytes, place);
            int n = getInt(bytes, place + 4);
            if (id <= lastId || n < 0 || n > length - place - RECORD_HEAD_SIZE) {
                break;
            }
            insertIndex(count, id, place, n);
            lastId = id;
            place += RECORD_HEAD_SIZE + n;
        }
        end = place;
        if (nextId <= lastId) {
            nextId = lastId + 1;
        }
        if (nextId < 1) {
            nextId = 1;
        }
    }

    /**
     * Writes, at place, the given record (when data is not null: record
     * index's id with numBytes of data from offset) followed by the records
     * from index from on, in one write.
     */
    private void moveTail(int from, int place, byte[] data, int offset, int numBytes)
            throws RecordStoreException {
        int tailStart = from < count ? places[from] : end;
        int tail = end - tailStart;
        int head = data == null ? 0 : RECORD_HEAD_SIZE + numBytes;
        byte[] bytes = new byte[head + tail];
        if (data != null) {
            putInt(bytes, 0, ids[from - 1]);
            putInt(bytes, 4, numBytes);
            if (numBytes > 0) {
                System.arraycopy(data, offset, bytes, RECORD_HEAD_SIZE, numBytes);
            }
        }
        if (tail > 0) {
            readAt(tailStart, bytes, head, tail);
        }
        if (bytes.length > 0) {
            writeAt(place, bytes, 0, bytes.length);
        }
    }

    /** Cuts what lies beyond the last record away. */
    private void cutToEnd() throws RecordStoreException {
        int length = RecordStoreFile.length(handle);
        if (length > end && RecordStoreFile.truncate(handle, end) != 0) {
            throw new RecordStoreException("truncate failed");
        }
    }

    /** One more version and the time of the change, written to the head. */
    private void changed() throws RecordStoreException {
        version++;
        lastModified = System.currentTimeMillis();
        writeHead();
    }

    private void writeHead() throws RecordStoreException {
        byte[] head = new byte[HEAD_SIZE];
        head[0] = TAG_0;
        head[1] = TAG_1;
        head[2] = FORMAT;
        putInt(head, 4, nextId);
        putInt(head, 8, version);
        putInt(head, 12, (int) lastModified);
        putInt(head, 16, (int) (lastModified >>> 32));
        writeAt(0, head, 0, HEAD_SIZE);
    }

    private void writeAt(int place, byte[] bytes, int offset, int length) throws RecordStoreException {
        if (RecordStoreFile.seek(handle, place) != 0
                || RecordStoreFile.write(handle, bytes, offset, length) != 0) {
            throw new RecordStoreException("write failed");
        }
    }

    private void readAt(int place, byte[] bytes, int offset, int length) throws RecordStoreException {
        if (RecordStoreFile.seek(handle, place) != 0) {
            throw new RecordStoreException("read failed");
        }
        while (length > 0) {
            int n = RecordStoreFile.read(handle, bytes, offset, length);
            if (n <= 0) {
                throw new RecordStoreException("read failed");
            }
            offset += n;
            length -= n;
        }
    }

    private void insertIndex(int i, int id, int place, int length) {
        if (count == ids.length) {
            int size = count * 2;
            int[] a = new int[size];
            System.arraycopy(ids, 0, a, 0, count);
            ids = a;
            a = new int[size];
            System.arraycopy(places, 0, a, 0, count);
            places = a;
            a = new int[size];
            System.arraycopy(lengths, 0, a, 0, count);
            lengths = a;
        }
        System.arraycopy(ids, i, ids, i + 1, count - i);
        System.arraycopy(places, i, places, i + 1, count - i);
        System.arraycopy(lengths, i, lengths, i + 1, count - i);
        ids[i] = id;
        places[i] = place;
        lengths[i] = length;
        count++;
    }

    private void removeIndex(int i) {
        count--;
        System.arraycopy(ids, i + 1, ids, i, count - i);
        System.arraycopy(places, i + 1, places, i, count - i);
        System.arraycopy(lengths, i + 1, lengths, i, count - i);
    }

    /** Tells the following enumerations, then the listeners, of a change. */
    private void tell(int kind, int recordId) {
        Object[] es;
        Object[] ls;
        synchronized (this) {
            es = new Object[followers.size()];
            followers.copyInto(es);
            ls = new Object[listeners.size()];
            listeners.copyInto(ls);
        }
        for (int i = 0; i < es.length; i++) {
            ((RecordEnumerationImpl) es[i]).storeChanged(kind, recordId);
        }
        for (int i = 0; i < ls.length; i++) {
            RecordListener l = (RecordListener) ls[i];
            if (kind == ADDED) {
                l.recordAdded(this, recordId);
            } else if (kind == CHANGED) {
                l.recordChanged(this, recordId);
            } else {
                l.recordDeleted(this, recordId);
            }
        }
    }

    static void putInt(byte[] b, int at, int v) {
        b[at] = (byte) v;
        b[at + 1] = (byte) (v >> 8);
        b[at + 2] = (byte) (v >> 16);
        b[at + 3] = (byte) (v >> 24);
    }

    static int getInt(byte[] b, int at) {
        return (b[at] & 0xFF) | (b[at + 1] & 0xFF) << 8 | (b[at + 2] & 0xFF) << 16
                | (b[at + 3] & 0xFF) << 24;
    }
}
