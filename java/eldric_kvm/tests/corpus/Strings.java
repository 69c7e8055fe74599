// String methods whose meaning CLDC and Java SE share.
public class Strings {
    static String show(String s) {
        return "[" + s + "]";
    }

    public static void main(String[] args) {
        String s = "Hello, World";
        System.out.println(s.length() + " " + s.charAt(0) + s.charAt(11) + " " + s.indexOf('o') + " "
                + s.indexOf('o', 5) + " " + s.lastIndexOf('o') + " " + s.lastIndexOf('o', 7) + " " + s.indexOf('z'));
        System.out.println(s.indexOf("World") + " " + s.indexOf("o", 8) + " " + s.indexOf("") + " " + s.indexOf("", 20)
                + " " + s.indexOf("xyz") + " " + "aaa".indexOf("aa", 1) + " " + s.indexOf('H', -5));
        System.out.println(show(s.substring(7)) + show(s.substring(0, 5)) + show(s.substring(12)) + show(s.substring(3, 3)));
        System.out.println(show("  padded \t\n".trim()) + show("   ".trim()) + show("x".trim()));
        System.out.println(s.toUpperCase() + " " + s.toLowerCase() + " " + s.replace('l', 'L') + " " + s.replace('q', 'Q'));
        System.out.println(s.startsWith("Hell") + " " + s.startsWith("World", 7) + " " + s.endsWith("ld") + " "
                + s.startsWith("") + " " + s.endsWith("Hello") + " " + s.startsWith("x", -1));
        System.out.println("apple".compareTo("banana") + " " + "b".compareTo("a") + " " + "abc".compareTo("abcd") + " "
                + "abc".compareTo("abc") + " " + "Z".compareTo("a"));
        System.out.println("abc".equals("abc") + " " + "abc".equals("abd") + " " + "abc".equals(null) + " "
                + "abc".equals(new StringBuffer("abc")) + " " + new String("abc").equals("abc"));
        System.out.println("".hashCode() + " " + "a".hashCode() + " " + s.hashCode() + " "
                + "the quick brown fox jumps over the lazy dog".hashCode());
        System.out.println(s.concat("!") + " " + "".concat("") + " " + String.valueOf(12) + String.valueOf(-3L)
                + String.valueOf(true) + String.valueOf('c') + String.valueOf((Object) null));
        char[] chars = new char[5];
        s.getChars(7, 12, chars, 0);
        System.out.println(new String(chars) + " " + new String(chars, 1, 3) + " " + String.valueOf(chars, 2, 2));
        System.out.println(s.regionMatches(true, 7, "WORLD", 0, 5) + " " + s.regionMatches(false, 7, "WORLD", 0, 5)
                + " " + s.regionMatches(false, -1, "x", 0, 1));
        byte[] bytes = "AbC".getBytes();
        System.out.println(bytes.length + " " + bytes[0] + " " + new String(bytes) + " " + new String(bytes, 1, 2));
        String[] bad = {"charAt(-1)", "charAt(12)", "substring(13)", "substring(5,4)", "substring(-1,2)"};
        for (int i = 0; i < bad.length; i++) {
            try {
                switch (i) {
                case 0:
                    s.charAt(-1);
                    break;
                case 1:
                    s.charAt(12);
                    break;
                case 2:
                    s.substring(13);
                    break;
                case 3:
                    s.substring(5, 4);
                    break;
                default:
                    s.substring(-1, 2);
                    break;
                }
                System.out.println(bad[i] + " passed");
            } catch (StringIndexOutOfBoundsException e) {
                System.out.println(bad[i] + ": " + e.getClass().getName());
            }
        }
        String built = "";
        for (int i = 0; i < 10; i++) {
            built += i;
        }
        System.out.println(built + " " + built.length());
        String a = "lit";
        String b = "lit";
        System.out.println((a == b) + " " + (a == new String(a)) + " " + ("l" + "it" == a));
        char c = 'x';
        int n = 3;
        long big = 1L << 40;
        System.out.println("mix " + c + n + big + true + null + 'y' + (char) ('a' + n));
        System.out.println(1 + 2 + "3" + 4 + 5);
    }
}
