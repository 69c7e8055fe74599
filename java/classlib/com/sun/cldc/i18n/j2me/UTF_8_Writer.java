package com.sun.cldc.i18n.j2me;

import com.sun.cldc.i18n.StreamWriter;
import java.io.IOException;

/**
 * UTF-8: a surrogate pair in four bytes, a lone surrogate as '?'. A high
 * surrogate at the end of one write waits for the next.
 */
public class UTF_8_Writer extends StreamWriter {
    private int pendingHigh = -1;

    public UTF_8_Writer() {
    }

    /** Puts the code point's bytes at `at` and answers how many. */
    private static int put(int cp, byte[] out, int at) {
        if (cp < 0x80) {
            out[at] = (byte) cp;
            return 1;
        }
        if (cp < 0x800) {
            out[at] = (byte) (0xC0 | (cp >> 6));
            out[at + 1] = (byte) (0x80 | (cp & 0x3F));
            return 2;
        }
        if (cp < 0x10000) {
            out[at] = (byte) (0xE0 | (cp >> 12));
            out[at + 1] = (byte) (0x80 | ((cp >> 6) & 0x3F));
            out[at + 2] = (byte) (0x80 | (cp & 0x3F));
            return 3;
        }
        out[at] = (byte) (0xF0 | (cp >> 18));
        out[at + 1] = (byte) (0x80 | ((cp >> 12) & 0x3F));
        out[at + 2] = (byte) (0x80 | ((cp >> 6) & 0x3F));
        out[at + 3] = (byte) (0x80 | (cp & 0x3F));
        return 4;
    }

    /** Encodes the run, with `high` a high surrogate before it (or -1). */
    private static int encodeInto(int high, char[] cbuf, int off, int len, byte[] out, int[] pending) {
        int at = 0;
        for (int i = 0; i < len; i++) {
            char c = cbuf[off + i];
            if (high >= 0) {
                if (c >= 0xDC00 && c <= 0xDFFF) {
                    at += put(0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00), out, at);
                    high = -1;
                    continue;
                }
                out[at++] = '?';
                high = -1;
            }
            if (c >= 0xD800 && c <= 0xDBFF) {
                high = c;
            } else if (c >= 0xDC00 && c <= 0xDFFF) {
                out[at++] = '?';
            } else {
                at += put(c, out, at);
            }
        }
        pending[0] = high;
        return at;
    }

    public void write(char[] cbuf, int off, int len) throws IOException {
        if (off < 0 || len < 0 || off > cbuf.length - len) {
            throw new IndexOutOfBoundsException();
        }
        byte[] bytes = new byte[3 * len + 4];
        int[] pending = new int[1];
        int n = encodeInto(pendingHigh, cbuf, off, len, bytes, pending);
        pendingHigh = pending[0];
        out.write(bytes, 0, n);
    }

    public void close() throws IOException {
        if (pendingHigh >= 0) {
            pendingHigh = -1;
            out.write('?');
        }
        super.close();
    }

    /** The run's bytes (a high surrogate at its end as '?'). */
    public static byte[] encode(char[] cbuf, int off, int len) {
        byte[] bytes = new byte[3 * len + 1];
        int[] pending = new int[1];
        int n = encodeInto(-1, cbuf, off, len, bytes, pending);
        if (pending[0] >= 0) {
            bytes[n++] = '?';
        }
        byte[] exact = new byte[n];
        System.arraycopy(bytes, 0, exact, 0, n);
        return exact;
    }
}
