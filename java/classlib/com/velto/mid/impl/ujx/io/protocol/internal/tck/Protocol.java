package com.velto.mid.impl.ujx.io.protocol.internal.tck;

import com.sun.cldc.io.ConnectionBase;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/**
 * A plain TCP stream connection to the PC's network, named
 * "//host:port[;parameters]". It opens only while the emulator's raw CLDC
 * protocols are switched on; otherwise the open throws
 * ConnectionNotFoundException. A name without "//" or without a port (or
 * one above 65535, or longer than 99 bytes) is an IllegalArgumentException,
 * an empty host an InterruptedException; a host that does not resolve a
 * ConnectionNotFoundException, a refused connect an IOException.
 *
 * One input and one output stream can be opened; the socket closes once the
 * connection and every stream opened on it are closed. Reads and writes of
 * several threads on the same connection take their turns.
 *
 * The natives never wait themselves: while the socket is not ready they
 * answer WAIT (an open leaves CONNECTING in handle), the thread waits, and
 * it calls again when the answer is in.
 */
public class Protocol extends ConnectionBase {
    private static final int WAIT = -2;
    private static final int CONNECTING = -2;

    /** The socket, -1 when closed (CONNECTING while it connects). */
    private int handle = -1;
    /** The natives' record of the connection, 0 for none. */
    private int conn;

    private final Object readLock = new Object();
    private final Object writeLock = new Object();
    private boolean opened;
    private boolean closed;
    private boolean inputOpened;
    private boolean outputOpened;
    private int users;

    public Protocol() {
    }

    public void open(String name, int mode, boolean timeouts) throws IOException {
        if (opened) {
            throw new IOException("already open");
        }
        open0(name, mode, timeouts);
        while (handle == CONNECTING) {
            open0(name, mode, timeouts);
        }
        if (handle < 0) {
            throw new IOException("connection closed while it opened");
        }
        opened = true;
        users = 1;
    }

    /** Up to len bytes into b at off; -1 at the end of the stream. */
    public int read(byte[] b, int off, int len) throws IOException {
        if (b == null) {
            throw new NullPointerException();
        }
        if (off < 0 || len < 0 || off > b.length || len > b.length - off) {
            throw new IndexOutOfBoundsException();
        }
        if (len == 0) {
            return 0;
        }
        synchronized (readLock) {
            int n;
            do {
                n = read0(b, off, len);
            } while (n == WAIT);
            return n;
        }
    }

    /** One byte, 0 to 255; -1 at the end of the stream. */
    public int read() throws IOException {
        synchronized (readLock) {
            int n;
            do {
                n = read0(null, 0, 0);
            } while (n == WAIT);
            return n;
        }
    }

    public void write(byte[] b, int off, int len) throws IOException {
        if (b == null) {
            throw new NullPointerException();
        }
        if (off < 0 || len < 0 || off > b.length || len > b.length - off) {
            throw new IndexOutOfBoundsException();
        }
        if (len == 0) {
            return;
        }
        synchronized (writeLock) {
            int n;
            do {
                n = write0(b, off, len);
            } while (n == WAIT);
        }
    }

    public void write(int b) throws IOException {
        synchronized (writeLock) {
            int n;
            do {
                n = write0(null, b, 1);
            } while (n == WAIT);
        }
    }

    public int available() throws IOException {
        return available0();
    }

    private void ensureOpen() throws IOException {
        if (!opened || closed) {
            throw new IOException("connection closed");
        }
    }

    public synchronized InputStream openInputStream() throws IOException {
        ensureOpen();
        if (inputOpened) {
            throw new IOException("input stream already opened");
        }
        inputOpened = true;
        users++;
        return new SocketInput(this);
    }

    public synchronized OutputStream openOutputStream() throws IOException {
        ensureOpen();
        if (outputOpened) {
            throw new IOException("output stream already opened");
        }
        outputOpened = true;
        users++;
        return new SocketOutput(this);
    }

    /** One user (the connection or a stream) is done. */
    synchronized void release() throws IOException {
        if (users > 0 && --users == 0) {
            close0();
        }
    }

    public synchronized void close() throws IOException {
        if (!opened || closed) {
            return;
        }
        closed = true;
        release();
    }

    /** Closes the socket at once, whatever streams are open (the HTTP client's end). */
    public synchronized void closeAll() throws IOException {
        closed = true;
        users = 0;
        close0();
    }

    private native void open0(String name, int mode, boolean timeouts) throws IOException;

    private native int read0(byte[] b, int off, int len) throws IOException;

    private native int write0(byte[] b, int off, int len) throws IOException;

    private native int available0() throws IOException;

    private native void close0() throws IOException;

    private static final class SocketInput extends InputStream {
        private final Protocol p;
        private boolean done;

        SocketInput(Protocol p) {
            this.p = p;
        }

        public int read() throws IOException {
            if (done) {
                throw new IOException("stream closed");
            }
            return p.read();
        }

        public int read(byte[] b, int off, int len) throws IOException {
            if (done) {
                throw new IOException("stream closed");
            }
            return p.read(b, off, len);
        }

        public int available() throws IOException {
            return done ? 0 : p.available();
        }

        public void close() throws IOException {
            if (done) {
                return;
            }
            done = true;
            p.release();
        }
    }

    private static final class SocketOutput extends OutputStream {
        private final Protocol p;
        private boolean done;

        SocketOutput(Protocol p) {
            this.p = p;
        }

        public void write(int b) throws IOException {
            if (done) {
                throw new IOException("stream closed");
            }
            p.write(b);
        }

        public void write(byte[] b, int off, int len) throws IOException {
            if (done) {
                throw new IOException("stream closed");
            }
            p.write(b, off, len);
        }

        public void close() throws IOException {
            if (done) {
                return;
            }
            done = true;
            p.release();
        }
    }
}
