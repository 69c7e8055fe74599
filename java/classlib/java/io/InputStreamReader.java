package java.io;

import com.sun.cldc.i18n.Helper;

/** Reads the characters of a byte stream in an encoding (by default ISO-8859-1). */
public class InputStreamReader extends Reader {
    private Reader in;

    public InputStreamReader(InputStream is) {
        in = Helper.getStreamReader(is);
    }

    public InputStreamReader(InputStream is, String enc) throws UnsupportedEncodingException {
        in = Helper.getStreamReader(is, enc);
    }

    private Reader open() throws IOException {
        if (in == null) {
            throw new IOException("Stream closed");
        }
        return in;
    }

    public int read() throws IOException {
        return open().read();
    }

    public int read(char[] cbuf, int off, int len) throws IOException {
        return open().read(cbuf, off, len);
    }

    public long skip(long n) throws IOException {
        return open().skip(n);
    }

    public boolean ready() throws IOException {
        return open().ready();
    }

    public boolean markSupported() {
        return false;
    }

    public void mark(int readAheadLimit) throws IOException {
        throw new IOException("mark() not supported");
    }

    public void reset() throws IOException {
        throw new IOException("reset() not supported");
    }

    public void close() throws IOException {
        if (in != null) {
            in.close();
            in = null;
        }
    }
}
