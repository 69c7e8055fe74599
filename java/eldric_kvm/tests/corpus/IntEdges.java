// int arithmetic at its edges: overflow, division and remainder with signs.
public class IntEdges {
    static int div(int a, int b) {
        return a / b;
    }

    static int rem(int a, int b) {
        return a % b;
    }

    public static void main(String[] args) {
        int min = Integer.MIN_VALUE;
        int max = Integer.MAX_VALUE;
        System.out.println(div(min, -1));
        System.out.println(rem(min, -1));
        System.out.println(min * -1);
        System.out.println(-min);
        System.out.println(Math.abs(min));
        System.out.println(max + 1);
        System.out.println(min - 1);
        System.out.println(max * max);
        System.out.println(max * 2);
        int[] as = {7, -7, 7, -7, 0, 1, -1, min, max};
        int[] bs = {2, 2, -2, -2, 3, -3, 3, 7, -7};
        for (int i = 0; i < as.length; i++) {
            System.out.println(as[i] + " / " + bs[i] + " = " + div(as[i], bs[i]) + ", % = " + rem(as[i], bs[i]));
        }
        int h = 0;
        for (int i = 0; i < 100; i++) {
            h = h * 31 + i * 1000003;
        }
        System.out.println(h);
        System.out.println(0x7fffffff + 0x7fffffff);
        System.out.println((byte) 0x80 + (short) 0x8000);
        System.out.println(Math.max(min, max) + " " + Math.min(min, max));
        int x = 5;
        x += 1000;
        x -= 70000;
        x *= -3;
        x /= 7;
        x %= 1000;
        System.out.println(x);
        System.out.println(Integer.MIN_VALUE + " " + Integer.MAX_VALUE);
    }
}
