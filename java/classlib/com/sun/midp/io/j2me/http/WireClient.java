package com.sun.midp.io.j2me.http;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.util.Vector;
import javax.microedition.io.Connector;
import javax.microedition.io.StreamConnection;

/**
 * The HTTP/1.1 client of the wire mode, over a socket connection to the
 * URL's host and port (so it opens only while the raw protocols are
 * switched on; otherwise connect throws ConnectionNotFoundException).
 * Protocol drives it in this order: the constructor (nothing is opened
 * yet), setRequestMethod, setRequestProperty for each property, write for
 * the request body, connect (sends the request, reads the status line and
 * every header), then the response getters and openInputStream (the body),
 * and close.
 *
 * The request: the method, the path and query, "HTTP/1.1"; a Host header
 * unless the properties give one; the properties in the order set (a later
 * one of the same name replaces the earlier); Content-Length for a body
 * (or a POST); "Connection: close".
 *
 * The response is read within bounds: a status line or header line of more
 * than 8192 bytes, more than 100 headers, a status line that is no
 * "HTTP/x.y code [message]" or a malformed length or chunk size is an
 * IOException. The body ends at its Content-Length, with the last chunk of
 * a chunked body, or when the server closes; a HEAD request and the codes
 * 1xx, 204 and 304 have none.
 */
public class WireClient {
    private static final int LINE_MAX = 8192;
    private static final int HEADERS_MAX = 100;

    private final String host;
    private final int port;
    private final String path;
    private String method = "GET";
    private final Vector keys = new Vector();
    private final Vector values = new Vector();
    private final ByteArrayOutputStream body = new ByteArrayOutputStream();
    private StreamConnection socket;
    private InputStream in;

    private int code;
    private String message = "";
    private final Vector headerKeys = new Vector();
    private final Vector headerValues = new Vector();
    private InputStream bodyStream;

    /** `url`: "http://host[:port][/path][?query][#ref]". */
    public WireClient(String url) throws IOException {
        if (url == null || !url.regionMatches(true, 0, "http://", 0, 7)) {
            throw new IllegalArgumentException("not an http URL");
        }
        String rest = url.substring(7);
        int hash = rest.indexOf('#');
        if (hash >= 0) {
            rest = rest.substring(0, hash);
        }
        int end = rest.length();
        for (int i = 0; i < rest.length(); i++) {
            char c = rest.charAt(i);
            if (c == '/' || c == '?') {
                end = i;
                break;
            }
        }
        String authority = rest.substring(0, end);
        String p = rest.substring(end);
        if (p.length() == 0 || p.charAt(0) == '?') {
            p = "/" + p;
        }
        int colon = authority.lastIndexOf(':');
        int n = 80;
        if (colon >= 0) {
            String digits = authority.substring(colon + 1);
            authority = authority.substring(0, colon);
            if (digits.length() > 0) {
                try {
                    n = Integer.parseInt(digits);
                } catch (NumberFormatException e) {
                    throw new IllegalArgumentException("bad port in " + url);
                }
                if (n < 0 || n > 65535) {
                    throw new IllegalArgumentException("bad port in " + url);
                }
            }
        }
        if (authority.length() == 0) {
            throw new IllegalArgumentException("no host in " + url);
        }
        for (int i = 0; i < p.length(); i++) {
            char c = p.charAt(i);
            if (c <= ' ' || c >= 0x7F) {
                throw new IllegalArgumentException("bad character in " + url);
            }
        }
        host = authority;
        port = n;
        path = p;
    }

    public void setRequestMethod(String method) {
        if (method != null) {
            this.method = method;
        }
    }

    /** Names and values with a line break in them are refused. */
    public void setRequestProperty(String key, String value) {
        if (key == null || value == null || !token(key) || value.indexOf('\r') >= 0 || value.indexOf('\n') >= 0) {
            throw new IllegalArgumentException("bad request property");
        }
        for (int i = 0; i < keys.size(); i++) {
            if (same((String) keys.elementAt(i), key)) {
                values.setElementAt(value, i);
                return;
            }
        }
        keys.addElement(key);
        values.addElement(value);
    }

    /** Equal but for the case of ASCII letters. */
    static boolean same(String a, String b) {
        return a.length() == b.length() && a.regionMatches(true, 0, b, 0, b.length());
    }

