import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.Reader;
import java.io.Writer;

// Records written as data, then as UTF-8 text lines, then read back line by
// line through a reader: a small store and its export.
public class StreamPipeline {
    public static void main(String[] args) throws IOException {
        String[] names = {"Anna", "Bj\u00f6rn", "\u00c9lodie", "Zo\u00eb \u20ac", "Li"};
        ByteArrayOutputStream store = new ByteArrayOutputStream();
        DataOutputStream out = new DataOutputStream(store);
        out.writeInt(names.length);
        for (int i = 0; i < names.length; i++) {
            out.writeUTF(names[i]);
            out.writeShort(1900 + i * 17);
            out.writeBoolean(i % 2 == 0);
        }
        out.close();
        DataInputStream in = new DataInputStream(new ByteArrayInputStream(store.toByteArray()));
        ByteArrayOutputStream export = new ByteArrayOutputStream();
        Writer w = new OutputStreamWriter(export, "UTF-8");
        int n = in.readInt();
        for (int i = 0; i < n; i++) {
            String name = in.readUTF();
            int year = in.readShort();
            boolean flag = in.readBoolean();
            w.write(name + ";" + year + ";" + flag + "\n");
        }
        w.close();
        System.out.println(store.size() + " " + export.size());
        Reader r = new InputStreamReader(new ByteArrayInputStream(export.toByteArray()), "UTF-8");
        StringBuffer line = new StringBuffer();
        int c;
        int lines = 0;
        while ((c = r.read()) != -1) {
            if (c == '\n') {
                String l = line.toString();
                int semi = l.indexOf(';');
                System.out.println(lines + ": " + l.length() + " " + semi + " " + l.substring(semi + 1) + " "
                        + l.substring(0, semi).hashCode());
                line.setLength(0);
                lines++;
            } else {
                line.append((char) c);
            }
        }
        r.close();
    }
}
