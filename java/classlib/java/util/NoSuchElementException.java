package java.util;

/** An enumeration or a collection has no (more) elements. */
public class NoSuchElementException extends RuntimeException {
    public NoSuchElementException() {
    }

    public NoSuchElementException(String s) {
        super(s);
    }
}
