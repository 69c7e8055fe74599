package javax.microedition.lcdui;

/**
 * A screen that tells the user something (text, image, type) for a time or,
 * with FOREVER, until the user dismisses it; then the display shows the
 * displayable that follows it.
 */
public class Alert extends Displayable {
    public static final int FOREVER = -2;

    public Alert(String title) {
        this(title, null, null, null);
    }

    public Alert(String title, String alertText, Image alertImage, AlertType alertType) {
    }

    public int getDefaultTimeout() {
        return FOREVER;
    }

    public int getTimeout() {
        return FOREVER;
    }

    public void setTimeout(int time) {
    }

    public AlertType getType() {
        return null;
    }

    public void setType(AlertType type) {
    }

    public String getString() {
        return null;
    }

    public void setString(String str) {
    }

    public Image getImage() {
        return null;
    }

    public void setImage(Image img) {
    }

    // ---- For the display ----

    /**
     * What the display shows when the alert ends: Display.setCurrent(alert,
     * next) gives next, setCurrent(alert) the displayable current before.
     */
    void setReturnScreen(Displayable next) {
    }
}
