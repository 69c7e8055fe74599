package javax.microedition.lcdui;

/**
 * A bar showing a value from 0 to a maximum, with the value and maximum
 * beside it. An interactive gauge takes the focus; left and right change
 * its value by one.
 */
public class Gauge extends Item {
    // The bar's height inside its frame.
    private static final int BAR_HEIGHT = 6;

    private final boolean interactive;
    private int maxValue;
    private int value;

    public Gauge(String label, boolean interactive, int maxValue, int initialValue) {
        super(label);
        if (maxValue <= 0) {
            throw new IllegalArgumentException();
        }
        this.interactive = interactive;
        this.maxValue = maxValue;
        this.value = clamp(initialValue, maxValue);
    }

    private static int clamp(int v, int max) {
        return v < 0 ? 0 : v > max ? max : v;
    }

    public void setValue(int value) {
        int v;
        synchronized (this) {
            v = clamp(value, maxValue);
            if (v == this.value) {
                return;
            }
            this.value = v;
        }
        repaint();
    }

    public int getValue() {
        return value;
    }

    public void setMaxValue(int maxValue) {
        if (maxValue <= 0) {
            throw new IllegalArgumentException();
        }
        synchronized (this) {
            this.maxValue = maxValue;
            value = clamp(value, maxValue);
        }
        repaint();
    }

    public int getMaxValue() {
        return maxValue;
    }

    public boolean isInteractive() {
        return interactive;
    }

    boolean focusable() {
        return interactive;
    }

    boolean keyEvent(int kind, int keyCode) {
        if (!interactive || kind == Display.KEY_RELEASE) {
            return false;
        }
        int step;
        if (keyCode == ScreenStyle.KEY_LEFT) {
            step = -1;
        } else if (keyCode == ScreenStyle.KEY_RIGHT) {
            step = 1;
        } else {
            return false;
        }
        int before = value;
        setValue(before + step);
        if (value != before) {
            notifyStateChanged();
        }
        return true;
    }

    private int barRowHeight() {
        int f = ScreenStyle.labelFont().getHeight();
        int bar = BAR_HEIGHT + 2 * ScreenStyle.frame() + 2;
        return f > bar ? f : bar;
    }

    int preferredHeight(int width) {
        return labelHeight(width) + barRowHeight() + 2 * ScreenStyle.frame();
    }

    void paint(Graphics g, int width, int height, boolean focused) {
        int y = paintLabel(g, width);
        int m = ScreenStyle.margin();
        int fr = ScreenStyle.frame();
        int row = barRowHeight();
        if (focused) {
            g.setColor(ScreenStyle.highlight());
            g.fillRect(0, y, width, row + 2 * fr);
        }
        y += fr;
        Font f = ScreenStyle.labelFont();
        int max;
        int v;
        synchronized (this) {
            max = maxValue;
            v = value;
        }
        String number = v + "/" + max;
        int numberWidth = f.stringWidth(number);
        int barWidth = width - 2 * m - numberWidth - m;
        if (barWidth < 4) {
            barWidth = 4;
        }
        int frameH = BAR_HEIGHT + 2 * fr;
        int by = y + (row - frameH) / 2;
        g.setColor(ScreenStyle.border());
        for (int i = 0; i < fr; i++) {
            g.drawRect(m + i, by + i, barWidth - 1 - 2 * i, frameH - 1 - 2 * i);
        }
        int inner = barWidth - 2 * fr;
        g.setColor(ScreenStyle.background());
        g.fillRect(m + fr, by + fr, inner, BAR_HEIGHT);
        int filled = (int) ((long) inner * v / max);
        g.setColor(ScreenStyle.progress());
        g.fillRect(m + fr, by + fr, filled, BAR_HEIGHT);
        g.setColor(ScreenStyle.foreground());
        g.setFont(f);
        g.drawString(number, width - m, y + (row - f.getHeight()) / 2, Graphics.TOP | Graphics.RIGHT);
    }
}
