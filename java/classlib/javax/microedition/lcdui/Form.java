package javax.microedition.lcdui;

import java.util.Vector;

/**
 * A screen of items laid out top to bottom, each as wide as the screen,
 * with the style's gap between them. Up and down move the focus between
 * the focusable items that are in view and otherwise scroll a line; the
 * focused item takes the keys first (and up and down it leaves unused).
 */
public class Form extends Screen {
    private final Vector items = new Vector();
    private ItemStateListener itemListener;
    // The focused item's index; -1 for none.
    private int focus = -1;
    // The layout at layoutWidth: each item's top and height; invalid while
    // layoutWidth is -1.
    private int layoutWidth = -1;
    private int[] tops = new int[0];
    private int[] heights = new int[0];
    private int totalHeight;
    private final int[] band = new int[2];

    public Form(String title) {
        setTitle(title);
    }

    public Form(String title, Item[] items) {
        this(title);
        if (items != null) {
            for (int i = 0; i < items.length; i++) {
                if (items[i] == null) {
                    throw new NullPointerException();
                }
                if (items[i].owner != null) {
                    throw new IllegalStateException();
                }
            }
            for (int i = 0; i < items.length; i++) {
                append(items[i]);
            }
        }
    }

    public int append(Item item) {
        int at;
        synchronized (items) {
            take(item);
            items.addElement(item);
            at = items.size() - 1;
            layoutWidth = -1;
        }
        contentChanged();
        return at;
    }

    public int append(String str) {
        if (str == null) {
            throw new NullPointerException();
        }
        return append(new StringItem(null, str));
    }

    public int append(Image img) {
        if (img == null) {
            throw new NullPointerException();
        }
        return append(new ImageItem(null, img, ImageItem.LAYOUT_DEFAULT, null));
    }

    public void insert(int itemNum, Item item) {
        synchronized (items) {
            if (itemNum < 0 || itemNum > items.size()) {
                throw new IndexOutOfBoundsException();
            }
            take(item);
            items.insertElementAt(item, itemNum);
            if (focus >= itemNum) {
                focus++;
            }
            layoutWidth = -1;
        }
        contentChanged();
    }

    public void delete(int itemNum) {
        synchronized (items) {
            checkIndex(itemNum);
            Item old = (Item) items.elementAt(itemNum);
            items.removeElementAt(itemNum);
            old.owner = null;
            if (focus == itemNum) {
                focus = -1;
            } else if (focus > itemNum) {
                focus--;
            }
            layoutWidth = -1;
        }
        contentChanged();
    }

    public void set(int itemNum, Item item) {
        synchronized (items) {
            checkIndex(itemNum);
            Item old = (Item) items.elementAt(itemNum);
            if (old != item) {
                take(item);
                old.owner = null;
                items.setElementAt(item, itemNum);
                if (focus == itemNum && !item.focusable()) {
                    focus = -1;
                }
            }
            layoutWidth = -1;
        }
        contentChanged();
    }

    public Item get(int itemNum) {
        synchronized (items) {
            checkIndex(itemNum);
            return (Item) items.elementAt(itemNum);
        }
    }

    public int size() {
        return items.size();
    }

    public void setItemStateListener(ItemStateListener iListener) {
        itemListener = iListener;
    }

    private void take(Item item) {
        if (item == null) {
            throw new NullPointerException();
        }
        if (item.owner != null) {
            throw new IllegalStateException();
        }
        item.owner = this;
    }

    private void checkIndex(int itemNum) {
        if (itemNum < 0 || itemNum >= items.size()) {
            throw new IndexOutOfBoundsException();
        }
    }

    // ---- For the items ----

    /** The item's look changed (Item.repaint). */
    void itemRepaint(Item item) {
        repaintContent();
    }

    /** The item's size changed (Item.relayout). */
    void itemRelayout(Item item) {
        synchronized (items) {
            layoutWidth = -1;
        }
        contentChanged();
    }

    /** The user changed the item (Item.notifyStateChanged). */
    void itemStateChanged(Item item) {
        ItemStateListener l = itemListener;
        if (l != null) {
            l.itemStateChanged(item);
        }
    }

    /** The focused item, or null. */
    Item focusedItem() {
        synchronized (items) {
            return focus >= 0 && focus < items.size() ? (Item) items.elementAt(focus) : null;
        }
    }

    // ---- Layout ----

    // Lays the items out at the width when the layout is not valid for it.
    private void layout(int width) {
        if (layoutWidth == width && tops.length == items.size()) {
            return;
        }
        int n = items.size();
        tops = new int[n];
        heights = new int[n];
        int gap = ScreenStyle.gap();
        int y = gap;
        for (int i = 0; i < n; i++) {
            Item it = (Item) items.elementAt(i);
            int h = it.preferredHeight(width);
            tops[i] = y;
            heights[i] = h < 0 ? 0 : h;
            y += heights[i] + gap;
        }
        totalHeight = n == 0 ? 0 : y;
        layoutWidth = width;
    }

