package java.io;

/**
 * Reads Java's primitive types from a byte stream. Data that ends early
 * is an EOFException; a malformed or cut modified UTF-8 text a
 * UTFDataFormatException, never characters made up from the bytes past it.
 */
public class DataInputStream extends InputStream implements DataInput {
    protected InputStream in;

    public DataInputStream(InputStream in) {
        this.in = in;
    }

    public int read() throws IOException {
        return in.read();
    }

    public final int read(byte[] b) throws IOException {
        return in.read(b, 0, b.length);
    }

    public final int read(byte[] b, int off, int len) throws IOException {
        return in.read(b, off, len);
    }

    public final void readFully(byte[] b) throws IOException {
        readFully(b, 0, b.length);
    }

    public final void readFully(byte[] b, int off, int len) throws IOException {
        if (len < 0) {
            throw new IndexOutOfBoundsException();
        }
        int n = 0;
        while (n < len) {
            int got = in.read(b, off + n, len - n);
            if (got < 0) {
                throw new EOFException();
            }
            n += got;
        }
    }

    public final int skipBytes(int n) throws IOException {
        int total = 0;
        while (total < n) {
            int cur = (int) in.skip(n - total);
            if (cur <= 0) {
                break;
            }
            total += cur;
        }
        return total;
    }

    private int next() throws IOException {
        int c = in.read();
        if (c < 0) {
            throw new EOFException();
        }
        return c;
    }

    public final boolean readBoolean() throws IOException {
        return next() != 0;
    }

    public final byte readByte() throws IOException {
        return (byte) next();
    }

    public final int readUnsignedByte() throws IOException {
        return next();
    }

    public final short readShort() throws IOException {
        int a = next();
        int b = next();
        return (short) ((a << 8) | b);
    }

    public final int readUnsignedShort() throws IOException {
        int a = next();
        int b = next();
        return (a << 8) | b;
    }

    public final char readChar() throws IOException {
        int a = next();
        int b = next();
        return (char) ((a << 8) | b);
    }

    public final int readInt() throws IOException {
        int a = next();
        int b = next();
        int c = next();
        int d = next();
        return (a << 24) | (b << 16) | (c << 8) | d;
    }

    public final long readLong() throws IOException {
        return ((long) readInt() << 32) | (readInt() & 0xFFFFFFFFL);
    }

    public final String readUTF() throws IOException {
        return readUTF(this);
    }

    /** A length in two bytes, then that many bytes of modified UTF-8. */
    public static final String readUTF(DataInput in) throws IOException {
        int length = in.readUnsignedShort();
        byte[] bytes = new byte[length];
        in.readFully(bytes, 0, length);
        char[] chars = new char[length];
        int n = 0;
        int i = 0;
        while (i < length) {
            int c = bytes[i] & 0xFF;
            if (c < 0x80) {
                chars[n++] = (char) c;
                i++;
            } else if ((c & 0xE0) == 0xC0) {
                if (i + 2 > length) {
                    throw new UTFDataFormatException("malformed input: partial character at end");
                }
                int c2 = bytes[i + 1];
                if ((c2 & 0xC0) != 0x80) {
                    throw new UTFDataFormatException("malformed input around byte " + (i + 1));
                }
                chars[n++] = (char) (((c & 0x1F) << 6) | (c2 & 0x3F));
                i += 2;
            } else if ((c & 0xF0) == 0xE0) {
                if (i + 3 > length) {
                    throw new UTFDataFormatException("malformed input: partial character at end");
                }
                int c2 = bytes[i + 1];
                int c3 = bytes[i + 2];
                if ((c2 & 0xC0) != 0x80 || (c3 & 0xC0) != 0x80) {
                    throw new UTFDataFormatException("malformed input around byte " + (i + 2));
                }
                chars[n++] = (char) (((c & 0x0F) << 12) | ((c2 & 0x3F) << 6) | (c3 & 0x3F));
                i += 3;
            } else {
                throw new UTFDataFormatException("malformed input around byte " + i);
            }
        }
        return new String(chars, 0, n);
    }

    public long skip(long n) throws IOException {
        return in.skip(n);
    }

    public int available() throws IOException {
        return in.available();
    }

    public void close() throws IOException {
        in.close();
    }

    public synchronized void mark(int readlimit) {
        in.mark(readlimit);
    }

    public synchronized void reset() throws IOException {
        in.reset();
    }

    public boolean markSupported() {
        return in.markSupported();
    }
}
