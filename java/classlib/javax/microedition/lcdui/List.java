package javax.microedition.lcdui;

/**
 * A screen of a Choice's elements, one row each; up and down move the
 * highlight (the screen scrolls to keep it visible) and select takes the
 * highlighted element. IMPLICIT: the selection follows the highlight and
 * select fires SELECT_COMMAND at the command listener; EXCLUSIVE: select
 * makes the highlighted element the selected one (radio buttons);
 * MULTIPLE: select turns its mark on or off (check boxes).
 */
public class List extends Screen implements Choice {
    public static final Command SELECT_COMMAND = new Command("", Command.SCREEN, 0);

    private final ChoiceModel model;

    public List(String title, int listType) {
        this(title, listType, new String[0], null);
    }

    public List(String title, int listType, String[] stringElements, Image[] imageElements) {
        model = new ChoiceModel(listType, true, stringElements, imageElements);
        setTitle(title);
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
        contentChanged();
        return i;
    }

    public void insert(int elementNum, String stringPart, Image imagePart) {
        model.insert(elementNum, stringPart, imagePart);
        contentChanged();
    }

    public void delete(int elementNum) {
        model.delete(elementNum);
        contentChanged();
    }

    public void set(int elementNum, String stringPart, Image imagePart) {
        model.set(elementNum, stringPart, imagePart);
        contentChanged();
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
        showFocus();
        repaintContent();
    }

    public void setSelectedFlags(boolean[] selectedArray) {
        model.setSelectedFlags(selectedArray);
        showFocus();
        repaintContent();
    }

    // ---- The screen's content ----

    int contentHeight(int width) {
        return model.height();
    }

    void paintContent(Graphics g, int width, int height) {
        model.paint(g, width, true);
    }

    boolean contentKey(int kind, int keyCode) {
        if (kind == Display.KEY_RELEASE) {
            return false;
        }
        if (keyCode == ScreenStyle.KEY_UP || keyCode == ScreenStyle.KEY_DOWN) {
            if (model.moveFocus(keyCode == ScreenStyle.KEY_UP ? -1 : 1)) {
                showFocus();
                repaintContent();
                return true;
            }
            return model.size() > 0;
        }
        if (keyCode == ScreenStyle.KEY_SELECT && kind == Display.KEY_PRESS) {
            if (!model.selectFocus()) {
                return true;
            }
            repaintContent();
            if (model.type == IMPLICIT) {
                CommandListener l = getCommandListener();
                if (l != null) {
                    l.commandAction(SELECT_COMMAND, this);
                }
            }
            return true;
        }
        return false;
    }

    // Scrolls so that the highlighted row is visible.
    private void showFocus() {
        int f = model.focus();
        if (f >= 0) {
            scrollToShow(model.rowTop(f), model.rowHeight(f));
        }
    }
}
