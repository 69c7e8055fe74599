// invokeinterface over many receiver classes, repeatedly: the call site
// meets a different class each time.
public class InterfaceDispatch {
    interface Op {
        int apply(int x);
    }

    interface Named {
        String name();
    }

    static class Add implements Op, Named {
        final int n;

        Add(int n) {
            this.n = n;
        }

        public int apply(int x) {
            return x + n;
        }

        public String name() {
            return "add" + n;
        }
    }

    static class Mul implements Op, Named {
        public int apply(int x) {
            return x * 3;
        }

        public String name() {
            return "mul";
        }
    }

    static class Neg implements Op {
        public int apply(int x) {
            return -x;
        }

        public String toString() {
            return "neg";
        }
    }

    static class Twice extends Mul {
        public int apply(int x) {
            return super.apply(super.apply(x));
        }
    }

    static abstract class Half implements Op {
        public abstract int apply(int x);

        int twice(int x) {
            return apply(apply(x));
        }

        public String toString() {
            return "half";
        }
    }

    // Inherits apply from Op without declaring it.
    abstract static class Partial implements Op {
        int applyTwice(int x) {
            return apply(apply(x));
        }
    }

    static class Inc extends Partial {
        public int apply(int x) {
            return x + 1;
        }
    }

    static class Shift extends Half {
        public int apply(int x) {
            return x >> 1;
        }
    }

    public static void main(String[] args) {
        Op[] ops = {new Add(1), new Mul(), new Neg(), new Twice(), new Add(5), new Shift()};
        int x = 1;
        for (int round = 0; round < 30; round++) {
            x = ops[round % ops.length].apply(x) % 100000;
        }
        System.out.println(x);
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < ops.length; i++) {
            Op op = ops[i];
            if (op instanceof Named) {
                b.append(((Named) op).name());
            } else {
                b.append(op.toString());
            }
            b.append(' ');
        }
        System.out.println(b);
        System.out.println(new Shift().twice(100) + " " + ((Op) new Twice()).apply(2) + " " + new Inc().applyTwice(5));
        Object o = ops[2];
        System.out.println(o.toString() + " " + ops[2].toString() + " " + ops[2].hashCode() / 1000000000 * 0);
    }
}
