// The occurrences of a note that touch a window, for every repeat rule, and
// the checks of a note's date and time fields.
#include <gtest/gtest.h>

#include "cldr_date_test_util.h"
#include "cldr_datetime.h"

namespace {


struct FindCase {
    const char* what;
    CldrDateTime start;
    std::uint16_t repeat;
    std::uint32_t duration;
    CldrDateTime from, to;
    std::uint8_t status;
    CldrDateTime first, clipped, last;
};

TEST(CldrOccurrenceFind, TableOfRepeatRules) {
    const CldrDateTime ten = DT(2003, 3, 4, 10);
    const FindCase cases[] = {
        {"one-hour note ending at the window start", ten, CLDR_REPEAT_NONE, kHour, DT(2003, 3, 4, 11),
         DT(2003, 3, 4, 12), 0, ten, DT(2003, 3, 4, 11), ten},
        {"ended one second before it", ten, CLDR_REPEAT_NONE, kHour, DT(2003, 3, 4, 11, 0, 1), DT(2003, 3, 4, 12),
         8, kNone, kNone, kNone},
        {"starting at the window end", ten, CLDR_REPEAT_NONE, 0, DT(2003, 3, 4, 9), ten, 0, ten, ten, ten},
        {"daily on the 5th", DT(2003, 3, 1, 9), 24, 0, DT(2003, 3, 5), DT(2003, 3, 5, 23, 59, 59), 0,
         DT(2003, 3, 5, 9), DT(2003, 3, 5, 9), DT(2003, 3, 5, 9)},
        {"weekly, window between two", DT(2003, 3, 3, 9), 168, kHour, DT(2003, 3, 11), DT(2003, 3, 16), 8, kNone,
         kNone, kNone},
        {"weekly, window on the second", DT(2003, 3, 3, 9), 168, kHour, DT(2003, 3, 10, 9, 30), DT(2003, 3, 16),
         0, DT(2003, 3, 10, 9), DT(2003, 3, 10, 9, 30), DT(2003, 3, 10, 9)},
        {"hourly, three hours long: the earliest still running", DT(2003, 1, 1), 1, 3 * kHour,
         DT(2003, 1, 2, 10, 30), DT(2003, 1, 2, 10, 45), 0, DT(2003, 1, 2, 8), DT(2003, 1, 2, 10, 30),
         DT(2003, 1, 2, 10)},
        {"daily, ending exactly at the window start", DT(2003, 1, 1, 8), 24, 2 * kHour, DT(2003, 1, 3, 10),
         DT(2003, 1, 3, 10, 30), 0, DT(2003, 1, 3, 8), DT(2003, 1, 3, 10), DT(2003, 1, 3, 8)},
        {"every 7 hours over the year end", DT(2003, 12, 31, 20), 7, 0, DT(2004, 1, 1),
         DT(2004, 1, 1, 23, 59, 59), 0, DT(2004, 1, 1, 3), DT(2004, 1, 1, 3), DT(2004, 1, 1, 17)},
        {"monthly on the 31st in April", DT(2003, 1, 31, 10), CLDR_REPEAT_MONTHLY, kHour, DT(2003, 4, 30, 10, 30),
         DT(2003, 4, 30, 23, 59, 59), 0, DT(2003, 4, 30, 10), DT(2003, 4, 30, 10, 30), DT(2003, 4, 30, 10)},
        {"yearly on 29 February", DT(2004, 2, 29, 9), CLDR_REPEAT_YEARLY, 0, DT(2005, 2, 1), DT(2005, 3, 1), 0,
         DT(2005, 2, 28, 9), DT(2005, 2, 28, 9), DT(2005, 2, 28, 9)},
        {"yearly, nothing in the window", DT(2004, 2, 29, 9), CLDR_REPEAT_YEARLY, 0, DT(2005, 3, 1),
         DT(2005, 4, 1), 8, kNone, kNone, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CldrDateTime first = DT(1, 2, 3, 4, 5, 6);  // every output is cleared first
        CldrDateTime clipped = first;
        CldrDateTime last = first;
        EXPECT_EQ(cldr_occurrence_find(&c.start, c.repeat, c.duration, &c.from, &c.to, &first, &clipped, &last),
                  c.status);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(clipped, c.clipped);
        EXPECT_EQ(last, c.last);
    }
}

TEST(CldrOccurrenceFind, StartAfterTheWindowEndWhateverTheRepeat) {
    const CldrDateTime start = DT(2003, 3, 4, 10, 0, 1);
    const CldrDateTime from = DT(2003, 3, 4, 9);
    const CldrDateTime to = DT(2003, 3, 4, 10);
    for (const std::uint16_t repeat : {CLDR_REPEAT_NONE, std::uint16_t{1}, std::uint16_t{24}, std::uint16_t{168},
                                       CLDR_REPEAT_MONTHLY, CLDR_REPEAT_YEARLY}) {
        CldrDateTime first = DT(1, 1, 1);
        CldrDateTime clipped = DT(1, 1, 1);
        CldrDateTime last = DT(1, 1, 1);
        EXPECT_EQ(cldr_occurrence_find(&start, repeat, 7200, &from, &to, &first, &clipped, &last), CLDR_OCC_NONE)
            << repeat;
        EXPECT_EQ(first, kNone);
        EXPECT_EQ(clipped, kNone);
        EXPECT_EQ(last, kNone);
    }
}

TEST(CldrOccurrenceFields, DateAndTimeChecks) {
    const struct {
        CldrDateTime date;
        bool valid;
    } dates[] = {
        {DT(0xFFFF, 255, 255), true},  // no date
        {DT(0xFFFF, 255, 1), false},
        {DT(0xFFFF, 1, 255), false},
        {DT(2002, 2, 29), false},
        {DT(2004, 2, 29), true},
        {DT(2100, 2, 29), false},
        {DT(2001, 12, 31), false},
        {DT(2002, 1, 1), true},
        {DT(2101, 12, 31), true},
        {DT(2102, 1, 1), false},
        {DT(2003, 13, 1), false},
        {DT(2003, 0, 1), false},
        {DT(2003, 4, 31), false},
        {DT(2003, 4, 30), true},
        {DT(2003, 4, 0), false},
        {DT(2003, 4, 30, 99, 99, 99), true},  // the time is not looked at
    };
    for (const auto& c : dates) EXPECT_EQ(cldr_date_is_valid(&c.date), c.valid) << ::testing::PrintToString(c.date);

    const struct {
        int hour, minute, second;
        bool valid;
    } times[] = {
        {255, 255, 0, true},  // no time
        {255, 255, 77, true},
        {255, 0, 0, false},
        {0, 255, 0, false},
        {23, 59, 59, true},
        {0, 0, 0, true},
        {24, 0, 0, false},
        {23, 60, 0, false},
        {23, 59, 60, false},
    };
    for (const auto& c : times) {
        CldrDateTime time = DT(0, 0, 0, c.hour, c.minute, c.second);  // the date is not looked at
        EXPECT_EQ(cldr_time_is_valid(&time), c.valid) << c.hour << ":" << c.minute << ":" << c.second;
    }
}

}  // namespace
