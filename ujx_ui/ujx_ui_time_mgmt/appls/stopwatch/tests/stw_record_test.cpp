// The stopwatch's texts and its saved-results record, without a phone: the
// time text's rounding, wrap and running digit, the entry text, and the
// record's entries as appended, walked, deleted and read from damaged
// bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stw_app.h"
#include "stw_results.h"

namespace stw_record_test {
namespace {

std::u16string Str(const ucs2_char* s) { return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u""; }
std::u16string TimeText(std::uint32_t t, bool running) {
    ucs2_char out[STW_TIME_UNITS] = {};
    stw_time_text(t, running, out);
    return Str(out);
}
std::vector<ucs2_char> U(const char16_t* s) {
    std::vector<ucs2_char> v;
    for (; *s; ++s) v.push_back(static_cast<ucs2_char>(*s));
    v.push_back(0);
    return v;
}

TEST(StwText, TimeTexts) {
    struct Case {
        const char* name;
        std::uint32_t t;
        bool running;
        const char16_t* want;
    };
    const Case cases[] = {
        {"zero", 0, false, u"00:00:00.00"},
        {"4 ms rounds down", 1234, false, u"00:00:01.23"},
        {"5 ms rounds up", 1235, false, u"00:00:01.24"},
        {"5 ms rounds up across a minute", 59995, false, u"00:01:00.00"},
        {"65.43 s", 65430, false, u"00:01:05.43"},
        {"61.005 s", 61005, false, u"00:01:01.01"},
        {"running: 8 as the last digit", 1234, true, u"00:00:01.28"},
        {"running from zero", 0, true, u"00:00:00.08"},
        {"99:59:59.99", 359999990u, false, u"99:59:59.99"},
        {"100 hours shown as 00", 360000000u, false, u"00:00:00.00"},
        {"100 hours and a bit", 360061005u, false, u"00:01:01.01"},
        {"the largest reading rounds without wrapping", 0xFFFFFFFFu, false, u"93:02:47.30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeText(c.t, c.running), std::u16string(c.want));
    }
}

TEST(StwText, EntryTexts) {
    ucs2_char out[STW_ENTRY_UNITS] = {};
    stw_entry_text(3, 65430, out);
    EXPECT_EQ(Str(out), u" 3.  00:01:05.43");
    stw_entry_text(20, 1234, out);
    EXPECT_EQ(Str(out), u"20.  00:00:01.23");
    EXPECT_EQ(Str(out).size(), 16u);
}

// Nine results of 19 laps and the final lap with 15-unit names take
// 9 × 118 = 1062 bytes; the tenth does not fit.
TEST(StwRecord, NineFullResultsFitTheTenthDoesNot) {
    std::vector<std::uint8_t> image(STW_RECORD_SIZE, 0);
    std::uint32_t times[STW_TIMES_MAX];
    for (unsigned k = 0; k < STW_TIMES_MAX; ++k) times[k] = 1000u * (k + 1);
    const auto name = U(u"ABCDEFGHIJKLMNO");
    EXPECT_EQ(stw_record_entry_size(15, 20), 118u);
    for (unsigned r = 0; r < 9; ++r) ASSERT_TRUE(stw_record_append(image.data(), name.data(), 5000u + r, times, 20));
    EXPECT_EQ(stw_record_count(image.data()), 9u);
    EXPECT_EQ(stw_record_end(image.data()), 1062u);
    const std::vector<std::uint8_t> before = image;
    EXPECT_FALSE(stw_record_append(image.data(), name.data(), 1, times, 20));
    EXPECT_EQ(image, before) << "nothing written";
    // One step inside: an entry that ends exactly at byte 1140 fits.
    std::vector<std::uint8_t> exact(STW_RECORD_SIZE, 0);
    // 1140 = 9 × 118 + 78: a last entry of 78 bytes is 2 × 15 + 8 + 4 × 10.
    for (unsigned r = 0; r < 9; ++r) ASSERT_TRUE(stw_record_append(exact.data(), name.data(), r, times, 20));
    EXPECT_TRUE(stw_record_append(exact.data(), name.data(), 7, times, 10));
    EXPECT_EQ(stw_record_end(exact.data()), STW_RECORD_SIZE);
    EXPECT_EQ(stw_record_count(exact.data()), 10u);
    std::vector<std::uint8_t> over(STW_RECORD_SIZE, 0);
    for (unsigned r = 0; r < 9; ++r) ASSERT_TRUE(stw_record_append(over.data(), name.data(), r, times, 20));
    EXPECT_FALSE(stw_record_append(over.data(), name.data(), 7, times, 11)) << "4 bytes beyond the record";
}

TEST(StwRecord, EntryLayoutAndDelete) {
    std::vector<std::uint8_t> image(STW_RECORD_SIZE, 0);
    const std::uint32_t times[2] = {0x01020304u, 0x0A0B0C0Du};
    const auto run = U(u"Run"), walk = U(u"Walk");
    ASSERT_TRUE(stw_record_append(image.data(), run.data(), 65430, times, 2));
    ASSERT_TRUE(stw_record_append(image.data(), walk.data(), 7, nullptr, 0));
    const std::vector<std::uint8_t> first = {'R', 0, 'u', 0, 'n', 0, 0, 0, 3, 0, 0x00, 0x00, 0xFF, 0x96,
                                             1,   2, 3,   4, 10,  11, 12, 13};
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 22), first);
    StwEntry e{};
    ASSERT_TRUE(stw_record_entry(image.data(), 1, &e));
    EXPECT_EQ(e.offset, 22u);
    EXPECT_EQ(e.n, 1);
    EXPECT_EQ(e.total, 7u);
    ucs2_char name[21];
    stw_record_name(image.data(), e, name, 21);
    EXPECT_EQ(Str(name), u"Walk");
    ASSERT_TRUE(stw_record_entry(image.data(), 0, &e));
    EXPECT_EQ(stw_record_time(image.data(), e, 1), 0x0A0B0C0Du);
    stw_record_delete(image.data(), 0);
    EXPECT_EQ(stw_record_count(image.data()), 1u);
    ASSERT_TRUE(stw_record_entry(image.data(), 0, &e));
    EXPECT_EQ(e.offset, 0u);
    stw_record_name(image.data(), e, name, 21);
    EXPECT_EQ(Str(name), u"Walk");
    for (std::size_t k = e.size; k < STW_RECORD_SIZE; ++k) ASSERT_EQ(image[k], 0) << k;
    EXPECT_FALSE(stw_record_entry(image.data(), 1, &e));
}

// Damaged records (the file is outside input): the walk stops before an
// entry that does not fit or holds impossible values, and never reads
// beyond the record.
TEST(StwRecord, DamagedRecordsEndTheWalk) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;  // from byte 0; the rest as filled
        std::uint8_t fill;
        unsigned want;
    };
    const Case cases[] = {
        {"a name without a terminator", {}, 0x41, 0},
        {"n of 0", {'A', 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"n of 22", {'A', 0, 0, 0, 22, 0, 0, 0, 0, 0}, 0, 0},
        {"n of 21", {'A', 0, 0, 0, 21, 0, 0, 0, 0, 0}, 0, 1},
        {"a name of 21 units", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> image(STW_RECORD_SIZE, c.fill);
        if (!c.bytes.empty()) std::memcpy(image.data(), c.bytes.data(), c.bytes.size());
        if (std::string(c.name) == "a name of 21 units") {
            for (unsigned k = 0; k < 21; ++k) image[2 * k] = 'A';
        }
        EXPECT_EQ(stw_record_count(image.data()), c.want);
        EXPECT_LE(stw_record_end(image.data()), STW_RECORD_SIZE);
    }
    // An entry whose times run beyond the record's end.
    std::vector<std::uint8_t> image(STW_RECORD_SIZE, 0);
    std::uint32_t times[STW_TIMES_MAX] = {};
    const auto name = U(u"ABCDEFGHIJKLMNO");
    for (unsigned r = 0; r < 9; ++r) ASSERT_TRUE(stw_record_append(image.data(), name.data(), r, times, 20));
    image[1062] = 'A';
    image[1064] = 0;
    image[1066] = 21;  // 92 bytes from 1062: beyond 1140
    EXPECT_EQ(stw_record_count(image.data()), 9u);
    EXPECT_EQ(stw_record_end(image.data()), 1062u);
}

}  // namespace
}  // namespace stw_record_test

