import java.io.IOException;
import java.io.InputStream;

// Class.getResourceAsStream: a class file of the class path by its
// absolute name and by a name relative to the class's package, and names
// that are not there.
public class ClassResources {
    static void show(String name) throws IOException {
        InputStream in = ClassResources.class.getResourceAsStream(name);
        if (in == null) {
            System.out.println(name + ": none");
            return;
        }
        int length = 0;
        int magic = 0;
        int c;
        while ((c = in.read()) != -1) {
            if (length < 4) {
                magic = (magic << 8) | c;
            }
            length++;
        }
        in.close();
        System.out.println(name + ": " + Integer.toHexString(magic) + " " + (length > 100));
    }

    public static void main(String[] args) throws IOException {
        show("/ClassResources.class");
        show("ClassResources.class");
        show("/Radixes.class");
        show("/NoSuchThing.class");
        show("no/such/Thing.class");
        try {
            ClassResources.class.getResourceAsStream(null);
        } catch (NullPointerException e) {
            System.out.println("null: NullPointerException");
        }
    }
}
