import java.io.IOException;
import javax.microedition.io.ConnectionNotFoundException;
import javax.microedition.io.Connector;

// Connector.open on names it must refuse, one line each.
public class ConnectorProbe {
    static void open(String name, int mode) {
        try {
            Connector.open(name, mode);
            System.out.println(name + ": opened");
        } catch (ConnectionNotFoundException e) {
            System.out.println(name + ": ConnectionNotFoundException");
        } catch (IllegalArgumentException e) {
            System.out.println(name + ": IllegalArgumentException");
        } catch (IOException e) {
            System.out.println(name + ": IOException");
        }
    }

    public static void main(String[] args) {
        open("nosuch://host/", Connector.READ);
        open("HTTP://127.0.0.1/", Connector.READ_WRITE);
        open("socket://127.0.0.1:80", Connector.WRITE);
        open("noscheme", Connector.READ);
        open(":empty", Connector.READ);
        open("bad scheme://x", Connector.READ);
        open("http://x", 0);
        open("http://x", 4);
        open(null, Connector.READ);
        try {
            Connector.openInputStream("nosuch:x");
        } catch (IOException e) {
            System.out.println("openInputStream: " + e.getClass().getName());
        }
        try {
            Connector.openDataOutputStream("nosuch:x");
        } catch (IOException e) {
            System.out.println("openDataOutputStream: " + e.getClass().getName());
        }
        System.out.println(System.getProperty("microedition.encoding") + " "
                + System.getProperty("microedition.configuration") + " " + System.getProperty("no.such"));
    }
}
