// Exceptions of our own: hierarchies, catch order, messages, rethrow.
public class Exceptions {
    static class AppException extends Exception {
        final int code;

        AppException(String message, int code) {
            super(message);
            this.code = code;
        }
    }

    static class NotFound extends AppException {
        NotFound(String what) {
            super("not found: " + what, 404);
        }
    }

    static class Fatal extends Error {
        Fatal() {
            super();
        }
    }

    static class Resource {
        static int opened;

        Resource(boolean fail) throws AppException {
            opened++;
            if (fail) {
                throw new AppException("cannot open", 500);
            }
        }
    }

    static void find(int what) throws AppException {
        if (what == 0) {
            throw new NotFound("zero");
        }
        if (what == 1) {
            throw new AppException("generic", 1);
        }
        if (what == 2) {
            throw new Fatal();
        }
        if (what == 3) {
            throw new IllegalArgumentException("bad");
        }
    }

    public static void main(String[] args) {
        for (int i = 0; i < 5; i++) {
            try {
                find(i);
                System.out.println(i + ": fine");
            } catch (NotFound e) {
                System.out.println(i + ": NotFound " + e.getMessage() + " " + e.code);
            } catch (AppException e) {
                System.out.println(i + ": AppException " + e.getMessage() + " " + e.code);
            } catch (RuntimeException e) {
                System.out.println(i + ": " + e);
            } catch (Error e) {
                System.out.println(i + ": " + e.getClass().getName() + " " + e.getMessage());
            }
        }
        try {
            try {
                find(0);
            } catch (AppException e) {
                throw new RuntimeException("wrapped " + e.getMessage());
            }
        } catch (RuntimeException e) {
            System.out.println(e.getMessage() + " | " + e);
        }
        try {
            new Resource(false);
            new Resource(true);
        } catch (AppException e) {
            System.out.println(e.getMessage() + " " + Resource.opened);
        }
        Throwable t = new Exception();
        System.out.println(t.getMessage() + " " + t + " " + new Throwable("m"));
        Exception[] list = {new Exception("a"), new RuntimeException("b"), new ArithmeticException(), new NotFound("x")};
        for (int i = 0; i < list.length; i++) {
            System.out.println(list[i] + " " + (list[i] instanceof RuntimeException));
        }
    }
}
