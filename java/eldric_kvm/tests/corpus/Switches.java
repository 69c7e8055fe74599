// tableswitch and lookupswitch: dense and sparse keys, the extremes,
// fall-through and defaults.
public class Switches {
    static String dense(int k) {
        switch (k) {
        case -2:
            return "minus two";
        case -1:
            return "minus one";
        case 0:
            return "zero";
        case 1:
        case 2:
            return "one or two";
        case 3:
            return "three";
        case 5:
            return "five";
        default:
            return "other";
        }
    }

    static int sparse(int k) {
        switch (k) {
        case Integer.MIN_VALUE:
            return 1;
        case -1000000:
            return 2;
        case 7:
            return 3;
        case 1000:
            return 4;
        case 65536:
            return 5;
        case Integer.MAX_VALUE:
            return 6;
        default:
            return 0;
        }
    }

    static int fallThrough(int k) {
        int r = 0;
        switch (k) {
        case 1:
            r += 1;
        case 2:
            r += 10;
        case 3:
            r += 100;
            break;
        case 4:
            r += 1000;
        default:
            r += 10000;
        }
        return r;
    }

    static String chars(char c) {
        switch (c) {
        case 'a':
        case 'e':
        case 'i':
        case 'o':
        case 'u':
            return "vowel";
        case ' ':
            return "space";
        default:
            return c >= '0' && c <= '9' ? "digit" : "consonant";
        }
    }

    static int extremes(int k) {
        switch (k) {
        case Integer.MAX_VALUE - 1:
            return 1;
        case Integer.MAX_VALUE:
            return 2;
        default:
            return 0;
        }
    }

    static int bytes(byte b) {
        switch (b) {
        case -128:
            return -1;
        case 127:
            return 1;
        default:
            return 0;
        }
    }

    public static void main(String[] args) {
        StringBuffer line = new StringBuffer();
        for (int k = -4; k <= 7; k++) {
            line.append(dense(k)).append(',');
        }
        System.out.println(line);
        int[] keys = {Integer.MIN_VALUE, -1000000, -999999, 0, 7, 8, 1000, 65536, 65535, Integer.MAX_VALUE, -1};
        line.setLength(0);
        for (int i = 0; i < keys.length; i++) {
            line.append(sparse(keys[i])).append(' ');
        }
        System.out.println(line);
        for (int k = 0; k <= 5; k++) {
            System.out.println(k + " " + fallThrough(k));
        }
        String text = "audio 42 x";
        line.setLength(0);
        for (int i = 0; i < text.length(); i++) {
            line.append(chars(text.charAt(i))).append(' ');
        }
        System.out.println(line);
        System.out.println(extremes(Integer.MAX_VALUE) + " " + extremes(Integer.MAX_VALUE - 1) + " "
                + extremes(Integer.MIN_VALUE));
        System.out.println(bytes((byte) -128) + " " + bytes((byte) 127) + " " + bytes((byte) 0));
    }
}
