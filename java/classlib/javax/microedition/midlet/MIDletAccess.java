package javax.microedition.midlet;

/**
 * The application manager's calls of a MIDlet's life-cycle methods (not an
 * application interface).
 */
public final class MIDletAccess {
    private MIDletAccess() {
    }

    public static void start(MIDlet m) throws MIDletStateChangeException {
        MIDlet.start(m);
    }

    public static void pause(MIDlet m) {
        MIDlet.pause(m);
    }

    public static void destroy(MIDlet m, boolean unconditional) throws MIDletStateChangeException {
        MIDlet.destroy(m, unconditional);
    }
}
