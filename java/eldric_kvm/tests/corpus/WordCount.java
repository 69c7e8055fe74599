import java.util.Enumeration;
import java.util.Hashtable;
import java.util.Vector;

// Words of a text counted in a Hashtable, listed by count and then by word
// (a Vector kept in order by insertion).
public class WordCount {
    public static void main(String[] args) {
        String text = "the quick brown fox jumps over the lazy dog. The dog sleeps; the fox runs, quick quick! "
                + "A fox, a dog and THE end of the story of the fox";
        Hashtable counts = new Hashtable();
        StringBuffer word = new StringBuffer();
        for (int i = 0; i <= text.length(); i++) {
            char c = i < text.length() ? Character.toLowerCase(text.charAt(i)) : ' ';
            if (c >= 'a' && c <= 'z') {
                word.append(c);
            } else if (word.length() > 0) {
                String w = word.toString();
                Integer n = (Integer) counts.get(w);
                counts.put(w, Integer.valueOf(n == null ? 1 : n.intValue() + 1));
                word.setLength(0);
            }
        }
        Vector order = new Vector();
        for (Enumeration e = counts.keys(); e.hasMoreElements();) {
            String w = (String) e.nextElement();
            int n = ((Integer) counts.get(w)).intValue();
            int at = 0;
            while (at < order.size()) {
                String o = (String) order.elementAt(at);
                int m = ((Integer) counts.get(o)).intValue();
                if (m < n || (m == n && o.compareTo(w) > 0)) {
                    break;
                }
                at++;
            }
            order.insertElementAt(w, at);
        }
        for (int i = 0; i < order.size(); i++) {
            System.out.println(counts.get(order.elementAt(i)) + " " + order.elementAt(i));
        }
    }
}
