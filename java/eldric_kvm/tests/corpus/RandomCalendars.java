import java.util.Calendar;
import java.util.Date;
import java.util.Random;
import java.util.TimeZone;

// Calendar fields for seeded random instants from 1600 to 2400 in GMT, and
// times made back from random fields.
public class RandomCalendars {
    public static void main(String[] args) {
        Random r = new Random(1600);
        Calendar c = Calendar.getInstance(TimeZone.getTimeZone("GMT"));
        long digest = 0;
        long span = 25246080000000L;  // 800 years
        long first = -11676096000000L;  // 1600-01-01
        int[] fields = {Calendar.YEAR, Calendar.MONTH, Calendar.DATE, Calendar.DAY_OF_WEEK, Calendar.HOUR_OF_DAY,
                Calendar.HOUR, Calendar.AM_PM, Calendar.MINUTE, Calendar.SECOND, Calendar.MILLISECOND};
        for (int i = 0; i < 3000; i++) {
            long t = first + ((r.nextLong() >>> 1) % span);
            c.setTime(new Date(t));
            for (int j = 0; j < fields.length; j++) {
                digest = digest * 31 + c.get(fields[j]);
            }
            if (i % 300 == 0) {
                System.out.println(t + " " + c.get(Calendar.YEAR) + "-" + c.get(Calendar.MONTH) + "-" + c.get(Calendar.DATE)
                        + " " + c.get(Calendar.DAY_OF_WEEK) + " " + c.get(Calendar.HOUR_OF_DAY) + ":"
                        + c.get(Calendar.MINUTE));
            }
        }
        System.out.println("digest " + digest);
        long made = 0;
        for (int i = 0; i < 1000; i++) {
            c.setTime(new Date(0));
            c.set(Calendar.YEAR, 1700 + (r.nextInt() >>> 1) % 600);
            c.set(Calendar.MONTH, (r.nextInt() >>> 1) % 12);
            c.set(Calendar.DATE, 1 + (r.nextInt() >>> 1) % 28);
            c.set(Calendar.HOUR_OF_DAY, (r.nextInt() >>> 1) % 24);
            c.set(Calendar.MINUTE, (r.nextInt() >>> 1) % 60);
            c.set(Calendar.SECOND, (r.nextInt() >>> 1) % 60);
            made = made * 31 + c.getTime().getTime() + c.get(Calendar.DAY_OF_WEEK);
        }
        System.out.println("made " + made);
    }
}
