import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;

// CRC-32 and Adler-32 written in Java over data-stream records and UTF-8
// bytes of texts.
public class Checksums {
    static int[] table = new int[256];

    static {
        for (int n = 0; n < 256; n++) {
            int c = n;
            for (int k = 0; k < 8; k++) {
                c = (c & 1) != 0 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
            }
            table[n] = c;
        }
    }

    static int crc32(byte[] b) {
        int c = 0xFFFFFFFF;
        for (int i = 0; i < b.length; i++) {
            c = table[(c ^ b[i]) & 0xFF] ^ (c >>> 8);
        }
        return ~c;
    }

    static int adler32(byte[] b) {
        int a = 1;
        int s = 0;
        for (int i = 0; i < b.length; i++) {
            a = (a + (b[i] & 0xFF)) % 65521;
            s = (s + a) % 65521;
        }
        return (s << 16) | a;
    }

    public static void main(String[] args) throws IOException {
        String[] texts = {"", "a", "abc", "message digest", "The quick brown fox jumps over the lazy dog",
                "\u00e9\u00e8\u00ea \u20ac\u20ac"};
        for (int i = 0; i < texts.length; i++) {
            byte[] utf8 = texts[i].getBytes("UTF-8");
            byte[] latin = texts[i].getBytes("ISO-8859-1");
            System.out.println(Integer.toHexString(crc32(utf8)) + " " + Integer.toHexString(adler32(utf8)) + " "
                    + Integer.toHexString(crc32(latin)));
        }
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        DataOutputStream out = new DataOutputStream(bytes);
        for (int i = 0; i < 1000; i++) {
            out.writeInt(i * i);
            out.writeUTF("record " + i);
            out.writeLong(-i * 1000000007L);
        }
        byte[] all = bytes.toByteArray();
        System.out.println(all.length + " " + Integer.toHexString(crc32(all)) + " " + Integer.toHexString(adler32(all)));
    }
}
