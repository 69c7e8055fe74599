import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.util.Random;

// Seeded random records written by DataOutputStream and read back by
// DataInputStream; the bytes' digest and every value read.
public class RandomDataStreams {
    static String text(Random r) {
        int length = (r.nextInt() >>> 1) % 20;
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < length; i++) {
            int kind = (r.nextInt() >>> 1) % 4;
            int c = r.nextInt() >>> 1;
            b.append((char) (kind == 0 ? c % 0x80 : kind == 1 ? 0x80 + c % 0x780 : kind == 2 ? 0x800 + c % 0xD000 : 0xE000 + c % 0x2000));
        }
        return b.toString();
    }

    public static void main(String[] args) throws IOException {
        Random r = new Random(31337);
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        DataOutputStream out = new DataOutputStream(bytes);
        int[] kinds = new int[2000];
        long written = 0;
        Random values = new Random(424242);
        for (int i = 0; i < kinds.length; i++) {
            kinds[i] = (r.nextInt() >>> 1) % 7;
            switch (kinds[i]) {
            case 0:
                out.writeInt(values.nextInt());
                break;
            case 1:
                out.writeLong(values.nextLong());
                break;
            case 2:
                out.writeShort(values.nextInt());
                break;
            case 3:
                out.writeChar(values.nextInt());
                break;
            case 4:
                out.writeBoolean((values.nextInt() & 1) != 0);
                break;
            case 5:
                out.writeByte(values.nextInt());
                break;
            default:
                out.writeUTF(text(values));
                break;
            }
        }
        byte[] data = bytes.toByteArray();
        for (int i = 0; i < data.length; i++) {
            written = written * 31 + data[i];
        }
        System.out.println(data.length + " bytes, digest " + written);
        DataInputStream in = new DataInputStream(new ByteArrayInputStream(data));
        long read = 0;
        for (int i = 0; i < kinds.length; i++) {
            switch (kinds[i]) {
            case 0:
                read = read * 31 + in.readInt();
                break;
            case 1:
                read = read * 31 + in.readLong();
                break;
            case 2:
                read = read * 31 + in.readShort();
                break;
            case 3:
                read = read * 31 + in.readChar();
                break;
            case 4:
                read = read * 31 + (in.readBoolean() ? 1 : 2);
                break;
            case 5:
                read = read * 31 + in.readByte();
                break;
            default:
                read = read * 31 + in.readUTF().hashCode();
                break;
            }
        }
        System.out.println("read digest " + read + ", left " + in.available());
    }
}
