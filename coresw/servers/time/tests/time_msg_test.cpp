// The time server's sub-blocks and backup image, packed and read back.
#include <gtest/gtest.h>

#include "time_msg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TimeMessages, SubBlocksPackBigEndian) {
    // Each block opens with its id and its whole length, header and padding included: ticks is 6,
    // 4, the value 5 and a zero byte. Wider numbers go high byte first, so the year 2026 is 0x07
    // 0xEA. A negative zone is packed as sign and magnitude: -14 gives 0x80 | 14 = 0x8E, while 127
    // gives 0xFF.
    const struct {
        const char* name;
        Bytes (*pack)();
        Bytes expected;
    } cases[] = {
        {"time", [] { Bytes b; time_put_stamp(b, 1, {2, 3, 2026, 12, 18, 23, 59, 7}); return b; },
         {1, 12, 2, 3, 0x07, 0xEA, 12, 18, 23, 59, 7, 0}},
        {"network time", [] { Bytes b; time_put_stamp(b, 2, {0, 5, 2002, 1, 1, 0, 0, 0}); return b; },
         {2, 12, 0, 5, 0x07, 0xD2, 1, 1, 0, 0, 0, 0}},
        {"difference", [] { Bytes b; time_put_difference(b, -2); return b; }, {3, 8, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"validity", [] { Bytes b; time_put_validity(b, 3); return b; }, {4, 4, 3, 0}},
        {"setting", [] { Bytes b; time_put_setting(b, 9, 30, 3600); return b; }, {5, 8, 9, 0, 0, 30, 0x0E, 0x10}},
        {"ticks", [] { Bytes b; time_put_ticks(b, 5); return b; }, {6, 4, 5, 0}},
        {"clock, zone +8", [] { Bytes b; time_put_clock(b, 4, 8); return b; }, {7, 4, 4, 8}},
        {"clock, zone -14", [] { Bytes b; time_put_clock(b, 5, -14); return b; }, {7, 4, 5, 0x8E}},
        {"clock, zone unknown", [] { Bytes b; time_put_clock(b, 2, 127); return b; }, {7, 4, 2, 0xFF}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.pack(), c.expected) << c.name;
}

TEST(TimeMessages, TimeSubBlockReadsBackAndStopsAtTheEnd) {
    const TimeStamp stamp{4, 1, 0, 0, 0, 7, 30, 0};
    // Two filler bytes put the block at offset 2, so the read must honour its offset argument; the
    // total is 2 + 12 = 14 bytes.
    Bytes b = {9, 9};
    time_put_stamp(b, 1, stamp);
    const auto got = time_get_stamp(b.data(), static_cast<std::uint32_t>(b.size()), 2);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->id, 1);
    EXPECT_EQ(got->length, 12);
    EXPECT_EQ(got->stamp, stamp);
    // With 13 bytes declared, the block would end one past the data.
    EXPECT_FALSE(time_get_stamp(b.data(), static_cast<std::uint32_t>(b.size()) - 1, 2));
    // The offset lies beyond the size: 2 - 20 wraps to a huge unsigned number, so a reader that
    // subtracts first would think the block fits.
    EXPECT_FALSE(time_get_stamp(b.data(), 2, 20));
    EXPECT_FALSE(time_get_stamp(nullptr, 100, 0));
}

TEST(TimeMessages, BackupImageRoundTripsAndRefusesBadCounts) {
    TimeBackup b;
    b.clock = {36000, 86400 * 9000, 4, {0, 0, 0}};
    // Values run 1, 301, up to 2401; from the second on they need both bytes, so a lost high byte
    // shows.
    for (unsigned i = 0; i < 9; ++i) b.settings[i] = static_cast<std::uint16_t>(i * 300 + 1);
    b.clock_alarm = {0x01020304, 1, 2, 7, 0};
    // The backup keeps the zone in two's complement, 256 - 8 = 0xF8, unlike the clock sub-block's
    // sign and magnitude.
    b.zone = -8;
    b.ticks = {2, 0, 1, 0};
    b.wakeups = {{100, TIME_AL_WAKEUP, 2, 1, 0}, {200, TIME_AL_CLOCK, 1, 0, 0}};
    b.reminders = {{300, TIME_AL_REMINDER, 1, 0, 0}};
    Bytes image;
    time_put_backup(image, b);
    ASSERT_EQ(image.size(), TIME_BACKUP_HEAD + 3 * 8);
    // The zone at byte 44 and the first entry's big-endian time at 49.
    EXPECT_EQ(image[44], 0xF8);
    EXPECT_EQ((Bytes{image[49], image[50], image[51], image[52]}), (Bytes{0, 0, 0, 100}));
    const auto back = time_get_backup(image.data(), static_cast<std::uint32_t>(image.size()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->clock.same(b.clock));
    for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(back->settings[i], b.settings[i]);
    EXPECT_EQ(back->clock_alarm, b.clock_alarm);
    EXPECT_EQ(back->zone, -8);
    EXPECT_EQ(back->ticks, b.ticks);
    EXPECT_EQ(back->wakeups, b.wakeups);
    EXPECT_EQ(back->reminders, b.reminders);

    // The last two images are resized to suit their counts, 17 + 1 = 18 and 2 + 17 = 19 entries,
    // so the length fits and only the count can cause the refusal.
    const struct {
        const char* name;
        Bytes bytes;
    } bad[] = {
        {"short of the head", Bytes(image.begin(), image.begin() + 48)},
        {"short of the entries", Bytes(image.begin(), image.end() - 1)},
        {"seventeen wake-up alarms", [&] { Bytes x = image; x[0] = 17; x.resize(TIME_BACKUP_HEAD + 18 * 8); return x; }()},
        {"seventeen reminders", [&] { Bytes x = image; x[1] = 17; x.resize(TIME_BACKUP_HEAD + 19 * 8); return x; }()},
    };
    for (const auto& c : bad) EXPECT_FALSE(time_get_backup(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()))) << c.name;
}

}  // namespace
