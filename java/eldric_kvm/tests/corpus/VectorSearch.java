import java.util.Vector;

// Vector's searches by equality, removals of the first match, nested
// vectors and nulls in toString.
public class VectorSearch {
    public static void main(String[] args) {
        Vector v = new Vector();
        for (int i = 0; i < 12; i++) {
            v.addElement(new String("s" + (i % 4)));
        }
        v.addElement(null);
        v.addElement(Integer.valueOf(3));
        v.addElement(Long.valueOf(3));
        System.out.println(v.indexOf("s2") + " " + v.indexOf("s2", 3) + " " + v.indexOf("s2", 11) + " " + v.lastIndexOf("s1")
                + " " + v.lastIndexOf("s1", 8) + " " + v.indexOf(null) + " " + v.indexOf(Integer.valueOf(3)) + " "
                + v.indexOf(Long.valueOf(3)));
        try {
            v.indexOf("s0", -4);
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("indexOf from -4: ArrayIndexOutOfBoundsException");
        }
        while (v.removeElement("s1")) {
            System.out.print(v.size() + " ");
        }
        System.out.println();
        Vector inner = new Vector();
        inner.addElement("in");
        inner.addElement(new Vector());
        v.insertElementAt(inner, 2);
        System.out.println(v);
        v.setSize(20);
        System.out.println(v.size() + " " + v.lastElement() + " " + v.indexOf(null, 15));
        v.setElementAt("last", 19);
        v.trimToSize();
        System.out.println(v.capacity() + " " + v.lastElement() + " " + v.contains(inner) + " " + v.contains(new Vector()));
        try {
            v.lastIndexOf("s0", 20);
        } catch (IndexOutOfBoundsException e) {
            System.out.println("lastIndexOf from 20: IndexOutOfBoundsException");
        }
        try {
            v.setSize(-1);
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("setSize -1: ArrayIndexOutOfBoundsException");
        }
    }
}
