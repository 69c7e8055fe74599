package javax.microedition.lcdui;

/**
 * A bar showing a value from 0 to a maximum; an interactive gauge takes
 * the focus and left and right change its value.
 */
public class Gauge extends Item {
    private final boolean interactive;
    private int maxValue;
    private int value;

    public Gauge(String label, boolean interactive, int maxValue, int initialValue) {
        super(label);
        this.interactive = interactive;
        setMaxValue(maxValue);
        setValue(initialValue);
    }

    public void setValue(int value) {
        this.value = value;
    }

    public int getValue() {
        return value;
    }

    public void setMaxValue(int maxValue) {
        this.maxValue = maxValue;
    }

    public int getMaxValue() {
        return maxValue;
    }

    public boolean isInteractive() {
        return interactive;
    }

    int preferredHeight(int width) {
        return 0;
    }

    void paint(Graphics g, int width, int height, boolean focused) {
    }
}
