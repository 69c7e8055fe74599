import java.util.Hashtable;
import java.util.Stack;

// A small stack machine: programs of words (numbers, arithmetic, dup,
// swap, variables in a Hashtable), its errors as exceptions.
public class StackMachine {
    static String run(String program) {
        Stack s = new Stack();
        Hashtable vars = new Hashtable();
        int i = 0;
        try {
            while (i < program.length()) {
                int end = program.indexOf(' ', i);
                if (end < 0) {
                    end = program.length();
                }
                String w = program.substring(i, end);
                i = end + 1;
                if (w.length() == 0) {
                    continue;
                }
                if (w.equals("+") || w.equals("*") || w.equals("-") || w.equals("/")) {
                    long b = ((Long) s.pop()).longValue();
                    long a = ((Long) s.pop()).longValue();
                    s.push(Long.valueOf(w.equals("+") ? a + b : w.equals("*") ? a * b : w.equals("-") ? a - b : a / b));
                } else if (w.equals("dup")) {
                    s.push(s.peek());
                } else if (w.equals("swap")) {
                    Object b = s.pop();
                    Object a = s.pop();
                    s.push(b);
                    s.push(a);
                } else if (w.startsWith("!")) {
                    vars.put(w.substring(1), s.pop());
                } else if (w.startsWith("@")) {
                    Object v = vars.get(w.substring(1));
                    if (v == null) {
                        return "unknown " + w;
                    }
                    s.push(v);
                } else {
                    s.push(Long.valueOf(Long.parseLong(w)));
                }
            }
            return s.toString();
        } catch (RuntimeException e) {
            return e.getClass().getName() + " after " + s;
        }
    }

    public static void main(String[] args) {
        String[] programs = {"1 2 +", "3 dup * dup *", "10 3 - 4 swap /", "7 !x @x @x *", "@y", "1 +", "5 0 /",
                "9223372036854775807 1 +", "12 abc", "  4   5  * "};
        for (int i = 0; i < programs.length; i++) {
            System.out.println(programs[i] + " => " + run(programs[i]));
        }
    }
}
