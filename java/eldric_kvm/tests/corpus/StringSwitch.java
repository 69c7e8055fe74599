// switch on strings, with keys whose hash codes collide.
public class StringSwitch {
    static int classify(String s) {
        switch (s) {
        case "Aa":
            return 1;
        case "BB":
            return 2;
        case "AaAa":
            return 3;
        case "BBBB":
            return 4;
        case "AaBB":
            return 5;
        case "":
            return 6;
        case "hello":
        case "world":
            return 7;
        default:
            return 0;
        }
    }

    public static void main(String[] args) {
        String[] words = {"Aa", "BB", "AaAa", "BBBB", "AaBB", "BBAa", "", "hello", "world", "Hello", "a", "B"};
        for (int i = 0; i < words.length; i++) {
            System.out.println("[" + words[i] + "] " + words[i].hashCode() + " " + classify(words[i]));
        }
        System.out.println(classify(new String(new char[] {'B', 'B'})));
        try {
            classify(null);
        } catch (NullPointerException e) {
            System.out.println(e.getClass().getName());
        }
    }
}
