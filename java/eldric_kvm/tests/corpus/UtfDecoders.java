import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.Reader;

// Every BMP character that is not a surrogate, by steps, written by
// writeUTF and by the UTF-8 writer and read back by readUTF and the reader.
public class UtfDecoders {
    public static void main(String[] args) throws IOException {
        StringBuffer all = new StringBuffer();
        for (int c = 0; c < 0x10000; c += 7) {
            if (c < 0xD800 || c > 0xDFFF) {
                all.append((char) c);
            }
        }
        String text = all.toString();
        long digest = 0;
        for (int start = 0; start < text.length(); start += 5000) {
            String part = text.substring(start, Math.min(text.length(), start + 5000));
            ByteArrayOutputStream modified = new ByteArrayOutputStream();
            new DataOutputStream(modified).writeUTF(part);
            String back = new java.io.DataInputStream(new ByteArrayInputStream(modified.toByteArray())).readUTF();
            byte[] utf8 = part.getBytes("UTF-8");
            Reader r = new InputStreamReader(new ByteArrayInputStream(utf8), "UTF-8");
            StringBuffer read = new StringBuffer();
            char[] chunk = new char[333];
            for (int n; (n = r.read(chunk)) != -1;) {
                read.append(chunk, 0, n);
            }
            System.out.println(start + " " + modified.size() + " " + utf8.length + " " + back.equals(part) + " "
                    + read.toString().equals(part));
            for (int i = 0; i < utf8.length; i++) {
                digest = digest * 31 + utf8[i];
            }
        }
        System.out.println(digest);
    }
}
