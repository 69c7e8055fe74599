// Class.forName, newInstance, isInstance and isAssignableFrom.
public class Reflection {
    public static class Made {
        static int made;
        int serial;

        public Made() {
            serial = ++made;
        }

        public String toString() {
            return "Made#" + serial;
        }
    }

    static abstract class Abstract {
    }

    public static class NoDefault {
        public NoDefault(int x) {
        }
    }

    static void tryNew(Class c) {
        try {
            System.out.println("made " + c.newInstance());
        } catch (InstantiationException e) {
            System.out.println(c.getName() + ": InstantiationException");
        } catch (IllegalAccessException e) {
            System.out.println(c.getName() + ": IllegalAccessException");
        }
    }

    public static void main(String[] args) throws Exception {
        Class c = Class.forName("Reflection$Made");
        System.out.println(c.getName());
        tryNew(c);
        tryNew(c);
        tryNew(Abstract.class);
        tryNew(NoDefault.class);
        tryNew(Runnable.class);
        Object o = c.newInstance();
        System.out.println(c.isInstance(o) + " " + c.isInstance(null) + " " + c.isInstance("x"));
        System.out.println(Object.class.isAssignableFrom(c) + " " + c.isAssignableFrom(Object.class));
        System.out.println(Runnable.class.isAssignableFrom(Thread.class) + " " + Thread.class.isAssignableFrom(Runnable.class));
        System.out.println(Class.forName("java.lang.String") == String.class);
        System.out.println(Class.forName("[I").getName() + " " + Class.forName("[I").isArray());
        for (String name : new String[] {"NoSuchClass", "java/lang/String", "Reflection$Missing"}) {
            try {
                Class.forName(name);
                System.out.println(name + " found");
            } catch (ClassNotFoundException e) {
                System.out.println(name + ": ClassNotFoundException " + e.getMessage());
            }
        }
        try {
            Object.class.isAssignableFrom(null);
        } catch (NullPointerException e) {
            System.out.println("isAssignableFrom(null): NullPointerException");
        }
    }
}
