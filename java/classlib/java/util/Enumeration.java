package java.util;

/** A run of elements, read once from the first to the last. */
public interface Enumeration {
    boolean hasMoreElements();

    Object nextElement();
}
