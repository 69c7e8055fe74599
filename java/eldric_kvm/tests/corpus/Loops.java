// Loops: labelled break and continue, do-while, several loop variables.
public class Loops {
    public static void main(String[] args) {
        int found = -1;
        outer:
        for (int i = 0; i < 10; i++) {
            for (int j = 0; j < 10; j++) {
                if (i * j == 42) {
                    found = i * 10 + j;
                    break outer;
                }
            }
        }
        System.out.println(found);
        int skipped = 0;
        rows:
        for (int i = 0; i < 5; i++) {
            for (int j = 0; j < 5; j++) {
                if (j > i) {
                    skipped++;
                    continue rows;
                }
            }
        }
        System.out.println(skipped);
        int n = 0;
        do {
            n += 3;
        } while (n < 20);
        System.out.println(n);
        StringBuffer b = new StringBuffer();
        for (int i = 0, j = 10; i < j; i += 2, j--) {
            b.append(i).append(':').append(j).append(' ');
        }
        System.out.println(b);
        int w = 100, steps = 0;
        while (w > 1) {
            w = w % 2 == 0 ? w / 2 : w * 3 + 1;
            steps++;
        }
        System.out.println(steps);
        int count = 0;
        block:
        {
            for (int i = 0; i < 100; i++) {
                count++;
                if (count == 7) {
                    break block;
                }
            }
            count = -1;
        }
        System.out.println(count);
        long sum = 0;
        for (int i = 0; i < 1000; i++) {
            if ((i & 1) == 0) {
                continue;
            }
            sum += i;
        }
        int[] data = {3, 1, 4, 1, 5, 9, 2, 6};
        int max = Integer.MIN_VALUE;
        for (int v : data) {
            max = Math.max(max, v);
        }
        System.out.println(sum + " " + max);
    }
}
