package javax.microedition.lcdui;

/**
 * An editable text in a form. Select opens a TextBox with the field's
 * label, text, maximum size and constraints in the phone's editor; the
 * field observes the box's contents and takes them back when it ends.
 *
 * With TextBox (tbx's class): the field opens its editor as
 *   box = new TextBox(label, getString(), getMaxSize(), getConstraints());
 *   box.contentsObserver = this; display.setCurrent(box);
 * The box calls on its observer, on the event thread:
 *   editorChanged(box) after each change the editor reported (the field
 *   takes box.getString() and the caret box.getCaretPosition()), and
 *   editorEnded(box) when the editor ended: the field takes the text, its
 *   form is shown again and, when the text changed, the form's
 *   ItemStateListener hears it.
 * The field's text lives in a TextHandler (tbx's class), which checks the
 * maximum size and the constraints.
 */
public class TextField extends Item {
    public static final int ANY = 0;
    public static final int EMAILADDR = 1;
    public static final int NUMERIC = 2;
    public static final int PHONENUMBER = 3;
    public static final int URL = 4;
    public static final int PASSWORD = 0x10000;
    public static final int CONSTRAINT_MASK = 0xFFFF;

    public TextField(String label, String text, int maxSize, int constraints) {
        super(label);
    }

    public String getString() {
        return "";
    }

    public void setString(String text) {
    }

    public int getChars(char[] data) {
        return 0;
    }

    public void setChars(char[] data, int offset, int length) {
    }

    public void insert(String src, int position) {
    }

    public void insert(char[] data, int offset, int length, int position) {
    }

    public void delete(int offset, int length) {
    }

    public int getMaxSize() {
        return 0;
    }

    public int setMaxSize(int maxSize) {
        return maxSize;
    }

    public int size() {
        return 0;
    }

    public int getCaretPosition() {
        return 0;
    }

    public void setConstraints(int constraints) {
    }

    public int getConstraints() {
        return 0;
    }

    // ---- For the field's TextBox (its contentsObserver) ----

    /** The editor changed the box's text (box: the TextBox). */
    void editorChanged(Screen box) {
    }

    /** The editor ended: the field takes the text and its form is shown again. */
    void editorEnded(Screen box) {
    }

    int preferredHeight(int width) {
        return 0;
    }

    void paint(Graphics g, int width, int height, boolean focused) {
    }
}
