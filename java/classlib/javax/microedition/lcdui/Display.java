package javax.microedition.lcdui;

import com.velto.mid.impl.ujx.ui.DeviceInfo;
import com.velto.mid.impl.ujx.ui.JavaEventGenerator;
import com.velto.mid.impl.ujx.ui.MIDletManager;
import com.velto.mid.impl.ujx.ui.gdi.Pixmap;
import javax.microedition.midlet.MIDlet;

/**
 * The MIDlet's display: the displayable it shows, the soft keys of that
 * displayable's commands and the zone of the phone's Java area it lies in.
 *
 * A displayable change asks the phone for the zone it needs and waits until
 * the phone has selected it; then the soft key labels follow its commands
 * and a canvas paints into the system pixmap of that zone. The soft keys
 * (key codes -6 and -7) fire the commands they show; every other key goes
 * to the current displayable.
 */
public class Display {
    /**
     * Zones of the Java area (the index the phone selects): 0 between the
     * status strip and the soft key labels, 2 above the soft key labels, 3
     * the whole screen.
     */
    static final int ZONE_WITH_TITLE = 0;
    static final int ZONE_WITH_COMMANDS = 2;
    static final int ZONE_FULL = 3;

    /** Kinds of key events (the event subtypes). */
    static final int KEY_PRESS = 1;
    static final int KEY_REPEAT = 2;
    static final int KEY_RELEASE = 3;

    static final int KEY_SOFT_LEFT = -6;
    static final int KEY_SOFT_RIGHT = -7;

    /** The library's events (type 5): subtype 0 runs callSerially's work, 1 paints. */
    private static final int EVENT_LIBRARY = 5;
    private static final int EVENT_REPAINT = 1;

    // How long setCurrent waits for the phone to select a zone: 200 polls of
    // 10 ms. Without an answer it goes on in the zone it asked for.
    private static final int LAYOUT_POLL_MS = 10;
    private static final int LAYOUT_POLLS = 200;

    private static Display s_display;

    private Displayable current;
    private boolean foreground = true;
    // The soft key whose press fired a command: its repeats and release
    // belong to that press.
    private int heldSoftKey;
    // The zone the phone selected for us; -1 before the first displayable.
    private int zone = -1;
    private String statusText;
    // MIDP's Graphics on the system pixmap of the zone; made at the first
    // paint after each zone change.
    private Graphics screen;
    private final int[] paintRect = new int[4];
    // The scroll number the phone shows (none is sent before the first screen).
    private int shownScrollNumber = Screen.SCROLL_NONE;

    private Display() {
    }

    public static Display getDisplay(MIDlet m) {
        if (m == null) {
            throw new NullPointerException();
        }
        return instance();
    }

    private static synchronized Display instance() {
        if (s_display == null) {
            s_display = new Display();
        }
        return s_display;
    }

    public Displayable getCurrent() {
        return current;
    }

    /**
     * Shows the displayable: the one shown before hears hideNotify, the
     * phone moves the Java area to the zone it needs, the soft keys take its
     * commands and it hears showNotify (in the foreground) and repaints.
     * Null changes nothing.
     */
    public void setCurrent(Displayable next) {
        if (next == null) {
            return;
        }
        synchronized (this) {
            Displayable old = current;
            // An alert shown alone goes back to what was shown before it.
            if (next instanceof Alert && old != null && old != next && !(old instanceof Alert)) {
                ((Alert) next).setReturnScreen(old);
            }
            show(next);
        }
    }

    // Makes next the current displayable.
    private void show(Displayable next) {
        synchronized (this) {
            Displayable old = current;
            if (old == next) {
                applyLayout(next);
                return;
            }
            if (old != null) {
                if (foreground) {
                    old.hideNotifyInternal();
                }
                old.display = null;
                old.detached();
            }
            current = next;
            next.display = this;
            applyLayout(next);
            if (foreground) {
                next.showNotifyInternal();
            }
        }
    }

    /**
     * Shows the alert; when it ends the display shows next (which must not
     * be an alert).
     */
    public void setCurrent(Alert alert, Displayable nextDisplayable) {
        if (alert == null || nextDisplayable == null) {
            throw new NullPointerException();
        }
        if (nextDisplayable instanceof Alert) {
            throw new IllegalArgumentException();
        }
        synchronized (this) {
            alert.setReturnScreen(nextDisplayable);
            show(alert);
        }
    }

    /** Runs r on the event thread after the events already waiting. */
    public void callSerially(Runnable r) {
        if (r == null) {
            return;
        }
        MIDletManager.callSerially(r);
    }

    public boolean isColor() {
        return DeviceInfo.isColor;
    }

    public int numColors() {
        return DeviceInfo.numColorS;
    }

    // ---- For the library ----

    boolean isShowing(Displayable d) {
        return foreground && d != null && d == current;
    }

    /** The displayable's commands or status text changed. */
    void layoutChanged(Displayable d) {
        synchronized (this) {
            if (d == current) {
                applyLayout(d);
            }
        }
    }