    int contentHeight(int width) {
        synchronized (items) {
            layout(width);
            return totalHeight;
        }
    }

    void paintContent(Graphics g, int width, int height) {
        int top = getScrollY();
        int cx = g.getClipX();
        int cy = g.getClipY();
        int cw = g.getClipWidth();
        int ch = g.getClipHeight();
        synchronized (items) {
            layout(width);
            for (int i = 0; i < tops.length; i++) {
                int y = tops[i];
                int h = heights[i];
                if (y + h <= top || y >= top + height || h == 0) {
                    continue;
                }
                Item it = (Item) items.elementAt(i);
                g.clipRect(0, y, width, h);
                if (g.getClipWidth() > 0 && g.getClipHeight() > 0) {
                    g.translate(0, y);
                    g.setColor(ScreenStyle.foreground());
                    g.setFont(ScreenStyle.contentFont());
                    g.setStrokeStyle(Graphics.SOLID);
                    it.paint(g, width, h, i == focus && isShown());
                    g.translate(0, -y);
                }
                g.setClip(cx, cy, cw, ch);
            }
        }
    }

    // ---- Focus and keys ----

    void contentShown() {
        Item[] all;
        synchronized (items) {
            all = new Item[items.size()];
            items.copyInto(all);
        }
        for (int i = 0; i < all.length; i++) {
            all[i].formShown();
        }
        synchronized (items) {
            if (focus < 0) {
                int width = contentWidth();
                layout(width);
                int top = getScrollY();
                int bottom = top + viewportHeight();
                for (int i = 0; i < tops.length; i++) {
                    if (tops[i] < bottom && tops[i] + heights[i] > top
                            && ((Item) items.elementAt(i)).focusable()) {
                        setFocus(i);
                        break;
                    }
                }
            }
        }
    }

    // Moves the focus to item i (-1 for none).
    private void setFocus(int i) {
        if (i == focus) {
            return;
        }
        Item old = focusedItem();
        focus = i;
        if (old != null) {
            old.focusChanged(false);
        }
        Item now = focusedItem();
        if (now != null) {
            now.focusChanged(true);
        }
        repaintContent();
    }

    // Scrolls the focused item's band into view.
    private void showFocus() {
        Item it = focusedItem();
        if (it == null) {
            return;
        }
        int width = contentWidth();
        int y;
        synchronized (items) {
            layout(width);
            y = tops[focus];
        }
        it.focusBand(band, width);
        scrollToShow(y + band[0], band[1]);
    }

    boolean contentKey(int kind, int keyCode) {
        Item it = focusedItem();
        if (it != null && it.keyEvent(kind, keyCode)) {
            showFocus();
            return true;
        }
        if (kind == Display.KEY_RELEASE) {
            return false;
        }
        if (keyCode == ScreenStyle.KEY_DOWN || keyCode == ScreenStyle.KEY_UP) {
            return moveFocus(keyCode == ScreenStyle.KEY_DOWN);
        }
        return false;
    }

    // The next focusable item in the direction that is at least partly in
    // view (after scrolling by a line when none is): takes the focus; false
    // when there is none, so that the screen scrolls.
    private boolean moveFocus(boolean down) {
        int next = -1;
        synchronized (items) {
            int width = contentWidth();
            layout(width);
            int top = getScrollY();
            int bottom = top + viewportHeight();
            int step = scrollStep();
            int n = tops.length;
            // A focused item taller than the view scrolls through first.
            if (focus >= 0 && (down ? tops[focus] + heights[focus] > bottom : tops[focus] < top)) {
                return false;
            }
            int i = focus < 0 ? (down ? 0 : n - 1) : focus + (down ? 1 : -1);
            for (; i >= 0 && i < n; i += down ? 1 : -1) {
                if (!((Item) items.elementAt(i)).focusable()) {
                    continue;
                }
                // Without a focus, items wholly behind the view do not count.
                if (focus < 0 && (down ? tops[i] + heights[i] <= top : tops[i] >= bottom)) {
                    continue;
                }
                boolean near = down ? tops[i] < bottom + step : tops[i] + heights[i] > top - step;
                if (near) {
                    next = i;
                }
                break;
            }
            if (next < 0 && focus >= 0) {
                // The focused item leaves the view: the focus goes with it.
                int y = tops[focus];
                int h = heights[focus];
                int s = getScrollY() + (down ? step : -step);
                if (y + h <= s || y >= s + viewportHeight()) {
                    setFocus(-1);
                }
            }
        }
        if (next < 0) {
            return false;
        }
        setFocus(next);
        focusedItem().focusEntered(down);
        showFocus();
        return true;
    }
}
