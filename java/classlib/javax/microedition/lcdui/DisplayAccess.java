package javax.microedition.lcdui;

/**
 * The application manager's way into the display (not an application
 * interface): the phone's keys, the suite leaving and regaining the screen,
 * and the display's own repaint event.
 */
public final class DisplayAccess {
    private DisplayAccess() {
    }

    /** A key event: kind 1 press, 2 repeat, 3 release. */
    public static void key(int kind, int keyCode) {
        Display.dispatchKey(kind, keyCode);
    }

    /** The suite came to the foreground (true) or went to the background. */
    public static void foreground(boolean on) {
        Display.dispatchForeground(on);
    }

    /** Whether the library event's subtype is the display's repaint event. */
    public static boolean isRepaintEvent(int subtype) {
        return Display.isRepaintEvent(subtype);
    }

    /** The phone's text editor of a TextBox: subtype 1 a command chosen (its index), 2 the editor ended. */
    public static void editor(int subtype, int value) {
        TextBox.dispatchEditorEvent(subtype, value);
    }

    /** Whether the current displayable has a repaint waiting for the display's repaint event. */
    public static boolean repaintPending() {
        return Display.repaintPending();
    }

    /** The display's repaint event. */
    public static void repaint() {
        Display.dispatchRepaint();
    }
}
