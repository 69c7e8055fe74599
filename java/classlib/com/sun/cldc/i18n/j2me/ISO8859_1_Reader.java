package com.sun.cldc.i18n.j2me;

import com.sun.cldc.i18n.StreamReader;
import java.io.IOException;

/** ISO-8859-1: each byte is the character of its value. */
public class ISO8859_1_Reader extends StreamReader {
    public ISO8859_1_Reader() {
    }

    public int read(char[] cbuf, int off, int len) throws IOException {
        if (off < 0 || len < 0 || off > cbuf.length - len) {
            throw new IndexOutOfBoundsException();
        }
        if (len == 0) {
            return 0;
        }
        byte[] bytes = new byte[len];
        int got = in.read(bytes, 0, len);
        for (int i = 0; i < got; i++) {
            cbuf[off + i] = (char) (bytes[i] & 0xFF);
        }
        return got;
    }
}
