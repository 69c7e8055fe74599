import java.util.Random;

// Seeded sequences are Java SE's.
public class Randoms {
    public static void main(String[] args) {
        long[] seeds = {0L, 1L, -1L, 42L, 0x5DEECE66DL, Long.MAX_VALUE, Long.MIN_VALUE};
        for (int i = 0; i < seeds.length; i++) {
            Random r = new Random(seeds[i]);
            StringBuffer b = new StringBuffer("seed " + seeds[i] + ":");
            for (int j = 0; j < 5; j++) {
                b.append(' ').append(r.nextInt());
            }
            for (int j = 0; j < 3; j++) {
                b.append(' ').append(r.nextLong());
            }
            System.out.println(b);
        }
        Random r = new Random(7);
        int first = r.nextInt();
        r.setSeed(7);
        System.out.println(first == r.nextInt());
        long sum = 0;
        for (int i = 0; i < 10000; i++) {
            sum += r.nextInt() & 0xFF;
        }
        System.out.println(sum);
        Random unseeded1 = new Random();
        Random unseeded2 = new Random();
        System.out.println(unseeded1.nextLong() != unseeded2.nextLong());
    }
}
