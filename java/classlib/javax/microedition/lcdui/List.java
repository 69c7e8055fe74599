package javax.microedition.lcdui;

/**
 * A screen of a Choice's elements. IMPLICIT: selecting an element fires
 * SELECT_COMMAND at the command listener; EXCLUSIVE: one selected element
 * (radio buttons); MULTIPLE: any number (check boxes).
 */
public class List extends Displayable implements Choice {
    public static final Command SELECT_COMMAND = new Command("", Command.SCREEN, 0);

    public List(String title, int listType) {
        this(title, listType, new String[0], null);
    }

    public List(String title, int listType, String[] stringElements, Image[] imageElements) {
    }

    public int size() {
        return 0;
    }

    public String getString(int elementNum) {
        return null;
    }

    public Image getImage(int elementNum) {
        return null;
    }

    public int append(String stringPart, Image imagePart) {
        return 0;
    }

    public void insert(int elementNum, String stringPart, Image imagePart) {
    }

    public void delete(int elementNum) {
    }

    public void set(int elementNum, String stringPart, Image imagePart) {
    }

    public boolean isSelected(int elementNum) {
        return false;
    }

    public int getSelectedIndex() {
        return -1;
    }

    public int getSelectedFlags(boolean[] selectedArray_return) {
        return 0;
    }

    public void setSelectedIndex(int elementNum, boolean selected) {
    }

    public void setSelectedFlags(boolean[] selectedArray) {
    }
}
