package java.lang;

/**
 * Names the compiler warnings to leave out for an element.
 */
public @interface SuppressWarnings {
    String[] value();
}
