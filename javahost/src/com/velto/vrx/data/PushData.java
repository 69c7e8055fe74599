package com.velto.vrx.data;

import java.io.Serializable;
import java.util.Arrays;
import java.util.Objects;

/** Content pushed to the phone, or pushed content the phone received. */
public final class PushData implements Serializable {
    private static final long serialVersionUID = 1L;

    private final String type;
    private final String encoding;
    private final String headers;
    private final String messageType;
    private final byte[] data;

    public PushData(String type, String encoding, String headers, String messageType, byte[] data) {
        this.type = type;
        this.encoding = encoding;
        this.headers = headers;
        this.messageType = messageType;
        this.data = data;
    }

    public String getType() { return type; }
    public String getEncoding() { return encoding; }
    public String getHeadersAsString() { return headers; }
    public String getMessageType() { return messageType; }
    public byte[] getData() { return data; }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof PushData)) return false;
        PushData o = (PushData) other;
        return Objects.equals(type, o.type) && Objects.equals(encoding, o.encoding)
                && Objects.equals(headers, o.headers) && Objects.equals(messageType, o.messageType)
                && Arrays.equals(data, o.data);
    }

    @Override
    public int hashCode() { return Objects.hash(type, encoding, headers, messageType) * 31 + Arrays.hashCode(data); }

    @Override
    public String toString() {
        return "PushData[" + type + ", " + messageType + ", " + (data == null ? 0 : data.length) + " bytes]";
    }
}
