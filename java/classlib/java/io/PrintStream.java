package java.io;

/**
 * Prints values as text, one ISO-8859-1 byte a character ('?' for the
 * characters beyond). Never throws: a failed write sets the error flag.
 */
public class PrintStream extends OutputStream {
    private OutputStream out;
    private boolean trouble;

    public PrintStream(OutputStream out) {
        if (out == null) {
            throw new NullPointerException();
        }
        this.out = out;
    }

    public void flush() {
        if (out == null) {
            return;
        }
        try {
            out.flush();
        } catch (IOException e) {
            trouble = true;
        }
    }

    public void close() {
        if (out == null) {
            return;
        }
        try {
            out.close();
        } catch (IOException e) {
            trouble = true;
        }
        out = null;
    }

    public boolean checkError() {
        flush();
        return trouble;
    }

    protected void setError() {
        trouble = true;
    }

    public void write(int b) {
        if (out == null) {
            trouble = true;
            return;
        }
        try {
            out.write(b);
        } catch (IOException e) {
            trouble = true;
        }
    }

    public void write(byte[] buf, int off, int len) {
        if (out == null) {
            trouble = true;
            return;
        }
        try {
            out.write(buf, off, len);
        } catch (IOException e) {
            trouble = true;
        }
    }

    private void writeChars(String s) {
        int n = s.length();
        for (int i = 0; i < n; i++) {
            char c = s.charAt(i);
            write(c < 256 ? c : '?');
        }
    }

    public void print(boolean b) {
        writeChars(b ? "true" : "false");
    }

    public void print(char c) {
        write(c < 256 ? c : '?');
    }

    public void print(int i) {
        writeChars(String.valueOf(i));
    }

    public void print(long l) {
        writeChars(String.valueOf(l));
    }

    public void print(char[] s) {
        for (int i = 0; i < s.length; i++) {
            print(s[i]);
        }
    }

    public void print(String s) {
        writeChars(s == null ? "null" : s);
    }

    public void print(Object obj) {
        writeChars(String.valueOf(obj));
    }

    public void println() {
        write('\n');
    }

    public void println(boolean x) {
        print(x);
        println();
    }

    public void println(char x) {
        print(x);
        println();
    }

    public void println(int x) {
        print(x);
        println();
    }

    public void println(long x) {
        print(x);
        println();
    }

    public void println(char[] x) {
        print(x);
        println();
    }

    public void println(String x) {
        print(x);
        println();
    }

    public void println(Object x) {
        print(x);
        println();
    }
}
