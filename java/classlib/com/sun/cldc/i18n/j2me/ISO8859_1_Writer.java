package com.sun.cldc.i18n.j2me;

import com.sun.cldc.i18n.StreamWriter;
import java.io.IOException;

/**
 * ISO-8859-1: a character above 255 is written as '?', a surrogate pair as
 * one '?'. A high surrogate at the end of one write waits for the next.
 */
public class ISO8859_1_Writer extends StreamWriter {
    private boolean pendingHigh;

    public ISO8859_1_Writer() {
    }

    /** Encodes the run after a high surrogate (`high`); answers the byte count, pending[0] the new state. */
    static int encodeInto(boolean high, char[] cbuf, int off, int len, byte[] out, boolean[] pending) {
        int at = 0;
        for (int i = 0; i < len; i++) {
            char c = cbuf[off + i];
            if (high) {
                high = false;
                out[at++] = '?';
                if (c >= 0xDC00 && c <= 0xDFFF) {
                    continue;
                }
            }
            if (c >= 0xD800 && c <= 0xDBFF) {
                high = true;
            } else {
                out[at++] = (byte) (c < 256 ? c : '?');
            }
        }
        pending[0] = high;
        return at;
    }

    public void write(char[] cbuf, int off, int len) throws IOException {
        if (off < 0 || len < 0 || off > cbuf.length - len) {
            throw new IndexOutOfBoundsException();
        }
        byte[] bytes = new byte[len + 1];
        boolean[] pending = new boolean[1];
        int n = encodeInto(pendingHigh, cbuf, off, len, bytes, pending);
        pendingHigh = pending[0];
        out.write(bytes, 0, n);
    }

    public void close() throws IOException {
        if (pendingHigh) {
            pendingHigh = false;
            out.write('?');
        }
        super.close();
    }

    /** The run's bytes (a high surrogate at its end as '?'). */
    public static byte[] encode(char[] cbuf, int off, int len) {
        byte[] bytes = new byte[len + 1];
        boolean[] pending = new boolean[1];
        int n = encodeInto(false, cbuf, off, len, bytes, pending);
        if (pending[0]) {
            bytes[n++] = '?';
        }
        if (n == bytes.length) {
            return bytes;
        }
        byte[] exact = new byte[n];
        System.arraycopy(bytes, 0, exact, 0, n);
        return exact;
    }
}
