package javax.microedition.midlet;

import com.velto.mid.impl.ujx.ui.MIDletManager;

/**
 * A MIDlet: the application manager starts, pauses and destroys it through
 * these methods, and it tells the manager when it pauses or ends itself.
 */
public abstract class MIDlet {
    protected MIDlet() {
    }

    protected abstract void startApp() throws MIDletStateChangeException;

    protected abstract void pauseApp();

    protected abstract void destroyApp(boolean unconditional) throws MIDletStateChangeException;

    /** The MIDlet has ended: the manager ends the suite. */
    public final void notifyDestroyed() {
        MIDletManager.midletDestroyed();
    }

    public final void notifyPaused() {
    }

    public final void resumeRequest() {
    }

    /** An attribute of the suite's descriptor or manifest, or null. */
    public final String getAppProperty(String key) {
        return MIDletManager.getAppProperty(key);
    }

    // The manager's way to the protected life-cycle methods.
    static void start(MIDlet m) throws MIDletStateChangeException {
        m.startApp();
    }

    static void pause(MIDlet m) {
        m.pauseApp();
    }

    static void destroy(MIDlet m, boolean unconditional) throws MIDletStateChangeException {
        m.destroyApp(unconditional);
    }
}
