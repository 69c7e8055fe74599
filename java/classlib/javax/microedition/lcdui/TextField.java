package javax.microedition.lcdui;

/**
 * An editable text in a form: its label, then a box with the text's first
 * line (stars for a password). Select on the focused field opens the
 * phone's editor on it: a TextBox on the field's own TextHandler (which
 * checks the maximum size and the constraints), titled with the label and
 * with the field as its contentsObserver. When the editor ends and the form
 * is shown again, the form's ItemStateListener hears a changed text.
 *
 * The field's TextBox may call on its observer, on the event thread:
 * editorChanged(box) after each change the editor reported and
 * editorEnded(box) when the editor ended; the field also notices the end
 * when its form is shown again (formShown).
 */
public class TextField extends Item {
    public static final int ANY = 0;
    public static final int EMAILADDR = 1;
    public static final int NUMERIC = 2;
    public static final int PHONENUMBER = 3;
    public static final int URL = 4;
    public static final int PASSWORD = 0x10000;
    public static final int CONSTRAINT_MASK = 0xFFFF;

    private final TextHandler handler;
    // The text when the editor opened; null while it is not open.
    private String editedFrom;

    public TextField(String label, String text, int maxSize, int constraints) {
        super(label);
        handler = new TextHandler(text, maxSize, constraints);
    }

    public String getString() {
        synchronized (handler) {
            return handler.getString();
        }
    }

    public void setString(String text) {
        synchronized (handler) {
            handler.setString(text);
        }
        relayout();
    }

    public int getChars(char[] data) {
        synchronized (handler) {
            return handler.getChars(data);
        }
    }

    public void setChars(char[] data, int offset, int length) {
        synchronized (handler) {
            handler.setChars(data, offset, length);
        }
        relayout();
    }

    public void insert(String src, int position) {
        synchronized (handler) {
            handler.insert(src, position);
        }
        relayout();
    }

    public void insert(char[] data, int offset, int length, int position) {
        synchronized (handler) {
            handler.insert(data, offset, length, position);
        }
        relayout();
    }

    public void delete(int offset, int length) {
        synchronized (handler) {
            handler.delete(offset, length);
        }
        relayout();
    }

    public int getMaxSize() {
        synchronized (handler) {
            return handler.getMaxSize();
        }
    }

    public int setMaxSize(int maxSize) {
        int size;
        synchronized (handler) {
            size = handler.setMaxSize(maxSize);
        }
        relayout();
        return size;
    }

    public int size() {
        synchronized (handler) {
            return handler.size();
        }
    }

    public int getCaretPosition() {
        synchronized (handler) {
            return handler.getCaretPosition();
        }
    }

    public void setConstraints(int constraints) {
        synchronized (handler) {
            handler.setConstraints(constraints);
        }
        relayout();
    }

    public int getConstraints() {
        synchronized (handler) {
            return handler.getConstraints();
        }
    }

    // ---- Editing ----

    boolean focusable() {
        return true;
    }

    boolean keyEvent(int kind, int keyCode) {
        if (keyCode != ScreenStyle.KEY_SELECT) {
            return false;
        }
        if (kind == Display.KEY_PRESS) {
            openEditor();
        }
        return true;
    }

    // Shows the phone's editor on the field's text.
    private void openEditor() {
        Form f = form();
        Display d = f == null ? null : f.display;
        if (d == null) {
            return;
        }
        TextBox box = TextBox.editorFor(this, handler, label);
        editedFrom = getString();
        d.setCurrent(box);
    }

    /** The editor changed the box's text (box: the TextBox). */
    void editorChanged(Screen box) {
        relayout();
    }

    /** The editor ended: the field takes the text and its form is shown again. */
    void editorEnded(Screen box) {
        formShown();
    }

    /** The field's form is shown: after an edit, the listener hears a changed text. */
    void formShown() {
        String from = editedFrom;
        if (from == null) {
            return;
        }
        editedFrom = null;
        relayout();
        if (!from.equals(getString())) {
            notifyStateChanged();
        }
    }

    // ---- Painting ----

    private int boxHeight() {
        return ScreenStyle.contentFont().getHeight() + 2 * ScreenStyle.frame() + 2;
    }

    int preferredHeight(int width) {
        return labelHeight(width) + boxHeight();
    }

    // The text as shown: its first line, stars for a password.
    private String shownText() {
        String t = getString();
        if ((getConstraints() & PASSWORD) != 0) {
            char[] stars = new char[t.length()];
            for (int i = 0; i < stars.length; i++) {
                stars[i] = '*';
            }
            return new String(stars);
        }
        int nl = t.indexOf('\n');
        return nl >= 0 ? t.substring(0, nl) : t;
    }

    void paint(Graphics g, int width, int height, boolean focused) {
        int y = paintLabel(g, width);
        int m = ScreenStyle.margin();
        int fr = ScreenStyle.frame();
        int h = boxHeight();
        int w = width - 2 * m;
        g.setColor(focused ? ScreenStyle.highlight() : ScreenStyle.border());
        for (int i = 0; i < fr; i++) {
            g.drawRect(m + i, y + i, w - 1 - 2 * i, h - 1 - 2 * i);
        }
        g.setColor(ScreenStyle.editBox());
        g.fillRect(m + fr, y + fr, w - 2 * fr, h - 2 * fr);
        Font f = ScreenStyle.contentFont();
        g.setColor(ScreenStyle.foreground());
        g.setFont(f);
        int room = w - 2 * fr - 2;
        g.drawString(ScreenStyle.cut(shownText(), f, room), m + fr + 1, y + fr + 1, Graphics.TOP | Graphics.LEFT);
    }
}
