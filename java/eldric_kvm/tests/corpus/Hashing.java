// A hash table of our own: chains, growth and removal.
public class Hashing {
    static class Entry {
        final String key;
        int value;
        Entry next;

        Entry(String key, int value, Entry next) {
            this.key = key;
            this.value = value;
            this.next = next;
        }
    }

    static class Table {
        Entry[] buckets = new Entry[8];
        int size;

        int index(String key, int length) {
            int h = key.hashCode();
            h ^= h >>> 16;
            return h & (length - 1);
        }

        void put(String key, int value) {
            int i = index(key, buckets.length);
            for (Entry e = buckets[i]; e != null; e = e.next) {
                if (e.key.equals(key)) {
                    e.value = value;
                    return;
                }
            }
            buckets[i] = new Entry(key, value, buckets[i]);
            if (++size > buckets.length * 3 / 4) {
                grow();
            }
        }

        Integer get(String key) {
            for (Entry e = buckets[index(key, buckets.length)]; e != null; e = e.next) {
                if (e.key.equals(key)) {
                    return Integer.valueOf(e.value);
                }
            }
            return null;
        }

        boolean remove(String key) {
            int i = index(key, buckets.length);
            Entry prev = null;
            for (Entry e = buckets[i]; e != null; prev = e, e = e.next) {
                if (e.key.equals(key)) {
                    if (prev == null) {
                        buckets[i] = e.next;
                    } else {
                        prev.next = e.next;
                    }
                    size--;
                    return true;
                }
            }
            return false;
        }

        void grow() {
            Entry[] old = buckets;
            buckets = new Entry[old.length * 2];
            for (int i = 0; i < old.length; i++) {
                for (Entry e = old[i]; e != null;) {
                    Entry next = e.next;
                    int j = index(e.key, buckets.length);
                    e.next = buckets[j];
                    buckets[j] = e;
                    e = next;
                }
            }
        }
    }

    public static void main(String[] args) {
        Table t = new Table();
        for (int i = 0; i < 300; i++) {
            t.put("key" + (i * 7 % 301), i);
        }
        System.out.println(t.size + " " + t.buckets.length + " " + t.get("key7") + " " + t.get("key300") + " "
                + t.get("missing"));
        int removed = 0;
        for (int i = 0; i < 301; i += 3) {
            if (t.remove("key" + i)) {
                removed++;
            }
        }
        long sum = 0;
        for (int i = 0; i < 301; i++) {
            Integer v = t.get("key" + i);
            if (v != null) {
                sum += v.intValue();
            }
        }
        System.out.println(removed + " " + t.size + " " + sum);
        t.put("Aa", 1);
        t.put("BB", 2);
        System.out.println(t.get("Aa") + " " + t.get("BB"));
    }
}
