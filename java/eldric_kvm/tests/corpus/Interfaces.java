// Interfaces: several per class, inheritance among them, dispatch through
// them and through abstract classes that leave methods to subclasses.
public class Interfaces {
    interface Shape {
        int area();

        String name();
    }

    interface Scalable {
        Shape scaled(int factor);
    }

    interface Solid extends Shape, Scalable {
        int volume(int depth);
    }

    abstract static class Named implements Shape {
        public String name() {
            return getClass().getName();
        }
    }

    static class Square extends Named implements Solid {
        final int side;

        Square(int side) {
            this.side = side;
        }

        public int area() {
            return side * side;
        }

        public Shape scaled(int factor) {
            return new Square(side * factor);
        }

        public int volume(int depth) {
            return area() * depth;
        }
    }

    static class Rect extends Named implements Scalable {
        final int w, h;

        Rect(int w, int h) {
            this.w = w;
            this.h = h;
        }

        public int area() {
            return w * h;
        }

        public String name() {
            return "rect " + w + "x" + h;
        }

        public Shape scaled(int factor) {
            return new Rect(w * factor, h);
        }
    }

    static int total(Shape[] shapes) {
        int sum = 0;
        for (int i = 0; i < shapes.length; i++) {
            sum += shapes[i].area();
        }
        return sum;
    }

    public static void main(String[] args) {
        Shape[] shapes = {new Square(2), new Rect(2, 3), new Square(5), new Rect(1, 1)};
        System.out.println(total(shapes));
        for (int i = 0; i < shapes.length; i++) {
            Shape s = shapes[i];
            System.out.println(s.name() + " " + s.area() + " " + (s instanceof Solid) + " " + (s instanceof Scalable)
                    + " " + (s instanceof Named));
            Scalable sc = (Scalable) s;
            System.out.println("  scaled " + sc.scaled(3).area());
            if (s instanceof Solid) {
                System.out.println("  volume " + ((Solid) s).volume(4));
            }
        }
        Object o = shapes[0];
        System.out.println(o.toString().startsWith("Interfaces$Square"));
        Solid solid = new Square(3);
        Shape asShape = solid;
        Scalable asScalable = solid;
        System.out.println(asShape.area() + asScalable.scaled(2).area() + solid.volume(2));
        Shape anonymous = new Shape() {
            public int area() {
                return 99;
            }

            public String name() {
                return "anonymous";
            }
        };
        System.out.println(anonymous.name() + " " + anonymous.area() + " " + total(new Shape[] {anonymous, solid}));
        int sum = 0;
        for (int round = 0; round < 50; round++) {
            sum += shapes[round % shapes.length].area();
        }
        System.out.println(sum);
    }
}
