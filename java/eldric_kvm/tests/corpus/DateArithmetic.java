import java.util.Calendar;
import java.util.Date;
import java.util.TimeZone;

// Days between dates, ages and the dates a number of days later, through
// Date's milliseconds and Calendar's fields.
public class DateArithmetic {
    static final long DAY = 24L * 60 * 60 * 1000;

    static Date date(int year, int month, int day) {
        Calendar c = Calendar.getInstance(TimeZone.getTimeZone("GMT"));
        c.setTime(new Date(0));
        c.set(Calendar.YEAR, year);
        c.set(Calendar.MONTH, month);
        c.set(Calendar.DATE, day);
        return c.getTime();
    }

    static String show(Date d) {
        Calendar c = Calendar.getInstance(TimeZone.getTimeZone("GMT"));
        c.setTime(d);
        return c.get(Calendar.YEAR) + "/" + (c.get(Calendar.MONTH) + 1) + "/" + c.get(Calendar.DATE);
    }

    public static void main(String[] args) {
        Date a = date(1969, Calendar.JULY, 20);
        Date b = date(2000, Calendar.JANUARY, 1);
        Date c = date(2026, Calendar.DECEMBER, 19);
        System.out.println((b.getTime() - a.getTime()) / DAY + " " + (c.getTime() - b.getTime()) / DAY + " " + a.getTime());
        int[] steps = {1, 30, 365, 366, 1000, 10000, -1, -365, -20000};
        for (int i = 0; i < steps.length; i++) {
            System.out.println(steps[i] + ": " + show(new Date(b.getTime() + steps[i] * DAY)) + " "
                    + show(new Date(a.getTime() + steps[i] * DAY)));
        }
        Calendar birthday = Calendar.getInstance(TimeZone.getTimeZone("GMT"));
        birthday.setTime(date(1984, Calendar.FEBRUARY, 29));
        Calendar today = Calendar.getInstance(TimeZone.getTimeZone("GMT"));
        today.setTime(c);
        int age = today.get(Calendar.YEAR) - birthday.get(Calendar.YEAR);
        if (today.get(Calendar.MONTH) < birthday.get(Calendar.MONTH) || (today.get(Calendar.MONTH) == birthday.get(Calendar.MONTH)
                && today.get(Calendar.DATE) < birthday.get(Calendar.DATE))) {
            age--;
        }
        System.out.println("age " + age + " " + birthday.before(today) + " " + today.after(birthday) + " " + show(birthday.getTime()));
    }
}
