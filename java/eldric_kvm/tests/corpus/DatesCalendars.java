import java.util.Calendar;
import java.util.Date;
import java.util.TimeZone;

// Date and Calendar fields for fixed instants in GMT.
public class DatesCalendars {
    static String fields(Calendar c) {
        return c.get(Calendar.YEAR) + "-" + c.get(Calendar.MONTH) + "-" + c.get(Calendar.DAY_OF_MONTH) + " dow "
                + c.get(Calendar.DAY_OF_WEEK) + " " + c.get(Calendar.HOUR_OF_DAY) + ":" + c.get(Calendar.MINUTE) + ":"
                + c.get(Calendar.SECOND) + "." + c.get(Calendar.MILLISECOND) + " " + c.get(Calendar.HOUR) + " "
                + (c.get(Calendar.AM_PM) == Calendar.AM ? "AM" : "PM");
    }

    public static void main(String[] args) {
        long[] instants = {0L, 1L, -1L, 86399999L, 86400000L, 951782400000L, 951868800000L, 946684799999L,
                1234567890123L, 4102444800000L, -2208988800000L, 1700000000000L, 253402300799999L, 1078012800000L};
        Calendar c = Calendar.getInstance(TimeZone.getTimeZone("GMT"));
        for (int i = 0; i < instants.length; i++) {
            Date d = new Date(instants[i]);
            c.setTime(d);
            System.out.println(instants[i] + ": " + fields(c) + " " + d.getTime() + " " + d.hashCode() + " "
                    + c.getTime().getTime());
        }
        c.setTime(new Date(0));
        c.set(Calendar.YEAR, 2004);
        c.set(Calendar.MONTH, Calendar.FEBRUARY);
        c.set(Calendar.DATE, 29);
        c.set(Calendar.HOUR_OF_DAY, 13);
        c.set(Calendar.MINUTE, 45);
        System.out.println(c.getTime().getTime() + " " + fields(c));
        c.set(Calendar.MONTH, 13);
        System.out.println(c.getTime().getTime() + " " + fields(c));
        c.set(Calendar.DATE, 0);
        System.out.println(fields(c));
        c.set(Calendar.DATE, 400);
        System.out.println(fields(c));
        c.set(Calendar.HOUR, 3);
        c.set(Calendar.AM_PM, Calendar.AM);
        System.out.println(fields(c));
        c.set(Calendar.MINUTE, -1);
        c.set(Calendar.SECOND, 3600);
        c.set(Calendar.MILLISECOND, 1500);
        System.out.println(fields(c));
        Calendar a = Calendar.getInstance(TimeZone.getTimeZone("UTC"));
        Calendar b = Calendar.getInstance(TimeZone.getTimeZone("UTC"));
        a.setTime(new Date(1000));
        b.setTime(new Date(2000));
        System.out.println(a.before(b) + " " + a.after(b) + " " + b.after(a) + " " + a.equals(b) + " " + a.before("x"));
        b.setTime(new Date(1000));
        System.out.println(a.equals(b));
        Date x = new Date(5);
        Date y = new Date(5);
        System.out.println(x.equals(y) + " " + x.equals(new Date(6)) + " " + x.equals(null));
        y.setTime(-5);
        System.out.println(y.getTime() + " " + y.hashCode() + " " + new Date(Long.MIN_VALUE).hashCode());
        TimeZone gmt = TimeZone.getTimeZone("GMT");
        System.out.println(gmt.getID() + " " + gmt.getRawOffset() + " " + gmt.useDaylightTime() + " "
                + gmt.getOffset(1, 2020, Calendar.JUNE, 1, Calendar.MONDAY, 0) + " " + TimeZone.getTimeZone("UTC").getID()
                + " " + TimeZone.getDefault().getRawOffset());
        long now = System.currentTimeMillis();
        long made = new Date().getTime();
        System.out.println(made >= now && made - now < 60000);
    }
}
