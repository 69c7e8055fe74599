import com.sun.midp.io.j2me.http.WireClient;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;

// The wire-mode HTTP response fuzz target's Java half: one thread for the
// whole process that takes each input from the target (next), reads it as
// the response to a GET (and, when its first byte is odd, to a HEAD) with
// the HTTP client of the wire mode, reads the body to its end and hands
// back what came of it (done).
public class WireHarness {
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

    // 1: a response whose body was read to its end; 2: an IOException; 9: a
    // body longer than the input, or a header count or code out of range.
    static int run(byte[] data) {
        try {
            WireClient w = new WireClient("http://fuzz.invalid/");
            w.setRequestMethod(data.length > 0 && (data[0] & 1) != 0 ? "HEAD" : "GET");
            w.readFrom(new ByteArrayInputStream(data));
            int code = w.getResponseCode();
            if (code < 0 || code > 999 || w.getHeaderCount() > 100) {
                return 9;
            }
            for (int i = 0; i < w.getHeaderCount(); i++) {
                if (w.getHeaderKey(i) == null || w.getHeaderValue(i) == null) {
                    return 9;
                }
            }
            InputStream body = w.openInputStream();
            byte[] chunk = new byte[7];
            int total = 0;
            for (int n; (n = body.read(chunk, 0, chunk.length)) != -1;) {
                total += n;
                if (body.read() >= 0) {
                    total++;
                }
            }
            return total <= data.length ? 1 : 9;
        } catch (IOException e) {
            return 2;
        }
    }
}
