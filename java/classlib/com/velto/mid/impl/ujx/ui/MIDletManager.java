package com.velto.mid.impl.ujx.ui;

import java.util.Vector;
import javax.microedition.lcdui.DisplayAccess;
import javax.microedition.midlet.MIDlet;
import javax.microedition.midlet.MIDletAccess;
import javax.microedition.midlet.MIDletStateChangeException;

/**
 * The main class of every suite: starts the MIDlet the argument names (a
 * class of a "MIDlet-n" entry; "MIDlet-1" otherwise) and then, as the one
 * event thread, reads the phone's events and drives the MIDlet with them.
 * Events of type 1 are keys (subtype 1 press, 2 repeat, 3 release), type 3
 * the system's (1 destroy, 2 pause, 3 start, 4 close), type 4 the phone's
 * text editor's (1 a command chosen, 2 the editor ended), type 5 the library's
 * own (0 callSerially's work, 1 the display's repaint). Keys go to the
 * current displayable of the display; pause and start are also the suite
 * leaving and regaining the screen, which the displayable hears.
 */
public class MIDletManager {
    private static MIDlet current;
    private static final Vector serial = new Vector();

    private MIDletManager() {
    }

    public static void main(String[] args) throws Exception {
        EventInputStream events = new EventInputStream();
        String wanted = args.length > 0 ? args[0] : "";
        int number = 1;
        String cls = null;
        for (int n = 1; n <= 99; n++) {
            String entry = s_getAppProperty("MIDlet-" + n);
            if (entry == null) {
                break;
            }
            String c = classOf(entry);
            if (n == 1) {
                cls = c;
            }
            if (wanted.length() > 0 && wanted.equals(c)) {
                cls = c;
                number = n;
                break;
            }
        }
        if (cls == null) {
            throw new ClassNotFoundException("MIDlet-1");
        }
        current = (MIDlet) Class.forName(cls).newInstance();
        s_notifyStartOrExitMIDlet(true, number);
        MIDletAccess.start(current);
        for (;;) {
            // A repaint asked for while nothing else waits is painted at
            // once rather than at its event's timer: a canvas that asks for
            // its next frame in paint draws as fast as the phone lets it,
            // and the phone's events still come before the next frame.
            while (events.available() == 0 && DisplayAccess.repaintPending()) {
                DisplayAccess.repaint();
            }
            int type = events.readInt();
            int subtype = events.readInt();
            int value = events.readInt();
            if (type == 1) {
                DisplayAccess.key(subtype, value);
            } else if (type == 3) {
                system(subtype);
            } else if (type == 4) {
                DisplayAccess.editor(subtype, value);
            } else if (type == 5) {
                if (DisplayAccess.isRepaintEvent(subtype)) {
                    DisplayAccess.repaint();
                } else {
                    runSerially();
                }
            }
        }
    }

    private static void system(int subtype) throws MIDletStateChangeException {
        switch (subtype) {
        case 1:
            destroy();
            break;
        case 2:
            DisplayAccess.foreground(false);
            MIDletAccess.pause(current);
            break;
        case 3:
            MIDletAccess.start(current);
            DisplayAccess.foreground(true);
            break;
        case 4:
            s_notifyExitBeginNormal();
            destroy();
            break;
        default:
            break;
        }
    }

    private static void destroy() {
        try {
            MIDletAccess.destroy(current, true);
        } catch (MIDletStateChangeException e) {
            // unconditional: it ends anyway
        }
        s_notifyStartOrExitMIDlet(false, 0);
        s_exitInternal(0);
    }

    /** MIDlet.notifyDestroyed. */
    public static void midletDestroyed() {
        s_notifyExitBeginNormal();
        s_notifyStartOrExitMIDlet(false, 0);
        s_exitInternal(0);
    }

    public static String getAppProperty(String key) {
        return key == null ? null : s_getAppProperty(key);
    }

    /** Runs `r` from the event thread (Display.callSerially). */
    public static void callSerially(Runnable r) {
        synchronized (serial) {
            serial.addElement(r);
        }
        JavaEventGenerator.generateEvent(1, 5, 0, 0, true);
    }

    // Runs the work queued so far; work queued meanwhile (a Runnable that
    // calls callSerially again) waits for its own event, so the events
    // already waiting (repaints, keys) come first.
    private static void runSerially() {
        int count;
        synchronized (serial) {
            count = serial.size();
        }
        for (; count > 0; count--) {
            Runnable r;
            synchronized (serial) {
                if (serial.isEmpty()) {
                    return;
                }
                r = (Runnable) serial.elementAt(0);
                serial.removeElementAt(0);
            }
            r.run();
        }
    }

    // "name, icon, class" -> "class"
    private static String classOf(String entry) {
        int first = entry.indexOf(',');
        int second = first < 0 ? -1 : entry.indexOf(',', first + 1);
        return second < 0 ? "" : entry.substring(second + 1).trim();
    }

    private static native String s_getAppProperty(String name);

    private static native void s_exitInternal(int status);

    public static native void s_requestIndicator(int indicator, int value);

    private static native void s_notifyExitBeginNormal();

    private static native void s_notifyExitBeginError(Throwable t);

    private static native void s_notifyStartOrExitMIDlet(boolean start, int number);
}
