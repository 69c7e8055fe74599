// A MIDlet of the Java menu test on the phone booted through the Java host whose start throws: the
// phone reports the exception to the user.
import javax.microedition.midlet.MIDlet;

public class Fault extends MIDlet {
    protected void startApp() {
        System.out.println("throwing");
        throw new IllegalStateException("broken on purpose");
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
