package javax.microedition.lcdui;

/** A label and a text, broken into lines of the form's width. */
public class StringItem extends Item {
    private String text;

    public StringItem(String label, String text) {
        super(label);
        this.text = text;
    }

    public String getText() {
        return text;
    }

    public void setText(String text) {
        this.text = text;
        relayout();
    }

    int preferredHeight(int width) {
        return 0;
    }

    void paint(Graphics g, int width, int height, boolean focused) {
    }
}
