package javax.microedition.lcdui;

/**
 * The elements of a List or a ChoiceGroup, their selection and the
 * highlighted element, and how their rows look.
 *
 * A row is at least the style's row height, and as high as its text or
 * image needs; in it from the left: the margin, the selection mark (a
 * circle for EXCLUSIVE, a box for MULTIPLE, none for IMPLICIT), the image,
 * the text cut to the room left. The highlighted row has the highlight
 * colour behind it, and its text in the background colour, while its
 * screen or item has the focus.
 *
 * EXCLUSIVE and IMPLICIT always have exactly one selected element while
 * they have any; in IMPLICIT the selection follows the highlight.
 */
final class ChoiceModel {
    /** The side of the selection mark. */
    static final int MARK = 9;

    final int type;
    private int count;
    private String[] strings = new String[4];
    private Image[] images = new Image[4];
    private boolean[] selected = new boolean[4];
    // The highlighted element; -1 without elements.
    private int focus = -1;

    ChoiceModel(int type, boolean implicitAllowed, String[] stringElements, Image[] imageElements) {
        if (type != Choice.EXCLUSIVE && type != Choice.MULTIPLE && !(implicitAllowed && type == Choice.IMPLICIT)) {
            throw new IllegalArgumentException();
        }
        if (stringElements == null) {
            throw new NullPointerException();
        }
        if (imageElements != null && imageElements.length != stringElements.length) {
            throw new IllegalArgumentException();
        }
        for (int i = 0; i < stringElements.length; i++) {
            check(stringElements[i], imageElements == null ? null : imageElements[i]);
        }
        this.type = type;
        for (int i = 0; i < stringElements.length; i++) {
            insert(count, stringElements[i], imageElements == null ? null : imageElements[i]);
        }
    }

    private static void check(String s, Image img) {
        if (s == null) {
            throw new NullPointerException();
        }
        if (img != null && img.isMutable()) {
            throw new IllegalArgumentException();
        }
    }

    private boolean single() {
        return type != Choice.MULTIPLE;
    }

    private void checkIndex(int i) {
        if (i < 0 || i >= count) {
            throw new IndexOutOfBoundsException();
        }
    }

    // ---- Elements ----

    synchronized int size() {
        return count;
    }

    synchronized String getString(int i) {
        checkIndex(i);
        return strings[i];
    }

    synchronized Image getImage(int i) {
        checkIndex(i);
        return images[i];
    }

    synchronized int append(String s, Image img) {
        insert(count, s, img);
        return count - 1;
    }

    synchronized void insert(int at, String s, Image img) {
        if (at < 0 || at > count) {
            throw new IndexOutOfBoundsException();
        }
        check(s, img);
        if (count == strings.length) {
            int n = count * 2;
            String[] ns = new String[n];
            Image[] ni = new Image[n];
            boolean[] nb = new boolean[n];
            System.arraycopy(strings, 0, ns, 0, count);
            System.arraycopy(images, 0, ni, 0, count);
            System.arraycopy(selected, 0, nb, 0, count);
            strings = ns;
            images = ni;
            selected = nb;
        }
        System.arraycopy(strings, at, strings, at + 1, count - at);
        System.arraycopy(images, at, images, at + 1, count - at);
        System.arraycopy(selected, at, selected, at + 1, count - at);
        strings[at] = s;
        images[at] = img;
        selected[at] = single() && count == 0;
        count++;
        if (focus < 0) {
            focus = 0;
        } else if (at <= focus) {
            focus++;
        }
    }

    synchronized void delete(int at) {
        checkIndex(at);
        boolean wasSelected = selected[at];
        System.arraycopy(strings, at + 1, strings, at, count - at - 1);
        System.arraycopy(images, at + 1, images, at, count - at - 1);
        System.arraycopy(selected, at + 1, selected, at, count - at - 1);
        count--;
        strings[count] = null;
        images[count] = null;
        selected[count] = false;
        if (focus > at || focus == count) {
            focus--;
        }
        if (single() && wasSelected && count > 0) {
            // The element after it (or the new last one) takes the selection.
            selected[at < count ? at : count - 1] = true;
        }
    }

    synchronized void set(int at, String s, Image img) {
        checkIndex(at);
        check(s, img);
        strings[at] = s;
        images[at] = img;
    }

    // ---- Selection ----

    synchronized boolean isSelected(int i) {
        checkIndex(i);
        return selected[i];
    }

    synchronized int getSelectedIndex() {
        if (single()) {
            for (int i = 0; i < count; i++) {
                if (selected[i]) {
                    return i;
                }
            }
        }
        return -1;
    }

    synchronized int getSelectedFlags(boolean[] flags) {
        if (flags == null) {
            throw new NullPointerException();
        }
        if (flags.length < count) {
            throw new IllegalArgumentException();
        }
        int n = 0;
        for (int i = 0; i < flags.length; i++) {
            flags[i] = i < count && selected[i];
            if (flags[i]) {
                n++;
            }
        }
        return n;
    }

    synchronized void setSelectedIndex(int i, boolean on) {
        checkIndex(i);
        if (!single()) {
            selected[i] = on;
        } else if (on) {
            for (int k = 0; k < count; k++) {
                selected[k] = k == i;
            }
            if (type == Choice.IMPLICIT) {
                focus = i;
            }
        }
    }

