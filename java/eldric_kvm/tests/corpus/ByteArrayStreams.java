import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;

// ByteArrayOutputStream and ByteArrayInputStream: growth, reset, reads,
// skips, marks and their bounds.
public class ByteArrayStreams {
    public static void main(String[] args) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream(1);
        for (int i = 0; i < 300; i++) {
            out.write(i);
        }
        byte[] block = "block of text".getBytes();
        out.write(block, 6, 2);
        out.write(block);
        System.out.println(out.size() + " " + out.toByteArray()[299] + " " + out.toByteArray().length);
        out.reset();
        out.write(block, 0, 5);
        System.out.println(out.size() + " " + out.toString() + " " + out);
        try {
            out.write(block, 10, 5);
        } catch (IndexOutOfBoundsException e) {
            System.out.println("write past the array: IndexOutOfBoundsException");
        }
        try {
            new ByteArrayOutputStream(-1);
        } catch (IllegalArgumentException e) {
            System.out.println("negative size: IllegalArgumentException");
        }
        byte[] data = new byte[20];
        for (int i = 0; i < data.length; i++) {
            data[i] = (byte) (i * 13 - 100);
        }
        ByteArrayInputStream in = new ByteArrayInputStream(data);
        System.out.println(in.read() + " " + in.read() + " " + in.available() + " " + in.markSupported());
        in.mark(0);
        byte[] some = new byte[8];
        System.out.println(in.read(some, 2, 4) + " " + some[2] + " " + some[5] + " " + some[6]);
        System.out.println(in.skip(3) + " " + in.read() + " " + in.skip(-4) + " " + in.skip(100) + " " + in.read() + " "
                + in.read(some, 0, 3) + " " + in.read(some, 0, 0));
        in.reset();
        System.out.println(in.read() + " " + in.available());
        ByteArrayInputStream part = new ByteArrayInputStream(data, 5, 4);
        StringBuffer b = new StringBuffer();
        int c;
        while ((c = part.read()) != -1) {
            b.append(c).append(' ');
        }
        System.out.println(b + "" + part.available());
        part.reset();
        System.out.println(part.read() + " " + new ByteArrayInputStream(data, 18, 10).available());
        try {
            in.read(some, 5, 4);
        } catch (IndexOutOfBoundsException e) {
            System.out.println("read past the array: IndexOutOfBoundsException");
        }
        InputStream plain = new InputStream() {
            int left = 5;

            public int read() {
                return left-- > 0 ? 'a' + left : -1;
            }
        };
        byte[] got = new byte[10];
        System.out.println(plain.read(got) + " " + new String(got, 0, 5) + " " + plain.read(got) + " " + plain.available()
                + " " + plain.markSupported());
        try {
            plain.reset();
        } catch (IOException e) {
            System.out.println("reset: IOException");
        }
    }
}
