package javax.microedition.io;

import java.io.IOException;

/** No protocol of the platform serves the connection's scheme. */
public class ConnectionNotFoundException extends IOException {
    public ConnectionNotFoundException() {
    }

    public ConnectionNotFoundException(String s) {
        super(s);
    }
}
