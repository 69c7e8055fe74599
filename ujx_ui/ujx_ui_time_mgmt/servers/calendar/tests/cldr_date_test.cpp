// The calendar date-time: comparisons with the year rule, seconds
// arithmetic, day spans, the year and month rules and stepping, and the
// monthly and yearly occurrence searches.
#include <gtest/gtest.h>

#include "cldr_date_test_util.h"
#include "cldr_datetime.h"

namespace {

TEST(CldrDateCompare, TableOfDatesAndTimes) {
    CldrDateTime spare = DT(2003, 5, 17, 8, 0, 0);
    // A non-zero value here makes a comparison over the raw bytes fail the table's row that pairs
    // this date with the same one built by DT.
    spare.spare = 0x5A;
    // Years 1 to 2001 count as 2002 before comparing, while year 0 stays below them all. So
    // 2001-12-31 against 2002-01-01 is really 2002-12-31 against 2002-01-01 and gives 1, but year
    // 0 with 31 December still sorts before year 1 with 1 January.
    const struct {
        CldrDateTime a, b;
        int expected;
    } cases[] = {
        {DT(2004, 2, 29), DT(2002, 3, 1), 1},              // the later year wins over month and day
        {DT(1999, 2, 29), DT(2002, 2, 28), 0},             // 1999 taken into 2002: 29 Feb becomes 28 Feb
        {DT(1999, 2, 29, 7), DT(2002, 2, 28, 7), 0},
        {DT(1980, 5, 10), DT(2002, 5, 10), 0},             // a birth year sorts as 2002
        {DT(1980, 5, 10), DT(2002, 5, 11), -1},
        {DT(2001, 12, 31), DT(2002, 1, 1), 1},             // 2001-12-31 is 2002-12-31
        {DT(0, 1, 1), DT(2002, 1, 1), -1},                 // year 0 first
        {DT(0, 12, 31), DT(1, 1, 1), -1},
        {DT(2002, 1, 1), DT(0, 12, 31, 23, 59, 59), 1},
        {spare, DT(2003, 5, 17, 8, 0, 0), 0},              // the spare byte is ignored
        {DT(2003, 5, 17, 8, 0, 1), DT(2003, 5, 17, 8, 0, 0), 1},
        {DT(2003, 5, 17, 8, 0, 59), DT(2003, 5, 17, 8, 1, 0), -1},
        {DT(2003, 5, 17, 23, 0, 0), DT(2003, 5, 18, 0, 0, 0), -1},  // the date before the time
        {DT(2003, 6, 1), DT(2003, 5, 31, 23, 59, 59), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
        // The result must be exactly -1, 0 or 1, not just of the right sign. The swapped call
        // below checks that the order is symmetric, with 0 staying 0.
        EXPECT_EQ(cldr_datetime_compare(&c.a, &c.b), c.expected);
        EXPECT_EQ(cldr_datetime_compare(&c.b, &c.a), -c.expected);
    }
    // The date and time comparisons look at their own half only.
    const CldrDateTime early = DT(2003, 5, 17, 23, 0, 0);
    // A later date with an earlier hour, so the two halves must give opposite answers: -1 for the
    // date, 1 for the time. A date comparison that looked at the time, or the reverse, would show.
    const CldrDateTime late = DT(2003, 5, 18, 1, 0, 0);
    EXPECT_EQ(cldr_date_compare(&early, &late), -1);
    EXPECT_EQ(cldr_time_compare(&early, &late), 1);
}

TEST(CldrDateCompare, YearNormalise) {
    // Only years 1 to 2001 are changed, and the time is carried over. Since 2002 is a common year,
    // 29 February has to become the 28th. 2104 lies past the last supported year and still passes
    // through, so normalising is no range check.
    const struct {
        CldrDateTime in, out;
    } cases[] = {
        {DT(1999, 2, 29, 7, 8, 9), DT(2002, 2, 28, 7, 8, 9)},
        {DT(1, 3, 4, 5, 6, 7), DT(2002, 3, 4, 5, 6, 7)},
        {DT(2001, 12, 31), DT(2002, 12, 31)},
        {DT(0, 2, 29), DT(0, 2, 29)},        // a date without year stays
        {DT(2002, 2, 28), DT(2002, 2, 28)},
        {DT(2104, 2, 29), DT(2104, 2, 29)},  // years from 2002 stay, valid or not
    };
    for (const auto& c : cases) EXPECT_EQ(cldr_date_year_normalise(&c.in), c.out) << ::testing::PrintToString(c.in);
    const CldrDateTime zero = CLDR_DATETIME_ZERO;
    CldrDateTime spare = CLDR_DATETIME_ZERO;
    spare.spare = 1;
    // One second is enough to make a date-time non-zero, though its date is all zero; the spare
    // byte above doesn't count.
    const CldrDateTime second = DT(0, 0, 0, 0, 0, 1);
    EXPECT_TRUE(cldr_datetime_is_zero(&zero));
    EXPECT_TRUE(cldr_datetime_is_zero(&spare));
    EXPECT_FALSE(cldr_datetime_is_zero(&second));
}

TEST(CldrDateSecs, ConversionsAndArithmetic) {
    const CldrDateTime epoch = CLDR_DATETIME_EPOCH;
    const CldrDateTime latest = CLDR_DATETIME_LATEST;
    EXPECT_EQ(cldr_datetime_to_secs(&epoch), 0u);
    // 36524 * 86400 - 1. This is above 2147483647, so a signed 32-bit count would overflow before
    // the end of the range.
    EXPECT_EQ(cldr_datetime_to_secs(&latest), 3155673599u);  // 36524 days less 1 s
    EXPECT_EQ(cldr_secs_to_datetime(0), epoch);
    EXPECT_EQ(cldr_secs_to_datetime(3155673599u), latest);
    // 365 days lead to 2003-01-01, and 58 more pass the 31 days of January and 27 of February, to
    // the 28th.
    EXPECT_EQ(cldr_secs_to_datetime(86400 * 365 + 86400 * 58), DT(2003, 2, 28));

    const CldrDateTime minute = DT(2002, 1, 1, 0, 1, 0);
    // Subtraction stops at the epoch. Plain unsigned arithmetic would turn 60 - 100 into
    // 4294967256 and give a date far past the range. The next two lines pin the edge: 60 lands on
    // the epoch, 59 one second after it.
    EXPECT_EQ(cldr_datetime_sub_secs(&minute, 100), epoch);  // below the epoch
    EXPECT_EQ(cldr_datetime_sub_secs(&minute, 60), epoch);   // exactly to it
    EXPECT_EQ(cldr_datetime_sub_secs(&minute, 59), DT(2002, 1, 1, 0, 0, 1));
    const CldrDateTime leap = DT(2004, 3, 1, 0, 0, 30);
    EXPECT_EQ(cldr_datetime_sub_secs(&leap, 31), DT(2004, 2, 29, 23, 59, 59));
    // The 30 seconds go back to midnight, and the 366 days cover 29 February 2004, so the result
    // is the same day a year earlier. With 365 days it would be 2 March 2003.
    EXPECT_EQ(cldr_datetime_sub_secs(&leap, 86400 * 366 + 30), DT(2003, 3, 1));

    EXPECT_EQ(cldr_datetime_add_secs(&latest, 0), latest);
    // Unlike subtraction, addition isn't held at the end of the range: the total of 3155673600
    // seconds still fits in 32 unsigned bits and becomes the first second of 2102.
    EXPECT_EQ(cldr_datetime_add_secs(&latest, 1), DT(2102, 1, 1));  // a note's end may lie past the last year
    const CldrDateTime feb = DT(2004, 2, 28, 23, 59, 59);
    EXPECT_EQ(cldr_datetime_add_secs(&feb, 1), DT(2004, 2, 29));
    // One second reaches midnight on 29 February and the other 86400 are that whole day, so the
    // leap day is counted and not skipped.
    EXPECT_EQ(cldr_datetime_add_secs(&feb, 86401), DT(2004, 3, 1));
    const CldrDateTime eve = DT(2003, 12, 31, 12, 0, 0);
    EXPECT_EQ(cldr_datetime_add_secs(&eve, 43200), DT(2004, 1, 1));
    CldrDateTime spare = DT(2003, 12, 31, 12, 0, 0);
    spare.spare = 7;
    EXPECT_EQ(cldr_datetime_add_secs(&spare, 1), DT(2003, 12, 31, 12, 0, 1));  // written with spare 0

    // The difference has no sign: either order of the arguments gives 60, so callers must compare
    // the dates if they need to know which is earlier.
    EXPECT_EQ(cldr_datetime_diff_secs(&epoch, &minute), 60u);
    EXPECT_EQ(cldr_datetime_diff_secs(&minute, &epoch), 60u);
    EXPECT_EQ(cldr_datetime_diff_secs(&latest, &epoch), 3155673599u);
    EXPECT_EQ(cldr_datetime_diff_secs(&leap, &leap), 0u);
}

TEST(CldrDateSpan, DaySpanAndOrder) {
    // Start values that match no expected result, so an output the function left unwritten would
    // be noticed.
    CldrDateTime from = DT(1, 1, 1);
    CldrDateTime to = DT(1, 1, 1);
    const CldrDateTime day = DT(2003, 5, 17, 13, 14, 15);
    // The time of the given day is dropped, and the end is the last second of the same day, not
    // midnight of the next. Windows built this way include both ends.
    cldr_day_span(&day, &from, &to);
    EXPECT_EQ(from, DT(2003, 5, 17, 0, 0, 0));
    EXPECT_EQ(to, DT(2003, 5, 17, 23, 59, 59));
    // The year rule comes before the span is made: 1999 becomes 2002, and so the 29th becomes the
    // 28th in both ends.
    const CldrDateTime birthday = DT(1999, 2, 29, 9);
    cldr_day_span(&birthday, &from, &to);
    EXPECT_EQ(from, DT(2002, 2, 28, 0, 0, 0));
    EXPECT_EQ(to, DT(2002, 2, 28, 23, 59, 59));

    // Both dates come back at midnight, even when they were in order already. The year rule serves
    // only the comparison: 2003-01-01 and 1980-06-01 are swapped because 1980 counts as 2002, yet
    // the result keeps the year 1980.
    const struct {
        CldrDateTime a, b, out_a, out_b;
    } cases[] = {
        {DT(2004, 6, 2, 10), DT(2004, 6, 1, 11), DT(2004, 6, 1), DT(2004, 6, 2)},  // swapped
        {DT(2004, 6, 1, 11), DT(2004, 6, 2, 10), DT(2004, 6, 1), DT(2004, 6, 2)},  // in order
        {DT(2004, 6, 1, 23), DT(2004, 6, 1, 1), DT(2004, 6, 1), DT(2004, 6, 1)},   // same date: times alone don't swap
        {DT(2003, 1, 1), DT(1980, 6, 1), DT(1980, 6, 1), DT(2003, 1, 1)},          // 1980 is 2002: swapped
    };
    for (const auto& c : cases) {
        // The function changes its arguments in place, so it gets copies; the table's values are
        // still needed for the messages.
        CldrDateTime a = c.a;
        CldrDateTime b = c.b;
        cldr_date_order(&a, &b);
        EXPECT_EQ(a, c.out_a) << ::testing::PrintToString(c.a);
        EXPECT_EQ(b, c.out_b) << ::testing::PrintToString(c.b);
    }
}

TEST(CldrDateRules, YearAndMonthRules) {
    // Month before day here, day before month in the second table, following the argument order of
    // the two functions.
    const struct {
        int month, day, year;
        CldrDateTime expected;
    } year_rule[] = {
        {2, 29, 2003, DT(2003, 2, 28)},  // 29 February outside leap years
        {2, 29, 2004, DT(2004, 2, 29)},
        {2, 29, 2100, DT(2100, 2, 28)},  // not a leap year
        {2, 29, 2101, DT(2101, 2, 28)},
        {2, 28, 2004, DT(2004, 2, 28)},
        {5, 10, 2001, DT(2002, 5, 10)},   // before the first year: the next one
        {5, 10, 2101, DT(2101, 5, 10)},
        {5, 10, 2102, DT(2101, 5, 10)},   // after the last year: the one before
        {13, 1, 2050, DT(2049, 13, 1)},   // never valid: the year before whatever it is
    };
    // The year is first brought within 2002 to 2101, and 29 February falls back to the 28th in a
    // common year. Month 13 exists in no year: the rule then gives the year before, 2049 for 2050,
    // without checking that result, so callers must pass a real month and day to get a valid date.
    for (const auto& c : year_rule) {
        EXPECT_EQ(cldr_date_with_year(static_cast<std::uint8_t>(c.month), static_cast<std::uint8_t>(c.day),
                                      static_cast<std::uint16_t>(c.year)),
                  c.expected)
            << c.year << "-" << c.month << "-" << c.day;
    }
    // A day past the end of the month becomes its last day, so 31 gives 30 in April and 28 or 29
    // in February. Out of range years move to the nearest end: April 2001 to 2002, April 2102 to
    // 2101.
    const struct {
        int day, month, year;
        CldrDateTime expected;
    } month_rule[] = {
        {31, 4, 2003, DT(2003, 4, 30)},  // a note on the 31st
        {31, 2, 2003, DT(2003, 2, 28)},
        {31, 2, 2004, DT(2004, 2, 29)},
        {31, 3, 2003, DT(2003, 3, 31)},
        {29, 2, 2003, DT(2003, 2, 28)},
        {29, 2, 2004, DT(2004, 2, 29)},
        {28, 2, 2003, DT(2003, 2, 28)},
        {30, 2, 2100, DT(2100, 2, 28)},
        {31, 11, 2003, DT(2003, 11, 30)},
        {31, 12, 2003, DT(2003, 12, 31)},
        {31, 4, 2001, DT(2002, 4, 30)},   // year fallbacks at the ends of the range
        {31, 4, 2102, DT(2101, 4, 30)},
        {15, 1, 2101, DT(2101, 1, 15)},
    };
    for (const auto& c : month_rule) {
        EXPECT_EQ(cldr_date_in_month(static_cast<std::uint8_t>(c.day), static_cast<std::uint8_t>(c.month),
                                     static_cast<std::uint16_t>(c.year)),
                  c.expected)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(CldrDateRules, Stepping) {
    const struct {
        int month, year, prev_month, prev_year, next_month, next_year;
    } months[] = {
        {1, 2002, 1, 2002, 2, 2002},     // January 2002 stays
        {1, 2003, 12, 2002, 2, 2003},
        {12, 2100, 11, 2100, 1, 2101},
        {12, 2101, 11, 2101, 12, 2101},  // December 2101 stays
        {6, 2050, 5, 2050, 7, 2050},
    };
    for (const auto& c : months) {
        std::uint8_t month = static_cast<std::uint8_t>(c.month);
        std::uint16_t year = static_cast<std::uint16_t>(c.year);
        // Both values are changed through the pointers, as a step over January or December moves
        // the year too. At the ends of the range neither changes: January 2002 doesn't become
        // December 2002.
        cldr_month_prev(&month, &year);
        EXPECT_EQ(month, c.prev_month) << c.year << "-" << c.month;
        EXPECT_EQ(year, c.prev_year) << c.year << "-" << c.month;
        // Set again because the step back has changed them. Without this, January 2003 would go to
        // December 2002 and forward to January again, not to the expected February.
        month = static_cast<std::uint8_t>(c.month);
        year = static_cast<std::uint16_t>(c.year);
        cldr_month_next(&month, &year);
        EXPECT_EQ(month, c.next_month) << c.year << "-" << c.month;
        EXPECT_EQ(year, c.next_year) << c.year << "-" << c.month;
    }
    EXPECT_EQ(cldr_year_prev(2002), 2002);
    EXPECT_EQ(cldr_year_prev(2003), 2002);
    EXPECT_EQ(cldr_year_next(2100), 2101);
    EXPECT_EQ(cldr_year_next(2101), 2101);
}

// One search of a window from `from` to `to`, both ends included, for a note that begins at
// `start` and lasts `duration` seconds. In the tables status 0 goes with found occurrences and 8
// with none, where first and last must be kNone.
struct OccurrenceCase {
    const char* what;
    CldrDateTime start;
    std::uint32_t duration;
    CldrDateTime from, to;
    std::uint8_t status;
    CldrDateTime first, last;
};

// The monthly and yearly searches share this signature, so one checker serves both tables.
void CheckOccurrences(std::uint8_t (*search)(const CldrDateTime*, std::uint32_t, const CldrDateTime*,
                                             const CldrDateTime*, CldrDateTime*, CldrDateTime*),
                      const OccurrenceCase& c) {
    SCOPED_TRACE(c.what);
    // Filled with other values so that a search which returns 8 but leaves its outputs alone fails
    // against kNone.
    CldrDateTime first = DT(1, 2, 3, 4, 5, 6);  // cleared by the search
    CldrDateTime last = DT(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(search(&c.start, c.duration, &c.from, &c.to, &first, &last), c.status);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
}


TEST(CldrDateOccurrence, Monthly) {
    const CldrDateTime on31 = DT(2003, 1, 31, 10);
    // An occurrence counts if any part of it touches the window, ends included. One from 8:00
    // lasting two hours is found by a window from 10:00:00 but not from 10:00:01. A long one needs
    // a look at the month before: 28 February 20:00 plus five days still runs on 1 March. In the
    // last case the window opens one second after May's occurrence and closes an hour before the
    // next May's, leaving 30 June to 30 April.
    const OccurrenceCase cases[] = {
        {"31st in April", on31, kHour, DT(2003, 4, 1), DT(2003, 4, 30, 23, 59, 59), 0, DT(2003, 4, 30, 10),
         DT(2003, 4, 30, 10)},
        {"31st in February", on31, kHour, DT(2003, 2, 1), DT(2003, 2, 28, 23, 59, 59), 0, DT(2003, 2, 28, 10),
         DT(2003, 2, 28, 10)},
        {"31st in a leap February", on31, kHour, DT(2004, 2, 1), DT(2004, 2, 29, 23, 59, 59), 0,
         DT(2004, 2, 29, 10), DT(2004, 2, 29, 10)},
        {"31st in March", on31, kHour, DT(2003, 3, 1), DT(2003, 3, 31, 23, 59, 59), 0, DT(2003, 3, 31, 10),
         DT(2003, 3, 31, 10)},
        {"window end before its start", on31, kHour, DT(2003, 4, 30, 12), DT(2003, 4, 30, 11), 8, kNone, kNone},
        {"between two occurrences", DT(2003, 1, 20, 8), kHour, DT(2003, 3, 5), DT(2003, 3, 10), 8, kNone, kNone},
        {"window from before the note's start", DT(2003, 6, 15, 8), kHour, DT(2003, 1, 1),
         DT(2003, 12, 31, 23, 59, 59), 0, DT(2003, 6, 15, 8), DT(2003, 12, 15, 8)},
        {"window wholly before the note", DT(2003, 6, 15, 8), kHour, DT(2003, 1, 1), DT(2003, 6, 15, 7), 8, kNone,
         kNone},
        {"ends exactly at the window start", DT(2003, 1, 10, 8), 2 * kHour, DT(2003, 5, 10, 10),
         DT(2003, 5, 10, 11), 0, DT(2003, 5, 10, 8), DT(2003, 5, 10, 8)},
        {"ended one second before it", DT(2003, 1, 10, 8), 2 * kHour, DT(2003, 5, 10, 10, 0, 1),
         DT(2003, 5, 10, 11), 8, kNone, kNone},
        {"starts exactly at the window end", DT(2003, 1, 10, 8), 0, DT(2003, 5, 9), DT(2003, 5, 10, 8), 0,
         DT(2003, 5, 10, 8), DT(2003, 5, 10, 8)},
        {"still running from the month before", DT(2003, 1, 28, 20), 5 * kDay, DT(2003, 3, 1), DT(2003, 3, 1, 1),
         0, DT(2003, 2, 28, 20), DT(2003, 2, 28, 20)},
        {"over the year end: the next month's", DT(2003, 1, 3, 8), kHour, DT(2003, 12, 20), DT(2004, 1, 5), 0,
         DT(2004, 1, 3, 8), DT(2004, 1, 3, 8)},
        {"a year of occurrences", DT(2003, 1, 31, 10), 0, DT(2003, 5, 31, 10, 0, 1), DT(2004, 5, 31, 9), 0,
         DT(2003, 6, 30, 10), DT(2004, 4, 30, 10)},
    };
    // The day is taken from the note's start each time, not from the occurrence before: the same
    // 31 January note gives 28 February and then 31 March.
    for (const auto& c : cases) CheckOccurrences(cldr_monthly_occurrence, c);
}

TEST(CldrDateOccurrence, Yearly) {
    const CldrDateTime leap = DT(2004, 2, 29, 9);
    // A leap-day note falls on the 28th in common years and returns to the 29th in leap years.
    // Over four years the window opens after 29 February 2004 and closes a day before 29 February
    // 2008, so the last hit is in 2007. The note of 30 December lasts until 4 January 18:00, so a
    // window on 2 January must find the occurrence that began the year before.
    const OccurrenceCase cases[] = {
        {"29 February in a common year", leap, kHour, DT(2005, 1, 1), DT(2005, 12, 31, 23, 59, 59), 0,
         DT(2005, 2, 28, 9), DT(2005, 2, 28, 9)},
        {"29 February in a leap year", leap, kHour, DT(2008, 1, 1), DT(2008, 12, 31, 23, 59, 59), 0,
         DT(2008, 2, 29, 9), DT(2008, 2, 29, 9)},
        {"over four years", leap, 0, DT(2004, 3, 1), DT(2008, 2, 28, 23, 59, 59), 0, DT(2005, 2, 28, 9),
         DT(2007, 2, 28, 9)},
        {"window end before its start", leap, kHour, DT(2005, 3, 1), DT(2005, 2, 1), 8, kNone, kNone},
        {"between two occurrences", leap, kHour, DT(2005, 3, 1), DT(2006, 2, 27), 8, kNone, kNone},
        {"a birth year taken as 2002", DT(1980, 5, 10, 0, 0, 0), kDay, DT(2002, 1, 1), DT(2002, 12, 31), 0,
         DT(2002, 5, 10), DT(2002, 5, 10)},
        {"a birth year, a later window", DT(1980, 5, 10, 0, 0, 0), kDay, DT(2003, 5, 10, 12), DT(2003, 6, 1), 0,
         DT(2003, 5, 10), DT(2003, 5, 10)},
        {"still running over the year end", DT(2003, 12, 30, 18), 5 * kDay, DT(2005, 1, 2), DT(2005, 1, 3), 0,
         DT(2004, 12, 30, 18), DT(2004, 12, 30, 18)},
    };
    // The birth-year cases also pass a start before 2002 straight to the search, which has to
    // apply the year rule itself: 1980 first occurs in 2002.
    for (const auto& c : cases) CheckOccurrences(cldr_yearly_occurrence, c);
}

}  // namespace
