// Virtual dispatch down a class hierarchy with abstract methods.
public class Polymorphism {
    abstract static class Animal {
        private final String name;

        Animal(String name) {
            this.name = name;
        }

        abstract String sound();

        int legs() {
            return 4;
        }

        public String toString() {
            return name + " says " + sound() + " on " + legs() + " legs";
        }
    }

    static class Dog extends Animal {
        Dog() {
            super("dog");
        }

        String sound() {
            return "woof";
        }
    }

    static class Puppy extends Dog {
        String sound() {
            return super.sound() + "ish";
        }
    }

    static class Bird extends Animal {
        Bird(String name) {
            super(name);
        }

        String sound() {
            return "tweet";
        }

        int legs() {
            return 2;
        }
    }

    static final class Parrot extends Bird {
        private final String word;

        Parrot(String word) {
            super("parrot");
            this.word = word;
        }

        String sound() {
            return word;
        }
    }

    public static void main(String[] args) {
        Animal[] zoo = {new Dog(), new Puppy(), new Bird("robin"), new Parrot("hello"), new Dog()};
        int legs = 0;
        for (int i = 0; i < zoo.length; i++) {
            System.out.println(zoo[i]);
            legs += zoo[i].legs();
        }
        System.out.println(legs);
        Bird b = new Parrot("cracker");
        System.out.println(b.sound() + " " + ((Animal) b).legs() + " " + b.getClass().getName());
    }
}
