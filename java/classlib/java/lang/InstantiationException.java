package java.lang;

/**
 * An instance of an interface or abstract class was asked for.
 */
public class InstantiationException extends Exception {
    public InstantiationException() {
    }

    public InstantiationException(String message) {
        super(message);
    }
}
