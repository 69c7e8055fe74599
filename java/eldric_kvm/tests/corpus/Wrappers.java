// The wrapper classes of CLDC: values, equality, hash codes and texts.
public class Wrappers {
    public static void main(String[] args) {
        Boolean t = new Boolean(true);
        Boolean f = new Boolean(false);
        System.out.println(t.booleanValue() + " " + t + " " + f + " " + t.equals(new Boolean(true)) + " " + t.equals(f) + " "
                + t.equals("true") + " " + t.hashCode() + " " + f.hashCode());
        Byte b = new Byte((byte) -7);
        Short s = new Short((short) 300);
        System.out.println(b.byteValue() + " " + b + " " + b.hashCode() + " " + b.equals(new Byte((byte) -7)) + " "
                + b.equals(new Short((short) -7)) + " " + Byte.MIN_VALUE + " " + Byte.MAX_VALUE);
        System.out.println(s.shortValue() + " " + s + " " + s.hashCode() + " " + s.equals(new Short((short) 300)) + " "
                + Short.MIN_VALUE + " " + Short.MAX_VALUE);
        Integer i = new Integer(-123456);
        System.out.println(i.intValue() + " " + i.longValue() + " " + i.byteValue() + " " + i.shortValue() + " " + i + " "
                + i.hashCode() + " " + i.equals(new Integer(-123456)) + " " + i.equals(new Long(-123456)) + " "
                + Integer.valueOf("77").equals(Integer.valueOf(77)));
        Long l = new Long(-1234567890123L);
        System.out.println(l.longValue() + " " + l + " " + l.hashCode() + " " + l.equals(new Long(-1234567890123L)) + " "
                + new Long(Long.MIN_VALUE).hashCode() + " " + new Long(1L << 32).hashCode());
        Character c = new Character('\u00e9');
        System.out.println((int) c.charValue() + " " + c.hashCode() + " " + c.equals(new Character('\u00e9')));
        Object[] all = {t, b, s, i, l, c};
        for (int k = 0; k < all.length; k++) {
            System.out.println(all[k].getClass().getName() + " " + (all[k] instanceof Object));
        }
    }
}
