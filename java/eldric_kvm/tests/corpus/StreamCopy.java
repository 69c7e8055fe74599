import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

// Copies between streams with buffers of several sizes, through an input
// stream that hands out a few bytes at a time and an output stream that
// counts.
public class StreamCopy {
    static final class Trickle extends InputStream {
        private final InputStream in;
        private int turn;

        Trickle(InputStream in) {
            this.in = in;
        }

        public int read() throws IOException {
            return in.read();
        }

        public int read(byte[] b, int off, int len) throws IOException {
            turn++;
            return in.read(b, off, Math.min(len, 1 + turn % 5));
        }
    }

    static final class Counting extends OutputStream {
        long bytes;
        int writes;
        long sum;

        public void write(int b) {
            bytes++;
            writes++;
            sum = sum * 31 + (b & 0xFF);
        }

        public void write(byte[] b, int off, int len) {
            writes++;
            bytes += len;
            for (int i = 0; i < len; i++) {
                sum = sum * 31 + (b[off + i] & 0xFF);
            }
        }
    }

    static long copy(InputStream in, OutputStream out, int size) throws IOException {
        byte[] buffer = new byte[size];
        long total = 0;
        for (int n; (n = in.read(buffer)) != -1;) {
            out.write(buffer, 0, n);
            total += n;
        }
        return total;
    }

    public static void main(String[] args) throws IOException {
        byte[] data = new byte[5000];
        for (int i = 0; i < data.length; i++) {
            data[i] = (byte) (i * 31 + (i >> 7));
        }
        int[] sizes = {1, 7, 64, 4096, 10000};
        for (int i = 0; i < sizes.length; i++) {
            Counting plain = new Counting();
            long n = copy(new ByteArrayInputStream(data), plain, sizes[i]);
            Counting trickled = new Counting();
            long m = copy(new Trickle(new ByteArrayInputStream(data)), trickled, sizes[i]);
            ByteArrayOutputStream out = new ByteArrayOutputStream(3);
            copy(new ByteArrayInputStream(data, 100, 1000), out, sizes[i]);
            System.out.println(sizes[i] + ": " + n + " " + plain.sum + " " + m + " " + trickled.sum + " " + (plain.sum == trickled.sum)
                    + " " + out.size() + " " + out.toByteArray()[999]);
        }
        Trickle t = new Trickle(new ByteArrayInputStream(data));
        System.out.println(t.skip(4000) + " " + t.skip(2000) + " " + t.available() + " " + t.read());
    }
}
