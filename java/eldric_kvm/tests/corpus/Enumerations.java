import java.util.Enumeration;
import java.util.Hashtable;
import java.util.NoSuchElementException;
import java.util.Vector;

// Enumerations of a Vector and a Hashtable, while and after they change.
public class Enumerations {
    public static void main(String[] args) {
        Vector v = new Vector();
        for (int i = 0; i < 6; i++) {
            v.addElement("v" + i);
        }
        Enumeration e = v.elements();
        System.out.println(e.nextElement() + " " + e.nextElement());
        v.removeElementAt(0);
        StringBuffer rest = new StringBuffer();
        while (e.hasMoreElements()) {
            rest.append(e.nextElement()).append(' ');
        }
        System.out.println(rest);
        try {
            e.nextElement();
        } catch (NoSuchElementException x) {
            System.out.println("past the end: NoSuchElementException");
        }
        Hashtable h = new Hashtable();
        int sum = 0;
        for (int i = 1; i <= 20; i++) {
            h.put(Integer.valueOf(i), Integer.valueOf(i * 10));
        }
        for (Enumeration k = h.keys(); k.hasMoreElements();) {
            Integer key = (Integer) k.nextElement();
            sum += key.intValue() * ((Integer) h.get(key)).intValue();
        }
        System.out.println(sum);
        Enumeration empty = new Hashtable().elements();
        System.out.println(empty.hasMoreElements() + " " + empty.hasMoreElements());
        try {
            empty.nextElement();
        } catch (NoSuchElementException x) {
            System.out.println("empty table: NoSuchElementException");
        }
    }
}
