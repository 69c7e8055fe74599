package java.util;

/**
 * A time zone: its offset from GMT. The phone knows "GMT" and "UTC", both
 * without offset or daylight saving; the default is GMT, since the phone's
 * clock counts its local time.
 */
public abstract class TimeZone {
    private static final String[] IDS = {"GMT", "UTC"};
    private static TimeZone defaultZone;

    public TimeZone() {
    }

    /** The offset in milliseconds at that local date and time. */
    public abstract int getOffset(int era, int year, int month, int day, int dayOfWeek, int millis);

    public abstract int getRawOffset();

    public abstract boolean useDaylightTime();

    public String getID() {
        return null;
    }

    /** The zone of that ID; GMT for an ID it does not know. */
    public static synchronized TimeZone getTimeZone(String ID) {
        if (ID == null) {
            throw new NullPointerException();
        }
        if (ID.equals("UTC")) {
            return new Fixed("UTC");
        }
        return new Fixed("GMT");
    }

    public static synchronized TimeZone getDefault() {
        if (defaultZone == null) {
            defaultZone = new Fixed("GMT");
        }
        return defaultZone;
    }

    public static String[] getAvailableIDs() {
        String[] ids = new String[IDS.length];
        System.arraycopy(IDS, 0, ids, 0, IDS.length);
        return ids;
    }

    /** A zone without offset. */
    private static final class Fixed extends TimeZone {
        private final String id;

        Fixed(String id) {
            this.id = id;
        }

        public int getOffset(int era, int year, int month, int day, int dayOfWeek, int millis) {
            if (month < Calendar.JANUARY || month > Calendar.DECEMBER || day < 1 || day > 31 || dayOfWeek < Calendar.SUNDAY
                    || dayOfWeek > Calendar.SATURDAY || millis < 0 || millis >= 24 * 60 * 60 * 1000) {
                throw new IllegalArgumentException();
            }
            return 0;
        }

        public int getRawOffset() {
            return 0;
        }

        public boolean useDaylightTime() {
            return false;
        }

        public String getID() {
            return id;
        }
    }
}
