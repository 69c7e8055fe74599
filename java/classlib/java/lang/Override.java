package java.lang;

/**
 * Marks a method that overrides one of a superclass or interface.
 */
public @interface Override {
}
