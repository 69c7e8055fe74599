package java.lang.annotation;

/**
 * The interface every annotation type extends.
 */
public interface Annotation {
}
