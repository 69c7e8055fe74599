import java.util.Calendar;
import java.util.Date;
import java.util.TimeZone;

// The weekday of the first of every month from 1990 to 2040 through
// Calendar.set, and the month lengths found by stepping the date.
public class WeekdayTable {
    public static void main(String[] args) {
        Calendar c = Calendar.getInstance(TimeZone.getTimeZone("GMT"));
        StringBuffer row = new StringBuffer();
        long digest = 0;
        for (int year = 1990; year <= 2040; year++) {
            row.setLength(0);
            row.append(year).append(':');
            for (int month = Calendar.JANUARY; month <= Calendar.DECEMBER; month++) {
                c.setTime(new Date(0));
                c.set(Calendar.YEAR, year);
                c.set(Calendar.MONTH, month);
                c.set(Calendar.DATE, 1);
                row.append(' ').append(c.get(Calendar.DAY_OF_WEEK));
                c.set(Calendar.DATE, 32);
                int length = 32 - c.get(Calendar.DATE);
                digest = digest * 7 + length;
            }
            System.out.println(row);
        }
        System.out.println("lengths " + digest);
    }
}
