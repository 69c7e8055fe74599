package java.io;

/** The end of the data came before what was to be read. */
public class EOFException extends IOException {
    public EOFException() {
    }

    public EOFException(String s) {
        super(s);
    }
}
