import java.util.Random;

// Seeded random ints and longs to text in random radixes and back, and
// random texts parsed: a digest of every answer and a sample of lines.
public class RandomRadixes {
    public static void main(String[] args) {
        Random r = new Random(20261219L);
        long digest = 0;
        for (int i = 0; i < 3000; i++) {
            int radix = 2 + (r.nextInt() >>> 1) % 35;
            int v = r.nextInt() >> ((r.nextInt() >>> 1) % 32);
            long l = r.nextLong() >> ((r.nextInt() >>> 1) % 64);
            String a = Integer.toString(v, radix);
            String b = Long.toString(l, radix);
            digest = digest * 31 + a.hashCode() * 7 + b.hashCode();
            if (Integer.parseInt(a, radix) != v || Long.parseLong(b, radix) != l) {
                System.out.println("round trip lost " + v + " " + l + " r" + radix);
            }
            if (i % 300 == 0) {
                System.out.println(radix + " " + v + " " + a + " " + l + " " + b);
            }
        }
        System.out.println("digest " + digest);
        String alphabet = "0123456789abcdefzZ+- ";
        int parsed = 0;
        int refused = 0;
        long sum = 0;
        for (int i = 0; i < 3000; i++) {
            StringBuffer b = new StringBuffer();
            int length = (r.nextInt() >>> 1) % 12;
            for (int j = 0; j < length; j++) {
                b.append(alphabet.charAt((r.nextInt() >>> 1) % alphabet.length()));
            }
            int radix = 2 + (r.nextInt() >>> 1) % 35;
            try {
                sum += Integer.parseInt(b.toString(), radix);
                parsed++;
            } catch (NumberFormatException e) {
                refused++;
            }
            try {
                sum ^= Long.parseLong(b.toString(), radix);
                parsed++;
            } catch (NumberFormatException e) {
                refused++;
            }
        }
        System.out.println(parsed + " parsed, " + refused + " refused, sum " + sum);
        StringBuffer hex = new StringBuffer();
        for (int i = 0; i < 20; i++) {
            int v = r.nextInt();
            hex.append(Integer.toHexString(v)).append(Integer.toOctalString(v >>> 7)).append(Integer.toBinaryString(v >>> 20))
                    .append(' ');
        }
        System.out.println(hex);
    }
}
