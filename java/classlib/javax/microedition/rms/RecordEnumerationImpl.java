package javax.microedition.rms;

/**
 * The enumeration RecordStore.enumerateRecords makes: the ids of the records
 * that pass the filter, in the comparator's order (without one, in the order
 * the records were added), and a place among them. Right after it is made
 * (and after reset) the place lies before the first record for nextRecord
 * and after the last for previousRecord.
 *
 * Kept updated, it reads the store's records again after every change and
 * stays on the record it was on; a deleted record's place moves back to the
 * record before it.
 */
final class RecordEnumerationImpl implements RecordEnumeration {
    /** The place before the first (and after the last) record. */
    private static final int START = -1;

    private RecordStore store;
    private final RecordFilter filter;
    private final RecordComparator comparator;
    private boolean kept;

    private int[] ids = new int[0];
    private int index = START;

    RecordEnumerationImpl(RecordStore store, RecordFilter filter, RecordComparator comparator,
            boolean keepUpdated) {
        this.store = store;
        this.filter = filter;
        this.comparator = comparator;
        build();
        keepUpdated(keepUpdated);
    }

    public synchronized int numRecords() {
        live();
        return ids.length;
    }

    public byte[] nextRecord() throws InvalidRecordIDException, RecordStoreNotOpenException,
            RecordStoreException {
        return store().getRecord(nextRecordId());
    }

    public synchronized int nextRecordId() throws InvalidRecordIDException {
        live();
        int i = index == START ? 0 : index + 1;
        if (i >= ids.length) {
            throw new InvalidRecordIDException("no next record");
        }
        index = i;
        return ids[i];
    }

    public byte[] previousRecord() throws InvalidRecordIDException, RecordStoreNotOpenException,
            RecordStoreException {
        return store().getRecord(previousRecordId());
    }

    public synchronized int previousRecordId() throws InvalidRecordIDException {
        live();
        int i = index == START ? ids.length - 1 : index - 1;
        if (i < 0) {
            throw new InvalidRecordIDException("no previous record");
        }
        index = i;
        return ids[i];
    }

    public synchronized boolean hasNextElement() {
        live();
        return (index == START ? 0 : index + 1) < ids.length;
    }

    public synchronized boolean hasPreviousElement() {
        live();
        return (index == START ? ids.length - 1 : index - 1) >= 0;
    }

    public synchronized void reset() {
        live();
        index = START;
    }

    public synchronized void rebuild() {
        live();
        build();
        index = START;
    }

    public void keepUpdated(boolean keepUpdated) {
        RecordStore s;
        synchronized (this) {
            live();
            s = store;
            kept = keepUpdated;
            if (keepUpdated) {
                build();
            }
        }
        if (keepUpdated) {
            s.follow(this);
        } else {
            s.unfollow(this);
        }
    }

    public synchronized boolean isKeptUpdated() {
        live();
        return kept;
    }

    public void destroy() {
        RecordStore s;
        synchronized (this) {
            live();
            s = store;
            store = null;
            ids = new int[0];
        }
        s.unfollow(this);
    }

    /** A change of the store (RecordStore.ADDED, CHANGED or DELETED) while kept updated. */
    synchronized void storeChanged(int kind, int recordId) {
        if (store == null || !kept) {
            return;
        }
        int current = index == START ? 0 : ids[index];
        int before = 0;  // the records before the current one that are still there
        if (index != START) {
            for (int i = 0; i < index; i++) {
                if (!(kind == RecordStore.DELETED && ids[i] == recordId)) {
                    before++;
                }
            }
        }
        boolean gone = kind == RecordStore.DELETED && current == recordId;
        build();
        if (index == START) {
            return;
        }
        if (!gone) {
            for (int i = 0; i < ids.length; i++) {
                if (ids[i] == current) {
                    index = i;
                    return;
                }
            }
        }
        // The current record was deleted or no longer passes the filter: the
        // place moves back to the record before it.
        index = before - 1;
        if (index >= ids.length) {
            index = ids.length - 1;
        }
        if (index < 0) {
            index = START;
        }
    }

    private void live() {
        if (store == null) {
            throw new IllegalStateException("enumeration destroyed");
        }
    }

    private RecordStore store() {
        synchronized (this) {
            live();
            return store;
        }
    }

    /** Reads the ids, the filter's choice and the order from the store. */
    private void build() {
        int[] all;
        try {
            all = store.recordIds();
        } catch (RecordStoreNotOpenException e) {
            return;  // a closed store: the last list stays
        }
        if (filter == null && comparator == null) {
            ids = all;
            return;
        }
        int n = 0;
        int[] chosen = new int[all.length];
        byte[][] data = new byte[all.length][];
        for (int i = 0; i < all.length; i++) {
            byte[] bytes;
            try {
                bytes = store.getRecord(all[i]);
            } catch (RecordStoreException e) {
                continue;
            }
            if (bytes == null) {
                bytes = new byte[0];
            }
            if (filter == null || filter.matches(bytes)) {
                chosen[n] = all[i];
                data[n] = bytes;
                n++;
            }
        }
        if (comparator != null && n > 1) {
            sort(chosen, data, n);
        }
        int[] result = new int[n];
        System.arraycopy(chosen, 0, result, 0, n);
        ids = result;
    }

    /** A stable merge sort of the first n ids by their data. */
    private void sort(int[] keys, byte[][] data, int n) {
        int[] keyTmp = new int[n];
        byte[][] dataTmp = new byte[n][];
        for (int width = 1; width < n; width *= 2) {
            for (int lo = 0; lo < n - width; lo += 2 * width) {
                int mid = lo + width;
                int hi = Math.min(lo + 2 * width, n);
                int a = lo;
                int b = mid;
                int k = lo;
                while (a < mid && b < hi) {
                    if (comparator.compare(data[b], data[a]) == RecordComparator.PRECEDES) {
                        keyTmp[k] = keys[b];
                        dataTmp[k++] = data[b++];
                    } else {
                        keyTmp[k] = keys[a];
                        dataTmp[k++] = data[a++];
                    }
                }
                while (a < mid) {
                    keyTmp[k] = keys[a];
                    dataTmp[k++] = data[a++];
                }
                while (b < hi) {
                    keyTmp[k] = keys[b];
                    dataTmp[k++] = data[b++];
                }
                System.arraycopy(keyTmp, lo, keys, lo, hi - lo);
                System.arraycopy(dataTmp, lo, data, lo, hi - lo);
            }
        }
    }
}
