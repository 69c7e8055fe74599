package javax.microedition.lcdui;

/**
 * The elements of a Choice as an item of a form: EXCLUSIVE (radio buttons)
 * or MULTIPLE (check boxes); IMPLICIT is not allowed.
 */
public class ChoiceGroup implements Choice {
    public ChoiceGroup(String label, int choiceType) {
        this(label, choiceType, new String[0], null);
    }

    public ChoiceGroup(String label, int choiceType, String[] stringElements, Image[] imageElements) {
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
