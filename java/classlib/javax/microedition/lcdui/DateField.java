package javax.microedition.lcdui;

import com.velto.mid.impl.ujx.ui.DeviceInfo;
import java.util.Calendar;
import java.util.Date;
import java.util.TimeZone;

/**
 * A date, a time or both. The date shows in the phone's date format and
 * separator (the language's choice shows as day, month, year with '/'),
 * the time as 24-hour hours and minutes; a field without a date shows
 * dashes. Select on the focused field starts editing its first part:
 * left and right move between the parts, up and down change the part by
 * one, select ends editing (and the form's listener hears a change).
 */
public class DateField extends Item {
    public static final int DATE = 1;
    public static final int TIME = 2;
    public static final int DATE_TIME = 3;

    private static final String[] MONTHS = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"
    };

    // The parts of the shown text, as Calendar fields.
    private static final int PART_DAY = Calendar.DAY_OF_MONTH;
    private static final int PART_MONTH = Calendar.MONTH;
    private static final int PART_YEAR = Calendar.YEAR;
    private static final int PART_HOUR = Calendar.HOUR_OF_DAY;
    private static final int PART_MINUTE = Calendar.MINUTE;

    private int mode;
    private final TimeZone zone;
    // Made at the first use.
    private Calendar calendar;
    // The date in milliseconds; valid only when set.
    private long millis;
    private boolean set;
    // The part being edited (its index in parts()), -1 when not editing;
    // the value before editing began.
    private int editing = -1;
    private long before;
    private boolean beforeSet;

    public DateField(String label, int mode) {
        this(label, mode, null);
    }

    public DateField(String label, int mode, TimeZone timeZone) {
        super(label);
        checkMode(mode);
        this.mode = mode;
        zone = timeZone != null ? timeZone : TimeZone.getDefault();
    }

    private static void checkMode(int mode) {
        if (mode != DATE && mode != TIME && mode != DATE_TIME) {
            throw new IllegalArgumentException();
        }
    }

    public Date getDate() {
        synchronized (this) {
            return set ? new Date(millis) : null;
        }
    }

    public void setDate(Date date) {
        synchronized (this) {
            if (date == null) {
                set = false;
            } else {
                millis = date.getTime();
                set = true;
            }
            editing = -1;
        }
        repaint();
    }

    public int getInputMode() {
        return mode;
    }

    public void setInputMode(int mode) {
        checkMode(mode);
        synchronized (this) {
            this.mode = mode;
            editing = -1;
        }
        repaint();
    }

    // ---- The shown text ----

    private static String two(int v) {
        return v < 10 ? "0" + v : String.valueOf(v);
    }

    private static char separator() {
        int s = DeviceInfo.dateSeparatorInUse;
        if (s == DeviceInfo.java_ui_date_separator_dot) {
            return '.';
        }
        if (s == DeviceInfo.java_ui_date_separator_dash) {
            return '-';
        }
        if (s == DeviceInfo.java_ui_date_separator_space) {
            return ' ';
        }
        return '/';
    }

    // The date's parts in the phone's order, then the time's.
    private int[] parts() {
        int[] date;
        int f = DeviceInfo.dateFormatInUse;
        if (f == DeviceInfo.java_ui_date_format_MM_DD_YYYY || f == DeviceInfo.java_ui_date_format_MMM_DD_YYYY) {
            date = new int[] {PART_MONTH, PART_DAY, PART_YEAR};
        } else if (f == DeviceInfo.java_ui_date_format_YYYY_MM_DD) {
            date = new int[] {PART_YEAR, PART_MONTH, PART_DAY};
        } else {
            date = new int[] {PART_DAY, PART_MONTH, PART_YEAR};
        }
        int[] time = {PART_HOUR, PART_MINUTE};
        if (mode == DATE) {
            return date;
        }
        if (mode == TIME) {
            return time;
        }
        int[] both = new int[5];
        System.arraycopy(date, 0, both, 0, 3);
        System.arraycopy(time, 0, both, 3, 2);
        return both;
    }

    private Calendar calendar() {
        if (calendar == null) {
            calendar = Calendar.getInstance(zone);
        }
        return calendar;
    }

    private static boolean namedMonth() {
        int f = DeviceInfo.dateFormatInUse;
        return f == DeviceInfo.java_ui_date_format_DD_MMM_YYYY || f == DeviceInfo.java_ui_date_format_MMM_DD_YYYY;
    }

    // The text of a part ("--" and "----" without a date).
    private String partText(int part) {
        if (!set) {
            return part == PART_YEAR ? "----" : part == PART_MONTH && namedMonth() ? "---" : "--";
        }
        int v = calendar.get(part);
        if (part == PART_MONTH) {
            return namedMonth() ? MONTHS[v] : two(v + 1);
        }
        if (part == PART_YEAR) {
            return String.valueOf(v);
        }
        return two(v);
    }

    // The parts' texts and the separators between them: texts[2i] is part
    // i, texts[2i + 1] what follows it.
    private String[] texts() {
        synchronized (this) {
            if (set) {
                calendar().setTime(new Date(millis));
            }
            int[] p = parts();
            String[] out = new String[2 * p.length];
            char sep = separator();
            for (int i = 0; i < p.length; i++) {
                out[2 * i] = partText(p[i]);
                boolean dateNext = i + 1 < p.length && p[i + 1] != PART_HOUR && p[i + 1] != PART_MINUTE;
                if (i + 1 == p.length) {
                    out[2 * i + 1] = "";
                } else if (p[i] == PART_HOUR) {
                    out[2 * i + 1] = ":";
                } else if (dateNext) {
                    out[2 * i + 1] = String.valueOf(sep);
                } else {
                    out[2 * i + 1] = " ";
                }
            }
            return out;
        }
    }

    /** The field's text as shown. */
    String shownText() {
        String[] t = texts();
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < t.length; i++) {
            b.append(t[i]);
        }
        return b.toString();
    }

    // ---- Focus and keys ----

    boolean focusable() {
        return true;
    }

    void focusChanged(boolean on) {
        if (!on) {
            endEditing();
        }
    }

    private void endEditing() {
        boolean changed;
        synchronized (this) {
            if (editing < 0) {
                return;
            }
            editing = -1;
            changed = set != beforeSet || millis != before;
        }
        repaint();
        if (changed) {
            notifyStateChanged();
        }
    }

    boolean keyEvent(int kind, int keyCode) {
        if (kind == Display.KEY_RELEASE) {
            return keyCode == ScreenStyle.KEY_SELECT || editing >= 0;
        }
        if (keyCode == ScreenStyle.KEY_SELECT) {
            if (kind != Display.KEY_PRESS) {
                return true;
            }
            if (editing >= 0) {
                endEditing();
                return true;
            }
            synchronized (this) {
                before = millis;
                beforeSet = set;
                if (!set) {
                    // Editing starts from now (a time alone on the first day of 1970).
                    millis = mode == TIME ? timeOfDay(System.currentTimeMillis()) : System.currentTimeMillis();
                    set = true;
                }
                editing = 0;
            }
            repaint();
            return true;
        }
        if (editing < 0) {
            return false;
        }
        synchronized (this) {
            int[] p = parts();
            if (keyCode == ScreenStyle.KEY_LEFT) {
                editing = (editing + p.length - 1) % p.length;
            } else if (keyCode == ScreenStyle.KEY_RIGHT) {
                editing = (editing + 1) % p.length;
            } else if (keyCode == ScreenStyle.KEY_UP || keyCode == ScreenStyle.KEY_DOWN) {
                step(p[editing], keyCode == ScreenStyle.KEY_UP ? 1 : -1);
            } else {
                return true;
            }
        }
        repaint();
        return true;
    }

    // The time of day of the moment, on the first day of 1970 in the field's zone.
    private long timeOfDay(long at) {
        Calendar calendar = calendar();
        calendar.setTime(new Date(at));
        int h = calendar.get(Calendar.HOUR_OF_DAY);
        int m = calendar.get(Calendar.MINUTE);
        calendar.set(Calendar.YEAR, 1970);
        calendar.set(Calendar.MONTH, Calendar.JANUARY);
        calendar.set(Calendar.DAY_OF_MONTH, 1);
        calendar.set(Calendar.HOUR_OF_DAY, h);
        calendar.set(Calendar.MINUTE, m);
        calendar.set(Calendar.SECOND, 0);
        calendar.set(Calendar.MILLISECOND, 0);
        return calendar.getTime().getTime();
    }

    // Changes a part by delta, wrapping within its range (the day within
    // the month's days; the year from 1900 to 2099).
    private void step(int part, int delta) {
        Calendar calendar = calendar();
        calendar.setTime(new Date(millis));
        int v = calendar.get(part);
        int lo;
        int hi;
        if (part == PART_DAY) {
            lo = 1;
            hi = daysIn(calendar.get(PART_MONTH), calendar.get(PART_YEAR));
        } else if (part == PART_MONTH) {
            lo = 0;
            hi = 11;
        } else if (part == PART_YEAR) {
            lo = 1900;
            hi = 2099;
        } else if (part == PART_HOUR) {
            lo = 0;
            hi = 23;
        } else {
            lo = 0;
            hi = 59;
        }
        int span = hi - lo + 1;
        int nv = lo + ((v - lo + delta) % span + span) % span;
        int day = calendar.get(PART_DAY);
        calendar.set(part, nv);
        if (part == PART_MONTH || part == PART_YEAR) {
            int month = part == PART_MONTH ? nv : calendar.get(PART_MONTH);
            int year = part == PART_YEAR ? nv : calendar.get(PART_YEAR);
            int days = daysIn(month, year);
            calendar.set(PART_DAY, day > days ? days : day);
        }
        millis = calendar.getTime().getTime();
    }

    private static int daysIn(int month, int year) {
        switch (month) {
        case Calendar.FEBRUARY:
            boolean leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            return leap ? 29 : 28;
        case Calendar.APRIL:
        case Calendar.JUNE:
        case Calendar.SEPTEMBER:
        case Calendar.NOVEMBER:
            return 30;
        default:
            return 31;
        }
    }

    // ---- Painting ----

    private int boxHeight() {
        return ScreenStyle.contentFont().getHeight() + 2 * ScreenStyle.frame() + 2;
    }

    int preferredHeight(int width) {
        return labelHeight(width) + boxHeight();
    }

    void paint(Graphics g, int width, int height, boolean focused) {
        int y = paintLabel(g, width);
        int m = ScreenStyle.margin();
        int h = boxHeight();
        if (focused) {
            g.setColor(ScreenStyle.highlight());
            g.fillRect(0, y, width, h);
        }
        Font f = ScreenStyle.contentFont();
        g.setFont(f);
        String[] t = texts();
        int x = m;
        int ty = y + ScreenStyle.frame() + 1;
        int edit = editing;
        for (int i = 0; i < t.length; i++) {
            int w = f.stringWidth(t[i]);
            if (i == 2 * edit) {
                g.setColor(ScreenStyle.foreground());
                g.fillRect(x, ty, w, f.getHeight());
                g.setColor(ScreenStyle.background());
            } else {
                g.setColor(ScreenStyle.foreground());
            }
            g.drawString(t[i], x, ty, Graphics.TOP | Graphics.LEFT);
            x += w;
        }
    }
}
