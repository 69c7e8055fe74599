// Character.digit and forDigit round trips in every radix, and digits
// outside the radix.
public class RadixDigits {
    public static void main(String[] args) {
        for (int radix = Character.MIN_RADIX; radix <= Character.MAX_RADIX; radix += 1) {
            StringBuffer b = new StringBuffer();
            boolean trip = true;
            for (int d = 0; d < radix; d++) {
                char c = Character.forDigit(d, radix);
                b.append(c);
                trip = trip && Character.digit(c, radix) == d && Character.digit(Character.toUpperCase(c), radix) == d;
            }
            System.out.println(radix + " " + b + " " + trip + " " + (int) Character.forDigit(radix, radix) + " "
                    + Character.digit(Character.forDigit(radix - 1, 36), radix) + " " + (int) Character.forDigit(-1, radix));
        }
        System.out.println((int) Character.forDigit(5, 1) + " " + (int) Character.forDigit(5, 37));
    }
}
