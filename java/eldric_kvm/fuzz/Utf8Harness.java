import java.io.ByteArrayInputStream;
import java.io.DataInputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.Reader;

// The UTF-8 fuzz target's Java half: one thread for the whole process that
// takes each input from the target (next), reads it with readUTF, with the
// UTF-8 reader and as a String, and hands back what came of it (done).
public class Utf8Harness {
    private static native byte[] next();

    private static native void done(int result);

    static void loop() {
        for (;;) {
            byte[] data = next();
            if (data == null) {
                return;
            }
            done(run(data));
        }
    }

    // Ones: readUTF answered 1, refused 2. Tens: the reader answered 1,
    // refused 2. Hundreds: the String decoding, 1. A text longer than it
    // could be is 9.
    static int run(byte[] data) {
        int result;
        try {
            String s = new DataInputStream(new ByteArrayInputStream(data)).readUTF();
            result = s.length() <= data.length - 2 ? 1 : 9;
        } catch (IOException e) {
            result = 2;
        }
        try {
            Reader r = new InputStreamReader(new ByteArrayInputStream(data), "UTF-8");
            char[] chunk = new char[7];
            int total = 0;
            for (int n; (n = r.read(chunk, 0, chunk.length)) != -1;) {
                total += n;
            }
            result += total <= data.length ? 10 : 90;
        } catch (IOException e) {
            result += 20;
        }
        try {
            String s = new String(data, "UTF-8");
            result += s.length() <= data.length ? 100 : 900;
        } catch (IOException e) {
            result += 900;
        }
        return result;
    }
}
