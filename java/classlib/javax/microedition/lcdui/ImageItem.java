package javax.microedition.lcdui;

/**
 * A label and an immutable image, placed left (the default), right or
 * centred in the form's width. Without an image it shows its alternative
 * text.
 */
public class ImageItem extends Item {
    public static final int LAYOUT_DEFAULT = 0;
    public static final int LAYOUT_LEFT = 1;
    public static final int LAYOUT_RIGHT = 2;
    public static final int LAYOUT_CENTER = 3;
    public static final int LAYOUT_NEWLINE_BEFORE = 0x100;
    public static final int LAYOUT_NEWLINE_AFTER = 0x200;

    private static final int LAYOUT_BITS = 0x303;

    private Image image;
    private int layout;
    private String altText;

    public ImageItem(String label, Image img, int layout, String altText) {
        super(label);
        checkImage(img);
        checkLayout(layout);
        this.image = img;
        this.layout = layout;
        this.altText = altText;
    }

    private static void checkImage(Image img) {
        if (img != null && img.isMutable()) {
            throw new IllegalArgumentException();
        }
    }

    private static void checkLayout(int layout) {
        if ((layout & ~LAYOUT_BITS) != 0) {
            throw new IllegalArgumentException();
        }
    }

    public Image getImage() {
        return image;
    }

    public void setImage(Image img) {
        checkImage(img);
        image = img;
        relayout();
    }

    public String getAltText() {
        return altText;
    }

    public void setAltText(String text) {
        altText = text;
        relayout();
    }

    public int getLayout() {
        return layout;
    }

    public void setLayout(int layout) {
        checkLayout(layout);
        this.layout = layout;
        repaint();
    }

    int preferredHeight(int width) {
        int h = labelHeight(width);
        Image img = image;
        if (img != null) {
            return h + img.getHeight();
        }
        return h + ScreenStyle.textHeight(altText, ScreenStyle.contentFont(), innerWidth(width));
    }

    void paint(Graphics g, int width, int height, boolean focused) {
        int y = paintLabel(g, width);
        int m = ScreenStyle.margin();
        Image img = image;
        if (img == null) {
            g.setColor(ScreenStyle.foreground());
            ScreenStyle.paintText(g, altText, ScreenStyle.contentFont(), m, y, innerWidth(width));
            return;
        }
        int x;
        switch (layout & LAYOUT_CENTER) {
        case LAYOUT_RIGHT:
            x = width - m - img.getWidth();
            break;
        case LAYOUT_CENTER:
            x = (width - img.getWidth()) / 2;
            break;
        default:
            x = m;
            break;
        }
        g.drawImage(img, x, y, Graphics.TOP | Graphics.LEFT);
    }
}
