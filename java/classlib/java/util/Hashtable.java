package java.util;

/**
 * Keys mapped to values (neither may be null), in buckets chosen by the
 * keys' hash codes. The table grows to twice its size plus one when it is
 * three quarters full.
 */
public class Hashtable {
    private static final class Entry {
        final int hash;
        final Object key;
        Object value;
        Entry next;

        Entry(int hash, Object key, Object value, Entry next) {
            this.hash = hash;
            this.key = key;
            this.value = value;
            this.next = next;
        }
    }

    private Entry[] table;
    private int count;
    private int threshold;

    public Hashtable(int initialCapacity) {
        if (initialCapacity < 0) {
            throw new IllegalArgumentException("Illegal Capacity: " + initialCapacity);
        }
        if (initialCapacity == 0) {
            initialCapacity = 1;
        }
        table = new Entry[initialCapacity];
        threshold = initialCapacity * 3 / 4;
    }

    public Hashtable() {
        this(11);
    }

    public synchronized int size() {
        return count;
    }

    public synchronized boolean isEmpty() {
        return count == 0;
    }

    public synchronized Enumeration keys() {
        return new Walker(true);
    }

    public synchronized Enumeration elements() {
        return new Walker(false);
    }

    public synchronized boolean contains(Object value) {
        if (value == null) {
            throw new NullPointerException();
        }
        for (int i = table.length - 1; i >= 0; i--) {
            for (Entry e = table[i]; e != null; e = e.next) {
                if (e.value.equals(value)) {
                    return true;
                }
            }
        }
        return false;
    }

    private int index(int hash) {
        return (hash & 0x7FFFFFFF) % table.length;
    }

    public synchronized boolean containsKey(Object key) {
        return find(key) != null;
    }

    private Entry find(Object key) {
        int hash = key.hashCode();
        for (Entry e = table[index(hash)]; e != null; e = e.next) {
            if (e.hash == hash && e.key.equals(key)) {
                return e;
            }
        }
        return null;
    }

    public synchronized Object get(Object key) {
        Entry e = find(key);
        return e == null ? null : e.value;
    }

    protected void rehash() {
        Entry[] old = table;
        Entry[] larger = new Entry[old.length * 2 + 1];
        table = larger;
        threshold = larger.length * 3 / 4;
        for (int i = old.length - 1; i >= 0; i--) {
            Entry e = old[i];
            while (e != null) {
                Entry next = e.next;
                int at = index(e.hash);
                e.next = larger[at];
                larger[at] = e;
                e = next;
            }
        }
    }

    public synchronized Object put(Object key, Object value) {
        if (value == null) {
            throw new NullPointerException();
        }
        Entry e = find(key);
        if (e != null) {
            Object old = e.value;
            e.value = value;
            return old;
        }
        if (count >= threshold) {
            rehash();
        }
        int hash = key.hashCode();
        int at = index(hash);
        table[at] = new Entry(hash, key, value, table[at]);
        count++;
        return null;
    }

    public synchronized Object remove(Object key) {
        int hash = key.hashCode();
        int at = index(hash);
        Entry previous = null;
        for (Entry e = table[at]; e != null; previous = e, e = e.next) {
            if (e.hash == hash && e.key.equals(key)) {
                if (previous == null) {
                    table[at] = e.next;
                } else {
                    previous.next = e.next;
                }
                count--;
                return e.value;
            }
        }
        return null;
    }

    public synchronized void clear() {
        for (int i = 0; i < table.length; i++) {
            table[i] = null;
        }
        count = 0;
    }

    public synchronized String toString() {
        StringBuffer b = new StringBuffer();
        b.append('{');
        boolean first = true;
        for (int i = table.length - 1; i >= 0; i--) {
            for (Entry e = table[i]; e != null; e = e.next) {
                if (!first) {
                    b.append(", ");
                }
                first = false;
                b.append(e.key == this ? "(this Map)" : String.valueOf(e.key));
                b.append('=');
                b.append(e.value == this ? "(this Map)" : String.valueOf(e.value));
            }
        }
        b.append('}');
        return b.toString();
    }

    /** The keys or the values, bucket by bucket from the last. */
    private final class Walker implements Enumeration {
        private final boolean keys;
        private final Entry[] walked = table;
        private int bucket = table.length;
        private Entry entry;

        Walker(boolean keys) {
            this.keys = keys;
        }

        public boolean hasMoreElements() {
            while (entry == null && bucket > 0) {
                entry = walked[--bucket];
            }
            return entry != null;
        }

        public Object nextElement() {
            if (!hasMoreElements()) {
                throw new NoSuchElementException("Hashtable Enumerator");
            }
            Entry e = entry;
            entry = e.next;
            return keys ? e.key : e.value;
        }
    }
}
