import java.util.Enumeration;
import java.util.NoSuchElementException;
import java.util.Vector;

// Vector's methods, its growth and its errors.
public class Vectors {
    public static void main(String[] args) {
        Vector v = new Vector(2, 3);
        for (int i = 0; i < 10; i++) {
            v.addElement(Integer.valueOf(i));
            System.out.print(v.capacity() + " ");
        }
        System.out.println();
        Vector d = new Vector(1);
        for (int i = 0; i < 9; i++) {
            d.addElement("s" + i);
            System.out.print(d.capacity() + " ");
        }
        System.out.println();
        System.out.println(v + " " + v.size() + " " + v.isEmpty());
        v.insertElementAt("first", 0);
        v.insertElementAt("last", v.size());
        v.insertElementAt(null, 5);
        System.out.println(v);
        System.out.println(v.indexOf(Integer.valueOf(3)) + " " + v.indexOf(null) + " " + v.indexOf("none") + " "
                + v.indexOf(Integer.valueOf(3), 5) + " " + v.lastIndexOf("last") + " " + v.lastIndexOf(Integer.valueOf(0), 0)
                + " " + v.contains("first") + " " + v.contains(null));
        v.removeElementAt(0);
        v.removeElement(null);
        System.out.println(v.removeElement("nothing") + " " + v.removeElement("last") + " " + v);
        v.setElementAt("five", 5);
        System.out.println(v.firstElement() + " " + v.lastElement() + " " + v.elementAt(5));
        Object[] copy = new Object[v.size()];
        v.copyInto(copy);
        System.out.println(copy.length + " " + copy[9]);
        v.setSize(3);
        System.out.println(v + " " + v.size());
        v.setSize(5);
        System.out.println(v);
        v.trimToSize();
        System.out.println(v.capacity());
        v.ensureCapacity(20);
        System.out.println(v.capacity());
        StringBuffer walked = new StringBuffer();
        for (Enumeration e = v.elements(); e.hasMoreElements();) {
            walked.append(e.nextElement()).append(';');
        }
        System.out.println(walked);
        v.addElement(v);
        System.out.println(v);
        v.removeAllElements();
        System.out.println(v + " " + v.size() + " " + v.isEmpty());
        Enumeration none = v.elements();
        try {
            none.nextElement();
        } catch (NoSuchElementException e) {
            System.out.println("enumeration: NoSuchElementException");
        }
        try {
            v.firstElement();
        } catch (NoSuchElementException e) {
            System.out.println("firstElement: NoSuchElementException");
        }
        try {
            v.lastElement();
        } catch (NoSuchElementException e) {
            System.out.println("lastElement: NoSuchElementException");
        }
        int[] bad = {-1, 0, 1};
        for (int i = 0; i < bad.length; i++) {
            try {
                v.elementAt(bad[i]);
            } catch (ArrayIndexOutOfBoundsException e) {
                System.out.println("elementAt " + bad[i] + ": ArrayIndexOutOfBoundsException");
            }
            try {
                v.removeElementAt(bad[i]);
            } catch (ArrayIndexOutOfBoundsException e) {
                System.out.println("removeElementAt " + bad[i] + ": ArrayIndexOutOfBoundsException");
            }
            try {
                v.setElementAt("x", bad[i]);
            } catch (ArrayIndexOutOfBoundsException e) {
                System.out.println("setElementAt " + bad[i] + ": ArrayIndexOutOfBoundsException");
            }
        }
        try {
            v.insertElementAt("x", 1);
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("insertElementAt 1: ArrayIndexOutOfBoundsException");
        }
        try {
            new Vector(-1);
        } catch (IllegalArgumentException e) {
            System.out.println("new Vector(-1): IllegalArgumentException");
        }
    }
}