    synchronized void setSelectedFlags(boolean[] flags) {
        if (flags == null) {
            throw new NullPointerException();
        }
        if (flags.length < count) {
            throw new IllegalArgumentException();
        }
        if (!single()) {
            for (int i = 0; i < count; i++) {
                selected[i] = flags[i];
            }
            return;
        }
        int first = -1;
        for (int i = 0; i < count && first < 0; i++) {
            if (flags[i]) {
                first = i;
            }
        }
        if (count > 0) {
            setSelectedIndex(first < 0 ? 0 : first, true);
        }
    }

    // ---- The highlight ----

    synchronized int focus() {
        return focus;
    }

    /** The highlight to the first row (true) or the last: false when it stays. */
    synchronized boolean focusEnd(boolean first) {
        int to = first ? 0 : count - 1;
        if (focus < 0 || to == focus) {
            return false;
        }
        focus = to;
        if (type == Choice.IMPLICIT) {
            for (int k = 0; k < count; k++) {
                selected[k] = k == to;
            }
        }
        return true;
    }

    /** Moves the highlight by delta rows: false when it cannot move that way. */
    synchronized boolean moveFocus(int delta) {
        int to = focus + delta;
        if (focus < 0 || to < 0 || to >= count) {
            return false;
        }
        focus = to;
        if (type == Choice.IMPLICIT) {
            for (int k = 0; k < count; k++) {
                selected[k] = k == to;
            }
        }
        return true;
    }

    /** The user selected the highlighted element: selects it (toggles it in MULTIPLE); false without elements. */
    synchronized boolean selectFocus() {
        if (focus < 0) {
            return false;
        }
        if (single()) {
            setSelectedIndex(focus, true);
        } else {
            selected[focus] = !selected[focus];
        }
        return true;
    }

    // ---- Rows ----

    private static Font font() {
        return ScreenStyle.contentFont();
    }

    /** The height of element i's row. */
    synchronized int rowHeight(int i) {
        int h = ScreenStyle.rowHeight();
        int t = font().getHeight() + 2;
        if (t > h) {
            h = t;
        }
        Image img = images[i];
        if (img != null && img.getHeight() + 2 > h) {
            h = img.getHeight() + 2;
        }
        return h;
    }

    /** The top of element i's row. */
    synchronized int rowTop(int i) {
        int y = 0;
        for (int k = 0; k < i; k++) {
            y += rowHeight(k);
        }
        return y;
    }

    /** The height of all rows. */
    synchronized int height() {
        return rowTop(count);
    }

    /** Paints the rows at g's origin, width wide; the highlighted row highlighted when focused. */
    synchronized void paint(Graphics g, int width, boolean focused) {
        Font f = font();
        int margin = ScreenStyle.margin();
        int clipTop = g.getClipY();
        int clipBottom = clipTop + g.getClipHeight();
        int y = 0;
        for (int i = 0; i < count && y < clipBottom; i++) {
            int h = rowHeight(i);
            if (y + h > clipTop) {
                paintRow(g, i, y, width, h, f, margin, focused && i == focus);
            }
            y += h;
        }
    }

    private void paintRow(Graphics g, int i, int y, int width, int h, Font f, int margin, boolean highlighted) {
        if (highlighted) {
            g.setColor(ScreenStyle.highlight());
            g.fillRect(0, y, width, h);
        }
        g.setColor(ScreenStyle.foreground());
        int x = margin;
        if (type != Choice.IMPLICIT) {
            int my = y + (h - MARK) / 2;
            if (type == Choice.EXCLUSIVE) {
                g.setColor(ScreenStyle.background());
                g.fillArc(x, my, MARK, MARK, 0, 360);
                g.setColor(ScreenStyle.foreground());
                g.drawArc(x, my, MARK - 1, MARK - 1, 0, 360);
                if (selected[i]) {
                    g.fillArc(x + 2, my + 2, MARK - 4, MARK - 4, 0, 360);
                }
            } else {
                g.setColor(ScreenStyle.background());
                g.fillRect(x, my, MARK, MARK);
                g.setColor(ScreenStyle.foreground());
                g.drawRect(x, my, MARK - 1, MARK - 1);
                if (selected[i]) {
                    // A tick from the lower left up to the right.
                    g.drawLine(x + 2, my + 4, x + 3, my + 6);
                    g.drawLine(x + 2, my + 5, x + 3, my + 7);
                    g.drawLine(x + 4, my + 5, x + 6, my + 2);
                    g.drawLine(x + 4, my + 6, x + 6, my + 3);
                }
            }
            x += MARK + margin * 2;
        }
        Image img = images[i];
        if (img != null) {
            g.drawImage(img, x, y + (h - img.getHeight()) / 2, Graphics.TOP | Graphics.LEFT);
            x += img.getWidth() + margin * 2;
        }
        int room = width - x - margin;
        if (room > 0) {
            g.setColor(highlighted ? ScreenStyle.background() : ScreenStyle.foreground());
            g.setFont(f);
            g.drawString(ScreenStyle.cut(strings[i], f, room), x, y + (h - f.getHeight()) / 2,
                    Graphics.TOP | Graphics.LEFT);
        }
    }
}
