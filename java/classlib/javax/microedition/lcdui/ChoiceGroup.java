package javax.microedition.lcdui;

/**
 * The elements of a Choice as an item of a form, below its label:
 * EXCLUSIVE (radio buttons) or MULTIPLE (check boxes); IMPLICIT is not
 * allowed. While focused, up and down move the highlight inside it (past
 * its first or last row they move the form's focus) and select takes the
 * highlighted element; the form's ItemStateListener hears each change.
 */
public class ChoiceGroup extends Item implements Choice {
    private final ChoiceModel model;

    public ChoiceGroup(String label, int choiceType) {
        this(label, choiceType, new String[0], null);
    }

    public ChoiceGroup(String label, int choiceType, String[] stringElements, Image[] imageElements) {
        super(label);
        model = new ChoiceModel(choiceType, false, stringElements, imageElements);
    }

    public int size() {
        return model.size();
    }

    public String getString(int elementNum) {
        return model.getString(elementNum);
    }

    public Image getImage(int elementNum) {
        return model.getImage(elementNum);
    }

    public int append(String stringPart, Image imagePart) {
        int i = model.append(stringPart, imagePart);
        relayout();
        return i;
    }

    public void insert(int elementNum, String stringPart, Image imagePart) {
        model.insert(elementNum, stringPart, imagePart);
        relayout();
    }

    public void delete(int elementNum) {
        model.delete(elementNum);
        relayout();
    }

    public void set(int elementNum, String stringPart, Image imagePart) {
        model.set(elementNum, stringPart, imagePart);
        relayout();
    }

    public boolean isSelected(int elementNum) {
        return model.isSelected(elementNum);
    }

    public int getSelectedIndex() {
        return model.getSelectedIndex();
    }

    public int getSelectedFlags(boolean[] selectedArray_return) {
        return model.getSelectedFlags(selectedArray_return);
    }

    public void setSelectedIndex(int elementNum, boolean selected) {
        model.setSelectedIndex(elementNum, selected);
        repaint();
    }

    public void setSelectedFlags(boolean[] selectedArray) {
        model.setSelectedFlags(selectedArray);
        repaint();
    }

    // ---- The item ----

    int preferredHeight(int width) {
        return labelHeight(width) + model.height();
    }

    void paint(Graphics g, int width, int height, boolean focused) {
        int top = paintLabel(g, width);
        g.translate(0, top);
        model.paint(g, width, focused);
        g.translate(0, -top);
    }

    boolean focusable() {
        return true;
    }

    void focusChanged(boolean on) {
        repaint();
    }

    /** Entered from above the highlight starts on the first row, from below on the last. */
    void focusEntered(boolean down) {
        if (model.focusEnd(down)) {
            repaint();
        }
    }

    boolean keyEvent(int kind, int keyCode) {
        if (kind == Display.KEY_RELEASE) {
            return false;
        }
        if (keyCode == ScreenStyle.KEY_UP || keyCode == ScreenStyle.KEY_DOWN) {
            if (model.moveFocus(keyCode == ScreenStyle.KEY_UP ? -1 : 1)) {
                repaint();
                return true;
            }
            return false;
        }
        if (keyCode == ScreenStyle.KEY_SELECT && kind == Display.KEY_PRESS) {
            if (model.selectFocus()) {
                repaint();
                notifyStateChanged();
            }
            return true;
        }
        return false;
    }

    /** The highlighted row (with the label above the first row). */
    void focusBand(int[] band, int width) {
        int f = model.focus();
        int label = labelHeight(width);
        if (f < 0) {
            band[0] = 0;
            band[1] = label;
        } else if (f == 0) {
            band[0] = 0;
            band[1] = label + model.rowHeight(0);
        } else {
            band[0] = label + model.rowTop(f);
            band[1] = model.rowHeight(f);
        }
    }
}
