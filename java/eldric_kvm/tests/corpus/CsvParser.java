import java.util.Vector;

// Comma-separated lines with quoted fields, parsed with charAt and a
// StringBuffer, and written back.
public class CsvParser {
    static Vector parse(String line) {
        Vector fields = new Vector();
        StringBuffer field = new StringBuffer();
        boolean quoted = false;
        for (int i = 0; i < line.length(); i++) {
            char c = line.charAt(i);
            if (quoted) {
                if (c == '"') {
                    if (i + 1 < line.length() && line.charAt(i + 1) == '"') {
                        field.append('"');
                        i++;
                    } else {
                        quoted = false;
                    }
                } else {
                    field.append(c);
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                fields.addElement(field.toString());
                field.setLength(0);
            } else {
                field.append(c);
            }
        }
        fields.addElement(field.toString());
        return fields;
    }

    static String write(Vector fields) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < fields.size(); i++) {
            String f = (String) fields.elementAt(i);
            if (i > 0) {
                b.append(',');
            }
            if (f.indexOf(',') >= 0 || f.indexOf('"') >= 0) {
                b.append('"');
                for (int j = 0; j < f.length(); j++) {
                    if (f.charAt(j) == '"') {
                        b.append('"');
                    }
                    b.append(f.charAt(j));
                }
                b.append('"');
            } else {
                b.append(f);
            }
        }
        return b.toString();
    }

    public static void main(String[] args) {
        String[] lines = {"a,b,c", "\"quoted, comma\",plain,\"with \"\"quotes\"\"\"", ",,", "", "one", "x,\"\",y",
                "\"unterminated,field"};
        for (int i = 0; i < lines.length; i++) {
            Vector f = parse(lines[i]);
            String back = write(f);
            System.out.println(f.size() + " " + f + " | " + back + " | " + back.equals(lines[i]) + " " + parse(back).toString().equals(f.toString()));
        }
    }
}
