package com.sun.cldc.i18n;

import java.io.IOException;
import java.io.InputStream;
import java.io.Reader;

/** A reader of the characters of one encoding from a byte stream. */
public abstract class StreamReader extends Reader {
    protected InputStream in;

    public StreamReader() {
    }

    public StreamReader open(InputStream in, String enc) {
        this.in = in;
        return this;
    }

    public boolean ready() throws IOException {
        return in.available() > 0;
    }

    public void close() throws IOException {
        in.close();
    }
}
