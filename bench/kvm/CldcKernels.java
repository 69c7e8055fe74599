import java.util.Hashtable;
import java.util.Vector;

// The class library benchmark's kernels, run by our VM (and the collection
// kernels by HotSpot's interpreter) on the same class files:
//
//   CldcKernels KERNEL N
//
// runs the kernel once as a warm-up, then once more timed with
// System.currentTimeMillis, and prints "MILLISECONDS CHECKSUM".
// - strings: N rounds of StringBuffer.append(String), append(int) and
//   toString, String.charAt, indexOf and equals (on our VM: the natives).
// - strings_bytecode: the same rounds over Text and TextBuffer, bytecode
//   copies of those methods on the same fields; the same checksum.
// - hashtable: N rounds of put and get of 64 Integer keys in a Hashtable.
// - vector: N rounds of 64 addElement and elementAt on a Vector.
public class CldcKernels {
    /** String's fields and the natives' algorithms, in bytecode. */
    static final class Text {
        final char[] value;
        final int offset;
        final int count;

        Text(char[] value, int offset, int count) {
            this.value = value;
            this.offset = offset;
            this.count = count;
        }

        Text(String s) {
            this(s.toCharArray(), 0, s.length());
        }

        char charAt(int index) {
            if (index < 0 || index >= count) {
                throw new StringIndexOutOfBoundsException(index);
            }
            return value[offset + index];
        }

        int indexOf(int ch, int from) {
            if (from < 0) {
                from = 0;
            }
            for (int i = from; i < count; i++) {
                if (value[offset + i] == ch) {
                    return i;
                }
            }
            return -1;
        }

        public boolean equals(Object other) {
            if (other == this) {
                return true;
            }
            if (!(other instanceof Text)) {
                return false;
            }
            Text t = (Text) other;
            if (t.count != count) {
                return false;
            }
            for (int i = 0; i < count; i++) {
                if (value[offset + i] != t.value[t.offset + i]) {
                    return false;
                }
            }
            return true;
        }
    }

    /** StringBuffer's fields and the natives' algorithms, in bytecode. */
    static final class TextBuffer {
        char[] value = new char[16];
        int count;
        boolean shared;

        private void reserve(int more) {
            int needed = count + more;
            if (needed > value.length) {
                int capacity = Math.max(needed, 2 * value.length);
                char[] larger = new char[capacity];
                for (int i = 0; i < count; i++) {
                    larger[i] = value[i];
                }
                value = larger;
                shared = false;
            }
        }

        TextBuffer append(Text t) {
            reserve(t.count);
            for (int i = 0; i < t.count; i++) {
                value[count + i] = t.value[t.offset + i];
            }
            count += t.count;
            return this;
        }

        TextBuffer append(int v) {
            // The decimal digits, as the native writes them.
            char[] digits = new char[11];
            int n = 0;
            long l = v;
            boolean negative = l < 0;
            if (negative) {
                l = -l;
            }
            do {
                digits[n++] = (char) ('0' + (int) (l % 10));
                l /= 10;
            } while (l != 0);
            reserve(n + (negative ? 1 : 0));
            if (negative) {
                value[count++] = '-';
            }
            while (n > 0) {
                value[count++] = digits[--n];
            }
            return this;
        }

        Text text() {
            shared = true;
            return new Text(value, 0, count);
        }
    }

    static long strings(int rounds) {
        String word = "word";
        String probe = "abcdefghijklmnopqrstuvwxyz";
        String same = new StringBuffer("abcdefghijklm").append("nopqrstuvwxyz").toString();
        long sum = 0;
        for (int r = 0; r < rounds; r++) {
            StringBuffer b = new StringBuffer();
            for (int i = 0; i < 8; i++) {
                b.append(word).append(r + i);
            }
            String s = b.toString();
            sum += s.length();
            for (int i = 0; i < 26; i++) {
                sum += probe.charAt(i) + probe.indexOf('a' + (i * 7) % 26, i / 2);
            }
            sum += s.indexOf('9') + (probe.equals(same) ? 1 : 0) + (probe.equals(s) ? 2 : 0) + s.charAt(r % 4);
        }
        return sum;
    }

    static long stringsBytecode(int rounds) {
        Text word = new Text("word");
        Text probe = new Text("abcdefghijklmnopqrstuvwxyz");
        Text same = new TextBuffer().append(new Text("abcdefghijklm")).append(new Text("nopqrstuvwxyz")).text();
        long sum = 0;
        for (int r = 0; r < rounds; r++) {
            TextBuffer b = new TextBuffer();
            for (int i = 0; i < 8; i++) {
                b.append(word).append(r + i);
            }
            Text s = b.text();
            sum += s.count;
            for (int i = 0; i < 26; i++) {
                sum += probe.charAt(i) + probe.indexOf('a' + (i * 7) % 26, i / 2);
            }
            sum += s.indexOf('9', 0) + (probe.equals(same) ? 1 : 0) + (probe.equals(s) ? 2 : 0) + s.charAt(r % 4);
        }
        return sum;
    }

    static long hashtable(int rounds) {
        Integer[] keys = new Integer[64];
        for (int i = 0; i < keys.length; i++) {
            keys[i] = new Integer(i * 37);
        }
        long sum = 0;
        for (int r = 0; r < rounds; r++) {
            Hashtable h = new Hashtable();
            for (int i = 0; i < keys.length; i++) {
                h.put(keys[i], keys[(i + r) & 63]);
            }
            for (int i = 0; i < keys.length; i++) {
                sum += ((Integer) h.get(keys[(i * 5) & 63])).intValue();
            }
        }
        return sum;
    }

    static long vector(int rounds) {
        Integer[] items = new Integer[64];
        for (int i = 0; i < items.length; i++) {
            items[i] = new Integer(i);
        }
        long sum = 0;
        for (int r = 0; r < rounds; r++) {
            Vector v = new Vector();
            for (int i = 0; i < items.length; i++) {
                v.addElement(items[(i + r) & 63]);
            }
            for (int i = 0; i < items.length; i++) {
                sum += ((Integer) v.elementAt((i * 7) & 63)).intValue();
            }
        }
        return sum;
    }

    static long run(String kernel, int n) {
        if (kernel.equals("strings")) {
            return strings(n);
        }
        if (kernel.equals("strings_bytecode")) {
            return stringsBytecode(n);
        }
        if (kernel.equals("hashtable")) {
            return hashtable(n);
        }
        if (kernel.equals("vector")) {
            return vector(n);
        }
        throw new IllegalArgumentException(kernel);
    }

    public static void main(String[] args) {
        String kernel = args[0];
        int n = Integer.parseInt(args[1]);
        run(kernel, n);
        long start = System.currentTimeMillis();
        long checksum = run(kernel, n);
        long ms = System.currentTimeMillis() - start;
        System.out.println(ms + " " + checksum);
    }
}
