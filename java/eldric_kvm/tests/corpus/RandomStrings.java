import java.util.Random;

// Seeded random strings through String's methods; a digest of the answers.
public class RandomStrings {
    static String make(Random r, String alphabet, int max) {
        int length = (r.nextInt() >>> 1) % (max + 1);
        StringBuffer b = new StringBuffer(length);
        for (int i = 0; i < length; i++) {
            b.append(alphabet.charAt((r.nextInt() >>> 1) % alphabet.length()));
        }
        return b.toString();
    }

    public static void main(String[] args) {
        Random r = new Random(7);
        // Latin-1 only: case mapping beyond it is not CLDC's.
        String alphabet = "abcAB \t\u00e9\u00c9\u00ff\u00b5";
        long digest = 0;
        for (int i = 0; i < 2000; i++) {
            String s = make(r, alphabet, 12);
            String t = make(r, alphabet, 4);
            int from = (r.nextInt() % 16);
            char c = alphabet.charAt((r.nextInt() >>> 1) % alphabet.length());
            int[] answers = {
                s.indexOf(c), s.indexOf(c, from), s.lastIndexOf(c), s.lastIndexOf(c, from), s.indexOf(t), s.indexOf(t, from),
                s.compareTo(t), s.equals(t) ? 1 : 0, s.startsWith(t) ? 1 : 0, s.startsWith(t, from) ? 1 : 0,
                s.endsWith(t) ? 1 : 0, s.regionMatches(true, from, t, 0, t.length()) ? 1 : 0,
                s.regionMatches(false, 1, t, 1, 2) ? 1 : 0, s.hashCode(), s.trim().length(), s.toUpperCase().hashCode(),
                s.toLowerCase().hashCode(), s.replace(c, 'x').hashCode(), s.concat(t).hashCode()
            };
            for (int j = 0; j < answers.length; j++) {
                digest = digest * 1000003 + answers[j];
            }
            int begin = (r.nextInt() >>> 1) % (s.length() + 1);
            int end = begin + (r.nextInt() >>> 1) % (s.length() - begin + 1);
            digest = digest * 31 + s.substring(begin, end).hashCode() + s.substring(begin).hashCode();
            try {
                digest += s.charAt(from);
            } catch (StringIndexOutOfBoundsException e) {
                digest += 77;
            }
            try {
                digest += s.substring(from, end).length();
            } catch (StringIndexOutOfBoundsException e) {
                digest += 99;
            }
            if (i % 250 == 0) {
                System.out.println(i + " " + digest);
            }
        }
        System.out.println("digest " + digest);
    }
}
