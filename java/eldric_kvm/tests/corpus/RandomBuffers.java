import java.util.Random;

// Seeded random edits of a StringBuffer and a StringBuilder side by side,
// with strings taken from them now and then (they share the array until
// the next change): the texts, and the strings kept, as Java SE has them.
public class RandomBuffers {
    public static void main(String[] args) {
        Random r = new Random(99);
        StringBuffer b = new StringBuffer();
        StringBuilder s = new StringBuilder();
        String[] kept = new String[8];
        long digest = 0;
        for (int i = 0; i < 4000; i++) {
            int op = (r.nextInt() >>> 1) % 11;
            int len = b.length();
            int at = len == 0 ? 0 : (r.nextInt() >>> 1) % (len + 1);
            int v = r.nextInt() >> ((r.nextInt() >>> 1) % 32);
            switch (op) {
            case 0:
                b.append("w" + (i % 7));
                s.append("w" + (i % 7));
                break;
            case 1:
                b.append(v);
                s.append(v);
                break;
            case 2:
                b.insert(at, (char) ('a' + i % 26));
                s.insert(at, (char) ('a' + i % 26));
                break;
            case 3:
                if (len > 0) {
                    int end = at + (r.nextInt() >>> 1) % (len - at + 1);
                    b.delete(at, end);
                    s.delete(at, end);
                }
                break;
            case 4:
                if (at < len) {
                    b.setCharAt(at, '#');
                    s.setCharAt(at, '#');
                }
                break;
            case 5:
                kept[i & 7] = b.toString();
                if (!kept[i & 7].equals(s.toString())) {
                    System.out.println("differ at " + i);
                }
                break;
            case 6:
                if (len > 60) {
                    b.setLength(len / 2);
                    s.setLength(len / 2);
                }
                break;
            case 7:
                b.reverse();
                s.reverse();
                break;
            case 8:
                b.append((long) v * 1000003L).append(true);
                s.append((long) v * 1000003L).append(false);
                s.setLength(s.length() - 5);
                s.append(true);
                break;
            case 9:
                if (at < len) {
                    b.deleteCharAt(at);
                    s.deleteCharAt(at);
                }
                break;
            default:
                String nothing = null;
                b.append(nothing).insert(0, nothing == null ? "<" : ">");
                s.append(nothing).insert(0, "<");
                break;
            }
            if (b.length() > 400) {
                b.setLength(100);
                s.setLength(100);
            }
            digest = digest * 31 + b.length() + (b.length() > 0 ? b.charAt(b.length() / 2) : 0);
        }
        System.out.println(b.toString().equals(s.toString()) + " " + b.length() + " " + digest);
        System.out.println(b);
        for (int i = 0; i < kept.length; i++) {
            System.out.println(kept[i]);
        }
    }
}
