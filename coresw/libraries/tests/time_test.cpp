// Dates and times against the <chrono> calendar, the current time through
// the time server's clock data, and dial strings and number texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>

#include "kavo_rtc.h"
#include "time_srv.h"
#include "dial.h"
#include "time_lib.h"

namespace {

using namespace std::chrono;

// Second 0 of the library's unsigned counts. The tests below tie it down: 31536000 seconds, which
// is 365 * 86400, must give a date in 2003.
constexpr sys_days kEpoch = sys_days{year{2002} / January / 1};

// Floor cuts the time at midnight, so the rest handed to hh_mm_ss lies in 0 to 86399. The braces
// fill the date fields first and then the time fields, each narrowed to its field's width.
time_date_time FromChrono(sys_seconds t) {
    const sys_days day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> hms{t - day};
    return {{static_cast<std::uint16_t>(int(ymd.year())), static_cast<std::uint8_t>(unsigned(ymd.month())),
             static_cast<std::uint8_t>(unsigned(ymd.day()))},
            {static_cast<std::uint8_t>(hms.hours().count()), static_cast<std::uint8_t>(hms.minutes().count()),
             static_cast<std::uint8_t>(hms.seconds().count())}};
}

// The inverse of FromChrono. It checks nothing, so the start dates handed to it have to be real
// calendar dates.
sys_seconds ToChrono(const time_date_time& dt) {
    return sys_days{year{dt.date.year} / month{dt.date.month} / day{dt.date.day}} + hours{dt.time.hours} +
           minutes{dt.time.minutes} + seconds{dt.time.seconds};
}

// Compares the six fields one by one, so padding bytes inside the structs cannot affect the
// result.
bool Same(const time_date_time& a, const time_date_time& b) {
    return a.date.year == b.date.year && a.date.month == b.date.month && a.date.day == b.date.day &&
           a.time.hours == b.time.hours && a.time.minutes == b.time.minutes && a.time.seconds == b.time.seconds;
}

// Used for failure messages. Even a five-digit year and three-digit values in the other fields
// take 25 characters, which fit the buffer with the terminator.
std::string Text(const time_date_time& dt) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", dt.date.year, dt.date.month, dt.date.day,
                  dt.time.hours, dt.time.minutes, dt.time.seconds);
    return buf;
}

// Walks the 100 years from 2002 to 2101 day by day, 36524 days with four times each. The last
// count is 3155673599, which fits 32 unsigned bits but not 32 signed ones.
TEST(Dates, EverySecondsDayOfTheValidYearsMatchesChrono) {
    const sys_days last = sys_days{year{2101} / December / 31};
    for (sys_days d = kEpoch; d <= last; d += days{1}) {
        // The offsets are 00:00:00, 00:00:01, 11:59:59 and 23:59:59, so both edges of each day are
        // covered and a carry into the wrong day shows up.
        for (seconds offset : {seconds{0}, seconds{1}, seconds{43199}, seconds{86399}}) {
            const sys_seconds t = d + offset;
            const auto secs = static_cast<std::uint32_t>((t - kEpoch).count());
            time_date_time dt{};
            time_secs_to_date_time(secs, &dt.time, &dt.date);
            const time_date_time want = FromChrono(t);
            ASSERT_TRUE(Same(dt, want)) << secs << ": " << Text(dt) << " != " << Text(want);
            // The way back must return the very same count, so the two conversions are checked as
            // inverses as well as against the calendar.
            ASSERT_EQ(time_date_time_to_secs(&dt.time, &dt.date, nullptr), secs);
            // The day numbers do not depend on the time of day, so once per date is enough.
            if (offset == seconds{0}) {
                const year_month_day ymd{d};
                // Days of the year count from 1: January 1 gives 0 + 1, and December 31 of a leap
                // year gives 366.
                ASSERT_EQ(time_day_of_year(&dt.date),
                          (d - sys_days{ymd.year() / January / 1}).count() + 1);
                // The ISO numbering runs from Monday 1 to Sunday 7, so the library's week starts
                // with Monday as 0. For example 2002-01-01, a Tuesday, must give 1.
                ASSERT_EQ(time_day_of_week(&dt.date), weekday{d}.iso_encoding() - 1) << Text(dt);
                ASSERT_TRUE(time_date_is_valid(&dt.date));
            }
        }
    }
}

