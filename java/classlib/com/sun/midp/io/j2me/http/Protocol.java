package com.sun.midp.io.j2me.http;

import com.sun.cldc.io.ConnectionBase;
import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.util.Vector;
import javax.microedition.io.HttpConnection;

/**
 * HTTP connections of MIDlets ("http:" names).
 *
 * WAP mode (the default): the load goes over the phone's own HTTP stack
 * through an internal stream connection of the wap protocol, opened with
 * this connection (so opening fails with an IOException while all the
 * phone's connection slots are taken). Method, properties and the request
 * body are kept here until the connection is connected, which the first
 * call that needs the response does; then the response code, message and
 * every header are read before the body is handed out.
 *
 * Wire mode (the system property "ENABLE_HTTP_WIRE" is "yes"): an HTTP/1.1
 * client of its own over a socket connection (WireClient) does the same.
 *
 * The natives let the calling thread wait while the response is not there
 * and answer a response code of 0 then: the code is asked for again. Once
 * the code is there, the message and the headers are there too; an empty
 * first header entry means a response without headers.
 */
public class Protocol extends ConnectionBase implements HttpConnection {
    private static final int SETUP = 0;
    private static final int CONNECTED = 1;
    private static final int CLOSED = 2;

    private String url;
    private String host;
    private int port = 80;
    private String file;
    private String ref;
    private String query;
    private String method = GET;
    private final Vector propertyKeys = new Vector();
    private final Vector propertyValues = new Vector();
    private ByteArrayOutputStream body;
    private int state = SETUP;
    private boolean streamsClosed;

    private com.velto.mid.impl.ujx.io.protocol.internal.wap.Protocol wap;
    private WireClient wire;

    private int responseCode;
    private String responseMessage;
    private final Vector headerKeys = new Vector();
    private final Vector headerValues = new Vector();
    private boolean responded;
    private InputStream in;
    private OutputStream out;

    public Protocol() {
    }

    /** `name` is what follows "http:", "//host[:port][/file][?query][#ref]". */
    public void open(String name, int mode, boolean timeouts) throws IOException {
        if (!name.startsWith("//")) {
            throw new IllegalArgumentException("http URL without //");
        }
        url = "http:" + name;
        parse(name.substring(2));
        if ("yes".equals(System.getProperty("ENABLE_HTTP_WIRE"))) {
            wire = new WireClient(url);
        } else {
            wap = new com.velto.mid.impl.ujx.io.protocol.internal.wap.Protocol();
            wap.open(name, mode, timeouts);
        }
    }

    private void parse(String rest) {
        int hash = rest.indexOf('#');
        if (hash >= 0) {
            ref = rest.substring(hash + 1);
            rest = rest.substring(0, hash);
        }
        int q = rest.indexOf('?');
        if (q >= 0) {
            query = rest.substring(q + 1);
            rest = rest.substring(0, q);
        }
        int slash = rest.indexOf('/');
        String authority = slash >= 0 ? rest.substring(0, slash) : rest;
        file = slash >= 0 ? rest.substring(slash) : "/";
        int colon = authority.lastIndexOf(':');
        if (colon >= 0) {
            host = authority.substring(0, colon);
            String p = authority.substring(colon + 1);
            if (p.length() > 0) {
                try {
                    port = Integer.parseInt(p);
                } catch (NumberFormatException e) {
                    throw new IllegalArgumentException("bad port in " + url);
                }
            }
        } else {
            host = authority;
        }
        if (host.length() == 0) {
            throw new IllegalArgumentException("no host in " + url);
        }
    }

    // ---- Setup ----

    public String getURL() {
        return url;
    }

    public String getProtocol() {
        return "http";
    }

    public String getHost() {
        return host;
    }

    public String getFile() {
        return file;
    }

    public String getRef() {
        return ref;
    }

    public String getQuery() {
        return query;
    }

    public int getPort() {
        return port;
    }

    public String getRequestMethod() {
        return method;
    }

    private void inSetup() throws IOException {
        if (state == CLOSED) {
            throw new IOException("connection closed");
        }
        if (state != SETUP) {
            throw new IOException("connection already open");
        }
    }

    public void setRequestMethod(String method) throws IOException {
        inSetup();
        if (!GET.equals(method) && !POST.equals(method) && !HEAD.equals(method)) {
            throw new IOException("unsupported request method " + method);
        }
        this.method = method;
    }

    public String getRequestProperty(String key) {
        int i = propertyIndex(key);
        return i < 0 ? null : (String) propertyValues.elementAt(i);
    }

    private int propertyIndex(String key) {
        for (int i = 0; i < propertyKeys.size(); i++) {
            if (((String) propertyKeys.elementAt(i)).toLowerCase().equals(key.toLowerCase())) {
                return i;
            }
        }
        return -1;
    }

    public void setRequestProperty(String key, String value) throws IOException {
        inSetup();
        if (key == null || value == null) {
            throw new NullPointerException();
        }
        int i = propertyIndex(key);
        if (i >= 0) {
            propertyValues.setElementAt(value, i);
        } else {
            propertyKeys.addElement(key);
            propertyValues.addElement(value);
        }
    }

    // ---- Connecting and the response ----

    private void connect() throws IOException {
        if (state == CLOSED) {
            throw new IOException("connection closed");
        }
        if (state == CONNECTED) {
            return;
        }
        state = CONNECTED;
        byte[] data = body == null ? null : body.toByteArray();
        AddRequest0();
        if (wire != null) {
            wire.setRequestMethod(method);
            for (int i = 0; i < propertyKeys.size(); i++) {
                wire.setRequestProperty((String) propertyKeys.elementAt(i), (String) propertyValues.elementAt(i));
            }
            if (data != null) {
                wire.write(data, 0, data.length);
            }
            wire.connect();
            return;
        }
        setRequestMethod0(method);
        for (int i = 0; i < propertyKeys.size(); i++) {
            setRequestProperty0((String) propertyKeys.elementAt(i), (String) propertyValues.elementAt(i));
        }
        if (data != null && data.length > 0) {
            wap.write(data, 0, data.length);
        }
        wap.connect(url);
    }

