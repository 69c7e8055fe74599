import java.util.Random;
import java.util.Vector;

// Strings and numbers sorted by a merge sort over Vectors, compared with
// compareTo; the results checked in order.
public class MergeSort {
    static Vector sort(Vector v) {
        if (v.size() < 2) {
            return v;
        }
        Vector left = new Vector();
        Vector right = new Vector();
        for (int i = 0; i < v.size(); i++) {
            (i < v.size() / 2 ? left : right).addElement(v.elementAt(i));
        }
        left = sort(left);
        right = sort(right);
        Vector out = new Vector(v.size());
        int i = 0;
        int j = 0;
        while (i < left.size() || j < right.size()) {
            if (j >= right.size() || (i < left.size() && ((String) left.elementAt(i)).compareTo((String) right.elementAt(j)) <= 0)) {
                out.addElement(left.elementAt(i++));
            } else {
                out.addElement(right.elementAt(j++));
            }
        }
        return out;
    }

    public static void main(String[] args) {
        Random r = new Random(5);
        Vector v = new Vector();
        for (int i = 0; i < 400; i++) {
            v.addElement(Integer.toString(r.nextInt(), 36));
        }
        Vector sorted = sort(v);
        boolean ordered = true;
        for (int i = 1; i < sorted.size(); i++) {
            ordered = ordered && ((String) sorted.elementAt(i - 1)).compareTo((String) sorted.elementAt(i)) <= 0;
        }
        System.out.println(sorted.size() + " " + ordered + " " + sorted.firstElement() + " " + sorted.lastElement() + " "
                + sorted.elementAt(200));
        Vector words = new Vector();
        String text = "pear apple fig Banana cherry apple date Elder fig grape";
        int start = 0;
        for (int sp; (sp = text.indexOf(' ', start)) >= 0; start = sp + 1) {
            words.addElement(text.substring(start, sp));
        }
        words.addElement(text.substring(start));
        System.out.println(sort(words));
    }
}
