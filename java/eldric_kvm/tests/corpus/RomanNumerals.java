import java.util.Hashtable;

// Roman numerals to and from ints, with a Hashtable of the digit values.
public class RomanNumerals {
    static final int[] VALUES = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    static final String[] DIGITS = {"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"};

    static String roman(int n) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < VALUES.length; i++) {
            while (n >= VALUES[i]) {
                b.append(DIGITS[i]);
                n -= VALUES[i];
            }
        }
        return b.toString();
    }

    static int value(String s, Hashtable table) {
        int total = 0;
        for (int i = 0; i < s.length(); i++) {
            int v = ((Integer) table.get(String.valueOf(s.charAt(i)))).intValue();
            int next = i + 1 < s.length() ? ((Integer) table.get(String.valueOf(s.charAt(i + 1)))).intValue() : 0;
            total += v < next ? -v : v;
        }
        return total;
    }

    public static void main(String[] args) {
        Hashtable table = new Hashtable();
        for (int i = 0; i < VALUES.length; i++) {
            if (DIGITS[i].length() == 1) {
                table.put(DIGITS[i], Integer.valueOf(VALUES[i]));
            }
        }
        long digest = 0;
        for (int n = 1; n < 4000; n++) {
            String r = roman(n);
            if (value(r, table) != n) {
                System.out.println("wrong: " + n + " " + r);
            }
            digest = digest * 31 + r.hashCode();
            if (n % 397 == 0) {
                System.out.println(n + " " + r);
            }
        }
        System.out.println(digest);
    }
}
