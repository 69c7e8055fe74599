package javax.microedition.lcdui;

/**
 * Something a Form holds: a label and what it shows below it.
 *
 * Contract for the items (StringItem, ImageItem, TextField, DateField,
 * Gauge, ChoiceGroup) and their Form:
 * - owner is the Form that holds the item (an item is in one form at a
 *   time); null while in none.
 * - preferredHeight(width) answers the height the item needs at the width,
 *   its label included (labelHeight(width) of it); paint(g, width, height,
 *   focused) paints it with g translated to its top-left corner, the label
 *   first (paintLabel answers the height it used).
 * - focusable() answers whether the item takes the focus (interactive
 *   items); focusChanged(on) follows the focus; keyEvent(kind, keyCode)
 *   gets the focused item's keys (the codes of Screen.contentKey) and
 *   answers whether it used them (up and down it leaves unused move the
 *   focus); focusBand(band) may narrow the part of the item that must be
 *   visible (a ChoiceGroup's highlighted row) as {top, height} inside it.
 * - repaint() after a change of its look, relayout() after a change of its
 *   size; notifyStateChanged() after the user changed its value (the
 *   form's ItemStateListener hears it).
 */
public abstract class Item {
    String label;
    /** The Form that holds the item, or null. */
    Screen owner;

    Item(String label) {
        this.label = label;
    }

    public void setLabel(String label) {
        this.label = label;
        relayout();
    }

    public String getLabel() {
        return label;
    }

    // ---- Contract for the items ----

    /** The height the item needs at the width, its label included. */
    abstract int preferredHeight(int width);

    /** Paints the item into width x height at g's origin. */
    abstract void paint(Graphics g, int width, int height, boolean focused);

    /** Whether the item takes the focus. */
    boolean focusable() {
        return false;
    }

    /** The item's form was shown (again). */
    void formShown() {
    }

    /** The item gained (true) or lost the focus. */
    void focusChanged(boolean on) {
    }

    /** The focus came to the item moving down (from above it) or up. */
    void focusEntered(boolean down) {
    }

    /** A key for the focused item: true when it used it. */
    boolean keyEvent(int kind, int keyCode) {
        return false;
    }

    /** Fills band {top, height} with the part that must be visible; the whole item by default. */
    void focusBand(int[] band, int width) {
        band[0] = 0;
        band[1] = preferredHeight(width);
    }

    /** The label's height at the width; 0 without a label. */
    int labelHeight(int width) {
        if (label == null || label.length() == 0) {
            return 0;
        }
        return ScreenStyle.textHeight(label, ScreenStyle.labelFont(), innerWidth(width));
    }

    /** Paints the label at g's origin; answers the height used. */
    int paintLabel(Graphics g, int width) {
        if (label == null || label.length() == 0) {
            return 0;
        }
        g.setColor(ScreenStyle.foreground());
        return ScreenStyle.paintText(g, label, ScreenStyle.labelFont(), ScreenStyle.margin(), 0, innerWidth(width));
    }

    /** The width inside the item's margins. */
    static int innerWidth(int width) {
        int w = width - 2 * ScreenStyle.margin();
        return w > 1 ? w : 1;
    }

    /** The form that holds the item, or null. */
    Form form() {
        Screen s = owner;
        return s instanceof Form ? (Form) s : null;
    }

    /** The item's look changed: its form repaints it. */
    void repaint() {
        Form f = form();
        if (f != null) {
            f.itemRepaint(this);
        }
    }

    /** The item's size changed: its form lays out again. */
    void relayout() {
        Form f = form();
        if (f != null) {
            f.itemRelayout(this);
        }
    }

    /** The user changed the item's value: the form's listener hears it. */
    void notifyStateChanged() {
        Form f = form();
        if (f != null) {
            f.itemStateChanged(this);
        }
    }
}
