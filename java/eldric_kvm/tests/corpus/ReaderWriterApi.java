import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.Reader;
import java.io.Writer;

// Reader's and Writer's methods on the stream reader and writer of both
// encodings: single characters, skips, readiness, marks, closed streams.
public class ReaderWriterApi {
    public static void main(String[] args) throws IOException {
        String[] encodings = {"UTF-8", "ISO-8859-1"};
        for (int e = 0; e < encodings.length; e++) {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            Writer w = new OutputStreamWriter(bytes, encodings[e]);
            w.write('a');
            w.write(0xE9);
            w.write("xyz\u00fc", 1, 3);
            w.write(new char[] {'1', '2', '3'});
            w.write(new char[] {'p', 'q', 'r'}, 1, 1);
            w.write("end");
            w.flush();
            System.out.println(encodings[e] + " " + bytes.size());
            w.close();
            w.close();
            try {
                w.write('x');
            } catch (IOException x) {
                System.out.println("write after close: IOException");
            }
            try {
                w.flush();
            } catch (IOException x) {
                System.out.println("flush after close: IOException");
            }
            Reader r = new InputStreamReader(new ByteArrayInputStream(bytes.toByteArray()), encodings[e]);
            System.out.println(r.ready() + " " + r.markSupported() + " " + (char) r.read() + " " + r.read() + " " + r.skip(3)
                    + " " + (char) r.read());
            try {
                r.mark(1);
            } catch (IOException x) {
                System.out.println("mark: IOException");
            }
            try {
                r.reset();
            } catch (IOException x) {
                System.out.println("reset: IOException");
            }
            char[] buf = new char[10];
            int n = r.read(buf, 2, 5);
            System.out.println(n + " " + new String(buf, 2, n) + " " + r.read(buf, 0, 0) + " " + r.skip(100) + " " + r.read()
                    + " " + r.ready());
            try {
                r.skip(-1);
            } catch (IllegalArgumentException x) {
                System.out.println("skip -1: IllegalArgumentException");
            }
            try {
                r.read(buf, 8, 5);
            } catch (IndexOutOfBoundsException x) {
                System.out.println("read past the array: IndexOutOfBoundsException");
            }
            r.close();
            try {
                r.ready();
            } catch (IOException x) {
                System.out.println("ready after close: IOException");
            }
        }
    }
}
