// Nested try, catch and finally: returns, breaks and exceptions through them.
public class TryFinally {
    static StringBuffer log = new StringBuffer();

    @SuppressWarnings("finally")
    static int overridden() {
        try {
            return 1;
        } finally {
            return 2;
        }
    }

    static int kept() {
        int x = 1;
        try {
            return x;
        } finally {
            x = 5;
            log.append("kept-finally ");
        }
    }

    static int nested(int mode) {
        try {
            try {
                if (mode == 0) {
                    throw new IllegalStateException("inner");
                }
                if (mode == 1) {
                    return 10;
                }
                log.append("inner-body ");
            } catch (IllegalStateException e) {
                log.append("inner-catch ");
                if (mode == 0) {
                    throw new IllegalArgumentException("rethrown");
                }
            } finally {
                log.append("inner-finally ");
            }
            log.append("outer-body ");
            return 20;
        } catch (IllegalArgumentException e) {
            log.append("outer-catch ");
            return 30;
        } finally {
            log.append("outer-finally ");
        }
    }

    static int loop() {
        int count = 0;
        for (int i = 0; i < 10; i++) {
            try {
                if (i % 3 == 0) {
                    continue;
                }
                if (i == 8) {
                    break;
                }
                count += i;
            } finally {
                count += 100;
            }
        }
        return count;
    }

    static void finallyThrows() {
        try {
            throw new RuntimeException("first");
        } finally {
            log.append("replaced ");
            if (log.length() > 0) {
                throw new IllegalStateException("second");
            }
        }
    }

    static int deep(int depth) {
        try {
            if (depth == 0) {
                throw new ArithmeticException("bottom");
            }
            return deep(depth - 1) + 1;
        } finally {
            log.append(depth).append(' ');
        }
    }

    static class IllegalStateException extends RuntimeException {
        IllegalStateException(String s) {
            super(s);
        }
    }

    public static void main(String[] args) {
        System.out.println(overridden() + " " + kept() + " " + log);
        for (int mode = 0; mode < 3; mode++) {
            log.setLength(0);
            int r = nested(mode);
            System.out.println(mode + ": " + r + " " + log);
        }
        System.out.println(loop());
        log.setLength(0);
        try {
            finallyThrows();
        } catch (RuntimeException e) {
            System.out.println(log + e.getMessage() + " " + e.getClass().getName());
        }
        log.setLength(0);
        try {
            deep(5);
        } catch (ArithmeticException e) {
            System.out.println(log + e.getMessage());
        }
        int total = 0;
        for (int i = 0; i < 20; i++) {
            try {
                try {
                    if (i % 2 == 0) {
                        throw new RuntimeException();
                    }
                    total += 1;
                } finally {
                    total += 10;
                }
            } catch (RuntimeException e) {
                total += 100;
            }
        }
        System.out.println(total);
    }
}
