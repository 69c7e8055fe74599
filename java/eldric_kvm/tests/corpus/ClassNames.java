// Class.getName of classes, nested classes and arrays; Class objects are
// one per class.
public class ClassNames {
    static class Nested {
        class Inner {
        }
    }

    interface Kind {
    }

    public static void main(String[] args) {
        Object[] objects = {"s", new int[0], new String[0][0], new Nested(), new Nested().new Inner(), new long[1],
            new boolean[1], new char[1], new byte[1], new short[1], new Nested[1], Integer.valueOf(1),
            new StringBuffer(), new Object()};
        for (int i = 0; i < objects.length; i++) {
            System.out.println(objects[i].getClass().getName());
        }
        System.out.println((new int[0].getClass() == new int[5].getClass()) + " " + ("a".getClass() == String.class)
                + " " + (Nested.class == new Nested().getClass()) + " " + ((Object) int[].class == (Object) long[].class));
        System.out.println(String.class + " | " + Kind.class + " | " + int[].class.isArray() + " "
                + Kind.class.isInterface() + " " + String.class.isInterface() + " " + Nested.class.getName());
        Class c = new Object() {
        }.getClass();
        System.out.println(c.getName() + " " + c.isArray());
    }
}
