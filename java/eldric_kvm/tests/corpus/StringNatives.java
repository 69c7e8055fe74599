// The string natives' cases beside the methods around them, as HotSpot
// answers them.
public class StringNatives {
    static void show(String label, Object value) {
        System.out.println(label + ": " + value);
    }

    public static void main(String[] args) {
        String abc = "abc";
        show("indexOf c from -5", Integer.valueOf(abc.indexOf('c', -5)));
        show("indexOf a from 3", Integer.valueOf(abc.indexOf('a', 3)));
        show("indexOf b", Integer.valueOf(abc.indexOf('b')));
        show("indexOf z", Integer.valueOf(abc.indexOf('z')));
        show("indexOf from huge", Integer.valueOf(abc.indexOf('a', Integer.MAX_VALUE)));
        show("indexOf from MIN", Integer.valueOf(abc.indexOf('a', Integer.MIN_VALUE)));
        String sub = "--abcabc--".substring(2, 8);
        show("sub indexOf c 3", Integer.valueOf(sub.indexOf('c', 3)));
        show("sub lastIndexOf a", Integer.valueOf(sub.lastIndexOf('a')));
        show("sub charAt 5", String.valueOf(sub.charAt(5)));
        show("equals null", Boolean.valueOf(abc.equals(null)));
        show("equals buffer", Boolean.valueOf(abc.equals(new StringBuffer("abc"))));
        show("equals built", Boolean.valueOf(abc.equals(new StringBuffer("ab").append('c').toString())));
        show("equals sub", Boolean.valueOf(abc.equals(sub.substring(0, 3))));
        show("equals shorter", Boolean.valueOf(abc.equals("ab")));
        show("equals self", Boolean.valueOf(abc.equals(abc)));
        show("equals empty", Boolean.valueOf("".equals(new String())));
        for (int i = -1; i <= 3; i++) {
            try {
                show("charAt " + i, String.valueOf(abc.charAt(i)));
            } catch (StringIndexOutOfBoundsException e) {
                show("charAt " + i, e.getClass().getName());
            }
        }
        StringBuffer b = new StringBuffer();
        String nothing = null;
        b.append(nothing).append('|').append(0).append('|').append(-7).append('|').append(Integer.MIN_VALUE)
                .append('|').append(Integer.MAX_VALUE).append('|').append(12345L).append('|').append(true);
        show("appended", b.toString());
        show("length", Integer.valueOf(b.length()));
        StringBuffer c = new StringBuffer("start");
        String s1 = c.toString();
        c.append("-more");
        String s2 = c.toString();
        c.setCharAt(0, 'S');
        c.insert(0, '[').append(']');
        c.reverse();
        show("shared first", s1);
        show("shared second", s2);
        show("changed", c.toString());
        c.setLength(3);
        c.append(42);
        show("cut and appended", c.toString());
        c.delete(1, 3).deleteCharAt(0);
        show("deleted", c.toString());
        StringBuffer big = new StringBuffer(1);
        for (int i = 0; i < 200; i++) {
            big.append(i % 10);
            big.append("x");
        }
        show("big", Integer.valueOf(big.length()) + " " + big.toString().substring(390));
        StringBuilder sb = new StringBuilder();
        sb.append("builder").append(-3).append('c').insert(0, "<").append(nothing).reverse();
        show("builder", sb.toString());
    }
}
