package javax.microedition.lcdui;

import com.velto.mid.impl.ujx.ui.DeviceInfo;
import com.velto.mid.impl.ujx.ui.KeyMap;

/**
 * A displayable the application paints itself and that receives the
 * phone's keys. Repaints are collected into one rectangle and painted by
 * the event thread; serviceRepaints paints what is pending at once.
 */
public abstract class Canvas extends Displayable {
    public static final int UP = 1;
    public static final int DOWN = 6;
    public static final int LEFT = 2;
    public static final int RIGHT = 5;
    public static final int FIRE = 8;
    public static final int GAME_A = 9;
    public static final int GAME_B = 10;
    public static final int GAME_C = 11;
    public static final int GAME_D = 12;

    public static final int KEY_NUM0 = 48;
    public static final int KEY_NUM1 = 49;
    public static final int KEY_NUM2 = 50;
    public static final int KEY_NUM3 = 51;
    public static final int KEY_NUM4 = 52;
    public static final int KEY_NUM5 = 53;
    public static final int KEY_NUM6 = 54;
    public static final int KEY_NUM7 = 55;
    public static final int KEY_NUM8 = 56;
    public static final int KEY_NUM9 = 57;
    public static final int KEY_STAR = 42;
    public static final int KEY_POUND = 35;

    // The pending repaint rectangle (none while pendingW is 0) and whether
    // (since when) the display's repaint event is on its way.
    private int pendingX;
    private int pendingY;
    private int pendingW;
    private int pendingH;
    private final RepaintPost repaintPost = new RepaintPost();
    // Guards the pending rectangle (not the canvas itself, which the
    // application may lock around its repaints).
    private final Object pendingLock = new Object();

    protected Canvas() {
    }

    protected abstract void paint(Graphics g);

    public int getWidth() {
        return Display.zoneWidth(layoutZone());
    }

    public int getHeight() {
        return Display.zoneHeight(layoutZone());
    }

    public boolean isDoubleBuffered() {
        return true;
    }

    public boolean hasPointerEvents() {
        return DeviceInfo.hasPointerEvents;
    }

    public boolean hasPointerMotionEvents() {
        return DeviceInfo.hasPointerMotionEvents;
    }

    public boolean hasRepeatEvents() {
        return DeviceInfo.hasRepeatEvents;
    }

    public int getGameAction(int keyCode) {
        return KeyMap.getKeyMap().getGameAction(keyCode);
    }

    public int getKeyCode(int gameAction) {
        return KeyMap.getKeyMap().getKeyCode(gameAction);
    }

    public String getKeyName(int keyCode) {
        if (keyCode >= KEY_NUM0 && keyCode <= KEY_NUM9) {
            return String.valueOf((char) keyCode);
        }
        switch (keyCode) {
        case KEY_STAR:
            return "*";
        case KEY_POUND:
            return "#";
        case -1:
            return "Up";
        case -2:
            return "Down";
        case -3:
            return "Left";
        case -4:
            return "Right";
        case -5:
            return "Select";
        case -6:
            return "Soft 1";
        case -7:
            return "Soft 2";
        case -10:
            return "Send";
        default:
            throw new IllegalArgumentException();
        }
    }

    protected void keyPressed(int keyCode) {
    }

    protected void keyRepeated(int keyCode) {
    }

    protected void keyReleased(int keyCode) {
    }

    protected void pointerPressed(int x, int y) {
    }

    protected void pointerReleased(int x, int y) {
    }

    protected void pointerDragged(int x, int y) {
    }

    protected void showNotify() {
    }

    protected void hideNotify() {
    }

    public final void repaint() {
        repaint(0, 0, getWidth(), getHeight());
    }

    /**
     * Asks for the rectangle to be painted; it joins what is pending and is
     * painted when the display's repaint event comes (one is on its way at
     * a time). A canvas that is not on the display paints when it comes.
     */
    public final void repaint(int x, int y, int width, int height) {
        if (display == null) {
            return;
        }
        int w = getWidth();
        int h = getHeight();
        int x0 = Math.max(x, 0);
        int y0 = Math.max(y, 0);
        int x1 = (int) Math.min((long) x + width, w);
        int y1 = (int) Math.min((long) y + height, h);
        if (width <= 0 || height <= 0 || x0 >= x1 || y0 >= y1) {
            return;
        }
        boolean post;
        synchronized (pendingLock) {
            if (pendingW == 0) {
                pendingX = x0;
                pendingY = y0;
                pendingW = x1 - x0;
                pendingH = y1 - y0;
            } else {
                int px1 = Math.max(pendingX + pendingW, x1);
                int py1 = Math.max(pendingY + pendingH, y1);
                pendingX = Math.min(pendingX, x0);
                pendingY = Math.min(pendingY, y0);
                pendingW = px1 - pendingX;
                pendingH = py1 - pendingY;
            }
            post = repaintPost.due();
        }
        if (post) {
            Display.postRepaint();
        }
    }

    /** Paints what is pending now, before it returns. */
    public final void serviceRepaints() {
        servicePaint();
    }

    // ---- For the display library ----

    void servicePaint() {
        Display d = display;
        if (d == null) {
            synchronized (pendingLock) {
                repaintPost.clear();
            }
            return;
        }
        d.paintCanvas(this);
    }

    boolean paintPending() {
        synchronized (pendingLock) {
            return display != null && pendingW != 0;
        }
    }

    /** It left the display: what was pending is dropped. */
    void detached() {
        synchronized (pendingLock) {
            repaintPost.clear();
            pendingW = 0;
        }
    }

    /** Takes the pending rectangle {x, y, width, height}; false when none. */
    boolean takePending(int[] rect) {
        synchronized (pendingLock) {
            repaintPost.clear();
            if (pendingW == 0) {
                return false;
            }
            rect[0] = pendingX;
            rect[1] = pendingY;
            rect[2] = pendingW;
            rect[3] = pendingH;
            pendingW = 0;
            return true;
        }
    }

    /** The display's paint: the application paints into g. */
    void paintInto(Graphics g) {
        paint(g);
    }

    void sizeChanged() {
        repaint();
    }

    void showNotifyInternal() {
        showNotify();
        repaint();
    }

    void hideNotifyInternal() {
        hideNotify();
    }

    void keyEvent(int kind, int keyCode) {
        switch (kind) {
        case Display.KEY_PRESS:
            keyPressed(keyCode);
            break;
        case Display.KEY_REPEAT:
            keyRepeated(keyCode);
            break;
        case Display.KEY_RELEASE:
            keyReleased(keyCode);
            break;
        default:
            break;
        }
    }
}
