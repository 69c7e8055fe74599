// Enums: values, valueOf, fields and methods, constant bodies, switches.
public class Enums {
    enum Planet {
        MERCURY(3303, 2439), VENUS(48690, 6052), EARTH(59760, 6378);

        private final int mass;
        private final int radius;

        Planet(int mass, int radius) {
            this.mass = mass;
            this.radius = radius;
        }

        int density() {
            return mass * 10 / radius;
        }
    }

    enum Operation {
        PLUS {
            int apply(int a, int b) {
                return a + b;
            }
        },
        TIMES {
            int apply(int a, int b) {
                return a * b;
            }

            public String toString() {
                return "times!";
            }
        };

        abstract int apply(int a, int b);
    }

    enum Empty {
    }

    enum Lazy {
        FIRST, SECOND;

        static {
            System.out.println("Lazy initialised");
        }
    }

    static String describe(Planet p) {
        switch (p) {
        case EARTH:
            return "home";
        case VENUS:
            return "hot";
        default:
            return "other";
        }
    }

    public static void main(String[] args) {
        System.out.println("before Lazy");
        System.out.println(Enum.valueOf(Lazy.class, "SECOND").ordinal());
        Planet[] all = Planet.values();
        for (int i = 0; i < all.length; i++) {
            Planet p = all[i];
            System.out.println(p + " " + p.name() + " " + p.ordinal() + " " + p.density() + " " + describe(p));
        }
        all[0] = null;
        System.out.println(Planet.values()[0]);
        System.out.println(Planet.valueOf("VENUS") == Planet.VENUS);
        System.out.println(Planet.EARTH.compareTo(Planet.MERCURY) + " " + Planet.MERCURY.compareTo(Planet.EARTH));
        try {
            Planet.valueOf("PLUTO");
        } catch (IllegalArgumentException e) {
            System.out.println(e.getClass().getName());
        }
        try {
            Planet.valueOf(null);
        } catch (NullPointerException e) {
            System.out.println(e.getClass().getName());
        }
        Operation[] ops = Operation.values();
        for (int i = 0; i < ops.length; i++) {
            System.out.println(ops[i] + " " + ops[i].name() + " " + ops[i].apply(6, 7) + " "
                    + (ops[i].getClass() == Operation.class));
        }
        System.out.println(Operation.valueOf("TIMES").apply(3, 3));
        System.out.println(Empty.values().length);
        System.out.println(Planet.EARTH.equals(Planet.EARTH) + " " + Planet.EARTH.equals(Planet.VENUS));
        System.out.println(Enum.valueOf(Planet.class, "MERCURY").density());
    }
}
