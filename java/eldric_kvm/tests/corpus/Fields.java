// Fields of every kind: defaults, statics, shadowing and narrowing stores.
public class Fields {
    static class Base {
        int x = 1;
        static int count;
        protected long big = 1L << 35;

        int getX() {
            return x;
        }
    }

    static class Derived extends Base {
        int x = 2;
        byte b;
        short s;
        char c;
        boolean flag;
        long l;
        Object o;
        static final int LIMIT = 3;
        final int fixed;

        Derived(int fixed) {
            this.fixed = fixed;
            count++;
        }

        int getX() {
            return x + super.x;
        }

        String describe() {
            return x + " " + super.x + " " + ((Base) this).x + " " + getX() + " " + super.getX() + " " + big;
        }
    }

    static int sInt;
    static long sLong;
    static boolean sBool;
    static char sChar;
    static String sString;
    static byte sByte;
    static short sShort;

    public static void main(String[] args) {
        Derived d = new Derived(9);
        System.out.println(d.b + " " + d.s + " " + (int) d.c + " " + d.flag + " " + d.l + " " + d.o + " " + d.fixed);
        System.out.println(sInt + " " + sLong + " " + sBool + " " + (int) sChar + " " + sString + " " + sByte + " "
                + sShort);
        System.out.println(d.describe());
        Base asBase = d;
        System.out.println(asBase.x + " " + asBase.getX() + " " + d.x);
        new Derived(1);
        new Derived(2);
        System.out.println(Base.count + " " + Derived.count + " " + Derived.LIMIT);
        d.b = (byte) 300;
        d.s = (short) 70000;
        d.c = (char) -2;
        d.l = Long.MIN_VALUE;
        d.big += d.l;
        sLong = d.l - 1;
        sByte = (byte) (d.b * 2);
        System.out.println(d.b + " " + d.s + " " + (int) d.c + " " + d.l + " " + d.big + " " + sLong + " " + sByte);
        d.flag = !d.flag;
        sBool |= d.flag;
        sChar = 'q';
        sChar++;
        sInt = Integer.MAX_VALUE;
        sInt++;
        System.out.println(d.flag + " " + sBool + " " + sChar + " " + sInt);
        long[] counters = new long[3];
        counters[1] += 5;
        counters[1] <<= 40;
        System.out.println(counters[1]);
    }
}
