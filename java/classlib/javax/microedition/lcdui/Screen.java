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
 * - The ticker (lists' class); a screen calls on it: int height() for its row's height at the top of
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

    // What a repaint asks for: nothing, the ticker row, the content, all.
    private static final int PAINT_TICKER = 1;
    private static final int PAINT_CONTENT = 2;
    private static final int PAINT_ALL = PAINT_TICKER | PAINT_CONTENT;

    private Ticker ticker;
    // Whether the screen is shown (the ticker heard shownOn).
    private boolean tickerShown;
    // The content's scroll position (pixels from the content's top).
    private int scrollY;
    // What is pending and whether (since when) the display's repaint event
    // is on its way.
    private int pending;
    private final RepaintPost repaintPost = new RepaintPost();
    private final Object pendingLock = new Object();

    Screen() {
    }

    public void setTitle(String s) {
        setTitleText(s);
    }

    public String getTitle() {
        return title;
    }

    /**
     * The ticker at the top of the screen (null for none); the same ticker
     * may run on several screens.
     */
    public void setTicker(Ticker ticker) {
        Ticker old;
        boolean shown;
        synchronized (pendingLock) {
            old = this.ticker;
            if (old == ticker) {
                return;
            }
            this.ticker = ticker;
            shown = tickerShown;
        }
        if (shown) {
            if (old != null) {
                old.hiddenFrom(this);
            }
            if (ticker != null) {
                ticker.shownOn(this);
            }
        }
        // The content's room changed.
        sizeChanged();
    }

    public Ticker getTicker() {
        return ticker;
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
        return Display.zoneWidth(layoutZone());
    }

    /** The visible height of the content (below the ticker row). */
    int viewportHeight() {
        int h = Display.zoneHeight(layoutZone()) - tickerHeight();
        return h > 0 ? h : 0;
    }

    /** The content's scroll position. */
    int getScrollY() {
        return scrollY;
    }

    /** Scrolls so that the band [y, y + height) of the content is visible. */
    void scrollToShow(int y, int height) {
        int view = viewportHeight();
        int to = scrollY;
        if (height >= view || y < to) {
            to = y;
        } else if (y + height > to + view) {
            to = y + height - view;
        }
        scrollTo(to);
    }

    /** Asks for a paint of the whole screen. */
    void repaintScreen() {
        askPaint(PAINT_ALL);
    }

    /** Asks for a paint of the content. */
    void repaintContent() {
        askPaint(PAINT_CONTENT);
    }

    /** The ticker stepped: its row repaints. */
    void tickerStepped() {
        askPaint(PAINT_TICKER);
    }

    /** The content's height may have changed: the position stays in range, all repaints. */
    void contentChanged() {
        scrollTo(scrollY);
        repaintContent();
    }

    // ---- Scrolling ----

    /** The most the content scrolls. */
    int maxScroll() {
        int m = contentHeight(contentWidth()) - viewportHeight();
        return m > 0 ? m : 0;
    }

    /** Scrolls to the position (kept in range); repaints when it moved. */
    void scrollTo(int y) {
        int m = maxScroll();
        int to = y > m ? m : y;
        if (to < 0) {
            to = 0;
        }
        if (to != scrollY) {
            scrollY = to;
            repaintContent();
        }
    }

    /** The step of a scroll by the up and down keys: a line of the default font. */
    int scrollStep() {
        return ScreenStyle.contentFont().getHeight();
    }

    /** The scroll number for the position: the percentage scrolled, SCROLL_NONE when it fits. */
    int scrollNumber() {
        int m = maxScroll();
        if (m <= 0) {
            return SCROLL_NONE;
        }
        int y = scrollY > m ? m : scrollY;
        return (int) ((long) y * 100 / m);
    }

    // ---- The ticker row ----

    /** The ticker row's height; 0 without a ticker. */
    int tickerHeight() {
        Ticker t = ticker;
        return t == null ? 0 : t.height();
    }

    void paintTicker(Graphics g, int width) {
        Ticker t = ticker;
        if (t != null) {
            t.paint(g, width);
        }
    }

    // ---- Painting ----

    private void askPaint(int what) {
        if (display == null) {
            return;
        }
        boolean post;
        synchronized (pendingLock) {
            pending |= what;
            post = repaintPost.due();
        }
        if (post) {
            Display.postRepaint();
        }
    }

    /** The display's repaint event: paints what is pending (the band of it that changed). */
    void servicePaint() {
        int what;
        synchronized (pendingLock) {
            repaintPost.clear();
            what = pending;
            pending = 0;
        }
        Display d = display;
        if (d == null || what == 0) {
            return;
        }
        int th = tickerHeight();
        if (what == PAINT_ALL || (what == PAINT_TICKER && th == 0)) {
            d.paintScreen(this, 0, 0);
        } else if (what == PAINT_TICKER) {
            d.paintScreen(this, 0, th);
        } else {
            d.paintScreen(this, th, Display.zoneHeight(layoutZone()) - th);
        }
    }

    /**
     * Paints the screen into g (the zone's graphics, clipped to what
     * changed): the ticker row, then the content below it at its scroll
     * position on the background (the display sends the scroll number once
     * the frame is shown).
     */
    void paintInto(Graphics g, int width, int height) {
        int th = tickerHeight();
        int cx = g.getClipX();
        int cy = g.getClipY();
        int cw = g.getClipWidth();
        int ch = g.getClipHeight();
        if (th > 0 && cy < th) {
            g.clipRect(0, 0, width, th);
            paintTicker(g, width);
            g.setClip(cx, cy, cw, ch);
        }
        if (cy + ch > th) {
            int view = height - th;
            g.clipRect(0, th, width, view);
            g.setColor(ScreenStyle.background());
            g.fillRect(0, th, width, view);
            int dy = th - scrollY;
            g.translate(0, dy);
            g.setColor(ScreenStyle.foreground());
            g.setFont(ScreenStyle.contentFont());
            paintContent(g, width, view);
            g.translate(0, -dy);
            g.setClip(cx, cy, cw, ch);
        }
    }

    // ---- The display's events ----

    void sizeChanged() {
        scrollTo(scrollY);
        repaintScreen();
    }

    void showNotifyInternal() {
        Ticker t;
        synchronized (pendingLock) {
            tickerShown = true;
            t = ticker;
        }
        if (t != null) {
            t.shownOn(this);
        }
        contentShown();
        scrollTo(scrollY);
        repaintScreen();
    }

    void hideNotifyInternal() {
        Ticker t;
        synchronized (pendingLock) {
            tickerShown = false;
            t = ticker;
        }
        if (t != null) {
            t.hiddenFrom(this);
        }
        contentHidden();
    }

    boolean paintPending() {
        synchronized (pendingLock) {
            return pending != 0;
        }
    }

    /** It left the display: what was pending is dropped. */
    void detached() {
        synchronized (pendingLock) {
            repaintPost.clear();
            pending = 0;
        }
    }

    /**
     * Keys: the content takes them first; up and down it leaves unused
     * scroll by a line.
     */
    void keyEvent(int kind, int keyCode) {
        if (contentKey(kind, keyCode)) {
            return;
        }
        if (kind == Display.KEY_RELEASE) {
            return;
        }
        if (keyCode == ScreenStyle.KEY_UP) {
            scrollTo(scrollY - scrollStep());
        } else if (keyCode == ScreenStyle.KEY_DOWN) {
            scrollTo(scrollY + scrollStep());
        }
    }
}
