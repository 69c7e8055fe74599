package javax.microedition.lcdui;

/**
 * A label and a text: the label's lines in the label font, then the text's
 * lines in the content font, broken at the form's width.
 */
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
        return labelHeight(width) + ScreenStyle.textHeight(text, ScreenStyle.contentFont(), innerWidth(width));
    }

    void paint(Graphics g, int width, int height, boolean focused) {
        int y = paintLabel(g, width);
        g.setColor(ScreenStyle.foreground());
        ScreenStyle.paintText(g, text, ScreenStyle.contentFont(), ScreenStyle.margin(), y, innerWidth(width));
    }
}
