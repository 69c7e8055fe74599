package javax.microedition.lcdui;

import java.util.Vector;

/**
 * A screen of items laid out top to bottom, each as wide as the screen.
 * Up and down move the focus between the focusable items (and scroll
 * through the others); the focused item takes the other keys.
 */
public class Form extends Screen {
    private final Vector items = new Vector();
    private ItemStateListener itemListener;

    public Form(String title) {
        setTitle(title);
    }

    public Form(String title, Item[] items) {
        this(title);
        if (items != null) {
            for (int i = 0; i < items.length; i++) {
                append(items[i]);
            }
        }
    }

    public int append(Item item) {
        return 0;
    }

    public int append(String str) {
        return append(new StringItem(null, str));
    }

    public int append(Image img) {
        return append(new ImageItem(null, img, ImageItem.LAYOUT_DEFAULT, null));
    }

    public void insert(int itemNum, Item item) {
    }

    public void delete(int itemNum) {
    }

    public void set(int itemNum, Item item) {
    }

    public Item get(int itemNum) {
        return (Item) items.elementAt(itemNum);
    }

    public int size() {
        return items.size();
    }

    public void setItemStateListener(ItemStateListener iListener) {
        itemListener = iListener;
    }

    // ---- For the items ----

    /** The item's look changed (Item.repaint). */
    void itemRepaint(Item item) {
    }

    /** The item's size changed (Item.relayout). */
    void itemRelayout(Item item) {
    }

    /** The user changed the item (Item.notifyStateChanged). */
    void itemStateChanged(Item item) {
        ItemStateListener l = itemListener;
        if (l != null) {
            l.itemStateChanged(item);
        }
    }
}
