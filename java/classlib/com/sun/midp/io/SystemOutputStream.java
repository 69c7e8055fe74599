package com.sun.midp.io;

import java.io.OutputStream;

/**
 * The console as a stream of bytes.
 */
public class SystemOutputStream extends OutputStream {
    public SystemOutputStream() {
    }

    public void write(int b) {
        putchar(b & 0xFF);
    }

    /** One character to the console. */
    private static native void putchar(int c);
}
