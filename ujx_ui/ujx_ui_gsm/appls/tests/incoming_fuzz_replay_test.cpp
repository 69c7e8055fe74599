// GSM Incoming call's fuzz entry on seed messages cut short at every length
// and with single bytes changed, and on pseudo-random inputs; and the
// readers' limits one step inside and outside.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "incoming_fuzz_entry.h"
#include "incoming_parse.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// {tid, 0x05, id 1, mode 5, "01", "A", 2 sub-blocks: call information,
// caller information}.
const Bytes kIncoming = {0, 5, 1, 5, 2, 0, '0', 0, '1', 1, 0, 'A', 2,
                         3, 10, 0, 2, 0, 1, 0, 0, 1, 0, 9, 8, 7, 0, 2, 3, 0, 0};

Bytes Picture() {
    // Header, the record sequence with one element: the picture 8 x 2.
    Bytes b = {0, 8, 0, 1};
    Bytes seq(16, 0);
    seq[0] = 1, seq[15] = 1;
    b.insert(b.end(), seq.begin(), seq.end());
    b.insert(b.end(), {27, 0, 16, 0, 0, 0, 0, 0, 4, 0, 8, 2, 0xA5, 0x3C, 0, 0});
    return b;
}

TEST(IncomingFuzzReplay, SeedsCutShortChangedAndPseudoRandomRunClean) {
    Bytes list = {0, 0x21, 2, 0xFF};
    list.resize(4 + 2 * 212);
    const std::vector<Bytes> seeds = {kIncoming, Picture(), list, {0, 2, 0, 1, 2, 9, 8, 1, 0, 0, 0, 1, 4}};
    for (const Bytes& seed : seeds) {
        for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(incoming_fuzz_one(seed.data(), n), 0);
        for (std::size_t at = 0; at < seed.size(); ++at)
            for (std::uint8_t v : {0x00, 0x01, 0x7F, 0xFF}) {
                Bytes changed = seed;
                changed[at] = v;
                ASSERT_EQ(incoming_fuzz_one(changed.data(), changed.size()), 0);
            }
    }
    std::mt19937 random(113);
    for (int i = 0; i < 20000; ++i) {
        Bytes input(random() % 96);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 12);
        ASSERT_EQ(incoming_fuzz_one(input.data(), input.size()), 0);
    }
}

TEST(IncomingParse, TheIndicationAtItsLength) {
    IncomingCallWire w{};
    ASSERT_TRUE(incoming_call_wire_read(kIncoming.data(), static_cast<std::uint32_t>(kIncoming.size()), &w));
    EXPECT_EQ(w.call_id, 1);
    EXPECT_EQ(w.kind, 5);
    EXPECT_EQ(w.number_length, 2);
    EXPECT_EQ(w.name_length, 1);
    EXPECT_EQ(w.number_type, 2);
    EXPECT_EQ(w.marker, 1);
    EXPECT_EQ((Bytes{w.keys[0], w.keys[1], w.keys[2]}), (Bytes{7, 0, 2}));
    EXPECT_EQ(w.group, 3);
    // One byte short: the caller information runs past the end.
    EXPECT_FALSE(incoming_call_wire_read(kIncoming.data(), static_cast<std::uint32_t>(kIncoming.size() - 1), &w));
    // The fixed part without its sub-block count.
    EXPECT_FALSE(incoming_call_wire_read(kIncoming.data(), 12, &w));
    EXPECT_TRUE(incoming_call_wire_read(kIncoming.data(), 13, &w));
}

TEST(IncomingParse, ThePictureAtItsLength) {
    const Bytes p = Picture();
    std::uint16_t size = 0;
    const std::uint8_t* sb = incoming_picture_find(p.data(), static_cast<std::uint32_t>(p.size()), &size);
    ASSERT_NE(sb, nullptr);
    std::uint8_t w = 0, h = 0;
    const std::uint8_t* rows = nullptr;
    ASSERT_TRUE(incoming_picture_read(sb, size, &w, &h, &rows));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(rows[0], 0xA5);
    // The sub-block one byte past the message.
    EXPECT_EQ(incoming_picture_find(p.data(), static_cast<std::uint32_t>(p.size() - 1), &size), nullptr);
    // Rows that need one byte more than the data length gives.
    Bytes big = p;
    big[20 + 11] = 3;  // 8 x 3 pixels: 3 bytes of rows, 2 given
    sb = incoming_picture_find(big.data(), static_cast<std::uint32_t>(big.size()), &size);
    ASSERT_NE(sb, nullptr);
    EXPECT_FALSE(incoming_picture_read(sb, size, &w, &h, &rows));
}

TEST(IncomingParse, TheCallListCountsOnlyTheRecordsItHolds) {
    Bytes list = {0, 0x21, 3, 0xFF};
    list.resize(4 + 2 * 212);
    list[4 + 4] = 4, list[4 + 7] = 1;          // an incoming data call
    list[4 + 212 + 4] = 1, list[4 + 212 + 7] = 5;  // a waiting voice call
    IncomingCallList l{};
    ASSERT_TRUE(incoming_call_list_read(list.data(), static_cast<std::uint32_t>(list.size()), &l));
    EXPECT_EQ(l.listed, 2);
    EXPECT_EQ(l.incoming, 1);
    EXPECT_EQ(l.waiting, 1);
    EXPECT_TRUE(l.voice);
    ASSERT_TRUE(incoming_call_list_read(list.data(), static_cast<std::uint32_t>(list.size() - 1), &l));
    EXPECT_EQ(l.listed, 1);
    EXPECT_FALSE(l.voice);
}

}  // namespace
