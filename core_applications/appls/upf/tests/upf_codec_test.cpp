// The byte formats and the calendar arithmetic of the profiles
// application: the stored timed-profile record, the time server's block,
// the profile server's name answers, the expiry of a time entry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "upf_app.h"

namespace {

// Starts from a zeroed value, so a field not given, such as the seconds, is 0. The casts narrow
// without a check: a number above 255 for month, day, hour, minute or second would wrap.
UpfDateTime At(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s = 0) {
    UpfDateTime t{};
    t.year = static_cast<std::uint16_t>(y);
    t.month = static_cast<std::uint8_t>(mo);
    t.day = static_cast<std::uint8_t>(d);
    t.hour = static_cast<std::uint8_t>(h);
    t.minute = static_cast<std::uint8_t>(mi);
    t.second = static_cast<std::uint8_t>(s);
    return t;
}

// The expiry is the next moment the clock shows the given hour and minute, with the current minute
// already counted as past: at 23:59:30 a request for 23:59 gives tomorrow, while at 10:00 one for
// 10:01 stays today. The February rows cover both century rules: 2000 divides by 400 and has a
// 29th, 2100 does not, so its 28th is followed by 1 March.
TEST(UpfExpiry, NextDayAcrossMonthsYearsAndLeapYears) {
    struct Case {
        UpfDateTime now;
        unsigned hour, minute;
        UpfDateTime want;
    } cases[] = {
        {At(2004, 6, 10, 23, 59, 30), 23, 59, At(2004, 6, 11, 23, 59)},  // same minute: tomorrow
        {At(2004, 6, 10, 10, 0), 10, 1, At(2004, 6, 10, 10, 1)},          // one minute later: today
        {At(2004, 6, 10, 10, 0), 11, 0, At(2004, 6, 10, 11, 0)},
        {At(2004, 12, 31, 12, 0), 8, 0, At(2005, 1, 1, 8, 0)},
        {At(2004, 2, 28, 12, 0), 8, 0, At(2004, 2, 29, 8, 0)},
        {At(2004, 2, 29, 12, 0), 8, 0, At(2004, 3, 1, 8, 0)},
        {At(2100, 2, 28, 12, 0), 8, 0, At(2100, 3, 1, 8, 0)},
        {At(2000, 2, 28, 12, 0), 8, 0, At(2000, 2, 29, 8, 0)},
        {At(2005, 4, 30, 12, 0), 8, 0, At(2005, 5, 1, 8, 0)},
        {At(2005, 5, 30, 12, 0), 8, 0, At(2005, 5, 31, 8, 0)},
    };
    for (const Case& c : cases) {
        UpfDateTime e{};
        // A failed ASSERT leaves the whole test, so the rows after it do not run; the comparison
        // below only makes sense on a computed result.
        ASSERT_TRUE(upf_expiry_compute(c.now, static_cast<std::uint8_t>(c.hour), static_cast<std::uint8_t>(c.minute), &e));
        EXPECT_EQ(upf_time_compare(e, c.want), 0) << c.now.year << "-" << unsigned(c.now.month) << "-" << unsigned(c.now.day)
                                                  << " -> " << e.year << "-" << unsigned(e.month) << "-" << unsigned(e.day);
    }
    // Filled with ones beforehand so that the refusal of year 0 can also be seen to leave the
    // output's year alone.
    UpfDateTime e = At(1, 1, 1, 1, 1);
    EXPECT_FALSE(upf_expiry_compute(At(0, 1, 1, 0, 0), 8, 0, &e));
    EXPECT_EQ(e.year, 1);
}

TEST(UpfTimedRecord, RoundTripKeepsTenBytesWithTheYearInHostOrder) {
    UpfTimedRecord r{};
    r.expiry = At(2004, 2, 29, 23, 59, 0);
    r.previous = 3;
    r.mode = UPF_MODE_TIMED;
    std::uint8_t b[UPF_TIMED_RECORD_BYTES];
    upf_timed_record_encode(r, b);
    // The year is read back through memcpy, so the check holds on either byte order; the other
    // fields are single bytes and can be compared literally.
    std::uint16_t year;
    std::memcpy(&year, b, 2);
    EXPECT_EQ(year, 2004);
    // From offset 2: month, day, hour, minute, second, previous profile, mode, and a last byte of
    // 0.
    EXPECT_EQ(std::vector<std::uint8_t>(b + 2, b + 10), (std::vector<std::uint8_t>{2, 29, 23, 59, 0, 3, 2, 0}));
    UpfTimedRecord back{};
    ASSERT_TRUE(upf_timed_record_decode(b, sizeof b, &back));
    EXPECT_EQ(upf_time_compare(back.expiry, r.expiry), 0);
    EXPECT_EQ(back.previous, 3);
    EXPECT_EQ(back.mode, UPF_MODE_TIMED);
}

TEST(UpfTimedRecord, StoredBytesThatCannotBeARecordAreRefused) {
    std::uint8_t good[UPF_TIMED_RECORD_BYTES];
    UpfTimedRecord r{};
    r.expiry = At(2004, 12, 31, 23, 59, 59);
    r.previous = 5;
    r.mode = UPF_MODE_TIMED;
    upf_timed_record_encode(r, good);
    UpfTimedRecord out{};
    ASSERT_TRUE(upf_timed_record_decode(good, sizeof good, &out));
    EXPECT_FALSE(upf_timed_record_decode(good, 9, &out));  // one byte short
    // Each row is an offset and a value just outside, or further outside, what that field may
    // hold. At offset 7 the previous profile 5 is accepted in the good record, while 6 and 0 are
    // refused.
    struct Bad { unsigned at; std::uint8_t value; } bad[] = {
        {2, 13}, {2, 0}, {3, 32}, {3, 0}, {4, 24}, {5, 60}, {6, 60}, {7, 6}, {7, 0}, {8, 3}, {8, 7},
    };
    for (const Bad& c : bad) {
        std::uint8_t b[UPF_TIMED_RECORD_BYTES];
        // A new copy for each row keeps one wrong byte per record, so a refusal can be traced to
        // that byte.
        std::memcpy(b, good, sizeof b);
        b[c.at] = c.value;
        EXPECT_FALSE(upf_timed_record_decode(b, sizeof b, &out)) << c.at << "=" << unsigned(c.value);
    }
    // A never written (zeroed) record: no timed profile.
    std::uint8_t zero[UPF_TIMED_RECORD_BYTES] = {};
    // Month, day and previous profile are 0 here too, which is refused in a timed record, so the
    // decoder must let the all-zero record through in spite of those range checks.
    ASSERT_TRUE(upf_timed_record_decode(zero, sizeof zero, &out));
    EXPECT_EQ(out.mode, UPF_MODE_NORMAL);
}

TEST(UpfNames, NameSubBlocksAreReadWithinTheirLengths) {
    // Profile 2 "Ab" own name, profile 3 default "C" (UCS-2 in host order).
    std::vector<std::uint8_t> m = {0, 0x02, 0, 2,
                                   2, 16, 12, 1, 2, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0,
                                   2, 12, 12, 1, 3, 0, 0, 4, 0, 0, 0, 0};
    const std::uint16_t ab[3] = {'A', 'b', 0}, c[2] = {'C', 0};
    // The first sub-block starts at 4 and its text 8 bytes later, at 12. It is 16 bytes long but
    // its text takes 6, "Ab" with its terminator, which leaves 2 bytes of padding. The second
    // starts at 4 + 16 = 20, so its text is at 28.
    std::memcpy(&m[12], ab, sizeof ab);
    std::memcpy(&m[28], c, sizeof c);
    std::uint16_t names[4][UPF_NAME_UNITS] = {};
    std::uint8_t own = 0;
    ASSERT_TRUE(upf_names_decode(m.data(), static_cast<std::uint32_t>(m.size()), names, &own));
    // Profile 2 lands in row 0, so the row is the profile number less 2.
    EXPECT_EQ(names[0][0], 'A');
    EXPECT_EQ(names[0][1], 'b');
    EXPECT_EQ(names[0][2], 0);
    EXPECT_EQ(names[1][0], 'C');
    EXPECT_EQ(own, 1);
    // A data length that passes its sub-block, and a sub-block that passes
    // the message: refused, nothing read past the end.
    std::vector<std::uint8_t> over = m;
    over[11] = 9;  // data length 9 > 16 - 8
    EXPECT_FALSE(upf_names_decode(over.data(), static_cast<std::uint32_t>(over.size()), names, &own));
    // The second sub-block claims bytes 20 to 31, but only 31 bytes are left, so its last one is
    // absent.
    std::vector<std::uint8_t> shorter(m.begin(), m.end() - 1);
    EXPECT_FALSE(upf_names_decode(shorter.data(), static_cast<std::uint32_t>(shorter.size()), names, &own));
    // Too long a name is cut at 17 characters.
    std::vector<std::uint8_t> longname = {0, 0x02, 0, 1, 2, 48, 12, 1, 4, 1, 0, 40};
    for (int i = 0; i < 20; ++i) {
        const std::uint16_t ch = static_cast<std::uint16_t>('a' + i);
        // Growing comes before taking the address, as a resize may move the buffer. Twenty units
        // make the 40 data bytes announced, with no terminator among them.
        longname.resize(longname.size() + 2);
        std::memcpy(&longname[longname.size() - 2], &ch, 2);
    }
    ASSERT_TRUE(upf_names_decode(longname.data(), static_cast<std::uint32_t>(longname.size()), names, &own));
    EXPECT_EQ(names[2][16], 'a' + 16);
    // The decoder has to write this terminator itself, since the unit sent at this position is a
    // letter.
    EXPECT_EQ(names[2][17], 0);
}

}  // namespace
