import java.util.Vector;

// Word wrapping at several widths with indexOf, lastIndexOf and substring.
public class TextWrap {
    static Vector wrap(String text, int width) {
        Vector lines = new Vector();
        String rest = text.trim();
        while (rest.length() > width) {
            int cut = rest.lastIndexOf(' ', width);
            if (cut <= 0) {
                cut = rest.indexOf(' ');
                if (cut < 0) {
                    cut = rest.length();
                }
            }
            lines.addElement(rest.substring(0, cut));
            rest = rest.substring(cut).trim();
        }
        if (rest.length() > 0) {
            lines.addElement(rest);
        }
        return lines;
    }

    public static void main(String[] args) {
        String text = "CLDC is the Connected Limited Device Configuration, a small set of Java libraries for phones and"
                + " other devices with little memory; supercalifragilisticexpialidocious words stay whole.";
        int[] widths = {10, 16, 25, 40, 200};
        for (int i = 0; i < widths.length; i++) {
            Vector lines = wrap(text, widths[i]);
            System.out.println("width " + widths[i] + ": " + lines.size() + " lines");
            for (int j = 0; j < lines.size(); j++) {
                String l = (String) lines.elementAt(j);
                StringBuffer b = new StringBuffer("|").append(l);
                while (b.length() <= widths[i] && widths[i] < 50) {
                    b.append(' ');
                }
                System.out.println(b.append('|'));
            }
        }
    }
}
