package com.sun.midp.io;

import java.io.IOException;
import java.io.InputStream;

/**
 * A resource of the suite's class path as a stream: a JAR entry, or a file
 * of a class path folder (never a class file, never outside its folder).
 */
public class ResourceInputStream extends InputStream {
    private byte[] data;
    private int position;

    public ResourceInputStream(String name) throws IOException {
        data = (byte[]) open(name);
    }

    public int read() throws IOException {
        if (data == null) {
            throw new IOException();
        }
        return position < data.length ? data[position++] & 0xFF : -1;
    }

    public int available() throws IOException {
        if (data == null) {
            throw new IOException();
        }
        return data.length - position;
    }

    public void close() throws IOException {
        if (data == null) {
            throw new IOException();
        }
        data = null;
    }

    private static native Object open(String name) throws IOException;
}
