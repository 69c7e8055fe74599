package javax.microedition.lcdui;

/** A label and an image (immutable), placed left, right or centred. */
public class ImageItem extends Item {
    public static final int LAYOUT_DEFAULT = 0;
    public static final int LAYOUT_LEFT = 1;
    public static final int LAYOUT_RIGHT = 2;
    public static final int LAYOUT_CENTER = 3;
    public static final int LAYOUT_NEWLINE_BEFORE = 0x100;
    public static final int LAYOUT_NEWLINE_AFTER = 0x200;

    private Image image;
    private int layout;
    private String altText;

    public ImageItem(String label, Image img, int layout, String altText) {
        super(label);
        setImage(img);
        setLayout(layout);
        this.altText = altText;
    }

    public Image getImage() {
        return image;
    }

    public void setImage(Image img) {
        image = img;
        relayout();
    }

    public String getAltText() {
        return altText;
    }

    public void setAltText(String text) {
        altText = text;
        repaint();
    }

    public int getLayout() {
        return layout;
    }

    public void setLayout(int layout) {
        this.layout = layout;
        repaint();
    }

    int preferredHeight(int width) {
        return 0;
    }

    void paint(Graphics g, int width, int height, boolean focused) {
    }
}
