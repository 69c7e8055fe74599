// equals and hashCode of our own classes, and identity.
public class Objects {
    static final class Point {
        final int x, y;

        Point(int x, int y) {
            this.x = x;
            this.y = y;
        }

        public boolean equals(Object o) {
            if (!(o instanceof Point)) {
                return false;
            }
            Point p = (Point) o;
            return p.x == x && p.y == y;
        }

        public int hashCode() {
            return 31 * x + y;
        }

        public String toString() {
            return "(" + x + "," + y + ")";
        }
    }

    public static void main(String[] args) {
        Point a = new Point(1, 2), b = new Point(1, 2), c = new Point(2, 1);
        System.out.println(a.equals(b) + " " + a.equals(c) + " " + (a == b) + " " + a.hashCode() + " " + c.hashCode()
                + " " + a.equals(null) + " " + a.equals("(1,2)") + " " + a);
        Object o = new Object();
        System.out.println((o.hashCode() == o.hashCode()) + " " + o.equals(o) + " "
                + (System.identityHashCode(a) == System.identityHashCode(a)) + " " + System.identityHashCode(null));
        Object[] pts = {a, b, c, new Point(-1, -1)};
        int matches = 0;
        for (int i = 0; i < pts.length; i++) {
            for (int j = 0; j < pts.length; j++) {
                if (pts[i].equals(pts[j])) {
                    matches++;
                }
            }
        }
        System.out.println(matches + " " + pts[3]);
        String s = "abc";
        System.out.println(s.hashCode() == "abc".hashCode());
    }
}