// The record's fuzz entry under the regular sanitizer build: a record of
// two results cut at every length and with each byte varied, then a fixed
// series of pseudo-random records.
#include <random>

#include "stw_record_fuzz_entry.h"

namespace stw_record_test {
namespace {

TEST(StwRecordFuzz, ReplaysVariedRecords) {
    std::vector<std::uint8_t> image(STW_RECORD_SIZE, 0);
    const std::uint32_t times[3] = {1000, 2000, 3000};
    const auto run = U(u"Run"), walk = U(u"Walk");
    ASSERT_TRUE(stw_record_append(image.data(), run.data(), 6000, times, 3));
    ASSERT_TRUE(stw_record_append(image.data(), walk.data(), 7, nullptr, 0));
    const std::size_t used = stw_record_end(image.data());
    for (std::size_t n = 0; n <= used + 2; ++n) stw_record_fuzz_one(image.data(), n);
    for (std::size_t k = 0; k < used + 2; ++k)
        for (std::uint8_t v : {0x00, 0x01, 0x15, 0x16, 0xFF}) {
            std::vector<std::uint8_t> b = image;
            b[k] = v;
            stw_record_fuzz_one(b.data(), b.size());
        }
    std::mt19937 gen(180);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> b(gen() % (STW_RECORD_SIZE + 10));
        for (auto& x : b) x = static_cast<std::uint8_t>(gen() % 4 == 0 ? gen() : gen() % 3);
        stw_record_fuzz_one(b.data(), b.size());
    }
    SUCCEED();
}

}  // namespace
}  // namespace stw_record_test
