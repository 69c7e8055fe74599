// The order of class and instance initialisation.
public class InitOrder {
    static StringBuffer log = new StringBuffer();

    static void note(String s) {
        log.append(s).append(' ');
    }

    static class Base {
        static int baseStatic = init("Base.static");
        int baseField = init("Base.field");

        static {
            note("Base.clinit");
        }

        {
            note("Base.block");
        }

        Base() {
            note("Base()");
            describe();
        }

        void describe() {
            note("Base.describe");
        }
    }

    static class Derived extends Base {
        static int derivedStatic = init("Derived.static");
        int derivedField = init("Derived.field");
        int seen;

        static {
            note("Derived.clinit");
        }

        Derived() {
            super();
            note("Derived()");
        }

        void describe() {
            seen = derivedField;
            note("Derived.describe(" + derivedField + ")");
        }
    }

    static class Lazy {
        static final int CONSTANT = 42;
        static final String TEXT = "constant";
        static int counter = init("Lazy.counter");

        static void touch() {
            note("Lazy.touch");
        }
    }

    interface Holder {
        int VALUE = InitOrder.init("Holder.VALUE");
    }

    static class Implementor implements Holder {
        static {
            note("Implementor.clinit");
        }
    }

    static class SelfReference {
        static int a = b() + 1;
        static int b = 5;

        static int b() {
            return b;
        }
    }

    static int init(String what) {
        note(what);
        return 7;
    }

    static void flush(String title) {
        System.out.println(title + ": " + log);
        log.setLength(0);
    }

    public static void main(String[] args) {
        flush("start");
        Derived d = new Derived();
        flush("first new");
        new Derived();
        flush("second new");
        System.out.println(d.seen + " " + d.baseField + " " + d.derivedField);
        System.out.println(Lazy.CONSTANT + Lazy.TEXT);
        flush("constant");
        Lazy[] lazies = new Lazy[3];
        flush("array " + lazies.length);
        Lazy.touch();
        flush("static call");
        new Implementor();
        flush("implementor");
        System.out.println(Holder.VALUE);
        flush("interface field");
        System.out.println(SelfReference.a + " " + SelfReference.b);
        Object o = Derived.class;
        flush("class literal " + (o != null));
    }
}
