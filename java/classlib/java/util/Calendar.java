package java.util;

/**
 * An instant as calendar fields (year, month, day, weekday, hours, minutes,
 * seconds, milliseconds) in a time zone. set changes a field and the
 * instant follows from the fields at the next get or getTime; out-of-range
 * values carry into the next larger field.
 */
public abstract class Calendar {
    public static final int YEAR = 1;
    public static final int MONTH = 2;
    public static final int DATE = 5;
    public static final int DAY_OF_MONTH = 5;
    public static final int DAY_OF_WEEK = 7;
    public static final int AM_PM = 9;
    public static final int HOUR = 10;
    public static final int HOUR_OF_DAY = 11;
    public static final int MINUTE = 12;
    public static final int SECOND = 13;
    public static final int MILLISECOND = 14;

    public static final int SUNDAY = 1;
    public static final int MONDAY = 2;
    public static final int TUESDAY = 3;
    public static final int WEDNESDAY = 4;
    public static final int THURSDAY = 5;
    public static final int FRIDAY = 6;
    public static final int SATURDAY = 7;

    public static final int JANUARY = 0;
    public static final int FEBRUARY = 1;
    public static final int MARCH = 2;
    public static final int APRIL = 3;
    public static final int MAY = 4;
    public static final int JUNE = 5;
    public static final int JULY = 6;
    public static final int AUGUST = 7;
    public static final int SEPTEMBER = 8;
    public static final int OCTOBER = 9;
    public static final int NOVEMBER = 10;
    public static final int DECEMBER = 11;

    public static final int AM = 0;
    public static final int PM = 1;

    private static final int FIELD_COUNT = 15;

    protected int[] fields = new int[FIELD_COUNT];
    protected boolean[] isSet = new boolean[FIELD_COUNT];
    protected long time;
    /** The order in which the fields were set (0: computed from the time). */
    private int[] stamps = new int[FIELD_COUNT];
    private int nextStamp;
    private boolean timeValid;
    private TimeZone zone;

    protected Calendar() {
        zone = TimeZone.getDefault();
    }

    public static synchronized Calendar getInstance() {
        return getInstance(TimeZone.getDefault());
    }

    public static synchronized Calendar getInstance(TimeZone zone) {
        Calendar c = new com.sun.cldc.util.j2me.CalendarImpl();
        c.setTimeZone(zone);
        c.setTimeInMillis(System.currentTimeMillis());
        return c;
    }

    public final Date getTime() {
        return new Date(getTimeInMillis());
    }

    public final void setTime(Date date) {
        setTimeInMillis(date.getTime());
    }

    protected long getTimeInMillis() {
        if (!timeValid) {
            // The later of HOUR_OF_DAY and HOUR with AM_PM counts.
            if (stamps[HOUR] > stamps[HOUR_OF_DAY] || stamps[AM_PM] > stamps[HOUR_OF_DAY]) {
                fields[HOUR_OF_DAY] = fields[HOUR] + 12 * fields[AM_PM];
            }
            computeTime();
            timeValid = true;
            computeFields();
            clearStamps();
        }
        return time;
    }

    protected void setTimeInMillis(long millis) {
        time = millis;
        timeValid = true;
        computeFields();
        clearStamps();
    }

    private void clearStamps() {
        for (int i = 0; i < FIELD_COUNT; i++) {
            stamps[i] = 0;
            isSet[i] = true;
        }
        nextStamp = 0;
    }

    public final int get(int field) {
        getTimeInMillis();
        return fields[field];
    }

    public final void set(int field, int value) {
        fields[field] = value;
        isSet[field] = true;
        stamps[field] = ++nextStamp;
        timeValid = false;
    }

    public void setTimeZone(TimeZone value) {
        getTimeInMillis();
        zone = value;
        computeFields();
    }

    public TimeZone getTimeZone() {
        return zone;
    }

    public boolean equals(Object obj) {
        if (!(obj instanceof Calendar)) {
            return false;
        }
        Calendar other = (Calendar) obj;
        return getTimeInMillis() == other.getTimeInMillis() && zone.getRawOffset() == other.zone.getRawOffset();
    }

    public int hashCode() {
        long t = getTimeInMillis();
        return (int) t ^ (int) (t >>> 32);
    }

    public boolean before(Object when) {
        return when instanceof Calendar && getTimeInMillis() < ((Calendar) when).getTimeInMillis();
    }

    public boolean after(Object when) {
        return when instanceof Calendar && getTimeInMillis() > ((Calendar) when).getTimeInMillis();
    }

    /** The fields from `time`. */
    protected abstract void computeFields();

    /** `time` from the fields. */
    protected abstract void computeTime();
}
