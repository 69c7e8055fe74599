package javax.microedition.midlet;

/**
 * A MIDlet could not change to the state asked for.
 */
public class MIDletStateChangeException extends Exception {
    public MIDletStateChangeException() {
    }

    public MIDletStateChangeException(String s) {
        super(s);
    }
}
