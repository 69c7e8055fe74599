package com.sun.midp.io.j2me.http;

import java.io.IOException;
import java.io.InputStream;

/**
 * The HTTP/1.1 client of the wire mode, over a socket connection to the
 * URL's host and port. Protocol drives it in this order: the constructor
 * (nothing is opened yet), setRequestMethod, setRequestProperty for each
 * property, write for the request body, connect (sends the request, reads
 * the status line and every header), then the response getters and
 * openInputStream (the body), and close.
 */
public class WireClient {
    public WireClient(String url) throws IOException {
    }

    public void setRequestMethod(String method) {
    }

    public void setRequestProperty(String key, String value) {
    }

    /** Appends request body bytes; sent with connect. */
    public void write(byte[] b, int off, int len) throws IOException {
    }

    /** Sends the request and reads the response's status line and headers. */
    public void connect() throws IOException {
        throw new IOException("HTTP over the wire is not available");
    }

    public int getResponseCode() {
        return 0;
    }

    public String getResponseMessage() {
        return "";
    }

    public int getHeaderCount() {
        return 0;
    }

    public String getHeaderKey(int n) {
        return null;
    }

    public String getHeaderValue(int n) {
        return null;
    }

    /** The response body; -1 at its end. */
    public InputStream openInputStream() throws IOException {
        throw new IOException("HTTP over the wire is not available");
    }

    public void close() throws IOException {
    }
}
