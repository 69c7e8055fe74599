import java.util.Hashtable;

// Hashtable keys of a class of our own: colliding hash codes, equality by
// value, keys changed by replacement.
public class CustomKeys {
    static final class Point {
        final int x, y;

        Point(int x, int y) {
            this.x = x;
            this.y = y;
        }

        public int hashCode() {
            return (x + y) & 3;
        }

        public boolean equals(Object o) {
            return o instanceof Point && ((Point) o).x == x && ((Point) o).y == y;
        }

        public String toString() {
            return "(" + x + "," + y + ")";
        }
    }

    public static void main(String[] args) {
        Hashtable h = new Hashtable(2);
        for (int x = 0; x < 10; x++) {
            for (int y = 0; y < 10; y++) {
                h.put(new Point(x, y), Integer.valueOf(x * 10 + y));
            }
        }
        System.out.println(h.size() + " " + h.get(new Point(3, 7)) + " " + h.get(new Point(10, 0)) + " "
                + h.containsKey(new Point(9, 9)) + " " + h.contains(Integer.valueOf(55)));
        int removed = 0;
        for (int x = 0; x < 10; x += 2) {
            for (int y = 0; y < 10; y++) {
                if (h.remove(new Point(x, y)) != null) {
                    removed++;
                }
            }
        }
        System.out.println(removed + " " + h.size() + " " + h.get(new Point(2, 2)) + " " + h.get(new Point(3, 3)));
        System.out.println(h.put(new Point(3, 3), "replaced") + " " + h.get(new Point(3, 3)) + " " + h.size());
        Hashtable one = new Hashtable();
        one.put(new Point(1, 2), new Point(3, 4));
        System.out.println(one);
    }
}
