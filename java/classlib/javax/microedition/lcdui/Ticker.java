package javax.microedition.lcdui;

/**
 * A line of text running across the top of the screens that hold it. While
 * shown it moves DeviceInfo.getTickerIncrement() pixels to the left every
 * DeviceInfo.getTickerPollInterval() milliseconds.
 *
 * For the screens: height() is its row's height, paint(g, width) paints
 * the row at g's origin, shownOn(s)/hiddenFrom(s) follow the screens that
 * show it; after each step it calls tickerStepped() of those screens.
 */
public class Ticker {
    private String text;

    public Ticker(String str) {
        if (str == null) {
            throw new NullPointerException();
        }
        text = str;
    }

    public void setString(String str) {
        if (str == null) {
            throw new NullPointerException();
        }
        text = str;
    }

    public String getString() {
        return text;
    }

    // ---- For the screens ----

    /** The height of the ticker's row. */
    int height() {
        return 0;
    }

    /** Paints the row, width wide, at g's origin. */
    void paint(Graphics g, int width) {
    }

    /** A screen holding the ticker was shown: it steps while any is. */
    void shownOn(Displayable s) {
    }

    /** A screen holding the ticker was hidden or dropped it. */
    void hiddenFrom(Displayable s) {
    }

    // ---- Test hook ----

    /** With manual on, shown tickers step only through stepShown(). */
    static void setManualStepping(boolean on) {
    }

    /** Moves every shown ticker one step (as its timer does). */
    static void stepShown() {
    }
}