    private static boolean token(String s) {
        if (s.length() == 0) {
            return false;
        }
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c <= ' ' || c >= 0x7F || c == ':') {
                return false;
            }
        }
        return true;
    }

    /** Appends request body bytes; sent with connect. */
    public void write(byte[] b, int off, int len) throws IOException {
        body.write(b, off, len);
    }

    private boolean has(String key) {
        for (int i = 0; i < keys.size(); i++) {
            if (same((String) keys.elementAt(i), key)) {
                return true;
            }
        }
        return false;
    }

    /** Sends the request and reads the response's status line and headers. */
    public void connect() throws IOException {
        socket = (StreamConnection) Connector.open("socket://" + host + ":" + port);
        try {
            OutputStream out = socket.openOutputStream();
            StringBuffer r = new StringBuffer();
            r.append(method).append(' ').append(path).append(" HTTP/1.1\r\n");
            if (!has("Host")) {
                r.append("Host: ").append(host);
                if (port != 80) {
                    r.append(':').append(port);
                }
                r.append("\r\n");
            }
            for (int i = 0; i < keys.size(); i++) {
                String k = (String) keys.elementAt(i);
                if (same(k, "Content-Length") || same(k, "Connection")) {
                    continue;
                }
                r.append(k).append(": ").append((String) values.elementAt(i)).append("\r\n");
            }
            byte[] data = body.toByteArray();
            if (data.length > 0 || method.equals("POST")) {
                r.append("Content-Length: ").append(data.length).append("\r\n");
            }
            r.append("Connection: close\r\n\r\n");
            String head = r.toString();
            byte[] bytes = new byte[head.length()];
            for (int i = 0; i < bytes.length; i++) {
                bytes[i] = (byte) head.charAt(i);
            }
            out.write(bytes, 0, bytes.length);
            if (data.length > 0) {
                out.write(data, 0, data.length);
            }
            out.close();
            readFrom(socket.openInputStream());
        } catch (IOException e) {
            close();
            throw e;
        }
    }

    /**
     * Reads a response from the stream: the status line and the headers now,
     * the body through openInputStream. What connect does once the request
     * is out.
     */
    public void readFrom(InputStream stream) throws IOException {
        in = stream;
        String status = line();
        while (status.length() == 0) {
            status = line();
        }
        if (!status.startsWith("HTTP/") || status.length() < 12 || status.charAt(8) != ' ') {
            throw new IOException("bad status line");
        }
        for (int i = 9; i < 12; i++) {
            char c = status.charAt(i);
            if (c < '0' || c > '9') {
                throw new IOException("bad status code");
            }
        }
        if (status.length() > 12 && status.charAt(12) != ' ') {
            throw new IOException("bad status line");
        }
        code = Integer.parseInt(status.substring(9, 12));
        message = status.length() > 13 ? status.substring(13) : "";
        for (;;) {
            String h = line();
            if (h.length() == 0) {
                break;
            }
            if ((h.charAt(0) == ' ' || h.charAt(0) == '\t') && headerValues.size() > 0) {
                // A continuation line joins the header before it.
                int last = headerValues.size() - 1;
                headerValues.setElementAt((String) headerValues.elementAt(last) + " " + h.trim(), last);
                continue;
            }
            int colon = h.indexOf(':');
            if (colon <= 0) {
                throw new IOException("bad header line");
            }
            if (headerKeys.size() == HEADERS_MAX) {
                throw new IOException("too many headers");
            }
            headerKeys.addElement(h.substring(0, colon).trim());
            headerValues.addElement(h.substring(colon + 1).trim());
        }
        boolean none = method.equals("HEAD") || (code >= 100 && code < 200) || code == 204 || code == 304;
        String te = header("Transfer-Encoding");
        String cl = header("Content-Length");
        if (none) {
            bodyStream = new Body(in, 0, false);
        } else if (te != null && te.toLowerCase().indexOf("chunked") >= 0) {
            bodyStream = new Body(in, -1, true);
        } else if (cl != null) {
            long n = -1;
            try {
                n = Long.parseLong(cl.trim());
            } catch (NumberFormatException e) {
                n = -1;
            }
            if (n < 0) {
                throw new IOException("bad Content-Length");
            }
            bodyStream = new Body(in, n, false);
        } else {
            bodyStream = new Body(in, -1, false);
        }
    }

    /** The first header of the name (any case), or null. */
    private String header(String name) {
        for (int i = 0; i < headerKeys.size(); i++) {
            if (same((String) headerKeys.elementAt(i), name)) {
                return (String) headerValues.elementAt(i);
            }
        }
        return null;
    }

    /** A line without its CR LF (a lone LF ends one too), as ISO-8859-1. */
    private String line() throws IOException {
        return readLine(in);
    }

    static String readLine(InputStream in) throws IOException {
        StringBuffer b = new StringBuffer();
        for (;;) {
            int c = in.read();
            if (c < 0) {
                throw new IOException("response ended early");
            }
            if (c == '\n') {
                break;
            }
            if (b.length() == LINE_MAX) {
                throw new IOException("response line too long");
            }
            b.append((char) c);
        }
        int n = b.length();
        if (n > 0 && b.charAt(n - 1) == '\r') {
            b.setLength(n - 1);
        }
        return b.toString();
    }

    public int getResponseCode() {
        return code;
    }

    public String getResponseMessage() {
        return message;
    }

    public int getHeaderCount() {
        return headerKeys.size();
    }

    public String getHeaderKey(int n) {
        return n >= 0 && n < headerKeys.size() ? (String) headerKeys.elementAt(n) : null;
    }

    public String getHeaderValue(int n) {
        return n >= 0 && n < headerValues.size() ? (String) headerValues.elementAt(n) : null;
    }

    /** The response body; -1 at its end. */
    public InputStream openInputStream() throws IOException {
        if (bodyStream == null) {
            throw new IOException("not connected");
        }
        return bodyStream;
    }

    public void close() throws IOException {
        StreamConnection s = socket;
        socket = null;
        if (s != null) {
            if (s instanceof com.velto.mid.impl.ujx.io.protocol.internal.tck.Protocol) {
                ((com.velto.mid.impl.ujx.io.protocol.internal.tck.Protocol) s).closeAll();
            } else {
                s.close();
            }
        }
    }

    /** A body: `length` bytes (-1: to the end of the stream), or chunks. */
    private static final class Body extends InputStream {
        private final InputStream in;
        private final boolean chunked;
        private long left;
        private boolean ended;

        Body(InputStream in, long length, boolean chunked) {
            this.in = in;
            this.chunked = chunked;
            this.left = chunked ? 0 : length;
            this.ended = !chunked && length == 0;
        }

        /** The next chunk's size; 0 ends the body (its trailer read). */
        private void nextChunk(boolean first) throws IOException {
            if (!first) {
                if (readLine(in).length() != 0) {
                    throw new IOException("bad chunk end");
                }
            }
            String s = readLine(in);
            int semi = s.indexOf(';');
            if (semi >= 0) {
                s = s.substring(0, semi);
            }
            s = s.trim();
            if (s.length() == 0 || s.length() > 8) {
                throw new IOException("bad chunk size");
            }
            long n = 0;
            for (int i = 0; i < s.length(); i++) {
                int d = Character.digit(s.charAt(i), 16);
                if (d < 0) {
                    throw new IOException("bad chunk size");
                }
                n = n * 16 + d;
            }
            if (n == 0) {
                for (int i = 0; i <= HEADERS_MAX; i++) {
                    if (readLine(in).length() == 0) {
                        ended = true;
                        return;
                    }
                }
                throw new IOException("too many trailers");
            }
            left = n;
        }

        private boolean started;

        private boolean ready() throws IOException {
            if (ended) {
                return false;
            }
            if (chunked && left == 0) {
                nextChunk(!started);
                started = true;
            }
            return !ended;
        }

        public int read() throws IOException {
            if (!ready()) {
                return -1;
            }
            int c = in.read();
            if (c < 0) {
                ended = true;
                if (left > 0 || chunked) {
                    throw new IOException("body ended early");
                }
                return -1;
            }
            if (left > 0) {
                left--;
                if (left == 0 && !chunked) {
                    ended = true;
                }
            }
            return c;
        }

        public int read(byte[] b, int off, int len) throws IOException {
            if (off < 0 || len < 0 || off > b.length || len > b.length - off) {
                throw new IndexOutOfBoundsException();
            }
            if (len == 0) {
                return 0;
            }
            if (!ready()) {
                return -1;
            }
            int want = len;
            if (left > 0 && left < want) {
                want = (int) left;
            }
            int n = in.read(b, off, want);
            if (n < 0) {
                ended = true;
                if (left > 0 || chunked) {
                    throw new IOException("body ended early");
                }
                return -1;
            }
            if (left > 0) {
                left -= n;
                if (left == 0 && !chunked) {
                    ended = true;
                }
            }
            return n;
        }
    }
}
