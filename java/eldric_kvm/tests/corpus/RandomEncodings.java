import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.Reader;
import java.io.Writer;
import java.util.Random;

// Seeded random texts (with surrogate pairs, lone surrogates split across
// writes) through UTF-8 and ISO-8859-1 writers, getBytes and back.
public class RandomEncodings {
    public static void main(String[] args) throws IOException {
        Random r = new Random(8859);
        String[] encodings = {"UTF-8", "ISO-8859-1"};
        for (int e = 0; e < encodings.length; e++) {
            long bytesDigest = 0;
            long charsDigest = 0;
            for (int i = 0; i < 300; i++) {
                int length = (r.nextInt() >>> 1) % 30;
                char[] chars = new char[length];
                for (int j = 0; j < length; j++) {
                    int kind = (r.nextInt() >>> 1) % 6;
                    int c = r.nextInt() >>> 1;
                    chars[j] = (char) (kind == 0 ? c % 0x80 : kind == 1 ? c % 0x100 : kind == 2 ? 0x100 + c % 0x700
                            : kind == 3 ? 0x800 + c % 0xD000 : kind == 4 ? 0xD800 + c % 0x400 : 0xDC00 + c % 0x400);
                }
                // A pair now and then.
                if (length > 2) {
                    chars[1] = '\ud800';
                    chars[2] = '\udfff';
                }
                ByteArrayOutputStream bytes = new ByteArrayOutputStream();
                Writer w = new OutputStreamWriter(bytes, encodings[e]);
                int cut = length == 0 ? 0 : (r.nextInt() >>> 1) % length;
                w.write(chars, 0, cut);
                w.write(new String(chars, cut, length - cut));
                w.close();
                byte[] written = bytes.toByteArray();
                byte[] direct = new String(chars).getBytes(encodings[e]);
                if (written.length != direct.length) {
                    System.out.println("writer and getBytes differ at " + i);
                }
                for (int j = 0; j < written.length; j++) {
                    bytesDigest = bytesDigest * 31 + written[j];
                }
                Reader reader = new InputStreamReader(new ByteArrayInputStream(direct), encodings[e]);
                StringBuffer back = new StringBuffer();
                char[] chunk = new char[5];
                for (int n; (n = reader.read(chunk, 0, chunk.length)) != -1;) {
                    back.append(chunk, 0, n);
                }
                charsDigest = charsDigest * 31 + back.toString().hashCode();
                if (!back.toString().equals(new String(direct, encodings[e]))) {
                    System.out.println("reader and new String differ at " + i);
                }
            }
            System.out.println(encodings[e] + " " + bytesDigest + " " + charsDigest);
        }
    }
}
