// Inner classes reaching their outer object's private members through
// synthetic accessors, static nested, local and anonymous classes.
public class InnerClasses {
    private int counter;
    private static int created;
    private String label = "outer";

    private int bump(int by) {
        counter += by;
        return counter;
    }

    class Inner {
        private int own = 10;

        int touch() {
            counter++;
            return bump(own) + created;
        }

        class Deeper {
            String describe() {
                return label + "/" + own + "/" + counter;
            }
        }
    }

    static class Nested {
        private int hidden = 3;

        static int make() {
            created++;
            return created;
        }
    }

    interface Counter {
        int next();
    }

    Counter counterFrom(final int start, final int step) {
        class Local implements Counter {
            int value = start;

            public int next() {
                value += step;
                return value + counter;
            }
        }
        return new Local();
    }

    Counter anonymous(final String prefix) {
        return new Counter() {
            int calls;

            public int next() {
                calls++;
                label = prefix + calls;
                return calls * 100;
            }
        };
    }

    public static void main(String[] args) {
        InnerClasses outer = new InnerClasses();
        InnerClasses.Inner inner = outer.new Inner();
        System.out.println(inner.touch() + " " + inner.touch() + " " + outer.counter);
        InnerClasses.Inner.Deeper deeper = inner.new Deeper();
        System.out.println(deeper.describe());
        Nested nested = new Nested();
        System.out.println(Nested.make() + " " + Nested.make() + " " + nested.hidden + " " + created);
        inner.own = 20;
        System.out.println(inner.touch() + " " + deeper.describe());
        Counter local = outer.counterFrom(5, 3);
        System.out.println(local.next() + " " + local.next());
        Counter anon = outer.anonymous("call");
        System.out.println(anon.next() + " " + anon.next() + " " + outer.label);
        System.out.println(deeper.describe());
    }
}
