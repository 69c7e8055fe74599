package java.io;

import com.sun.cldc.i18n.Helper;

/** Writes characters to a byte stream in an encoding (by default ISO-8859-1). */
public class OutputStreamWriter extends Writer {
    private Writer out;

    public OutputStreamWriter(OutputStream os) {
        out = Helper.getStreamWriter(os);
    }

    public OutputStreamWriter(OutputStream os, String enc) throws UnsupportedEncodingException {
        out = Helper.getStreamWriter(os, enc);
    }

    private Writer open() throws IOException {
        if (out == null) {
            throw new IOException("Stream closed");
        }
        return out;
    }

    public void write(int c) throws IOException {
        open().write(c);
    }

    public void write(char[] cbuf, int off, int len) throws IOException {
        open().write(cbuf, off, len);
    }

    public void write(String str, int off, int len) throws IOException {
        open().write(str, off, len);
    }

    public void flush() throws IOException {
        open().flush();
    }

    public void close() throws IOException {
        if (out != null) {
            out.close();
            out = null;
        }
    }
}
