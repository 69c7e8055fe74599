// Call sites run many times, so that each runs in its quick form after its
// first: one method ref called through super and through a cast of this
// (a special and a virtual invoke sharing it), virtual sites meeting
// synchronized and plain targets in turn, interface sites meeting
// more receiver classes than a site can remember, two interfaces' methods
// of one class through one loop, null receivers and a static method
// first called while its class is being initialised.
public class QuickenedCalls {
    static class Base {
        int value(int x) {
            return x + 1;
        }

        synchronized int locked(int x) {
            return x * 2;
        }
    }

    static class Derived extends Base {
        int value(int x) {
            return x * 10;
        }

        int locked(int x) {
            return x - 3;
        }

        // The same method ref, Base.value, through invokespecial and
        // through invokevirtual.
        int both(int x) {
            return super.value(x) * 1000 + ((Base) this).value(x);
        }
    }

    static class Plain {
        public int hashCode() {
            return 42;
        }
    }

    interface Shape {
        int area();
    }

    interface Scaled {
        int scale(int by);
    }

    static class Sq implements Shape, Scaled {
        final int s;

        Sq(int s) {
            this.s = s;
        }

        public int area() {
            return s * s;
        }

        public int scale(int by) {
            return s * by;
        }
    }

    static class Re implements Shape, Scaled {
        final int w, h;

        Re(int w, int h) {
            this.w = w;
            this.h = h;
        }

        public int area() {
            return w * h;
        }

        public int scale(int by) {
            return (w + h) * by;
        }
    }

    static class Tr extends Re {
        Tr(int b, int h) {
            super(b, h);
        }

        public int area() {
            return super.area() / 2;
        }
    }

    static class Locked implements Shape {
        public synchronized int area() {
            return 7;
        }
    }

    static class Kind implements Shape {
        final int k;

        Kind(int k) {
            this.k = k;
        }

        public int area() {
            return k * 3 + 1;
        }
    }

    static class Kind2 extends Kind {
        Kind2(int k) {
            super(k);
        }

        public int area() {
            return -k;
        }
    }

    static class Early {
        static final int FIRST = twice(21);
        static int calls;

        static int twice(int x) {
            calls++;
            return x * 2;
        }
    }

    static int shapes(Shape[] all, int rounds) {
        int t = 0;
        for (int r = 0; r < rounds; r++) {
            for (int i = 0; i < all.length; i++) {
                t = t * 31 + all[i].area();
            }
        }
        return t;
    }

    static int scaled(Object[] all, int rounds) {
        int t = 0;
        for (int r = 0; r < rounds; r++) {
            for (int i = 0; i < all.length; i++) {
                Object o = all[i];
                if (o instanceof Scaled) t += ((Scaled) o).scale(r);
                if (o instanceof Shape) t ^= ((Shape) o).area();
            }
        }
        return t;
    }

    static int values(Base[] all, int rounds) {
        int t = 0;
        for (int r = 0; r < rounds; r++) {
            for (int i = 0; i < all.length; i++) {
                t += all[i].value(r) + all[i].locked(r);
            }
        }
        return t;
    }

    static int hashes(Object[] all, int rounds) {
        int t = 0;
        for (int r = 0; r < rounds; r++) {
            for (int i = 0; i < all.length; i++) {
                // Plain's own hashCode and String's, at one site.
                t += all[i].hashCode();
            }
        }
        return t;
    }

    static int area(Shape s) {
        return s.area();
    }

    static int value(Base b) {
        return b.value(5);
    }

    public static void main(String[] args) {
        Derived d = new Derived();
        int both = 0;
        for (int i = 0; i < 50; i++) {
            both += d.both(i);
        }
        System.out.println("both " + both + " " + d.both(7));

        Base[] bases = {new Base(), d, new Base(), d, d};
        System.out.println("values " + values(bases, 40));

        Object[] objects = {new Plain(), "text", new Plain(), "other"};
        System.out.println("hashes " + hashes(objects, 30));

        // More receiver classes at one site than any cache of one site
        // holds, and many sites' worth of classes over the VM's cache.
        Shape[] many = new Shape[40];
        for (int i = 0; i < many.length; i++) {
            switch (i % 6) {
            case 0: many[i] = new Sq(i); break;
            case 1: many[i] = new Re(i, 2); break;
            case 2: many[i] = new Tr(i, 4); break;
            case 3: many[i] = new Locked(); break;
            case 4: many[i] = new Kind(i); break;
            default: many[i] = new Kind2(i); break;
            }
        }
        System.out.println("shapes " + shapes(many, 25));
        Object[] mixed = {new Sq(3), "s", new Re(2, 5), new Kind(4), new Tr(6, 6), new Locked()};
        System.out.println("scaled " + scaled(mixed, 60));

        // A null receiver at a site already quick: at the invoke, each time.
        int caught = 0;
        Shape[] holes = {new Sq(2), null, new Kind(1), null};
        Base[] nulls = {d, null};
        for (int r = 0; r < 10; r++) {
            for (int i = 0; i < holes.length; i++) {
                try {
                    caught += area(holes[i]);
                } catch (NullPointerException e) {
                    caught += 1000;
                }
            }
            for (int i = 0; i < nulls.length; i++) {
                try {
                    caught += value(nulls[i]);
                } catch (NullPointerException e) {
                    caught += 100000;
                }
            }
        }
        System.out.println("caught " + caught);

        int early = 0;
        for (int i = 0; i < 20; i++) {
            early += Early.twice(i);
        }
        System.out.println("early " + Early.FIRST + " " + early + " " + Early.calls);
    }
}
