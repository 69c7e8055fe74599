package javax.microedition.rms;

/**
 * The byte files under the record stores of the running suite. Every store
 * is a file of bytes with a name; a handle gives a position in it. The
 * natives hold all files of the suite in memory while it runs; the phone
 * keeps them in one container in the suite's folder, written back when the
 * MIDlet exits normally.
 *
 * The natives are private; RecordStore and RecordEnumeration use the
 * package-private methods below. Integer results: 0 success, -1 failure,
 * unless a method says otherwise. Some natives throw
 * RecordStoreFullException or RecordStoreException (and
 * IndexOutOfBoundsException, NullPointerException, OutOfMemoryError for bad
 * arguments) without declaring them; they pass through these methods
 * unchanged.
 */
final class RecordStoreFile {
    /** The end of the list sysGetRMSIds answers. */
    static final int END_OF_IDS = 0x0FFFFFFF;

    /** The suite's data may not exceed this many bytes. */
    static final int SUITE_LIMIT = 20480;

    /**
     * The open handles: 256 entries of 12 bytes (handle, store id, position,
     * each a 32-bit number; handle 0 is a free entry). Kept by the natives.
     */
    private static byte[] handles = new byte[256 * 12];

    private RecordStoreFile() {
    }

    private static native int sysOpenFile(String name);
    private static native int sysExists(String name);
    private static native int sysDeleteFile(String name);
    private static native int sysClose(int handle);
    private static native int sysSeek(int handle, int position);
    private static native int sysLength(int handle);
    private static native int sysWrite(int handle, byte[] buffer, int offset, int count);
    private static native int sysTruncate(int handle, int size);
    private static native int sysRead(int handle, byte[] buffer, int offset, int count);
    private static native int[] sysGetRMSIds(int unused);
    private static native int sysOpenDir();
    private static native String sysReadDir(int storeId);
    private static native int sysCloseDir(int handle);
    private static native int spaceAvailable();

    /** A handle on the named store, created empty when missing; -1 when no handle is free. */
    static int open(String name) {
        return sysOpenFile(name);
    }

    /** Whether the named store exists. */
    static boolean exists(String name) {
        return sysExists(name) == 0;
    }

    /** Deletes the named store; false when it is missing or a handle is still open on it. */
    static boolean delete(String name) {
        return sysDeleteFile(name) == 0;
    }

    /** Frees the handle; -1 for an unknown one. */
    static int close(int handle) {
        return sysClose(handle);
    }

    /** Sets the handle's position (any value; a write beyond the end fills the gap with zeros). */
    static int seek(int handle, int position) {
        return sysSeek(handle, position);
    }

    /** The store's length in bytes, or -1. */
    static int length(int handle) {
        return sysLength(handle);
    }

    /**
     * Writes count bytes of buffer from offset at the handle's position and
     * moves the position past them. Throws RecordStoreFullException when the
     * store or the suite would exceed its limit or the phone has no room.
     */
    static int write(int handle, byte[] buffer, int offset, int count) {
        return sysWrite(handle, buffer, offset, count);
    }

    /** Cuts the store to size bytes; -1 when size is larger than the store. */
    static int truncate(int handle, int size) {
        return sysTruncate(handle, size);
    }

    /** Reads up to count bytes into buffer at offset; the number read (0 at the end), or -1. */
    static int read(int handle, byte[] buffer, int offset, int count) {
        return sysRead(handle, buffer, offset, count);
    }

    /** The ids of all stores, followed by END_OF_IDS. */
    static int[] storeIds() {
        return sysGetRMSIds(0);
    }

    /** A handle on the suite's folder, for names(); freed with closeDir. */
    static int openDir() {
        return sysOpenDir();
    }

    /** The name of the store with that id (null for a name over 100 characters). */
    static String storeName(int storeId) {
        return sysReadDir(storeId);
    }

    /** Frees a handle of openDir. */
    static int closeDir(int handle) {
        return sysCloseDir(handle);
    }

    /** The bytes the suite may still add. */
    static int available() {
        return spaceAvailable();
    }

    /** The names of all stores of the suite, in the order of their ids (an empty array for none). */
    static String[] names() {
        int dir = sysOpenDir();
        try {
            int[] ids = sysGetRMSIds(0);
            int count = 0;
            while (count < ids.length && ids[count] != END_OF_IDS) {
                count++;
            }
            String[] found = new String[count];
            int n = 0;
            for (int i = 0; i < count; i++) {
                String name = sysReadDir(ids[i]);
                if (name != null) {
                    found[n++] = name;
                }
            }
            if (n == count) {
                return found;
            }
            String[] names = new String[n];
            System.arraycopy(found, 0, names, 0, n);
            return names;
        } finally {
            sysCloseDir(dir);
        }
    }
}
