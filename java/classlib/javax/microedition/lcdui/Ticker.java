package javax.microedition.lcdui;

import com.velto.mid.impl.ujx.ui.DeviceInfo;
import com.velto.mid.impl.ujx.ui.style.UIStyle;
import com.velto.mid.impl.ujx.ui.style.pallo4.Pallo4Style;
import java.util.Timer;
import java.util.TimerTask;
import java.util.Vector;

/**
 * A line of text running across the top of the screens that hold it. It
 * starts at the row's left margin; while shown it moves
 * DeviceInfo.getTickerIncrement() pixels to the left every
 * DeviceInfo.getTickerPollInterval() milliseconds, and once it has left
 * the row it comes in again from the right edge. All tickers step on one
 * timer.
 *
 * For the screens: height() is its row's height, paint(g, width) paints
 * the row at g's origin, shownOn(s)/hiddenFrom(s) follow the screens that
 * show it; after each step it calls tickerStepped() of those screens.
 */
public class Ticker {
    private static Timer s_timer;
    // Test hook: tickers step only through stepShown.
    private static boolean s_manual;
    // The tickers shown on some screen now.
    private static final Vector s_shown = new Vector();

    private String text;
    // Guarded by this: the text's left edge in the row, and the row's
    // width at the latest paint (0 before the first).
    private int x;
    private int lastWidth;
    // The screens showing it, and its stepping task while there are any.
    private final Vector screens = new Vector();
    private TimerTask task;

    public Ticker(String str) {
        setString(str);
    }

    /** A new text starts again at the left margin. */
    public void setString(String str) {
        if (str == null) {
            throw new NullPointerException();
        }
        synchronized (this) {
            text = str;
            x = ScreenStyle.margin();
        }
        repaintScreens();
    }

    public String getString() {
        return text;
    }

    // ---- For the screens ----

    /** The height of the ticker's row: a line of the content font and a pixel above and below. */
    int height() {
        return ScreenStyle.contentFont().getHeight() + 2;
    }

    /** Paints the row, width wide, at g's origin. */
    void paint(Graphics g, int width) {
        int left;
        String s;
        synchronized (this) {
            lastWidth = width;
            left = x;
            s = text;
        }
        UIStyle.getStyle();
        g.setColor(Pallo4Style.COLOUR_SCHEME_JAVA_TICKER & 0xFFFFFF);
        g.fillRect(0, 0, width, height());
        g.setColor(ScreenStyle.foreground());
        g.setFont(ScreenStyle.contentFont());
        g.drawString(s, left, 1, Graphics.TOP | Graphics.LEFT);
    }

    /** A screen holding the ticker was shown: it steps while any is. */
    void shownOn(Screen s) {
        synchronized (s_shown) {
            if (!screens.contains(s)) {
                screens.addElement(s);
            }
            if (!s_shown.contains(this)) {
                s_shown.addElement(this);
            }
            if (task == null && !s_manual) {
                start();
            }
        }
    }

    /** A screen holding the ticker was hidden or dropped it. */
    void hiddenFrom(Screen s) {
        synchronized (s_shown) {
            screens.removeElement(s);
            if (screens.isEmpty()) {
                s_shown.removeElement(this);
                stop();
            }
        }
    }

    /** One step to the left; past its end the text comes in again at the right edge. */
    void step() {
        synchronized (this) {
            x -= DeviceInfo.getTickerIncrement();
            if (lastWidth > 0 && x + ScreenStyle.contentFont().stringWidth(text) <= 0) {
                x = lastWidth;
            }
        }
        repaintScreens();
    }

    private void repaintScreens() {
        Screen[] to;
        synchronized (s_shown) {
            to = new Screen[screens.size()];
            screens.copyInto(to);
        }
        for (int i = 0; i < to.length; i++) {
            to[i].tickerStepped();
        }
    }

    // Both with s_shown held.
    private void start() {
        if (s_timer == null) {
            s_timer = new Timer();
        }
        int ms = DeviceInfo.getTickerPollInterval();
        task = new TimerTask() {
            public void run() {
                step();
            }
        };
        s_timer.schedule(task, ms, ms);
    }

    private void stop() {
        if (task != null) {
            task.cancel();
            task = null;
        }
        if (s_shown.isEmpty() && s_timer != null) {
            // Its thread ends until a ticker is shown again.
            s_timer.cancel();
            s_timer = null;
        }
    }

    // ---- Test hook ----

    /**
     * With manual on, shown tickers step only through stepShown(); off,
     * they step on their timer again.
     */
    static void setManualStepping(boolean on) {
        synchronized (s_shown) {
            s_manual = on;
            for (int i = 0; i < s_shown.size(); i++) {
                Ticker t = (Ticker) s_shown.elementAt(i);
                if (on) {
                    t.stop();
                } else if (t.task == null) {
                    t.start();
                }
            }
        }
    }

    /** Moves every shown ticker one step (as its timer does). */
    static void stepShown() {
        Ticker[] all;
        synchronized (s_shown) {
            all = new Ticker[s_shown.size()];
            s_shown.copyInto(all);
        }
        for (int i = 0; i < all.length; i++) {
            all[i].step();
        }
    }
}
