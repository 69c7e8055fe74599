package java.io;

/** Malformed modified UTF-8 data (or a text too long to be written as it). */
public class UTFDataFormatException extends IOException {
    public UTFDataFormatException() {
    }

    public UTFDataFormatException(String s) {
        super(s);
    }
}
