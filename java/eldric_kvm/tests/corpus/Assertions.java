// assert statements compile to a check of the class's assertion status,
// which is off: none of them fires.
public class Assertions {
    static int evaluated;

    static boolean sideEffect() {
        evaluated++;
        return false;
    }

    public static void main(String[] args) {
        assert false : "never";
        assert sideEffect();
        assert args.length > 100 : args.length;
        int x = 3;
        assert x == 4 : 'c';
        assert x == 5 : 7L;
        System.out.println("done " + evaluated);
        try {
            throw new AssertionError("explicit");
        } catch (AssertionError e) {
            System.out.println(e.getMessage() + " " + e.getClass().getName());
        }
        System.out.println(new AssertionError(42).getMessage() + " " + new AssertionError(true).getMessage());
    }
}
