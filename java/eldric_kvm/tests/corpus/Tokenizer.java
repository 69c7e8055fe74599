import java.util.Stack;
import java.util.Vector;

// A small expression evaluator: tokens cut with indexOf and substring,
// numbers parsed with Integer.parseInt in several radixes, a Stack for the
// operators and operands.
public class Tokenizer {
    static Vector tokens(String s) {
        Vector out = new Vector();
        int i = 0;
        while (i < s.length()) {
            char c = s.charAt(i);
            if (c == ' ') {
                i++;
            } else if ("+-*/()".indexOf(c) >= 0) {
                out.addElement(String.valueOf(c));
                i++;
            } else {
                int j = i;
                while (j < s.length() && " +-*/()".indexOf(s.charAt(j)) < 0) {
                    j++;
                }
                out.addElement(s.substring(i, j));
                i = j;
            }
        }
        return out;
    }

    static int number(String t) {
        if (t.startsWith("0x")) {
            return Integer.parseInt(t.substring(2), 16);
        }
        if (t.startsWith("0b")) {
            return Integer.parseInt(t.substring(2), 2);
        }
        if (t.endsWith("z")) {
            return Integer.parseInt(t.substring(0, t.length() - 1), 36);
        }
        return Integer.parseInt(t);
    }

    static int precedence(String op) {
        return op.equals("+") || op.equals("-") ? 1 : op.equals("*") || op.equals("/") ? 2 : 0;
    }

    static void apply(Stack values, String op) {
        int b = ((Integer) values.pop()).intValue();
        int a = ((Integer) values.pop()).intValue();
        int r = op.equals("+") ? a + b : op.equals("-") ? a - b : op.equals("*") ? a * b : a / b;
        values.push(Integer.valueOf(r));
    }

    static String eval(String s) {
        try {
            Stack values = new Stack();
            Stack ops = new Stack();
            Vector t = tokens(s);
            for (int i = 0; i < t.size(); i++) {
                String tok = (String) t.elementAt(i);
                if (tok.equals("(")) {
                    ops.push(tok);
                } else if (tok.equals(")")) {
                    while (!ops.peek().equals("(")) {
                        apply(values, (String) ops.pop());
                    }
                    ops.pop();
                } else if (precedence(tok) > 0) {
                    while (!ops.empty() && precedence((String) ops.peek()) >= precedence(tok)) {
                        apply(values, (String) ops.pop());
                    }
                    ops.push(tok);
                } else {
                    values.push(Integer.valueOf(number(tok)));
                }
            }
            while (!ops.empty()) {
                apply(values, (String) ops.pop());
            }
            return t + " = " + values.pop() + (values.empty() ? "" : " (left " + values + ")");
        } catch (RuntimeException e) {
            return s + ": " + e.getClass().getName();
        }
    }

    public static void main(String[] args) {
        String[] inputs = {"1 + 2 * 3", "(1 + 2) * 3", "0x10 * 0b101 - zz", "100 / 7 / 2", "2147483647 + 1", "7 / (3 - 3)",
                "((4))", "1 +", "12abc + 1", "-5", "10 - 2 - 3", "(2+3)*(4-1)/5"};
        for (int i = 0; i < inputs.length; i++) {
            System.out.println(eval(inputs[i]));
        }
    }
}
