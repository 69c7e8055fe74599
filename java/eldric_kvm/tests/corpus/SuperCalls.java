// super calls, overriding, overloading and private methods.
public class SuperCalls {
    static class A {
        String who() {
            return "A";
        }

        String call() {
            return "A.call->" + who() + "," + secret();
        }

        private String secret() {
            return "A.secret";
        }

        static String stat() {
            return "A.stat";
        }

        String over(Object o) {
            return "A.over(Object)";
        }

        String over(String s) {
            return "A.over(String)";
        }
    }

    static class B extends A {
        String who() {
            return "B";
        }

        String call() {
            return "B.call->" + super.call() + "|" + super.who();
        }

        private String secret() {
            return "B.secret";
        }

        static String stat() {
            return "B.stat";
        }

        String over(Object o) {
            return "B.over(Object)";
        }
    }

    static class C extends B {
        String who() {
            return "C";
        }

        String call() {
            return "C.call->" + super.call();
        }

        String over(String s) {
            return "C.over(String)+" + super.over(s);
        }
    }

    public static void main(String[] args) {
        A[] all = {new A(), new B(), new C()};
        for (int i = 0; i < all.length; i++) {
            A a = all[i];
            Object text = "x";
            System.out.println(a.who() + " " + a.call());
            System.out.println("  " + a.over("s") + " " + a.over(text) + " " + a.over((Object) null));
        }
        System.out.println(A.stat() + " " + B.stat() + " " + C.stat());
        B b = new C();
        System.out.println(b.over("s") + " " + b.toString().startsWith("SuperCalls$C"));
    }
}