TEST(Dates, AddingAcrossMonthYearAndLeapBordersMatchesChrono) {
    struct Case {
        time_date_time start;
        std::int32_t secs;
    };
    // In the first row 23:00:01 plus 86399 seconds ends at 23:00:00 on 2003-01-01. Going back 400
    // days from 2004-01-01 ends on 2002-11-27. The last two rows use the largest and the smallest
    // 32-bit step; the smallest is written as a difference because 2147483648 alone does not fit
    // an int.
    const Case cases[] = {
        {{{2002, 12, 31}, {23, 0, 1}}, 86399},   // the year's end
        {{{2004, 2, 28}, {12, 0, 0}}, 86400},    // into a leap day
        {{{2004, 2, 29}, {23, 59, 59}}, 1},      // out of a leap day
        {{{2003, 2, 28}, {23, 59, 59}}, 1},      // no leap day
        {{{2100, 2, 28}, {0, 0, 0}}, 86400},     // 2100 is not a leap year
        {{{2002, 1, 31}, {23, 59, 59}}, 1},      // a month's end
        {{{2002, 4, 30}, {23, 59, 59}}, 1},
        {{{2003, 1, 1}, {0, 0, 0}}, -1},         // back over a year's end
        {{{2004, 3, 1}, {0, 0, 0}}, -1},         // back into a leap day
        {{{2004, 1, 1}, {0, 0, 0}}, -400 * 86400},
        {{{2002, 1, 1}, {0, 0, 0}}, -86400},     // before the epoch
        {{{2000, 2, 28}, {23, 0, 0}}, 3600},     // 2000 is a leap year
        {{{1999, 12, 31}, {23, 59, 59}}, 1},
        {{{2002, 6, 15}, {10, 30, 0}}, 2147483647},
        {{{2060, 6, 15}, {10, 30, 0}}, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        time_date_time dt = c.start;
        date_time_add_secs(&dt, c.secs);
        // The expected value is computed in chrono seconds, which are wider than 32 bits, so the
        // extreme steps cannot overflow here.
        const time_date_time want = FromChrono(ToChrono(c.start) + seconds{c.secs});
        EXPECT_TRUE(Same(dt, want)) << Text(c.start) << " + " << c.secs << ": " << Text(dt) << " != " << Text(want);
        // The difference is the second argument minus the first, so it must give back the step
        // with its sign.
        EXPECT_EQ(date_time_diff_secs(&c.start, &dt), c.secs) << Text(c.start);
        // time_date_add_secs is given an unsigned step, so negative steps are left out, as are
        // starts before 2002.
        if (c.secs >= 0 && c.start.date.year >= 2002) {
            time_date_time forward = c.start;
            time_date_add_secs(&forward, static_cast<std::uint32_t>(c.secs));
            EXPECT_TRUE(Same(forward, want)) << Text(c.start) << " + " << c.secs;
        }
    }
    // Random steps both ways from dates around the valid years.
    std::mt19937 rng(2002);
    // The generator has a fixed seed, so a failing step comes up again on the next run. The range
    // spans 43800 days, from 1990 to late 2109, and so starts on both sides of the valid years.
    std::uniform_int_distribution<int> day_of(0, 365 * 120);
    // The largest step is about 2314 days, a little over six years in either direction.
    std::uniform_int_distribution<std::int32_t> step(-200000000, 200000000);
    for (int i = 0; i < 20000; ++i) {
        const sys_seconds start = sys_days{year{1990} / January / 1} + days{day_of(rng)} + seconds{day_of(rng) % 86400};
        const std::int32_t secs = step(rng);
        time_date_time dt = FromChrono(start);
        date_time_add_secs(&dt, secs);
        // The assertion ends the test at the first mismatch instead of printing up to 20000 of
        // them.
        ASSERT_TRUE(Same(dt, FromChrono(start + seconds{secs}))) << Text(FromChrono(start)) << " + " << secs;
    }
}

// The valid dates run from 2002-01-01 to 2101-12-31, and the table has the day on either side of
// both borders. Zero months and days are refused, as are days past the month's end.
TEST(Dates, ValidityAndLeapYears) {
    const struct {
        time_date date;
        bool valid;
    } dates[] = {{{2002, 1, 1}, true},  {{2101, 12, 31}, true}, {{2001, 12, 31}, false}, {{2102, 1, 1}, false},
                 {{2004, 2, 29}, true}, {{2003, 2, 29}, false}, {{2002, 0, 1}, false},   {{2002, 13, 1}, false},
                 {{2002, 1, 0}, false}, {{2002, 4, 31}, false}, {{2002, 4, 30}, true},  {{2002, 12, 31}, true},
                 {{2002, 12, 32}, false}, {{2100, 2, 29}, false}, {{2100, 2, 28}, true}};
    for (const auto& c : dates) EXPECT_EQ(time_date_is_valid(&c.date), c.valid) << c.date.year << "-" << int(c.date.month);
    // The leap year functions work outside the valid date range too: 2000 counts as a leap year
    // because 400 divides it, while 2100 does not.
    EXPECT_EQ(time_is_leap_year(2100), 0);
    EXPECT_EQ(time_is_leap_year(2000), 1);
    EXPECT_EQ(date_is_leap_year(2004), 1);
    // Each of these times is one past the limit of a single field. Second 60 is refused, so there
    // is no room for leap seconds.
    for (const time_of_day bad : {time_of_day{24, 0, 0}, time_of_day{23, 60, 0}, time_of_day{23, 59, 60}}) {
        EXPECT_FALSE(time_time_is_valid(&bad)) << int(bad.hours) << ":" << int(bad.minutes) << ":" << int(bad.seconds);
    }
    const time_of_day good{23, 59, 59};
    EXPECT_TRUE(time_time_is_valid(&good));
    time_of_day t{};
    // 90061 is 86400 + 3600 + 60 + 1. The whole day is dropped and 01:01:01 is left.
    time_secs_to_time(90061, &t);
    EXPECT_EQ(t.hours, 1);
    EXPECT_EQ(t.minutes, 1);
    EXPECT_EQ(t.seconds, 1);
    const time_of_day from{10, 0, 0}, to{9, 30, 15};
    // Second argument minus first: 34215 - 36000 is -1785, so an earlier end gives a negative
    // result.
    EXPECT_EQ(time_time_diff_secs(&from, &to), -1785);
    time_date second_zero{};
    time_secs_to_date_time(31536000, &t, &second_zero);
    EXPECT_EQ(second_zero.year, 2003);
}

// The clock record writes of the date library, kept in memory.
struct RecordWrites {
    // Counts only the writes that pass the filter in KeepRecord.
    unsigned count = 0;
    TimeClockRecord last{};
};
// The port functions take no context argument, so what they keep has to live at namespace scope.
// Clear resets it for each test.
RecordWrites record_writes;
// Reports that nothing is stored and leaves the output vector alone.
bool NoRecord(std::uint8_t, std::uint16_t, std::vector<std::uint8_t>*) { return false; }
void KeepRecord(std::uint8_t group, std::uint16_t record, const void* data, std::uint32_t length) {
    // Writes of another group, record or size are dropped, which also keeps the copy below within
    // the size of TimeClockRecord.
    if (group != TIME_GROUP || record != 0 || length != sizeof(TimeClockRecord)) return;
    ++record_writes.count;
    std::memcpy(&record_writes.last, data, length);
}
const TimeStorePorts kMemoryStore = {NoRecord, KeepRecord};

// The time server keeps its state in globals, so the fixture clears them before and after each
// test. Otherwise one test's flags or clock date would leak into the next.
class CurrentTime : public ::testing::Test {
protected:
    void SetUp() override {
        Clear();
        time_store_ports_set(&kMemoryStore);
        time_srv_rtc_present_set(true);
    }
    // Takes the memory ports and the clock's presence back out, so tests outside this fixture do
    // not run with them.
    void TearDown() override {
        Clear();
        time_store_ports_set(nullptr);
        time_srv_rtc_present_set(false);
    }
    static void Clear() {
        time_srv_time_flags = 0;
        time_srv_clock_record = TimeClockRecord{};
        time_srv_work_seconds = 0;
        record_writes = RecordWrites{};
        kavo_rtc_seconds_set(0);
    }
};

TEST_F(CurrentTime, BeforeTheTimeServerStartsIsTheStartOf2003) {
    // SetUp has declared the clock present, so this has to be undone before the read.
    time_srv_rtc_present_set(false);
    EXPECT_EQ(time_current_secs_get(), 31536000u);
}

TEST_F(CurrentTime, CounterPlusDateFoldingWholeDays) {
    // The record holds the date as seconds of whole days, and the counter adds the time of day:
    // 864000 + 100.
    time_srv_clock_record.date = 10 * 86400;
    kavo_rtc_seconds_set(100);
    EXPECT_EQ(time_current_secs_get(), 10u * 86400 + 100);
    EXPECT_EQ(record_writes.count, 0u);
    // The counter now holds two whole days and 5 seconds. The read must move both days into the
    // record, from 10 to 12 days, write it once and leave 5 in the counter.
    kavo_rtc_seconds_set(2 * 86400 + 5);
    EXPECT_EQ(time_current_secs_get(), 12u * 86400 + 5);
    EXPECT_EQ(record_writes.count, 1u);
    EXPECT_EQ(record_writes.last.date, 12u * 86400);
    EXPECT_EQ(kavo_rtc_seconds_get(), 5);  // the days left the counter
    // The rollover flag stays clear once the days are dropped; a second read
    // adds nothing more.
    EXPECT_EQ(time_srv_time_flags & TIME_FLAG_ROLLOVER, 0);
    EXPECT_EQ(time_current_secs_get(), 12u * 86400 + 5);
    EXPECT_EQ(record_writes.count, 1u);
    // While a rollover is pending whole days are not folded.
    time_srv_time_flags = TIME_FLAG_ROLLOVER;
    // The counter holds 86407, but only the 7 seconds past the whole day count. The date stays at
    // 12 days and no record is written.
    kavo_rtc_seconds_set(86400 + 7);
    EXPECT_EQ(time_current_secs_get(), 12u * 86400 + 7);
    EXPECT_EQ(record_writes.count, 1u);
    // While the counter is being written it is not read.
    time_srv_time_flags = TIME_FLAG_RTC_SET;
    // The flags were replaced as a whole, so no rollover is pending any more. The 500 must not
    // show: the answer stays that of the read before.
    kavo_rtc_seconds_set(500);
    EXPECT_EQ(time_current_secs_get(), 12u * 86400 + 7);
    time_srv_time_flags = 0;
    // The flags are cleared first so that the counter is read again. A negative counter gives the
    // invalid value instead of a time.
    kavo_rtc_seconds_set(-1);
    EXPECT_EQ(time_current_secs_get(), TIME_SECS_INVALID);
}

// ---- Dial strings and number texts ----

TEST(DialStrings, PackAndUnpack) {
    const struct {
        std::string text;
        // The first byte is the number of characters, then come two per byte with the first in the
        // high half. Digits 1 to 9 keep their value, and 0 * # p w + become A to F. So "12#" gives
        // 3, 0x12, 0xC0. An empty vector means the bytes are not compared.
        std::vector<std::uint8_t> packed;
        // Differs from the text where a character is outside the alphabet or where more than 50
        // characters were given.
        std::string back;
    } cases[] = {
        {"12#", {3, 0x12, 0xC0}, "12#"},
        {"s1234567890*#pw+", {16, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, "s1234567890*#pw+"},
        {"", {0}, ""},
        {"0", {1, 0xA0}, "0"},
        {"x9", {2, 0x09}, "s9"},  // characters outside the alphabet pack as 0
        {std::string(50, '5'), {}, std::string(50, '5')},
        {std::string(51, '7'), {}, std::string(50, '7')},
        {std::string(60, '1') + "9", {}, std::string(50, '1')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One count byte, 25 bytes for 50 characters, and a guard byte at index 26 that must
        // survive the packing.
        std::uint8_t packed[27] = {};
        packed[26] = 0xEE;
        EXPECT_EQ(dial_string_to_bcd(c.text.c_str(), packed), 0);
        EXPECT_EQ(packed[26], 0xEE);  // never more than 25 digit bytes
        if (!c.packed.empty()) {
            EXPECT_EQ(std::vector<std::uint8_t>(packed, packed + c.packed.size()), c.packed);
        }
        char text[52];
        bcd_to_dial_string(packed, text);
        EXPECT_EQ(std::string(text), c.back);
    }
    // A count above 50 is cut at 50 when unpacking.
    std::uint8_t packed[27];
    // Byte 26 is filled as well, and its high half would be character 51. If the count were not
    // cut, a 51st nine would show in the text.
    std::memset(packed, 0x99, sizeof packed);
    packed[0] = 51;
    char text[52];
    bcd_to_dial_string(packed, text);
    EXPECT_EQ(std::string(text), std::string(50, '9'));
}

TEST(NumberTexts, SixteenBitValues) {
    // The padded form has at least two digits, the trimmed form as many as the value needs.
    const struct {
        std::uint16_t value;
        const char* padded;
        const char* trimmed;
    } cases[] = {{0, "00", "0"}, {7, "07", "7"}, {42, "42", "42"}, {99, "99", "99"}, {100, "100", "100"}, {999, "999", "999"},
                 {1000, "1000", "1000"}, {9999, "9999", "9999"},
                 {10000, "10000", "10000"}, {65535, "65535", "65535"}};
    for (const auto& c : cases) {
        char a[8], b[8];
        // The padding function returns the text itself, while the trimming one returns its length
        // and leaves the text in the buffer.
        EXPECT_STREQ(u16_to_ascii(c.value, a), c.padded);
        EXPECT_EQ(u16_to_ascii_trim(c.value, b), static_cast<int>(std::strlen(c.trimmed)));
        EXPECT_STREQ(b, c.trimmed);
    }
    const std::uint8_t bytes[] = {0xFF, 0xFF, 0x02};
    // 0xFF + 0xFF + 0x02 is 0x200, so the sum is not cut to 8 bits.
    EXPECT_EQ(byte_checksum(bytes, 3), 0x0200);
    EXPECT_EQ(byte_checksum(bytes, 0), 0);
}

TEST(NumberTexts, SortKeys) {
    EXPECT_EQ(char_sort_key(0), 0);
    EXPECT_EQ(char_sort_key(' '), 0);
    // The high byte is the rank: letters start at 1, s has 19, and digits follow from 27 to 36.
    // The low byte orders variants within a rank.
    EXPECT_EQ(char_sort_key('0'), 27 << 8);
    EXPECT_EQ(char_sort_key('9'), 36 << 8);
    EXPECT_EQ(char_sort_key('a'), char_sort_key('A'));
    EXPECT_EQ(char_sort_key(0xE4), char_sort_key(0xC4));  // a and A umlaut
    // Umlauts sort behind the whole alphabet, unlike the accented letters below, which share the
    // rank of their base letter.
    EXPECT_GT(char_sort_key(0xE4), char_sort_key('z'));
    EXPECT_EQ(char_sort_key(0xE0), (1 << 8) | 2);        // a grave: after a
    EXPECT_EQ(char_sort_key(0xDF), (19 << 8) | 2);       // sharp s: after s
    EXPECT_LT(char_sort_key(0xE9), char_sort_key('f'));  // e acute: before f
    // 0x2600 is above the key of '9', 0x2400, so punctuation comes after the digits.
    EXPECT_EQ(char_sort_key('!'), 0x2600 + '!');
}

}  // namespace

// Seconds from 2050-01-01 00:00:00: only valid dates and times of the date
// library's years convert; the inverse takes any signed count.
TEST(Dates, SecondsFrom2050BothWaysWithinTheValidYears) {
    struct Case {
        time_date date;
        time_of_day time;
        // The limits fit 32 signed bits: 17532 days back to 2002-01-01 are 1514764800 seconds, and
        // 18992 days forward to the end of 2101, less one second, are 1640908799.
        std::int32_t seconds;
    } cases[] = {{{2050, 1, 1}, {0, 0, 0}, 0},
                 {{2049, 12, 31}, {23, 59, 59}, -1},
                 {{2002, 1, 1}, {0, 0, 0}, -1514764800},
                 {{2101, 12, 31}, {23, 59, 59}, 1640908799}};
    for (const Case& c : cases) {
        EXPECT_EQ(DateTime_DiffTo2050(&c.date, &c.time), c.seconds) << c.date.year;
        time_date date{};
        time_of_day time{};
        DateTime_From2050(c.seconds, &date, &time);
        EXPECT_EQ(date.year, c.date.year);
        EXPECT_EQ(date.day, c.date.day);
        EXPECT_EQ(time.seconds, c.time.seconds);
    }
    const time_of_day noon{12, 0, 0};
    // The first two lie one day outside the valid years, and the third is a day that 2003 does not
    // have.
    const time_date before{2001, 12, 31}, after{2102, 1, 1}, feb{2003, 2, 29};
    // Refused input gives 0, which is also the result for 2050-01-01 00:00:00, so the value alone
    // does not tell the two apart.
    EXPECT_EQ(DateTime_DiffTo2050(&before, &noon), 0);
    EXPECT_EQ(DateTime_DiffTo2050(&after, &noon), 0);
    EXPECT_EQ(DateTime_DiffTo2050(&feb, &noon), 0);
    const time_date good{2003, 2, 28};
    const time_of_day late{24, 0, 0}, minute{23, 60, 0};
    // The date is valid here, so the 0 can only come from the check of the time.
    EXPECT_EQ(DateTime_DiffTo2050(&good, &late), 0);
    EXPECT_EQ(DateTime_DiffTo2050(&good, &minute), 0);
}
