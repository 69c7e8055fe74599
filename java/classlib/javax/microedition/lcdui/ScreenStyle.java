package javax.microedition.lcdui;

import com.velto.mid.impl.ujx.ui.style.UIStyle;
import com.velto.mid.impl.ujx.ui.style.pallo4.Pallo4Style;
import java.util.Vector;

/**
 * The look of the library's screens, from the phone's style: the fonts
 * (labels in the small font, content in the medium one), the colours of
 * the colour scheme and the style metrics:
 * metric 0 the height of a row of a list, metric 1 the margin around the
 * content and inside boxes, metric 2 the width of frames, metric 3 the gap
 * between the items of a form. Also the key codes the screens use and the
 * breaking of texts into lines of a width.
 */
final class ScreenStyle {
    static final int KEY_UP = -1;
    static final int KEY_DOWN = -2;
    static final int KEY_LEFT = -3;
    static final int KEY_RIGHT = -4;
    static final int KEY_SELECT = -5;

    private static int s_row = -1;
    private static int s_margin;
    private static int s_frame;
    private static int s_gap;

    private ScreenStyle() {
    }

    private static void metrics() {
        if (s_row >= 0) {
            return;
        }
        s_margin = metric(UIStyle.METRIC_1, 2);
        s_frame = metric(UIStyle.METRIC_2, 1);
        s_gap = metric(UIStyle.METRIC_3, 1);
        s_row = metric(UIStyle.METRIC_0, 20);
    }

    private static int metric(int id, int otherwise) {
        int v = UIStyle.getStyleMetric(id);
        return v == UIStyle.NO_METRIC || v < 0 ? otherwise : v;
    }

    /** The height of a list row. */
    static int rowHeight() {
        metrics();
        return s_row;
    }

    /** The margin around the content and inside boxes. */
    static int margin() {
        metrics();
        return s_margin;
    }

    /** The width of frames. */
    static int frame() {
        metrics();
        return s_frame;
    }

    /** The gap between items. */
    static int gap() {
        metrics();
        return s_gap;
    }

    static Font labelFont() {
        return Font.getFont(Font.FACE_SYSTEM, Font.STYLE_BOLD, Font.SIZE_SMALL);
    }

    static Font contentFont() {
        return Font.getDefaultFont();
    }

    private static int rgb(int argb) {
        return argb & 0xFFFFFF;
    }

    static int background() {
        UIStyle.getStyle();
        return rgb(Pallo4Style.COLOUR_WHITE);
    }

    static int foreground() {
        UIStyle.getStyle();
        return rgb(Pallo4Style.COLOUR_BLACK);
    }

    /** The background of a focused item or a highlighted row. */
    static int highlight() {
        UIStyle.getStyle();
        return rgb(Pallo4Style.COLOUR_SCHEME_HIGHLIGHT);
    }

    /** The inside of a text box. */
    static int editBox() {
        UIStyle.getStyle();
        return rgb(Pallo4Style.COLOUR_EDIT_BOX);
    }

    /** The frame of boxes. */
    static int border() {
        UIStyle.getStyle();
        return rgb(Pallo4Style.COLOUR_SCHEME_BORDERTYPE1_1);
    }

    /** The filled part of a gauge. */
    static int progress() {
        UIStyle.getStyle();
        return rgb(Pallo4Style.COLOUR_SCHEME_PROGRESSBAR_3);
    }

    /**
     * The text broken into lines no wider than width: at line feeds, after
     * the last space that fits, or inside a word longer than the width.
     * Null or empty text gives no lines.
     */
    static String[] lines(String text, Font font, int width) {
        Vector out = new Vector();
        if (text != null) {
            int n = text.length();
            int start = 0;
            while (start < n) {
                int end = start;
                int lastSpace = -1;
                int w = 0;
                while (end < n) {
                    char c = text.charAt(end);
                    if (c == '\n') {
                        break;
                    }
                    int cw = font.charWidth(c);
                    if (w + cw > width && end > start) {
                        break;
                    }
                    if (c == ' ') {
                        lastSpace = end;
                    }
                    w += cw;
                    end++;
                }
                if (end < n && text.charAt(end) == '\n') {
                    out.addElement(text.substring(start, end));
                    start = end + 1;
                    continue;
                }
                if (end < n && lastSpace > start) {
                    end = lastSpace;
                }
                out.addElement(text.substring(start, end));
                start = end;
                while (start < n && text.charAt(start) == ' ') {
                    start++;
                }
            }
        }
        String[] a = new String[out.size()];
        out.copyInto(a);
        return a;
    }

    /** The height of the lines of the text at the width. */
    static int textHeight(String text, Font font, int width) {
        return lines(text, font, width).length * font.getHeight();
    }

    /** Paints the lines of the text at (x, y); answers the height used. */
    static int paintText(Graphics g, String text, Font font, int x, int y, int width) {
        String[] l = lines(text, font, width);
        g.setFont(font);
        for (int i = 0; i < l.length; i++) {
            g.drawString(l[i], x, y + i * font.getHeight(), Graphics.TOP | Graphics.LEFT);
        }
        return l.length * font.getHeight();
    }

    /** The text cut to the width, ending in "..." when cut. */
    static String cut(String text, Font font, int width) {
        if (text == null) {
            return "";
        }
        if (font.stringWidth(text) <= width) {
            return text;
        }
        String dots = "...";
        int room = width - font.stringWidth(dots);
        int n = 0;
        int w = 0;
        while (n < text.length()) {
            int cw = font.charWidth(text.charAt(n));
            if (w + cw > room) {
                break;
            }
            w += cw;
            n++;
        }
        return text.substring(0, n) + dots;
    }
}
