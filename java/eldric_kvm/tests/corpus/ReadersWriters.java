import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.Reader;
import java.io.UnsupportedEncodingException;
import java.io.Writer;

// Readers and writers in UTF-8 and ISO-8859-1, and String's encodings.
public class ReadersWriters {
    static String hex(byte[] b) {
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < b.length; i++) {
            s.append(Integer.toHexString((b[i] & 0xFF) | 0x100).substring(1));
        }
        return s.toString();
    }

    static String codes(String s) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < s.length(); i++) {
            b.append(Integer.toHexString(s.charAt(i))).append(' ');
        }
        return b.toString();
    }

    static String readAll(Reader r, int chunk) throws IOException {
        StringBuffer b = new StringBuffer();
        char[] buf = new char[chunk];
        int n;
        while ((n = r.read(buf, 0, chunk)) != -1) {
            b.append(buf, 0, n);
        }
        r.close();
        return b.toString();
    }

    public static void main(String[] args) throws IOException {
        String text = "A\u00e9\u00ff\u0100\u20ac\u7fff\uffff\ud83d\ude00z";
        String[] encodings = {"UTF-8", "ISO-8859-1", "utf-8", "UTF8", "ISO8859_1"};
        for (int e = 0; e < encodings.length; e++) {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            Writer w = new OutputStreamWriter(bytes, encodings[e]);
            w.write(text);
            w.write('!');
            w.write(text.toCharArray(), 1, 2);
            w.write("tail", 1, 2);
            w.flush();
            w.close();
            byte[] written = bytes.toByteArray();
            System.out.println(encodings[e] + " wrote " + hex(written));
            for (int chunk = 1; chunk <= 3; chunk++) {
                Reader r = new InputStreamReader(new ByteArrayInputStream(written), encodings[e]);
                System.out.println("  read by " + chunk + ": " + codes(readAll(r, chunk)));
            }
            System.out.println("  getBytes " + hex(text.getBytes(encodings[e])));
            System.out.println("  new String " + codes(new String(written, encodings[e])));
            System.out.println("  new String part " + codes(new String(written, 1, 3, encodings[e])));
        }
        Reader r = new InputStreamReader(new ByteArrayInputStream("plain\u00e9".getBytes("ISO-8859-1")), "ISO-8859-1");
        System.out.println(r.read() + " " + r.skip(2) + " " + (char) r.read() + " " + r.markSupported() + " "
                + codes(readAll(r, 4)));
        try {
            new InputStreamReader(new ByteArrayInputStream(new byte[0]), "EBCDIC-NONE");
        } catch (UnsupportedEncodingException e) {
            System.out.println("reader: UnsupportedEncodingException");
        }
        try {
            new OutputStreamWriter(new ByteArrayOutputStream(), "NO-SUCH");
        } catch (UnsupportedEncodingException e) {
            System.out.println("writer: UnsupportedEncodingException");
        }
        try {
            "x".getBytes("NO-SUCH");
        } catch (UnsupportedEncodingException e) {
            System.out.println("getBytes: UnsupportedEncodingException");
        }
        try {
            new String(new byte[1], "NO-SUCH");
        } catch (UnsupportedEncodingException e) {
            System.out.println("new String: UnsupportedEncodingException");
        }
        Reader closed = new InputStreamReader(new ByteArrayInputStream(new byte[] {1}));
        closed.close();
        try {
            closed.read();
        } catch (IOException e) {
            System.out.println("read after close: IOException");
        }
    }
}
