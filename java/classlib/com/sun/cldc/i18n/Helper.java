package com.sun.cldc.i18n;

import com.sun.cldc.i18n.j2me.ISO8859_1_Reader;
import com.sun.cldc.i18n.j2me.ISO8859_1_Writer;
import com.sun.cldc.i18n.j2me.UTF_8_Reader;
import com.sun.cldc.i18n.j2me.UTF_8_Writer;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.Reader;
import java.io.UnsupportedEncodingException;
import java.io.Writer;

/**
 * The character encodings of the platform: ISO-8859-1 (the default, as
 * "microedition.encoding" says) and UTF-8, each under its usual names in
 * any case; any other name is an UnsupportedEncodingException.
 */
public class Helper {
    private static final int ISO8859_1 = 1;
    private static final int UTF_8 = 2;
    private static String defaultEncoding;

    private Helper() {
    }

    private static synchronized String defaultEncoding() {
        if (defaultEncoding == null) {
            String e = null;
            try {
                e = System.getProperty("microedition.encoding");
            } catch (RuntimeException | LinkageError none) {
                // A VM without the property native: the default below.
            }
            if (e == null || encoding(e) == 0) {
                e = "ISO-8859-1";
            }
            defaultEncoding = e;
        }
        return defaultEncoding;
    }

    /** 0 for a name it does not know. */
    private static int encoding(String name) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < name.length(); i++) {
            char c = name.charAt(i);
            if (c != '-' && c != '_') {
                b.append(Character.toUpperCase(c));
            }
        }
        String key = b.toString();
        if (key.equals("ISO88591") || key.equals("88591") || key.equals("LATIN1") || key.equals("ISOLATIN1")) {
            return ISO8859_1;
        }
        if (key.equals("UTF8")) {
            return UTF_8;
        }
        return 0;
    }

    private static int known(String name) throws UnsupportedEncodingException {
        if (name == null) {
            throw new NullPointerException();
        }
        int e = encoding(name);
        if (e == 0) {
            throw new UnsupportedEncodingException(name);
        }
        return e;
    }

    public static Reader getStreamReader(InputStream is) {
        try {
            return getStreamReader(is, defaultEncoding());
        } catch (UnsupportedEncodingException e) {
            throw new RuntimeException("the default encoding is missing");
        }
    }

    public static Reader getStreamReader(InputStream is, String name) throws UnsupportedEncodingException {
        if (is == null) {
            throw new NullPointerException();
        }
        StreamReader r = known(name) == UTF_8 ? (StreamReader) new UTF_8_Reader() : new ISO8859_1_Reader();
        return r.open(is, name);
    }

    public static Writer getStreamWriter(OutputStream os) {
        try {
            return getStreamWriter(os, defaultEncoding());
        } catch (UnsupportedEncodingException e) {
            throw new RuntimeException("the default encoding is missing");
        }
    }

    public static Writer getStreamWriter(OutputStream os, String name) throws UnsupportedEncodingException {
        if (os == null) {
            throw new NullPointerException();
        }
        StreamWriter w = known(name) == UTF_8 ? (StreamWriter) new UTF_8_Writer() : new ISO8859_1_Writer();
        return w.open(os, name);
    }

    /** Bytes to characters; a malformed UTF-8 sequence becomes U+FFFD. */
    public static char[] byteToCharArray(byte[] buffer, int offset, int length, String enc)
            throws UnsupportedEncodingException {
        int e = known(enc == null ? defaultEncoding() : enc);
        if (offset < 0 || length < 0 || offset > buffer.length - length) {
            throw new IndexOutOfBoundsException();
        }
        if (e == UTF_8) {
            return UTF_8_Reader.decode(buffer, offset, length);
        }
        char[] chars = new char[length];
        for (int i = 0; i < length; i++) {
            chars[i] = (char) (buffer[offset + i] & 0xFF);
        }
        return chars;
    }

    /** Characters to bytes; one that the encoding lacks (or a pair of surrogates) becomes '?'. */
    public static byte[] charToByteArray(char[] buffer, int offset, int length, String enc)
            throws UnsupportedEncodingException {
        int e = known(enc == null ? defaultEncoding() : enc);
        if (offset < 0 || length < 0 || offset > buffer.length - length) {
            throw new IndexOutOfBoundsException();
        }
        if (e == UTF_8) {
            return UTF_8_Writer.encode(buffer, offset, length);
        }
        return ISO8859_1_Writer.encode(buffer, offset, length);
    }
}
