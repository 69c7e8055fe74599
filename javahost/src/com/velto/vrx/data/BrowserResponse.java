package com.velto.vrx.data;

import java.io.Serializable;
import java.util.Arrays;
import java.util.Objects;

/** A response the phone's browser received. */
public final class BrowserResponse implements Serializable {
    private static final long serialVersionUID = 1L;

    private final String requestUrl;
    private final int status;
    private final String responseUrl;
    private final String contentType;
    private final String contentEncoding;
    private final String headers;
    private final byte[] body;
    private final boolean flag;

    public BrowserResponse(String requestUrl, int status, String responseUrl, String contentType,
                           String contentEncoding, String headers, byte[] body, boolean flag) {
        this.requestUrl = requestUrl;
        this.status = status;
        this.responseUrl = responseUrl;
        this.contentType = contentType;
        this.contentEncoding = contentEncoding;
        this.headers = headers;
        this.body = body == null ? new byte[0] : body.clone();
        this.flag = flag;
    }

    public String getRequestUrl() { return requestUrl; }
    public int getStatus() { return status; }
    public String getResponseUrl() { return responseUrl; }
    public String getContentType() { return contentType; }
    public String getContentEncoding() { return contentEncoding; }
    public String getHeadersAsString() { return headers; }
    public byte[] getBody() { return body.clone(); }
    public boolean getFlag() { return flag; }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof BrowserResponse)) return false;
        BrowserResponse o = (BrowserResponse) other;
        return status == o.status && flag == o.flag && Objects.equals(requestUrl, o.requestUrl)
                && Objects.equals(responseUrl, o.responseUrl) && Objects.equals(contentType, o.contentType)
                && Objects.equals(contentEncoding, o.contentEncoding) && Objects.equals(headers, o.headers)
                && Arrays.equals(body, o.body);
    }

    @Override
    public int hashCode() {
        return Objects.hash(requestUrl, status, responseUrl, contentType, contentEncoding, headers, flag) * 31
                + Arrays.hashCode(body);
    }

    @Override
    public String toString() {
        return "BrowserResponse[" + status + " " + requestUrl + ", type=" + contentType + ", body=" + body.length
                + " bytes]";
    }
}
