// The screen saver's decoders and sums on their own: the stored record's
// bytes, the runs of a time-out, the display kind of the panel server's
// context, the clock format of the time server's settings answer and the
// limit texts; and the decoders' fuzz entry replayed over varied inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "SettingsRecordSets.h"
#include "screen_saver_app.h"
#include "screen_saver_fuzz_entry.h"

namespace scrsaver_record_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ScrsaverRecord, DefaultRecordDecodesToTheShippedSettings) {
    ScrsaverSettings s{};
    ASSERT_TRUE(scrsaver_record_decode(scrsaver_settings_default, SCRSAVER_RECORD_BYTES, &s));
    EXPECT_EQ(s.image, 0u);
    EXPECT_EQ(s.on, 1);
    EXPECT_EQ(s.second_on, 0);
    EXPECT_EQ(s.second_code, 0x1078);
    EXPECT_EQ(s.second_seconds, 300);
    EXPECT_EQ(s.second_kind, 3);
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(s.code, SCRSAVER_CODE_2MIN);
    EXPECT_EQ(s.user_seconds, 300);
    EXPECT_FALSE(scrsaver_record_decode(scrsaver_settings_default, SCRSAVER_RECORD_BYTES - 1, &s));
}

// Big-endian fields at their offsets; a user-defined code carries its
// seconds into the seconds field when written.
TEST(ScrsaverRecord, EncodesBigEndianAndTheUserSecondsOfAUserCode) {
    ScrsaverSettings s{0x01020304, 1, 1, 0x7123, 0x0A0B0C0D, 7, 4, 1, 0x7E10, 9};
    std::uint8_t b[SCRSAVER_RECORD_SIZE];
    scrsaver_record_encode(&s, b);
    EXPECT_EQ(Bytes(b, b + sizeof b), (Bytes{1, 2, 3, 4, 1, 1, 0x71, 0x23, 0x0A, 0x0B, 0x0C, 0x0D, 0x01, 0x23, 4, 1,
                                             0x7E, 0x10, 0x0E, 0x10}));
    ScrsaverSettings other{0, 1, 0, 0x1078, 0, 300, 3, 1, 0x212C, 77};
    scrsaver_record_encode(&other, b);
    EXPECT_EQ(b[18] << 8 | b[19], 77) << "a fixed choice keeps the user seconds";
}

TEST(ScrsaverRecord, RunsOfTheTimeOut) {
    struct Case {
        std::uint16_t seconds;
        std::uint8_t runs;
        std::uint16_t ticks;
    };
    const Case cases[] = {{120, 0, 24000}, {300, 0, 60000}, {301, 1, 200}, {599, 1, 59800},
                          {600, 1, 60000}, {3600, 11, 60000}, {5, 0, 1000}, {0, 0, 60000}};
    for (const Case& c : cases) {
        std::uint8_t runs = 0xAA;
        std::uint16_t ticks = 0;
        scrsaver_runs_of(c.seconds, &runs, &ticks);
        EXPECT_EQ(runs, c.runs) << c.seconds;
        EXPECT_EQ(ticks, c.ticks) << c.seconds;
    }
}

Bytes Context(std::initializer_list<unsigned> set) {
    Bytes b(52, 0);
    b[1] = 0x54;
    for (unsigned at : set) b[at] = 1;
    return b;
}

TEST(ScrsaverRecord, DisplayKindOfTheContext) {
    EXPECT_EQ(scrsaver_display_kind(Context({}).data(), 52), 0);
    EXPECT_EQ(scrsaver_display_kind(Context({19}).data(), 52), 2);
    EXPECT_EQ(scrsaver_display_kind(Context({19, 36}).data(), 52), 1);
    EXPECT_EQ(scrsaver_display_kind(Context({19, 37}).data(), 52), 1);
    for (unsigned blocker : {28u, 35u, 40u}) EXPECT_EQ(scrsaver_display_kind(Context({19, blocker}).data(), 52), 0);
    EXPECT_EQ(scrsaver_display_kind(Context({5, 19}).data(), 52), 3);
    EXPECT_EQ(scrsaver_display_kind(Context({5}).data(), 52), 3);
    // The last byte read is 40: 41 bytes are enough, 40 are not.
    EXPECT_EQ(scrsaver_display_kind(Context({19}).data(), 41), 2);
    EXPECT_EQ(scrsaver_display_kind(Context({19}).data(), 40), 0);
}

