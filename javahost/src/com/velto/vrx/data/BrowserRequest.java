package com.velto.vrx.data;

import java.io.Serializable;
import java.util.Arrays;
import java.util.Objects;

/** A request the phone's browser sent. */
public final class BrowserRequest implements Serializable {
    private static final long serialVersionUID = 1L;

    private final String url;
    private final String method;
    private final String headers;
    private final byte[] body;

    public BrowserRequest(String url, String method, String headers, byte[] body) {
        this.url = url;
        this.method = method;
        this.headers = headers;
        this.body = body == null ? new byte[0] : body.clone();
    }

    public String getUrl() { return url; }
    public String getMethod() { return method; }
    public String getHeadersAsString() { return headers; }
    public byte[] getBody() { return body.clone(); }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof BrowserRequest)) return false;
        BrowserRequest o = (BrowserRequest) other;
        return Objects.equals(url, o.url) && Objects.equals(method, o.method)
                && Objects.equals(headers, o.headers) && Arrays.equals(body, o.body);
    }

    @Override
    public int hashCode() { return Objects.hash(url, method, headers) * 31 + Arrays.hashCode(body); }

    @Override
    public String toString() {
        return "BrowserRequest[" + method + " " + url + ", headers=" + headers + ", body=" + body.length + " bytes]";
    }
}
