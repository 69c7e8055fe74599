package com.sun.midp.io.j2me.http;

/** HTTP dates ("Sun, 06 Nov 1994 08:49:37 GMT") as milliseconds since 1970. */
final class HttpDate {
    private static final String MONTHS = "JanFebMarAprMayJunJulAugSepOctNovDec";

    private HttpDate() {
    }

    /** -1 when the text is no such date. */
    static long parse(String text) {
        try {
            String s = text.trim();
            int comma = s.indexOf(',');
            if (comma >= 0) {
                s = s.substring(comma + 1).trim();
            } else {
                // The loader joins a header's comma-separated items: the day's
                // name runs into the day ("Sun06 Nov 1994 ...").
                int i = 0;
                while (i < s.length() && (s.charAt(i) < '0' || s.charAt(i) > '9') && s.charAt(i) != ' ') {
                    i++;
                }
                if (i > 0 && i < s.length() && s.charAt(i) != ' ') {
                    s = s.substring(i);
                }
            }
            // dd Mon yyyy hh:mm:ss GMT
            int a = s.indexOf(' ');
            int b = s.indexOf(' ', a + 1);
            int c = s.indexOf(' ', b + 1);
            if (a < 0 || b < 0 || c < 0) {
                return -1;
            }
            int day = Integer.parseInt(s.substring(0, a));
            int month = MONTHS.indexOf(s.substring(a + 1, b));
            if (month < 0 || month % 3 != 0) {
                return -1;
            }
            month /= 3;
            int year = Integer.parseInt(s.substring(b + 1, c));
            int d = s.indexOf(' ', c + 1);
            String time = d < 0 ? s.substring(c + 1) : s.substring(c + 1, d);
            if (time.length() != 8 || time.charAt(2) != ':' || time.charAt(5) != ':') {
                return -1;
            }
            int h = Integer.parseInt(time.substring(0, 2));
            int m = Integer.parseInt(time.substring(3, 5));
            int sec = Integer.parseInt(time.substring(6, 8));
            long days = daysFromEpoch(year, month + 1, day);
            return ((days * 24 + h) * 60 + m) * 60000L + sec * 1000L;
        } catch (NumberFormatException e) {
            return -1;
        } catch (StringIndexOutOfBoundsException e) {
            return -1;
        }
    }

    private static long daysFromEpoch(int y, int m, int d) {
        // Days from 1970-01-01 of the civil date.
        y -= m <= 2 ? 1 : 0;
        long era = (y >= 0 ? y : y - 399) / 400;
        long yoe = y - era * 400;
        long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    }
}