// The answer 0x20 as the time server builds it: {tid, 0x20, 1, count} and
// setting sub-blocks {5, 8, index, 0, old BE16, new BE16}.
Bytes Settings(std::uint8_t status, std::vector<std::pair<std::uint8_t, std::uint16_t>> settings) {
    Bytes b{0, 0x20, status, static_cast<std::uint8_t>(settings.size())};
    for (auto [index, value] : settings)
        b.insert(b.end(), {5, 8, index, 0, 0, 1, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
    return b;
}

TEST(ScrsaverRecord, ClockFormatOfTheSettingsAnswer) {
    const Bytes one = Settings(1, {{1, 1}, {2, 1}, {3, 5}});
    EXPECT_EQ(scrsaver_clock_format(one.data(), static_cast<std::uint32_t>(one.size()), true), 3);
    EXPECT_EQ(scrsaver_clock_format(one.data(), static_cast<std::uint32_t>(one.size()), false), 2);
    const Bytes two = Settings(1, {{2, 1}, {1, 2}});
    EXPECT_EQ(scrsaver_clock_format(two.data(), static_cast<std::uint32_t>(two.size()), true), 2);
    const Bytes three = Settings(1, {{1, 3}});
    EXPECT_EQ(scrsaver_clock_format(three.data(), static_cast<std::uint32_t>(three.size()), false), 3);
    const Bytes failed = Settings(2, {{1, 3}});
    EXPECT_EQ(scrsaver_clock_format(failed.data(), static_cast<std::uint32_t>(failed.size()), false), 0);
    // A sub-block cut short is not read: its value byte lies beyond the end.
    EXPECT_EQ(scrsaver_clock_format(three.data(), static_cast<std::uint32_t>(three.size() - 1), false), 0);
}

std::u16string U(const ucs2_char* t) { return std::u16string(reinterpret_cast<const char16_t*>(t)); }

TEST(ScrsaverRecord, LimitTexts) {
    ucs2_char t[8];
    scrsaver_limit_text(5, t);
    EXPECT_EQ(U(t), u"0:5");
    scrsaver_limit_text(3600, t);
    EXPECT_EQ(U(t), u"60:0");
    scrsaver_limit_text(754, t);
    EXPECT_EQ(U(t), u"12:34");
}

void Varied(const Bytes& in) {
    for (std::size_t n = 0; n <= in.size(); ++n) scrsaver_fuzz_one(in.data(), n);
    for (std::size_t k = 1; k < in.size(); ++k)
        for (std::uint8_t v : {0x00, 0x01, 0x05, 0x08, 0x70, 0xFF}) {
            Bytes b = in;
            b[k] = v;
            scrsaver_fuzz_one(b.data(), b.size());
        }
}

TEST(ScrsaverFuzz, ReplaysVariedInputs) {
    Bytes record{0};
    record.insert(record.end(), scrsaver_settings_default, scrsaver_settings_default + SCRSAVER_RECORD_BYTES);
    Varied(record);
    Bytes settings{1};
    const Bytes answer = Settings(1, {{1, 1}, {2, 3}});
    settings.insert(settings.end(), answer.begin(), answer.end());
    Varied(settings);
    Bytes context{2};
    const Bytes c = Context({19, 36});
    context.insert(context.end(), c.begin(), c.end());
    Varied(context);
    std::mt19937 random(740);
    for (int i = 0; i < 3000; ++i) {
        Bytes b(random() % 64);
        for (auto& x : b) x = static_cast<std::uint8_t>(random());
        scrsaver_fuzz_one(b.data(), b.size());
    }
}

}  // namespace
}  // namespace scrsaver_record_test
