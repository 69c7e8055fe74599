// A static initialiser that throws: ExceptionInInitializerError, then
// NoClassDefFoundError on the next use; an Error from an initialiser
// passes unwrapped.
public class InitErrors {
    static class Broken {
        static int value = compute();

        static int compute() {
            if (value == 0) {
                throw new IllegalStateException2();
            }
            return 1;
        }
    }

    static class BrokenByError {
        static {
            if (InitErrors.always()) {
                throw new MyError();
            }
        }

        static void run() {
        }
    }

    static class Child extends Broken {
        static int own = 5;
    }

    static class IllegalStateException2 extends RuntimeException {
    }

    static class MyError extends Error {
    }

    static boolean always() {
        return true;
    }

    static String name(Throwable t) {
        return t.getClass().getName();
    }

    public static void main(String[] args) {
        for (int i = 0; i < 2; i++) {
            try {
                System.out.println(Broken.value);
            } catch (Throwable t) {
                System.out.println(i + ": " + name(t));
            }
        }
        try {
            System.out.println(Child.own);
        } catch (Throwable t) {
            System.out.println("child: " + name(t));
        }
        try {
            BrokenByError.run();
        } catch (Throwable t) {
            System.out.println("error: " + name(t));
        }
        try {
            BrokenByError.run();
        } catch (Throwable t) {
            System.out.println("error again: " + name(t));
        }
        try {
            new Broken();
        } catch (Throwable t) {
            System.out.println("new: " + name(t));
        }
    }
}
