package javax.microedition.lcdui;

import java.util.Date;
import java.util.TimeZone;

/**
 * A date, a time or both, shown in the phone's date format and separator;
 * select edits the focused part with the keys.
 */
public class DateField extends Item {
    public static final int DATE = 1;
    public static final int TIME = 2;
    public static final int DATE_TIME = 3;

    private int mode;
    private final TimeZone timeZone;
    private Date date;

    public DateField(String label, int mode) {
        this(label, mode, null);
    }

    public DateField(String label, int mode, TimeZone timeZone) {
        super(label);
        this.timeZone = timeZone;
        setInputMode(mode);
    }

    public Date getDate() {
        return date;
    }

    public void setDate(Date date) {
        this.date = date;
    }

    public int getInputMode() {
        return mode;
    }

    public void setInputMode(int mode) {
        this.mode = mode;
    }

    int preferredHeight(int width) {
        return 0;
    }

    void paint(Graphics g, int width, int height, boolean focused) {
    }
}
