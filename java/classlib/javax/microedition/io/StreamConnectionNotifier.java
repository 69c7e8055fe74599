package javax.microedition.io;

import java.io.IOException;

/** Waits for stream connections to be made to it. */
public interface StreamConnectionNotifier extends Connection {
    StreamConnection acceptAndOpen() throws IOException;
}
