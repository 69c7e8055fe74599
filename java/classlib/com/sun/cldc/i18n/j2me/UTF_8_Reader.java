package com.sun.cldc.i18n.j2me;

import com.sun.cldc.i18n.StreamReader;
import java.io.IOException;
import java.io.UTFDataFormatException;

/**
 * UTF-8 in one to four bytes (four make a surrogate pair). A malformed
 * sequence, an overlong form, an encoded surrogate or a sequence cut by the
 * end of the stream is a UTFDataFormatException.
 */
public class UTF_8_Reader extends StreamReader {
    /** The low half of a pair still to be handed out, or -1. */
    private int pendingLow = -1;

    public UTF_8_Reader() {
    }

    private int continuation() throws IOException {
        int b = in.read();
        if (b < 0) {
            throw new UTFDataFormatException("truncated UTF-8 sequence");
        }
        if ((b & 0xC0) != 0x80) {
            throw new UTFDataFormatException("malformed UTF-8 sequence");
        }
        return b & 0x3F;
    }

    /** The next code point, or -1 at the end. */
    private int codePoint() throws IOException {
        int b = in.read();
        if (b < 0x80) {
            return b;
        }
        int cp;
        int min;
        int more;
        if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            min = 0x80;
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            min = 0x800;
            more = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            min = 0x10000;
            more = 3;
        } else {
            throw new UTFDataFormatException("malformed UTF-8 sequence");
        }
        for (int i = 0; i < more; i++) {
            cp = (cp << 6) | continuation();
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            throw new UTFDataFormatException("malformed UTF-8 sequence");
        }
        return cp;
    }

    public int read(char[] cbuf, int off, int len) throws IOException {
        if (off < 0 || len < 0 || off > cbuf.length - len) {
            throw new IndexOutOfBoundsException();
        }
        if (len == 0) {
            return 0;
        }
        int n = 0;
        if (pendingLow >= 0) {
            cbuf[off + n++] = (char) pendingLow;
            pendingLow = -1;
        }
        // Past the first character, only what arrived already.
        while (n < len && (n == 0 || in.available() > 0)) {
            int cp = codePoint();
            if (cp < 0) {
                break;
            }
            if (cp < 0x10000) {
                cbuf[off + n++] = (char) cp;
            } else {
                cp -= 0x10000;
                cbuf[off + n++] = (char) (0xD800 + (cp >> 10));
                int low = 0xDC00 + (cp & 0x3FF);
                if (n < len) {
                    cbuf[off + n++] = (char) low;
                } else {
                    pendingLow = low;
                }
            }
        }
        return n == 0 ? -1 : n;
    }

    public boolean ready() throws IOException {
        return pendingLow >= 0 || in.available() > 0;
    }

    /** The bytes' characters, a malformed or cut sequence read as U+FFFD. */
    public static char[] decode(byte[] b, int off, int len) {
        char[] out = new char[len];
        int n = 0;
        int end = off + len;
        int i = off;
        while (i < end) {
            int c = b[i] & 0xFF;
            if (c < 0x80) {
                out[n++] = (char) c;
                i++;
                continue;
            }
            int more;
            int cp;
            int min;
            if (c >= 0xC2 && c <= 0xDF) {
                more = 1;
                cp = c & 0x1F;
                min = 0x80;
            } else if (c >= 0xE0 && c <= 0xEF) {
                more = 2;
                cp = c & 0x0F;
                min = 0x800;
            } else if (c >= 0xF0 && c <= 0xF4) {
                more = 3;
                cp = c & 0x07;
                min = 0x10000;
            } else {
                out[n++] = '\uFFFD';
                i++;
                continue;
            }
            int j = 1;
            for (; j <= more && i + j < end && (b[i + j] & 0xC0) == 0x80; j++) {
                cp = (cp << 6) | (b[i + j] & 0x3F);
            }
            if (j <= more || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                out[n++] = '\uFFFD';
                i += j;
                continue;
            }
            i += j;
            if (cp < 0x10000) {
                out[n++] = (char) cp;
            } else {
                if (n + 2 > out.length) {
                    char[] larger = new char[out.length + 2];
                    System.arraycopy(out, 0, larger, 0, n);
                    out = larger;
                }
                cp -= 0x10000;
                out[n++] = (char) (0xD800 + (cp >> 10));
                out[n++] = (char) (0xDC00 + (cp & 0x3FF));
            }
        }
        if (n == out.length) {
            return out;
        }
        char[] exact = new char[n];
        System.arraycopy(out, 0, exact, 0, n);
        return exact;
    }
}
