import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStreamWriter;

// A Base64 encoder and decoder written with StringBuffer, byte arrays and
// the UTF-8 writer, round trips of texts and of every byte value.
public class Base64Codec {
    static final String ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    static String encode(byte[] data) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < data.length; i += 3) {
            int n = (data[i] & 0xFF) << 16;
            if (i + 1 < data.length) {
                n |= (data[i + 1] & 0xFF) << 8;
            }
            if (i + 2 < data.length) {
                n |= data[i + 2] & 0xFF;
            }
            b.append(ALPHABET.charAt(n >> 18)).append(ALPHABET.charAt((n >> 12) & 63));
            b.append(i + 1 < data.length ? ALPHABET.charAt((n >> 6) & 63) : '=');
            b.append(i + 2 < data.length ? ALPHABET.charAt(n & 63) : '=');
        }
        return b.toString();
    }

    static byte[] decode(String s) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (int i = 0; i + 3 < s.length(); i += 4) {
            int n = 0;
            int pad = 0;
            for (int j = 0; j < 4; j++) {
                char c = s.charAt(i + j);
                n <<= 6;
                if (c == '=') {
                    pad++;
                } else {
                    n |= ALPHABET.indexOf(c);
                }
            }
            out.write(n >> 16);
            if (pad < 2) {
                out.write(n >> 8);
            }
            if (pad < 1) {
                out.write(n);
            }
        }
        return out.toByteArray();
    }

    static byte[] utf8(String s) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        OutputStreamWriter w = new OutputStreamWriter(bytes, "UTF-8");
        w.write(s);
        w.close();
        return bytes.toByteArray();
    }

    public static void main(String[] args) throws IOException {
        String[] texts = {"", "f", "fo", "foo", "foob", "fooba", "foobar", "Gr\u00fc\u00dfe \u20ac \u2603"};
        for (int i = 0; i < texts.length; i++) {
            String encoded = encode(utf8(texts[i]));
            System.out.println("[" + encoded + "] " + new String(decode(encoded), "UTF-8").equals(texts[i]));
        }
        byte[] all = new byte[256];
        for (int i = 0; i < 256; i++) {
            all[i] = (byte) i;
        }
        String encoded = encode(all);
        byte[] back = decode(encoded);
        boolean same = back.length == all.length;
        for (int i = 0; same && i < all.length; i++) {
            same = back[i] == all[i];
        }
        System.out.println(encoded.length() + " " + encoded.hashCode() + " " + same);
    }
}
