import java.util.Enumeration;
import java.util.Hashtable;
import java.util.Vector;

// Hashtable's methods; what Java SE and we enumerate in our own orders is
// printed sorted.
public class Hashtables {
    static String sorted(Enumeration e) {
        Vector v = new Vector();
        while (e.hasMoreElements()) {
            String s = String.valueOf(e.nextElement());
            int at = 0;
            while (at < v.size() && ((String) v.elementAt(at)).compareTo(s) < 0) {
                at++;
            }
            v.insertElementAt(s, at);
        }
        return v.toString();
    }

    static String sortedText(Hashtable h) {
        // "{a=1, b=2}" in key order.
        String text = h.toString();
        text = text.substring(1, text.length() - 1);
        Vector parts = new Vector();
        int start = 0;
        while (start < text.length()) {
            int comma = text.indexOf(", ", start);
            if (comma < 0) {
                comma = text.length();
            }
            parts.addElement(text.substring(start, comma));
            start = comma + 2;
        }
        return sorted(parts.elements());
    }

    public static void main(String[] args) {
        Hashtable h = new Hashtable();
        System.out.println(h + " " + h.size() + " " + h.isEmpty() + " " + h.get("x"));
        for (int i = 0; i < 100; i++) {
            Object old = h.put("k" + i, Integer.valueOf(i * i));
            if (old != null) {
                System.out.println("old " + old);
            }
        }
        System.out.println(h.put("k7", "seven") + " " + h.get("k7") + " " + h.size());
        System.out.println(h.containsKey("k99") + " " + h.containsKey("k100") + " " + h.contains(Integer.valueOf(81))
                + " " + h.contains("81"));
        System.out.println(h.remove("k50") + " " + h.remove("k50") + " " + h.size());
        int sum = 0;
        for (Enumeration e = h.elements(); e.hasMoreElements();) {
            Object o = e.nextElement();
            if (o instanceof Integer) {
                sum += ((Integer) o).intValue();
            }
        }
        System.out.println("sum " + sum);
        Hashtable small = new Hashtable(1);
        small.put(Integer.valueOf(3), "three");
        small.put(Integer.valueOf(-3), "minus three");
        small.put(Long.valueOf(3), "long three");
        small.put("", "empty");
        small.put(new Character('c'), Boolean.TRUE);
        System.out.println(sortedText(small));
        System.out.println(sorted(small.keys()) + " " + sorted(small.elements()));
        System.out.println(small.get(Integer.valueOf(3)) + " " + small.get(Long.valueOf(3)) + " " + small.get(""));
        small.clear();
        System.out.println(small + " " + small.size());
        try {
            small.put(null, "v");
        } catch (NullPointerException e) {
            System.out.println("null key: NullPointerException");
        }
        try {
            small.put("k", null);
        } catch (NullPointerException e) {
            System.out.println("null value: NullPointerException");
        }
        try {
            small.get(null);
        } catch (NullPointerException e) {
            System.out.println("get null: NullPointerException");
        }
        try {
            new Hashtable(-1);
        } catch (IllegalArgumentException e) {
            System.out.println("new Hashtable(-1): IllegalArgumentException");
        }
        Hashtable zero = new Hashtable(0);
        zero.put("a", "b");
        System.out.println(zero);
        // Keys with equal hash codes.
        Hashtable clash = new Hashtable();
        clash.put("Aa", "1");
        clash.put("BB", "2");
        System.out.println("" + clash.get("Aa") + clash.get("BB") + " " + "Aa".hashCode() + " " + "BB".hashCode());
        clash.remove("Aa");
        System.out.println(clash.get("Aa") + " " + clash.get("BB"));
    }
}
