package com.sun.cldc.io;

import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import javax.microedition.io.StreamConnection;

/**
 * The base of the protocol classes that Connector makes: made by name with
 * no arguments, then opened on the part of the name after the scheme.
 * Streams are opened once each; the data streams wrap them.
 */
public abstract class ConnectionBase implements StreamConnection {
    protected ConnectionBase() {
    }

    /** Opens the connection; `name` is what follows "scheme:". */
    public abstract void open(String name, int mode, boolean timeouts) throws IOException;

    public InputStream openInputStream() throws IOException {
        throw new IOException("no input stream on this connection");
    }

    public OutputStream openOutputStream() throws IOException {
        throw new IOException("no output stream on this connection");
    }

    public DataInputStream openDataInputStream() throws IOException {
        return new DataInputStream(openInputStream());
    }

    public DataOutputStream openDataOutputStream() throws IOException {
        return new DataOutputStream(openOutputStream());
    }

    public void close() throws IOException {
    }
}
