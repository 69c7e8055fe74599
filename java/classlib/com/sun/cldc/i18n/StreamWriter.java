package com.sun.cldc.i18n;

import java.io.IOException;
import java.io.OutputStream;
import java.io.Writer;

/** A writer of characters in one encoding to a byte stream. */
public abstract class StreamWriter extends Writer {
    protected OutputStream out;

    public StreamWriter() {
    }

    public StreamWriter open(OutputStream out, String enc) {
        this.out = out;
        return this;
    }

    public void flush() throws IOException {
        out.flush();
    }

    public void close() throws IOException {
        out.close();
    }
}
