package javax.microedition.lcdui;

/**
 * A displayable the library paints: a title in the phone's status zone, an
 * optional ticker row at the top of the zone and below it the content,
 * which scrolls vertically when it is taller than the room left.
 *
 * Contract for the library's screens (Form, List, Alert, TextBox, the
 * options screen):
 * - paintContent(g, width, height) paints the content; g is translated so
 *   that (0, 0) is the content's top-left corner at scroll position 0 and
 *   clipped to the visible part; width is contentWidth(), height the
 *   viewport's height.
 * - contentHeight(width) answers the content's whole height at that width;
 *   the screen scrolls when it is larger than the viewport.
 * - contentKey(kind, keyCode) gets the keys the display did not take for a
 *   command (kind Display.KEY_PRESS, KEY_REPEAT, KEY_RELEASE; keyCode -1 up,
 *   -2 down, -3 left, -4 right, -5 select, digits '0'..'9', '*', '#') and
 *   answers whether it used them; up and down it leaves unused scroll the
 *   content by a line.
 * - repaintScreen() asks for a paint of the whole screen and
 *   repaintContent() of the content after a change (both from any thread;
 *   the event thread paints); contentChanged() after the content's height
 *   may have changed (it keeps the scroll position within range).
 * - scrollToShow(y, height) scrolls the least needed so that the band of
 *   the content is visible (the band's top when it is taller).
 * - contentShown()/contentHidden() follow showNotify/hideNotify.
 * - The ticker (setTicker, once the Ticker class is in) is lists' class;
 *   a screen calls on it: int height() for its row's height at the top of
 *   the zone; void paint(Graphics g, int width) to paint the row at g's
 *   origin (clipped to the row); void shownOn(Screen s) when a screen
 *   holding it is shown and void hiddenFrom(Screen s) when it is hidden or
 *   drops it. While shown on a screen the ticker steps on its own timer and
 *   calls s.tickerStepped() after each step, which repaints the row.
 * The scroll position is reported to the phone with the scroll number:
 * the percentage scrolled (0 to 100), or -1 when the content fits.
 */
public abstract class Screen extends Displayable {
    /** The scroll number when the content fits. */
    static final int SCROLL_NONE = -1;

    // The content's scroll position (pixels from the content's top).
    private int scrollY;

    Screen() {
    }

    public void setTitle(String s) {
        setTitleText(s);
    }

    public String getTitle() {
        return title;
    }

    // ---- Contract for the library's screens ----

    /** Paints the content (see the class comment). */
    void paintContent(Graphics g, int width, int height) {
    }

    /** The content's whole height at the width. */
    int contentHeight(int width) {
        return 0;
    }

    /** A key for the content: true when it used it. */
    boolean contentKey(int kind, int keyCode) {
        return false;
    }

    /** The screen became the shown displayable. */
    void contentShown() {
    }

    /** The screen stopped being the shown displayable. */
    void contentHidden() {
    }

    /** The content's width. */
    int contentWidth() {
        return 0;
    }

    /** The visible height of the content (below the ticker row). */
    int viewportHeight() {
        return 0;
    }

    /** The content's scroll position. */
    int getScrollY() {
        return scrollY;
    }

    /** Scrolls so that the band [y, y + height) of the content is visible. */
    void scrollToShow(int y, int height) {
    }

    /** Asks for a paint of the whole screen. */
    void repaintScreen() {
    }

    /** Asks for a paint of the content. */
    void repaintContent() {
    }

    /** The ticker stepped: its row repaints. */
    void tickerStepped() {
    }

    /** The content's height may have changed: the position stays in range, all repaints. */
    void contentChanged() {
    }
}
