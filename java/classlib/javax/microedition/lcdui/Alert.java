package javax.microedition.lcdui;

import com.velto.mid.impl.ujx.ui.TextDatabase;
import java.util.Timer;
import java.util.TimerTask;

/**
 * A screen that tells the user something: its image centred at the top
 * and its text below. It ends after its timeout, or with FOREVER (and
 * whenever its content does not fit the screen) when the user chooses its
 * dismiss command ("OK" on the left soft key); then the display shows the
 * displayable that follows it. Its commands and listener are its own.
 */
public class Alert extends Screen {
    public static final int FOREVER = -2;

    /** The timeout of a new alert, in milliseconds. */
    static final int DEFAULT_TIMEOUT = 3000;

    // All alerts' timeouts run on this timer while any is pending.
    private static Timer s_timer;
    private static int s_pending;

    private String text;
    private Image image;
    private AlertType type;
    private int timeout = DEFAULT_TIMEOUT;
    private Displayable next;
    private TimerTask pending;
    private Command dismiss;
    private boolean dismissShown;

    public Alert(String title) {
        this(title, null, null, null);
    }

    public Alert(String title, String alertText, Image alertImage, AlertType alertType) {
        setTitle(title);
        text = alertText;
        image = snapshot(alertImage);
        type = alertType;
        super.setCommandListener(new CommandListener() {
            public void commandAction(Command c, Displayable d) {
                if (c == dismiss) {
                    dismissNow();
                }
            }
        });
        updateDismiss();
    }

    public int getDefaultTimeout() {
        return DEFAULT_TIMEOUT;
    }

    public int getTimeout() {
        return timeout;
    }

    /** The time it is shown in milliseconds (> 0), or FOREVER. */
    public void setTimeout(int time) {
        if (time <= 0 && time != FOREVER) {
            throw new IllegalArgumentException();
        }
        timeout = time;
        updateDismiss();
        // While it shows, the new time-out counts from now.
        if (isShown()) {
            restartTimeout();
        }
    }

    public AlertType getType() {
        return type;
    }

    public void setType(AlertType type) {
        this.type = type;
    }

    public String getString() {
        return text;
    }

    public void setString(String str) {
        text = str;
        contentChanged();
        updateDismiss();
    }

    public Image getImage() {
        return image;
    }

    /** A mutable image is shown as a copy of what it holds now. */
    public void setImage(Image img) {
        image = snapshot(img);
        contentChanged();
        updateDismiss();
    }

    /** An alert has only its own dismiss command. */
    public void addCommand(Command cmd) {
        throw new IllegalStateException();
    }

    public void removeCommand(Command cmd) {
        throw new IllegalStateException();
    }

    public void setCommandListener(CommandListener l) {
        throw new IllegalStateException();
    }

    private static Image snapshot(Image img) {
        return img != null && img.isMutable() ? Image.createImage(img) : img;
    }

    // ---- For the display ----

    /**
     * What the display shows when the alert ends: Display.setCurrent(alert,
     * next) gives next, setCurrent(alert) the displayable current before.
     */
    void setReturnScreen(Displayable next) {
        this.next = next;
    }

    /** What the display shows when the alert ends; null when there is none yet. */
    Displayable returnScreen() {
        return next;
    }

    // ---- The screen's content ----

    int contentHeight(int width) {
        int m = ScreenStyle.margin();
        int h = m;
        Image img = image;
        if (img != null) {
            h += img.getHeight() + m;
        }
        String s = text;
        if (s != null && s.length() > 0) {
            h += ScreenStyle.textHeight(s, ScreenStyle.contentFont(), width - 2 * m) + m;
        }
        return h;
    }

    void paintContent(Graphics g, int width, int height) {
        int m = ScreenStyle.margin();
        int y = m;
        Image img = image;
        if (img != null) {
            g.drawImage(img, width / 2, y, Graphics.TOP | Graphics.HCENTER);
            y += img.getHeight() + m;
        }
        String s = text;
        if (s != null && s.length() > 0) {
            g.setColor(ScreenStyle.foreground());
            ScreenStyle.paintText(g, s, ScreenStyle.contentFont(), m, y, width - 2 * m);
        }
    }

    void contentShown() {
        updateDismiss();
        Display d = display;
        if (type != null && d != null) {
            type.playSound(d);
        }
        restartTimeout();
    }

    // The time-out runs from now, unless the alert waits for the user.
    private synchronized void restartTimeout() {
        cancelPending();
        if (!dismissShown) {
            final TimerTask t = new TimerTask() {
                public void run() {
                    timedOut(this);
                }
            };
            pending = t;
            schedule(t, timeout);
        }
    }

    void contentHidden() {
        synchronized (this) {
            cancelPending();
        }
    }

    // With this held.
    private void cancelPending() {
        if (pending != null) {
            pending.cancel();
            pending = null;
            released();
        }
    }

    private static synchronized void schedule(TimerTask t, long ms) {
        if (s_timer == null) {
            s_timer = new Timer();
        }
        s_pending++;
        s_timer.schedule(t, ms);
    }

    // A timeout ran out or was cancelled: without pending ones the timer's
    // thread ends.
    private static synchronized void released() {
        if (--s_pending == 0 && s_timer != null) {
            s_timer.cancel();
            s_timer = null;
        }
    }

    // The timeout ran out: the alert ends on the event thread, unless it was
    // hidden or shown again meanwhile.
    private void timedOut(TimerTask t) {
        synchronized (this) {
            if (pending != t) {
                return;
            }
            pending = null;
            released();
        }
        Display d = display;
        if (d != null) {
            d.callSerially(new Runnable() {
                public void run() {
                    dismissNow();
                }
            });
        }
    }

    /** Ends the alert: its display shows what follows it. */
    void dismissNow() {
        Display d = display;
        Displayable to = next;
        if (d != null && to != null && d.getCurrent() == this) {
            d.setCurrent(to);
        }
    }

    // The dismiss command is there while the alert waits for the user: with
    // FOREVER, or when its content does not fit.
    private void updateDismiss() {
        boolean want = timeout == FOREVER || contentHeight(contentWidth()) > viewportHeight();
        if (want == dismissShown) {
            return;
        }
        if (dismiss == null) {
            String label = TextDatabase.getText(TextDatabase.OK);
            dismiss = new Command(label == null || label.length() == 0 ? "OK" : label, Command.OK, 0);
        }
        dismissShown = want;
        if (want) {
            super.addCommand(dismiss);
        } else {
            super.removeCommand(dismiss);
        }
    }
}
