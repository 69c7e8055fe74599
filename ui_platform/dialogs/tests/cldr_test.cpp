// The calendar's helpers for the time server's messages, on answers built
// byte by byte as the time server sends them, and on cut or bent ones.
#include <gtest/gtest.h>

#include <vector>

#include "cldr.h"

namespace cldr_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A time answer: {tid, 0x0B, status, count, time sub-block {1, 12, kind,
// format, year, month, day, hour, minute, second, 0}, validity {4, 4, v, 0}}.
Bytes TimeAnswer(std::uint8_t status, std::uint8_t format, std::uint16_t year) {
    return {1, 0x0B, status, 2, 1, 12, 1, format, static_cast<std::uint8_t>(year >> 8), static_cast<std::uint8_t>(year),
            2, 29, 13, 45, 7, 0, 4, 4, 3, 0};
}

TEST(CalendarTimeHelpers, BuildsTheTimeRequest) {
    std::uint8_t m[4] = {9, 9, 9, 9};
    cldr_time_get_req_build(m);
    EXPECT_EQ(Bytes(m, m + 4), (Bytes{1, 0x0A, 0, 0}));
}

TEST(CalendarTimeHelpers, ReadsTimeAnswers) {
    Bytes a = TimeAnswer(1, 3, 2004);
    CldrTimeGet t = cldr_time_get_resp_read(a.data(), static_cast<std::uint32_t>(a.size()));
    EXPECT_EQ(t.status, 1);
    EXPECT_TRUE(t.has_date);
    EXPECT_TRUE(t.has_time);
    EXPECT_EQ(t.year, 2004);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.second, 7);
    // A time without a date, a failed answer, and cut answers.
    a = TimeAnswer(1, 1, 2004);
    t = cldr_time_get_resp_read(a.data(), static_cast<std::uint32_t>(a.size()));
    EXPECT_EQ(t.status, 1);
    EXPECT_FALSE(t.has_date);
    EXPECT_EQ(t.year, 0);
    a = TimeAnswer(5, 3, 2004);
    EXPECT_EQ(cldr_time_get_resp_read(a.data(), static_cast<std::uint32_t>(a.size())).status, 10);
    a = TimeAnswer(1, 3, 2004);
    for (std::uint32_t n = 0; n < 14; ++n) EXPECT_EQ(cldr_time_get_resp_read(a.data(), n).status, 10) << n;
    EXPECT_EQ(cldr_time_get_resp_read(nullptr, 40).status, 10);
    a[5] = 200;  // a sub-block length past the end
    EXPECT_EQ(cldr_time_get_resp_read(a.data(), static_cast<std::uint32_t>(a.size())).status, 10);
}

TEST(CalendarTimeHelpers, FindsSettings) {
    // {5, 8, id, 0, old value, new value} sub-blocks.
    const Bytes blocks = {5, 8, 2, 0, 0, 1, 0, 7, 7, 4, 0, 0, 5, 8, 1, 0, 0, 1, 0, 3, 5, 8, 1, 0, 0, 0, 0, 9};
    const auto n = static_cast<std::uint32_t>(blocks.size());
    EXPECT_EQ(cldr_setting_value_find(blocks.data(), n, 4, 1), 3);
    EXPECT_EQ(cldr_setting_value_find(blocks.data(), n, 4, 2), 7);
    EXPECT_EQ(cldr_setting_value_find(blocks.data(), n, 4, 6), 0xFFFF);
    EXPECT_EQ(cldr_setting_value_find(blocks.data(), n, 2, 1), 0xFFFF) << "only the counted sub-blocks";
    EXPECT_EQ(cldr_setting_value_find(blocks.data(), 17, 4, 1), 0xFFFF) << "a sub-block past the end is not read";
    const Bytes zero_length = {5, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(cldr_setting_value_find(zero_length.data(), 8, 3, 1), 0xFFFF);
}

}  // namespace

}  // namespace cldr_test
