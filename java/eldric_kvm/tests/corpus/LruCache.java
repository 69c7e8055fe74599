import java.util.Hashtable;
import java.util.Vector;

// A least-recently-used cache of a Hashtable and a Vector for the order,
// driven by a fixed pattern of reads.
public class LruCache {
    final Hashtable values = new Hashtable();
    final Vector order = new Vector();
    final int capacity;
    int hits, misses;

    LruCache(int capacity) {
        this.capacity = capacity;
    }

    Object get(String key) {
        Object v = values.get(key);
        if (v != null) {
            hits++;
            order.removeElement(key);
            order.addElement(key);
            return v;
        }
        misses++;
        v = "value of " + key;
        if (order.size() == capacity) {
            values.remove(order.firstElement());
            order.removeElementAt(0);
        }
        values.put(key, v);
        order.addElement(key);
        return v;
    }

    public static void main(String[] args) {
        int[] capacities = {1, 3, 8, 32};
        for (int c = 0; c < capacities.length; c++) {
            LruCache cache = new LruCache(capacities[c]);
            long digest = 0;
            for (int i = 0; i < 3000; i++) {
                int k = (i * i + 7 * i) % 41 % (5 + i % 11);
                digest = digest * 31 + cache.get("k" + k).hashCode();
            }
            System.out.println(capacities[c] + ": " + cache.hits + " hits " + cache.misses + " misses " + cache.order + " "
                    + digest);
        }
    }
}
