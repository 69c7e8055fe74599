package javax.microedition.lcdui;

/**
 * The kind of an alert. The phone has no sound of its own for them:
 * playSound answers false.
 */
public class AlertType {
    public static final AlertType INFO = new AlertType();
    public static final AlertType WARNING = new AlertType();
    public static final AlertType ERROR = new AlertType();
    public static final AlertType ALARM = new AlertType();
    public static final AlertType CONFIRMATION = new AlertType();

    protected AlertType() {
    }

    /** Plays the type's sound; false when none was played. */
    public boolean playSound(Display display) {
        if (display == null) {
            throw new NullPointerException();
        }
        return false;
    }
}
