package com.velto.mid.impl.ujx.io.protocol.internal.wap;

import com.sun.cldc.io.NetworkConnectionBase;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/**
 * The internal stream connection under an HTTP connection in WAP mode: a
 * load over the phone's own HTTP stack. Opening takes one of the phone's
 * connection slots (an IOException when all are taken); the request body
 * is written before the load starts; once the HTTP connection has read the
 * response's headers, the body is read from here and the slot is given
 * back when it has been read to its end or the connection is closed.
 *
 * The natives let the calling thread wait while the answer is not there
 * yet and answer -2 then: the calls below repeat them.
 */
public class Protocol extends NetworkConnectionBase {
    /** read0's answer after a wait: call again. */
    private static final int AGAIN = -2;

    private boolean closed;
    private InputStream in;
    private OutputStream out;

    public Protocol() {
    }

    public void open(String name, int mode, boolean timeouts) throws IOException {
        open0(name, mode, timeouts);
    }

    /** Starts the load of `url` with the method, properties and body given so far. */
    public void connect(String url) throws IOException {
        if (url == null) {
            throw new NullPointerException();
        }
        connect0(url);
    }

    /** Appends request body bytes. */
    public void write(byte[] b, int off, int len) throws IOException {
        if (b == null) {
            throw new NullPointerException();
        }
        write0(b, off, len);
    }

    /** Up to len bytes of the body; -1 at its end. */
    public int read(byte[] b, int off, int len) throws IOException {
        if (b == null) {
            throw new NullPointerException();
        }
        if (len == 0 && off >= 0 && off <= b.length) {
            return 0;
        }
        int n;
        do {
            n = read0(b, off, len);
        } while (n == AGAIN);
        return n;
    }

    /** The next byte of the body (0 to 255); -1 at its end. */
    public int read() throws IOException {
        int n;
        do {
            n = read0(null, 0, 1);
        } while (n == AGAIN);
        return n;
    }

    public InputStream openInputStream() throws IOException {
        if (in == null) {
            in = new InputStream() {
                public int read() throws IOException {
                    return Protocol.this.read();
                }

                public int read(byte[] b, int off, int len) throws IOException {
                    return Protocol.this.read(b, off, len);
                }
            };
        }
        return in;
    }

    public OutputStream openOutputStream() throws IOException {
        if (out == null) {
            out = new OutputStream() {
                public void write(int b) throws IOException {
                    byte[] one = {(byte) b};
                    Protocol.this.write(one, 0, 1);
                }

                public void write(byte[] b, int off, int len) throws IOException {
                    Protocol.this.write(b, off, len);
                }
            };
        }
        return out;
    }

    public void close() throws IOException {
        if (!closed) {
            closed = true;
            close0();
        }
    }

    private native void open0(String name, int mode, boolean timeouts) throws IOException;

    private native void connect0(String url) throws IOException;

    private native int write0(byte[] b, int off, int len);

    private native int read0(byte[] b, int off, int len);

    private native void close0();
}
