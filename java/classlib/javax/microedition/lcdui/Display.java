package javax.microedition.lcdui;

import javax.microedition.midlet.MIDlet;

/**
 * The MIDlet's display: the displayable it shows, the soft keys of its
 * commands and the zone of the Java display it lies in.
 */
public class Display {
    /** Zones of the Java display (the index the phone's widget selects). */
    static final int ZONE_FULL = 0;
    static final int ZONE_WITH_COMMANDS = 2;
    static final int ZONE_WITH_TITLE = 3;

    private static Display s_display;

    private Displayable current;
    private boolean foreground = true;

    private Display() {
    }

    public static Display getDisplay(MIDlet m) {
        if (m == null) {
            throw new NullPointerException();
        }
        synchronized (Display.class) {
            if (s_display == null) {
                s_display = new Display();
            }
            return s_display;
        }
    }

    public Displayable getCurrent() {
        return current;
    }

    public void setCurrent(Displayable next) {
        current = next;
    }

    public void callSerially(Runnable r) {
    }

    public boolean isColor() {
        return true;
    }

    public int numColors() {
        return 4096;
    }

    // ---- For the library ----

    boolean isShowing(Displayable d) {
        return foreground && d != null && d == current;
    }

    void layoutChanged(Displayable d) {
    }

    static int zoneWidth(int zone) {
        return 0;
    }

    static int zoneHeight(int zone) {
        return 0;
    }

    /** A key event from the event thread (kind 1 press, 2 repeat, 3 release). */
    public static void dispatchKey(int kind, int keyCode) {
    }

    /** The suite came to the foreground (true) or went to the background. */
    public static void dispatchForeground(boolean on) {
    }

    /** The library event of pending repaints. */
    public static void dispatchRepaint() {
    }

    static native void s_notifyLayoutChange(int layout);

    static native boolean s_checkLayoutChangeComplete();

    private native void notifyStatusZoneUpdate(String text);
}
