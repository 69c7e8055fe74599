// The hash codes the language fixes: String's (31-based, as string switch
// needs), and those of the wrappers and of Date.
public class HashCodes {
    public static void main(String[] args) {
        String[] strings = {"", "a", "Aa", "BB", "polygenelubricants", "\u00e9\u20ac", "hello world", "0123456789"};
        for (int i = 0; i < strings.length; i++) {
            System.out.print(strings[i].hashCode() + " ");
        }
        System.out.println();
        long sum = 0;
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < 500; i++) {
            b.append((char) ('a' + i % 26));
            sum += b.toString().hashCode();
        }
        System.out.println(sum);
        System.out.println(new Integer(-5).hashCode() + " " + new Long(-5L).hashCode() + " " + new Long(1L << 33).hashCode() + " "
                + new Character('z').hashCode() + " " + new Short((short) -3).hashCode() + " " + new Byte((byte) -3).hashCode()
                + " " + Boolean.TRUE.hashCode() + " " + new java.util.Date(123456789012L).hashCode());
        String key = "beta";
        switch (key) {
        case "alpha":
            System.out.println("a");
            break;
        case "beta":
            System.out.println("b");
            break;
        default:
            System.out.println("?");
        }
    }
}
