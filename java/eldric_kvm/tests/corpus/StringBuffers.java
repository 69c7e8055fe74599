// StringBuffer and StringBuilder: appends, inserts, deletes, sharing with
// the strings made from them.
public class StringBuffers {
    public static void main(String[] args) {
        StringBuffer sb = new StringBuffer();
        sb.append("abc").append(1).append(-2L).append('x').append(true).append((String) null).append((Object) null);
        sb.append(new char[] {'h', 'i'}).append(new char[] {'1', '2', '3'}, 1, 2);
        System.out.println(sb + " " + sb.length());
        String snapshot = sb.toString();
        sb.setCharAt(0, 'A');
        sb.append("!");
        System.out.println(snapshot + " " + sb);
        sb.insert(0, "start:").insert(6, 42).insert(sb.length(), 'Z').insert(2, true);
        System.out.println(sb);
        sb.delete(0, 4).deleteCharAt(0).delete(3, 1000);
        System.out.println(sb + " " + sb.length());
        sb.reverse();
        System.out.println(sb);
        sb.setLength(2);
        System.out.println("[" + sb + "] " + sb.length());
        sb.setLength(4);
        System.out.println(sb.charAt(3) == 0);
        char[] out = new char[2];
        sb.getChars(0, 2, out, 0);
        System.out.println(new String(out));
        StringBuffer big = new StringBuffer("seed");
        for (int i = 0; i < 200; i++) {
            big.append(i % 10);
        }
        System.out.println(big.length() + " " + big.charAt(150) + " " + big.toString().substring(198));
        String[] bad = {"charAt", "setCharAt", "insert", "deleteCharAt", "setLength", "delete"};
        for (int i = 0; i < bad.length; i++) {
            try {
                switch (i) {
                case 0:
                    sb.charAt(4);
                    break;
                case 1:
                    sb.setCharAt(-1, 'x');
                    break;
                case 2:
                    sb.insert(5, "x");
                    break;
                case 3:
                    sb.deleteCharAt(4);
                    break;
                case 4:
                    sb.setLength(-1);
                    break;
                default:
                    sb.delete(3, 2);
                    break;
                }
                System.out.println(bad[i] + " passed");
            } catch (StringIndexOutOfBoundsException e) {
                System.out.println(bad[i] + ": " + e.getClass().getName());
            }
        }
        StringBuilder b = new StringBuilder("b");
        b.append(1).append('c').append(2L).append(false).append(new Object() {
            public String toString() {
                return "obj";
            }
        });
        String fromBuilder = b.toString();
        b.insert(0, '<').append('>').reverse();
        System.out.println(fromBuilder + " " + b + " " + b.length());
        StringBuffer copy = new StringBuffer(fromBuilder);
        System.out.println(copy.append(copy.length()) + " " + new String(copy));
    }
}
