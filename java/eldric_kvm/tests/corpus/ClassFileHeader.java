import java.io.DataInputStream;
import java.io.IOException;

// A class file of the class path read with DataInputStream: magic,
// version, and the constant pool's entry kinds counted.
public class ClassFileHeader {
    public static void main(String[] args) throws IOException {
        DataInputStream in = new DataInputStream(ClassFileHeader.class.getResourceAsStream("/ClassFileHeader.class"));
        System.out.println(Integer.toHexString(in.readInt()) + " " + in.readUnsignedShort() + " " + in.readUnsignedShort());
        int count = in.readUnsignedShort();
        int[] kinds = new int[19];
        int utf8Chars = 0;
        for (int i = 1; i < count; i++) {
            int tag = in.readUnsignedByte();
            kinds[tag]++;
            switch (tag) {
            case 1:
                utf8Chars += in.readUTF().length();
                break;
            case 3:
            case 4:
                in.readInt();
                break;
            case 5:
            case 6:
                in.readLong();
                i++;
                break;
            case 7:
            case 8:
            case 16:
                in.readUnsignedShort();
                break;
            case 15:
                in.readUnsignedByte();
                in.readUnsignedShort();
                break;
            default:
                in.readInt();
                break;
            }
        }
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < kinds.length; i++) {
            if (kinds[i] > 0) {
                b.append(i).append('x').append(kinds[i]).append(' ');
            }
        }
        System.out.println(count + " " + b + utf8Chars + " " + Integer.toHexString(in.readUnsignedShort()));
        in.close();
    }
}
