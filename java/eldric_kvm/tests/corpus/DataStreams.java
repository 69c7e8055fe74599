import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.EOFException;
import java.io.IOException;
import java.io.UTFDataFormatException;

// DataOutputStream and DataInputStream round trips, writeUTF's bytes for
// characters of one, two and three bytes, and readUTF on data that is cut
// or malformed.
public class DataStreams {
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

    static void readBack(String label, byte[] data) {
        try {
            DataInputStream in = new DataInputStream(new ByteArrayInputStream(data));
            String s = in.readUTF();
            System.out.println(label + ": read " + codes(s) + "left " + in.available());
        } catch (UTFDataFormatException e) {
            System.out.println(label + ": UTFDataFormatException");
        } catch (EOFException e) {
            System.out.println(label + ": EOFException");
        } catch (IOException e) {
            System.out.println(label + ": IOException");
        }
    }

    public static void main(String[] args) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        DataOutputStream out = new DataOutputStream(bytes);
        out.writeBoolean(true);
        out.writeBoolean(false);
        out.writeByte(-1);
        out.writeByte(0x180);
        out.writeShort(-2);
        out.writeShort(0x12345);
        out.writeChar(0xFFFF);
        out.writeInt(Integer.MIN_VALUE);
        out.writeInt(0x01020304);
        out.writeLong(Long.MIN_VALUE + 5);
        out.writeLong(-1L);
        out.writeChars("hi\u1234");
        String[] texts = {"", "plain", "\u0000", "\u007f\u0080", "\u00e9t\u00e9", "\u07ff\u0800", "\u20ac\uffff",
                "a\u00e9\u20ac\ud83d\ude00"};
        for (int i = 0; i < texts.length; i++) {
            out.writeUTF(texts[i]);
        }
        out.write(new byte[] {9, 8, 7}, 1, 2);
        out.flush();
        byte[] data = bytes.toByteArray();
        System.out.println(data.length + " " + bytes.size() + " " + hex(data));
        DataInputStream in = new DataInputStream(new ByteArrayInputStream(data));
        System.out.println(in.readBoolean() + " " + in.readBoolean() + " " + in.readByte() + " " + in.readUnsignedByte()
                + " " + in.readShort() + " " + in.readUnsignedShort() + " " + (int) in.readChar() + " " + in.readInt()
                + " " + in.readInt() + " " + in.readLong() + " " + in.readLong());
        System.out.println(codes("" + in.readChar() + in.readChar() + in.readChar()));
        for (int i = 0; i < texts.length; i++) {
            String s = in.readUTF();
            System.out.println(s.equals(texts[i]) + " " + codes(s));
        }
        byte[] two = new byte[2];
        in.readFully(two);
        System.out.println(hex(two) + " " + in.available() + " " + in.read());
        try {
            in.readInt();
        } catch (EOFException e) {
            System.out.println("readInt at the end: EOFException");
        }
        for (int i = 0; i < texts.length; i++) {
            ByteArrayOutputStream one = new ByteArrayOutputStream();
            new DataOutputStream(one).writeUTF(texts[i]);
            System.out.println("utf " + hex(one.toByteArray()));
        }
        readBack("length past the data", new byte[] {0, 5, 'a', 'b'});
        readBack("lone continuation byte", new byte[] {0, 3, 'a', (byte) 0x80, 'b'});
        readBack("cut 3-byte sequence", new byte[] {0, 2, (byte) 0xE2, (byte) 0x82});
        readBack("cut 2-byte sequence", new byte[] {0, 1, (byte) 0xC3});
        readBack("bad second byte", new byte[] {0, 2, (byte) 0xC3, 'x'});
        readBack("bad third byte", new byte[] {0, 3, (byte) 0xE2, (byte) 0x82, 'x'});
        readBack("four-byte lead", new byte[] {0, 4, (byte) 0xF0, (byte) 0x9F, (byte) 0x98, (byte) 0x80});
        readBack("no length", new byte[] {0});
        readBack("empty", new byte[] {0, 0, 'z'});
        readBack("nul in two bytes", new byte[] {0, 2, (byte) 0xC0, (byte) 0x80});
        readBack("3-byte then more", new byte[] {0, 3, (byte) 0xE2, (byte) 0x82, (byte) 0xAC, 'q'});
        StringBuffer longText = new StringBuffer();
        for (int i = 0; i < 21845; i++) {
            longText.append('\u20ac');
        }
        ByteArrayOutputStream big = new ByteArrayOutputStream();
        DataOutputStream bigOut = new DataOutputStream(big);
        bigOut.writeUTF(longText.toString());
        System.out.println("65535 bytes: " + big.size());
        longText.append('x');
        try {
            bigOut.writeUTF(longText.toString());
        } catch (UTFDataFormatException e) {
            System.out.println("65536 bytes: UTFDataFormatException, " + big.size());
        }
        DataInputStream skipping = new DataInputStream(new ByteArrayInputStream(new byte[] {1, 2, 3, 4, 5}));
        System.out.println(skipping.skipBytes(2) + " " + skipping.read() + " " + skipping.skipBytes(10) + " " + skipping.read());
    }
}
