// Palindromes found with StringBuffer.reverse, case folded with
// toLowerCase, over words and numbers.
public class Palindromes {
    static boolean palindrome(String s) {
        StringBuffer letters = new StringBuffer();
        for (int i = 0; i < s.length(); i++) {
            char c = Character.toLowerCase(s.charAt(i));
            if (Character.isDigit(c) || Character.isLowerCase(c)) {
                letters.append(c);
            }
        }
        String forward = letters.toString();
        return forward.equals(letters.reverse().toString());
    }

    public static void main(String[] args) {
        String[] texts = {"A man, a plan, a canal: Panama", "Hello", "Was it a car or a cat I saw?", "", "\u00c9t\u00e9",
                "No 'x' in Nixon", "12321", "123421"};
        for (int i = 0; i < texts.length; i++) {
            System.out.println(palindrome(texts[i]) + " " + texts[i].length());
        }
        int count = 0;
        long sum = 0;
        for (int n = 0; n < 20000; n++) {
            if (palindrome(Integer.toString(n)) && palindrome(Integer.toString(n, 2))) {
                count++;
                sum += n;
                System.out.print(n + " ");
            }
        }
        System.out.println();
        System.out.println(count + " " + sum);
    }
}