    // The zone, the soft key labels and the status text of the displayable.
    private void applyLayout(Displayable d) {
        int want = d.layoutZone();
        if (want != zone) {
            s_notifyLayoutChange(want);
            for (int i = 0; i < LAYOUT_POLLS && !s_checkLayoutChangeComplete(); i++) {
                try {
                    Thread.sleep(LAYOUT_POLL_MS);
                } catch (InterruptedException e) {
                    break;
                }
            }
            zone = want;
            screen = null;
            d.sizeChanged();
        }
        for (int i = 0; i < SoftLabel.COUNT; i++) {
            SoftLabel.set(i, d.softKeyLabel(i));
        }
        if (!(d instanceof Screen)) {
            scrollNumber(Screen.SCROLL_NONE);
        }
        String text = d.title;
        if (text != null && !text.equals(statusText)) {
            notifyStatusZoneUpdate(text);
        }
        statusText = text;
    }

    /** Paints the canvas's pending rectangle into the screen and shows it. */
    void paintCanvas(Canvas c) {
        synchronized (this) {
            if (c != current || !c.takePending(paintRect)) {
                return;
            }
            Graphics g = screenGraphics();
            if (g == null) {
                return;
            }
            g.reset();
            g.setClip(paintRect[0], paintRect[1], paintRect[2], paintRect[3]);
            c.paintInto(g);
            g.refresh(paintRect[0], paintRect[1], paintRect[2], paintRect[3]);
        }
    }

    /**
     * Paints the screen (when it is the current displayable) into the
     * system pixmap of the zone and shows it: the whole zone, or only the
     * band [y, y + height) of it when height is not 0.
     */
    void paintScreen(Screen s, int y, int height) {
        synchronized (this) {
            if (s != current) {
                return;
            }
            Graphics g = screenGraphics();
            if (g == null) {
                return;
            }
            int w = zoneWidth(zone);
            int h = zoneHeight(zone);
            if (height <= 0) {
                y = 0;
                height = h;
            }
            g.reset();
            g.setClip(0, y, w, height);
            s.paintInto(g, w, h);
            g.refresh(0, y, w, height);
            // After the frame is on the screen.
            scrollNumber(s.scrollNumber());
        }
    }

    /** Sends the scroll number when it differs from the one the phone shows. */
    void scrollNumber(int number) {
        if (number != shownScrollNumber) {
            shownScrollNumber = number;
            ScrollBar.displayNumber(number);
        }
    }

    /** The options screen of the displayable, when it has more commands than soft keys. */
    void openOptions(Displayable d) {
        OptionsScreen.open(this, d);
    }

    private Graphics screenGraphics() {
        if (screen == null) {
            screen = new Graphics(Pixmap.createSystemPixmap());
        }
        return screen;
    }

    static int zoneWidth(int zone) {
        return DeviceInfo.getDisplayWidth(zone);
    }

    static int zoneHeight(int zone) {
        return DeviceInfo.getDisplayHeight(zone);
    }

    /** Asks for the library's repaint event (one waits at a time). */
    static void postRepaint() {
        JavaEventGenerator.generateEvent(1, EVENT_LIBRARY, EVENT_REPAINT, 0, true);
    }

    // ---- Events, from the event thread ----

    /**
     * A key event (kind 1 press, 2 repeat, 3 release): a soft key that shows
     * a command fires it on its press; other keys go to the current
     * displayable.
     */
    static void dispatchKey(int kind, int keyCode) {
        Display display = s_display;
        Displayable d = display == null ? null : display.current;
        if (d == null) {
            return;
        }
        if (keyCode == KEY_SOFT_LEFT || keyCode == KEY_SOFT_RIGHT) {
            if (kind != KEY_PRESS && display.heldSoftKey == keyCode) {
                if (kind == KEY_RELEASE) {
                    display.heldSoftKey = 0;
                }
                return;
            }
            int index = keyCode == KEY_SOFT_LEFT ? SoftLabel.LEFT : SoftLabel.RIGHT;
            if (d.softKeyTaken(index)) {
                if (kind == KEY_PRESS) {
                    display.heldSoftKey = keyCode;
                    d.softKeyPressed(index);
                }
                return;
            }
        }
        d.keyEvent(kind, keyCode);
    }

    /** The suite came to the foreground (true) or went to the background. */
    static void dispatchForeground(boolean on) {
        Display display = s_display;
        if (display == null) {
            return;
        }
        Displayable d;
        synchronized (display) {
            if (display.foreground == on) {
                return;
            }
            display.foreground = on;
            d = display.current;
        }
        if (d == null) {
            return;
        }
        if (on) {
            d.showNotifyInternal();
        } else {
            d.hideNotifyInternal();
        }
    }

    /** The library's repaint event: the current displayable paints what is pending. */
    static void dispatchRepaint() {
        Display display = s_display;
        Displayable d = display == null ? null : display.current;
        if (d != null) {
            d.servicePaint();
        }
    }

    /** Whether the current displayable has a repaint that its event would paint. */
    static boolean repaintPending() {
        Display display = s_display;
        Displayable d = display == null ? null : display.current;
        return d != null && d.paintPending();
    }

    /** Whether the event (type 5, subtype) is the display's repaint event. */
    static boolean isRepaintEvent(int subtype) {
        return subtype == EVENT_REPAINT;
    }

    static native void s_notifyLayoutChange(int layout);

    static native boolean s_checkLayoutChangeComplete();

    native void notifyStatusZoneUpdate(String text);
}
