// Conditions: short-circuit evaluation, the conditional operator and
// comparisons of every width.
public class Logic {
    static int calls;

    static boolean t(boolean v) {
        calls++;
        return v;
    }

    public static void main(String[] args) {
        boolean[] vals = {false, true};
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < 2; i++) {
            for (int j = 0; j < 2; j++) {
                calls = 0;
                boolean and = t(vals[i]) && t(vals[j]);
                int afterAnd = calls;
                calls = 0;
                boolean or = t(vals[i]) || t(vals[j]);
                b.append(and).append(afterAnd).append(or).append(calls).append(' ');
            }
        }
        System.out.println(b);
        int x = 5;
        String size = x > 10 ? "big" : x > 3 ? "medium" : "small";
        long mixed = x > 0 ? x : 1L << 40;
        Object o = x > 0 ? (Object) "string" : Integer.valueOf(1);
        System.out.println(size + " " + mixed + " " + o);
        long a = 1L << 40, c = (1L << 40) + 1;
        System.out.println((a < c) + " " + (a <= c) + " " + (a > c) + " " + (a >= c) + " " + (a == c) + " " + (a != c));
        Object p = new Object(), q = p, r = new Object();
        System.out.println((p == q) + " " + (p == r) + " " + (p != r) + " " + (null == r));
        int bits = 0;
        for (int i = -3; i <= 3; i++) {
            bits = bits << 1 | (i > 0 ? 1 : 0);
            bits = bits << 1 | (i >= 0 ? 1 : 0);
            bits = bits << 1 | (i != 0 ? 1 : 0);
        }
        System.out.println(bits);
        boolean flag = false;
        flag |= x == 5;
        flag &= x != 4;
        flag ^= false;
        System.out.println(flag + " " + !flag);
    }
}
