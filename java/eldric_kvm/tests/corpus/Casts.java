// instanceof and checkcast over classes, interfaces and arrays.
public class Casts {
    interface I {
    }

    interface J extends I {
    }

    static class A implements J {
    }

    static class B extends A {
    }

    static class C {
    }

    public static void main(String[] args) {
        Object[] things = {new A(), new B(), new C(), "s", new int[1], new A[1], new B[0], new I[2], new Object[0],
            new int[1][1], new String[0], null};
        Class[] dummy = null;
        for (int i = 0; i < things.length; i++) {
            Object o = things[i];
            System.out.println(i + ": " + (o instanceof Object) + (o instanceof I) + (o instanceof J) + (o instanceof A)
                    + (o instanceof B) + (o instanceof C) + (o instanceof Object[]) + (o instanceof A[])
                    + (o instanceof I[]) + (o instanceof int[]) + (o instanceof Object[][]) + (o instanceof String));
        }
        int ok = 0, failed = 0;
        for (int i = 0; i < things.length; i++) {
            try {
                A a = (A) things[i];
                ok++;
            } catch (ClassCastException e) {
                failed++;
            }
            try {
                I[] is = (I[]) things[i];
                ok++;
            } catch (ClassCastException e) {
                failed++;
            }
        }
        System.out.println(ok + " " + failed + " " + (dummy == null));
    }
}
