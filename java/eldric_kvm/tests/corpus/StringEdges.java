// String's constructors and methods at their bounds and their exceptions.
public class StringEdges {
    interface Op {
        Object run();
    }

    static void attempt(String label, Op op) {
        try {
            System.out.println(label + ": " + op.run());
        } catch (RuntimeException e) {
            System.out.println(label + ": " + e.getClass().getName());
        }
    }

    public static void main(String[] args) {
        final String s = "hello";
        final char[] chars = {'a', 'b', 'c', 'd'};
        final byte[] bytes = {65, 66, (byte) 0xE9, 67};
        attempt("substring(-1)", new Op() { public Object run() { return s.substring(-1); } });
        attempt("substring(6)", new Op() { public Object run() { return s.substring(6); } });
        attempt("substring(5)", new Op() { public Object run() { return "[" + s.substring(5) + "]"; } });
        attempt("substring(3,2)", new Op() { public Object run() { return s.substring(3, 2); } });
        attempt("substring(0,6)", new Op() { public Object run() { return s.substring(0, 6); } });
        attempt("new String(chars,1,3)", new Op() { public Object run() { return new String(chars, 1, 3); } });
        attempt("new String(chars,2,3)", new Op() { public Object run() { return new String(chars, 2, 3); } });
        attempt("new String(chars,-1,1)", new Op() { public Object run() { return new String(chars, -1, 1); } });
        attempt("new String(bytes,1,2)", new Op() { public Object run() { return new String(bytes, 0, 2); } });
        attempt("new String(bytes,3,2)", new Op() { public Object run() { return new String(bytes, 3, 2); } });
        attempt("getChars(2,1)", new Op() {
            public Object run() {
                char[] d = new char[5];
                s.getChars(2, 1, d, 0);
                return new String(d);
            }
        });
        attempt("getChars(0,6)", new Op() {
            public Object run() {
                char[] d = new char[8];
                s.getChars(0, 6, d, 0);
                return new String(d);
            }
        });
        attempt("getChars(1,4)", new Op() {
            public Object run() {
                char[] d = {'.', '.', '.', '.', '.'};
                s.getChars(1, 4, d, 2);
                return new String(d);
            }
        });
        attempt("valueOf(chars,1,2)", new Op() { public Object run() { return String.valueOf(chars, 1, 2); } });
        attempt("concat null", new Op() { public Object run() { return s.concat(null); } });
        attempt("compareTo null", new Op() { public Object run() { return Integer.valueOf(s.compareTo(null)); } });
        attempt("indexOf null", new Op() { public Object run() { return Integer.valueOf(s.indexOf(null)); } });
        attempt("lastIndexOf from -1", new Op() { public Object run() { return Integer.valueOf(s.lastIndexOf('h', -1)); } });
        attempt("lastIndexOf from 99", new Op() { public Object run() { return Integer.valueOf(s.lastIndexOf('o', 99)); } });
        attempt("startsWith at 5", new Op() { public Object run() { return Boolean.valueOf(s.startsWith("", 5)); } });
        attempt("startsWith at 6", new Op() { public Object run() { return Boolean.valueOf(s.startsWith("", 6)); } });
        attempt("regionMatches len -1", new Op() { public Object run() { return Boolean.valueOf(s.regionMatches(false, 0, "x", 0, -1)); } });
        attempt("trim of controls", new Op() { public Object run() { return "[" + "\u0001 a\u0000".trim() + "]"; } });
        attempt("empty hash", new Op() { public Object run() { return Integer.valueOf(new String(new char[0]).hashCode()); } });
        attempt("toCharArray", new Op() { public Object run() { return Integer.valueOf(s.toCharArray().length); } });
        attempt("replace same", new Op() { public Object run() { return Boolean.valueOf(s.replace('l', 'l') == s); } });
        attempt("intern-free equality", new Op() { public Object run() { return Boolean.valueOf(("hel" + "lo").equals(s)); } });
    }
}
