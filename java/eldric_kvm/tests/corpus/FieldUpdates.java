// Fields updated in place (o.f op= x) of every int kind, int results stored
// to each numbered local, and null objects met at the field read and at the
// field write, each once the field's instructions have run before.
public class FieldUpdates {
    static class Cell {
        int a, b = 1;
        byte by;
        short sh;
        char ch;
        boolean flag;
        Cell next;
        String name = "c";
    }

    static int updates(Cell c, int n) {
        for (int i = 0; i < n; i++) {
            c.a += c.b;
            c.b ^= i;
            c.a -= i * 3;
            c.b *= 7;
            c.a &= 0x7FFFFF;
            c.b |= i & 1;
            c.a <<= 1;
            c.b >>= 1;
            c.a >>>= 1;
            c.by += 37;
            c.sh -= 1000;
            c.ch += 999;
            c.by <<= 1;
            c.sh ^= i;
            c.ch >>= 1;
            c.flag = c.flag ^ (i % 3 == 0);
        }
        return c.a ^ c.b;
    }

    // Each result to a numbered local: 0 to 3, then a wide one.
    static int locals(int a, int b, int c, int d) {
        for (int k = 0; k < 5; k++) {
            a = a + b;
            b = b - c;
            c = c * d;
            d = d ^ a;
            a = a << (d & 7);
            b = b >> 3;
            c = c >>> 2;
            d = d | b;
            a = a & 0x0FFFFFFF;
        }
        int e = a + d;
        return a ^ b ^ c ^ d ^ e;
    }

    static int bumps;

    static int bump() {
        bumps++;
        return 5;
    }

    // The objects in turn, one of them null: the field read throws (before
    // the right operand is worked out), once
    // the same instructions read the field of an object before.
    static String nullAtTheRead(Cell[] cells) {
        StringBuffer out = new StringBuffer();
        for (int i = 0; i < cells.length; i++) {
            Cell c = cells[i];
            int seen = -1;
            try {
                c.a += bump();
                seen = 0;
                seen += c.a;
            } catch (NullPointerException e) {
                out.append("read-npe@").append(i).append(' ');
            }
            out.append(seen).append(' ');
        }
        return out.append(bumps).toString();
    }

    // The object null only at the write: the value is worked out, then
    // the store throws.
    static String nullAtTheWrite(Cell[] cells, int x) {
        StringBuffer out = new StringBuffer();
        int worked = 0;
        for (int i = 0; i < cells.length; i++) {
            Cell c = cells[i];
            try {
                c.b = x + i;
                worked = worked + 1000;
                worked = worked + c.b;
                c.a = x ^ i;
            } catch (NullPointerException e) {
                out.append("write-npe@").append(i).append(' ');
            }
            out.append(worked).append(' ');
        }
        return out.toString();
    }

    // A reference field read in place and a chain of cells.
    static String references(int n) {
        Cell head = new Cell();
        Cell c = head;
        for (int i = 0; i < n; i++) {
            c.next = new Cell();
            c.name = c.name + i;
            c = c.next;
        }
        StringBuffer out = new StringBuffer();
        for (Cell k = head; k != null; k = k.next) out.append(k.name).append(',');
        return out.toString();
    }

    public static void main(String[] args) {
        Cell c = new Cell();
        System.out.println(updates(c, 1000));
        System.out.println(c.a + " " + c.b + " " + c.by + " " + c.sh + " " + (int) c.ch + " " + c.flag);
        System.out.println(updates(c, 77) + " " + c.by + " " + c.sh + " " + (int) c.ch);
        System.out.println(locals(1, 2, 3, 4) + " " + locals(-7, 1 << 30, Integer.MIN_VALUE, -1));
        Cell[] cells = {new Cell(), new Cell(), null, new Cell()};
        System.out.println(nullAtTheRead(cells));
        System.out.println(nullAtTheWrite(cells, 40));
        Cell[] first = {null, new Cell()};
        System.out.println(nullAtTheRead(first) + nullAtTheWrite(first, 3));
        System.out.println(references(6));
    }
}
