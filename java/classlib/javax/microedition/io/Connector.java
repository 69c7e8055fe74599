package javax.microedition.io;

import com.sun.cldc.io.ConnectionBase;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/**
 * Opens connections by name, "scheme:target;parameters": the scheme chooses
 * the protocol class in the table below, which is given the rest of the
 * name. A scheme the table does not have, or whose class is not present,
 * is a ConnectionNotFoundException.
 */
public class Connector {
    public static final int READ = 1;
    public static final int WRITE = 2;
    public static final int READ_WRITE = 3;

    /** Scheme, protocol class; the phone's protocols come with their natives. */
    private static final String[] PROTOCOLS = {
        "http", "com.sun.midp.io.j2me.http.Protocol",
        "socket", "com.sun.midp.io.j2me.socket.Protocol",
    };

    private Connector() {
    }

    public static Connection open(String name) throws IOException {
        return open(name, READ_WRITE, false);
    }

    public static Connection open(String name, int mode) throws IOException {
        return open(name, mode, false);
    }

    public static Connection open(String name, int mode, boolean timeouts) throws IOException {
        if (name == null) {
            throw new IllegalArgumentException("Null URL");
        }
        if (mode != READ && mode != WRITE && mode != READ_WRITE) {
            throw new IllegalArgumentException("Illegal mode");
        }
        int colon = name.indexOf(':');
        if (colon < 1) {
            throw new IllegalArgumentException("no ':' in URL");
        }
        String scheme = name.substring(0, colon).toLowerCase();
        for (int i = 0; i < scheme.length(); i++) {
            char c = scheme.charAt(i);
            if (!(c >= 'a' && c <= 'z' || c >= '0' && c <= '9' || c == '+' || c == '-' || c == '.')) {
                throw new IllegalArgumentException("Invalid protocol name");
            }
        }
        String className = null;
        for (int i = 0; i < PROTOCOLS.length; i += 2) {
            if (PROTOCOLS[i].equals(scheme)) {
                className = PROTOCOLS[i + 1];
            }
        }
        if (className == null) {
            throw new ConnectionNotFoundException("The requested protocol does not exist " + name);
        }
        ConnectionBase connection;
        try {
            connection = (ConnectionBase) Class.forName(className).newInstance();
        } catch (ClassNotFoundException e) {
            throw new ConnectionNotFoundException("The requested protocol does not exist " + name);
        } catch (InstantiationException e) {
            throw new ConnectionNotFoundException("The requested protocol cannot be made " + name);
        } catch (IllegalAccessException e) {
            throw new ConnectionNotFoundException("The requested protocol cannot be made " + name);
        } catch (ClassCastException e) {
            throw new ConnectionNotFoundException("The requested protocol is not a connection " + name);
        } catch (LinkageError e) {
            throw new ConnectionNotFoundException("The requested protocol cannot be made " + name);
        }
        try {
            connection.open(name.substring(colon + 1), mode, timeouts);
        } catch (LinkageError e) {
            // The protocol's classes are there, but not the natives they
            // need of this VM.
            throw new ConnectionNotFoundException("The requested protocol is not available " + name);
        }
        return connection;
    }

    private static Connection input(String name) throws IOException {
        Connection c = open(name, READ);
        if (!(c instanceof InputConnection)) {
            c.close();
            throw new IllegalArgumentException("not an input connection");
        }
        return c;
    }

    private static Connection output(String name) throws IOException {
        Connection c = open(name, WRITE);
        if (!(c instanceof OutputConnection)) {
            c.close();
            throw new IllegalArgumentException("not an output connection");
        }
        return c;
    }

    /** The stream stays usable once the connection behind it is closed. */
    public static DataInputStream openDataInputStream(String name) throws IOException {
        Connection c = input(name);
        try {
            return ((InputConnection) c).openDataInputStream();
        } finally {
            c.close();
        }
    }

    public static DataOutputStream openDataOutputStream(String name) throws IOException {
        Connection c = output(name);
        try {
            return ((OutputConnection) c).openDataOutputStream();
        } finally {
            c.close();
        }
    }

    public static InputStream openInputStream(String name) throws IOException {
        return openDataInputStream(name);
    }

    public static OutputStream openOutputStream(String name) throws IOException {
        return openDataOutputStream(name);
    }
}
