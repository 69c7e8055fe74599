package com.sun.cldc.util.j2me;

import java.util.Calendar;

/**
 * The Gregorian calendar (also before 1582) in the calendar's time zone.
 */
public class CalendarImpl extends Calendar {
    private static final long DAY = 24L * 60 * 60 * 1000;

    public CalendarImpl() {
    }

    private static long floorDiv(long a, long b) {
        long q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    }

    private static long floorMod(long a, long b) {
        return a - floorDiv(a, b) * b;
    }

    /** Days from 1970-01-01 of a date (month 1 to 12). */
    static long daysFromCivil(long year, int month, int day) {
        year -= month <= 2 ? 1 : 0;
        long era = floorDiv(year, 400);
        long yoe = year - era * 400;
        long doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
        long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    }

    protected void computeFields() {
        long local = time + getTimeZone().getRawOffset();
        long days = floorDiv(local, DAY);
        int ms = (int) floorMod(local, DAY);
        long z = days + 719468;
        long era = floorDiv(z, 146097);
        long doe = z - era * 146097;
        long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        long mp = (5 * doy + 2) / 153;
        int day = (int) (doy - (153 * mp + 2) / 5 + 1);
        int month = (int) (mp < 10 ? mp + 3 : mp - 9);
        long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
        fields[YEAR] = (int) year;
        fields[MONTH] = month - 1;
        fields[DATE] = day;
        fields[DAY_OF_WEEK] = (int) floorMod(days + 4, 7) + 1;
        int hour = ms / 3600000;
        fields[HOUR_OF_DAY] = hour;
        fields[AM_PM] = hour / 12;
        fields[HOUR] = hour % 12;
        fields[MINUTE] = ms / 60000 % 60;
        fields[SECOND] = ms / 1000 % 60;
        fields[MILLISECOND] = ms % 1000;
    }

    protected void computeTime() {
        long year = fields[YEAR];
        long month = fields[MONTH];
        year += floorDiv(month, 12);
        month = floorMod(month, 12);
        long days = daysFromCivil(year, (int) month + 1, 1) + fields[DATE] - 1;
        long hour = fields[HOUR_OF_DAY];
        long millis = hour * 3600000L + fields[MINUTE] * 60000L + fields[SECOND] * 1000L + fields[MILLISECOND];
        time = days * DAY + millis - getTimeZone().getRawOffset();
    }
}
