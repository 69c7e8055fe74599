// Characters: arithmetic and the Character class's ASCII classes.
public class Chars {
    public static void main(String[] args) {
        String text = "Hello World 2024, ok? AZaz09";
        StringBuffer kinds = new StringBuffer();
        int digits = 0, upper = 0, lower = 0;
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (Character.isDigit(c)) {
                digits++;
                kinds.append('d');
            } else if (Character.isUpperCase(c)) {
                upper++;
                kinds.append('U');
            } else if (Character.isLowerCase(c)) {
                lower++;
                kinds.append('l');
            } else {
                kinds.append('.');
            }
        }
        System.out.println(kinds + " " + digits + " " + upper + " " + lower);
        StringBuffer swapped = new StringBuffer();
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            swapped.append(Character.isUpperCase(c) ? Character.toLowerCase(c) : Character.toUpperCase(c));
        }
        System.out.println(swapped);
        for (char c = 'a'; c <= 'f'; c++) {
            System.out.print(Character.digit(c, 16) + " ");
        }
        System.out.println(Character.digit('9', 8) + " " + Character.digit('Z', 36) + " " + Character.digit('-', 10));
        char c = 'A';
        int code = c + 1;
        char next = (char) code;
        System.out.println(code + " " + next + " " + (char) (c + 25) + " " + (int) Character.MAX_VALUE + " "
                + (int) Character.MIN_VALUE);
        StringBuffer rot = new StringBuffer();
        String plain = "Why did the chicken cross the road";
        for (int i = 0; i < plain.length(); i++) {
            char ch = plain.charAt(i);
            if (ch >= 'a' && ch <= 'z') {
                ch = (char) ('a' + (ch - 'a' + 13) % 26);
            } else if (ch >= 'A' && ch <= 'Z') {
                ch = (char) ('A' + (ch - 'A' + 13) % 26);
            }
            rot.append(ch);
        }
        System.out.println(rot);
        Character boxed = 'x';
        System.out.println(boxed.equals(Character.valueOf('x')) + " " + boxed.toString() + " " + Character.toString('y'));
    }
}
