// Character's tests and case mappings on every Latin-1 character, and its
// digits in the radixes.
public class CharactersLatin1 {
    public static void main(String[] args) {
        StringBuffer lower = new StringBuffer();
        StringBuffer upper = new StringBuffer();
        StringBuffer digits = new StringBuffer();
        int changes = 0;
        for (int c = 0; c < 256; c++) {
            char ch = (char) c;
            if (Character.isLowerCase(ch)) {
                lower.append(Integer.toHexString(c)).append(' ');
            }
            if (Character.isUpperCase(ch)) {
                upper.append(Integer.toHexString(c)).append(' ');
            }
            if (Character.isDigit(ch)) {
                digits.append(Integer.toHexString(c)).append(' ');
            }
            if (Character.toUpperCase(ch) != ch) {
                changes += c * 3 + Character.toUpperCase(ch);
                System.out.println("upper " + Integer.toHexString(c) + " -> " + Integer.toHexString(Character.toUpperCase(ch)));
            }
            if (Character.toLowerCase(ch) != ch) {
                changes += c * 5 + Character.toLowerCase(ch);
                System.out.println("lower " + Integer.toHexString(c) + " -> " + Integer.toHexString(Character.toLowerCase(ch)));
            }
        }
        System.out.println("isLowerCase: " + lower);
        System.out.println("isUpperCase: " + upper);
        System.out.println("isDigit: " + digits);
        System.out.println("changes " + changes);
        char[] probes = {'0', '9', 'a', 'z', 'A', 'Z', '/', ':', '@', '[', '`', '{', '\u00e0'};
        int[] radixes = {1, 2, 8, 10, 16, 36, 37};
        for (int i = 0; i < probes.length; i++) {
            StringBuffer b = new StringBuffer("digit " + (int) probes[i] + ":");
            for (int j = 0; j < radixes.length; j++) {
                b.append(' ').append(Character.digit(probes[i], radixes[j]));
            }
            System.out.println(b);
        }
        Character boxed = new Character('q');
        System.out.println(boxed.charValue() + " " + boxed.hashCode() + " " + boxed.equals(new Character('q')) + " "
                + boxed.equals("q") + " " + boxed + " " + Character.MIN_RADIX + " " + Character.MAX_RADIX + " "
                + (int) Character.MAX_VALUE + " " + (int) Character.MIN_VALUE);
    }
}
