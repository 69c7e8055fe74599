import java.util.Enumeration;
import java.util.Hashtable;
import java.util.Random;
import java.util.Stack;
import java.util.Vector;

// Seeded random operations on a Vector, a Stack and a Hashtable, checked
// against plain arrays; what is printed does not depend on the tables'
// enumeration order.
public class RandomCollections {
    public static void main(String[] args) {
        Random r = new Random(12345);
        Vector v = new Vector(3);
        Stack s = new Stack();
        Hashtable h = new Hashtable(5);
        int[] values = new int[64];
        boolean[] present = new boolean[64];
        long digest = 0;
        for (int i = 0; i < 5000; i++) {
            int op = (r.nextInt() >>> 1) % 8;
            int key = (r.nextInt() >>> 1) % 64;
            Integer boxed = Integer.valueOf(key);
            switch (op) {
            case 0:
                v.addElement(boxed);
                s.push(boxed);
                break;
            case 1:
                if (!v.isEmpty()) {
                    v.removeElementAt(key % v.size());
                }
                if (!s.empty()) {
                    digest += ((Integer) s.pop()).intValue();
                }
                break;
            case 2:
                v.insertElementAt(boxed, key % (v.size() + 1));
                break;
            case 3:
                digest += v.indexOf(boxed) + v.lastIndexOf(boxed) * 3 + s.search(boxed) * 7;
                break;
            case 4:
            case 5:
                Object old = h.put(boxed, Integer.valueOf(i));
                if ((old != null) != present[key]) {
                    System.out.println("put answer wrong at " + i);
                }
                present[key] = true;
                values[key] = i;
                break;
            case 6:
                Object gone = h.remove(boxed);
                if ((gone != null) != present[key] || (gone != null && ((Integer) gone).intValue() != values[key])) {
                    System.out.println("remove answer wrong at " + i);
                }
                present[key] = false;
                break;
            default:
                Object got = h.get(boxed);
                if ((got != null) != present[key] || (got != null && ((Integer) got).intValue() != values[key])) {
                    System.out.println("get answer wrong at " + i);
                }
                break;
            }
            digest = digest * 31 + v.size() + s.size() * 3 + h.size() * 7;
        }
        long keySum = 0;
        long valueSum = 0;
        int count = 0;
        for (Enumeration e = h.keys(); e.hasMoreElements();) {
            keySum += ((Integer) e.nextElement()).intValue();
            count++;
        }
        for (Enumeration e = h.elements(); e.hasMoreElements();) {
            valueSum += ((Integer) e.nextElement()).intValue();
        }
        System.out.println(v);
        System.out.println(s);
        System.out.println(count + " " + h.size() + " " + keySum + " " + valueSum + " " + digest);
    }
}
