import java.util.Vector;

// A table of rows padded to column widths, numbers right-aligned in
// several radixes.
public class TablePrinter {
    static String pad(String s, int width, boolean right) {
        StringBuffer b = new StringBuffer();
        if (!right) {
            b.append(s);
        }
        for (int i = s.length(); i < width; i++) {
            b.append(' ');
        }
        if (right) {
            b.append(s);
        }
        return b.toString();
    }

    public static void main(String[] args) {
        Vector rows = new Vector();
        rows.addElement(new String[] {"value", "hex", "octal", "binary", "base36"});
        int[] values = {0, 7, 255, 4096, 65535, -1, 123456789, Integer.MIN_VALUE};
        for (int i = 0; i < values.length; i++) {
            int v = values[i];
            rows.addElement(new String[] {Integer.toString(v), Integer.toHexString(v), Integer.toOctalString(v),
                Integer.toBinaryString(v & 0xFFFF), Integer.toString(v, 36)});
        }
        int[] widths = new int[5];
        for (int r = 0; r < rows.size(); r++) {
            String[] row = (String[]) rows.elementAt(r);
            for (int c = 0; c < row.length; c++) {
                widths[c] = Math.max(widths[c], row[c].length());
            }
        }
        for (int r = 0; r < rows.size(); r++) {
            String[] row = (String[]) rows.elementAt(r);
            StringBuffer line = new StringBuffer("|");
            for (int c = 0; c < row.length; c++) {
                line.append(' ').append(pad(row[c], widths[c], r > 0)).append(" |");
            }
            System.out.println(line);
        }
    }
}