    /** Connects and reads code, message and headers, once. */
    private void response() throws IOException {
        connect();
        if (responded) {
            return;
        }
        if (wire != null) {
            responseCode = wire.getResponseCode();
            responseMessage = wire.getResponseMessage();
            for (int i = 0; i < wire.getHeaderCount(); i++) {
                headerKeys.addElement(wire.getHeaderKey(i));
                headerValues.addElement(wire.getHeaderValue(i));
            }
        } else {
            int code;
            do {
                code = getResponseCode0();
            } while (code == 0);
            responseCode = code;
            String message = getResponseMessage0();
            responseMessage = message == null ? "" : message;
            // The response is there: the first entry comes at once (empty
            // when there are no headers); it hands the body over.
            for (String entry = getFirstHeaderEntry0(); entry != null && entry.length() > 0;
                    entry = getNextHeaderEntry0()) {
                int colon = entry.indexOf(':');
                if (colon < 0) {
                    headerKeys.addElement(entry);
                    headerValues.addElement("");
                } else {
                    headerKeys.addElement(entry.substring(0, colon));
                    headerValues.addElement(colon + 2 <= entry.length() ? entry.substring(colon + 2) : "");
                }
            }
        }
        responded = true;
        AddResponse0();
    }

    public int getResponseCode() throws IOException {
        response();
        return responseCode;
    }

    public String getResponseMessage() throws IOException {
        response();
        return responseMessage;
    }

    public String getHeaderField(String name) throws IOException {
        response();
        for (int i = 0; i < headerKeys.size(); i++) {
            if (((String) headerKeys.elementAt(i)).toLowerCase().equals(name.toLowerCase())) {
                return (String) headerValues.elementAt(i);
            }
        }
        return null;
    }

    public String getHeaderField(int n) throws IOException {
        response();
        return n >= 0 && n < headerValues.size() ? (String) headerValues.elementAt(n) : null;
    }

    public String getHeaderFieldKey(int n) throws IOException {
        response();
        return n >= 0 && n < headerKeys.size() ? (String) headerKeys.elementAt(n) : null;
    }

    public int getHeaderFieldInt(String name, int def) throws IOException {
        String v = getHeaderField(name);
        if (v == null) {
            return def;
        }
        try {
            return Integer.parseInt(v.trim());
        } catch (NumberFormatException e) {
            return def;
        }
    }

    public long getHeaderFieldDate(String name, long def) throws IOException {
        String v = getHeaderField(name);
        if (v == null) {
            return def;
        }
        long t = HttpDate.parse(v);
        return t < 0 ? def : t;
    }

    public long getExpiration() throws IOException {
        return getHeaderFieldDate("expires", 0);
    }

    public long getDate() throws IOException {
        return getHeaderFieldDate("date", 0);
    }

    public long getLastModified() throws IOException {
        return getHeaderFieldDate("last-modified", 0);
    }

    public String getType() {
        try {
            return getHeaderField("content-type");
        } catch (IOException e) {
            return null;
        }
    }

    public String getEncoding() {
        try {
            return getHeaderField("content-encoding");
        } catch (IOException e) {
            return null;
        }
    }

    public long getLength() {
        try {
            return getHeaderFieldInt("content-length", -1);
        } catch (IOException e) {
            return -1;
        }
    }

    // ---- Streams ----

    public InputStream openInputStream() throws IOException {
        if (in != null) {
            throw new IOException("input stream already open");
        }
        response();
        final InputStream body = wire != null ? wire.openInputStream() : wap.openInputStream();
        in = new InputStream() {
            private boolean done;

            public int read() throws IOException {
                if (done) {
                    return -1;
                }
                return body.read();
            }

            public int read(byte[] b, int off, int len) throws IOException {
                if (done) {
                    return -1;
                }
                return body.read(b, off, len);
            }

            public void close() throws IOException {
                done = true;
            }
        };
        return in;
    }

    public OutputStream openOutputStream() throws IOException {
        if (out != null) {
            throw new IOException("output stream already open");
        }
        inSetup();
        if (body == null) {
            body = new ByteArrayOutputStream();
        }
        out = new OutputStream() {
            public void write(int b) throws IOException {
                inSetup();
                body.write(b);
            }

            public void write(byte[] b, int off, int len) throws IOException {
                inSetup();
                body.write(b, off, len);
            }
        };
        return out;
    }

    public DataInputStream openDataInputStream() throws IOException {
        return new DataInputStream(openInputStream());
    }

    public DataOutputStream openDataOutputStream() throws IOException {
        return new DataOutputStream(openOutputStream());
    }

    public void close() throws IOException {
        if (state == CLOSED) {
            return;
        }
        boolean connected = state == CONNECTED;
        state = CLOSED;
        if (wire != null) {
            wire.close();
            return;
        }
        wap.close();
        if (connected) {
            loaderstop0();
        }
    }

    private native void setRequestMethod0(String method);

    private native void setRequestProperty0(String name, String value);

    private native int getResponseCode0() throws IOException;

    private native String getResponseMessage0() throws IOException;

    private native String getFirstHeaderEntry0();

    private native String getNextHeaderEntry0();

    private native void loaderstop0();

    private static native void AddRequest0();

    private static native void AddResponse0();
}
