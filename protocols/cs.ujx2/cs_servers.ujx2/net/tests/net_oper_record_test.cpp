// Sub-block walks, an operator record's pieces there and back, the PLMN of a
// stored key and the field test's item records.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "net_oper_record.h"
#include "os_mem.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(NetSubBlocks, TheWalkEndsAtABadLength) {
    // Three sub-blocks, each headed by its id and its whole length: id 1 at offset 0 (4 bytes), id
    // 2 at offset 4 (8 bytes), id 1 again at offset 12 (4 bytes).
    const Bytes list = {1, 4, 0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 1, 4, 9, 9};
    EXPECT_EQ(net_sb_find(list.data(), list.size(), 3, 2), list.data() + 4);
    // The last argument counts matches from zero, so 1 asks for the second sub-block of id 1. The
    // next two calls lose it: a count of 2 ends the walk before offset 12, and a room of 15 cuts
    // its 12 + 4 bytes.
    EXPECT_EQ(net_sb_find(list.data(), list.size(), 3, 1, 1), list.data() + 12);
    EXPECT_EQ(net_sb_find(list.data(), list.size(), 2, 1, 1), nullptr) << "beyond the count";
    EXPECT_EQ(net_sb_find(list.data(), 15, 3, 1, 1), nullptr) << "passing the room";
    // Byte 5 is the length of the middle sub-block. With 0 the walk could not advance, 6 would
    // lead into the sub-block's own zeros at offset 10, and 200 passes the 16 bytes.
    for (std::uint8_t bad : {0, 6, 200}) {
        Bytes broken = list;
        broken[5] = bad;
        EXPECT_EQ(net_sb_find(broken.data(), broken.size(), 3, 1, 1), nullptr) << int(bad);
    }
}

TEST(NetOperRecord, ThreeHundredBytesTravelInTwoPieces) {
    Bytes data(300);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    const NET_OPER_RECORD record{1, 2, 3, 4, 300, data.data()};
    Bytes out(400, 0xEE);
    std::uint8_t count = 0;
    const std::size_t n = net_oper_record_pieces(record, out.data(), out.size(), &count);
    // 312 is a head of 8 with 244 data bytes, then a head of 4 with the remaining 56.
    EXPECT_EQ(n, 312u);
    EXPECT_EQ(count, 2);
    // The total goes high byte first, 0x012C = 300; the last byte of the head is this piece's own
    // share, 252 - 8 = 244.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), (Bytes{NET_SB_OPER_DATA, 252, 1, 2, 0x01, 0x2C, 3, 244}));
    EXPECT_EQ(Bytes(out.begin() + 252, out.begin() + 256), (Bytes{NET_SB_OPER_DATA_CONT, 60, NET_SB_OPER_DATA, 56}));
    // Starts at 9 so that the 0 below proves the refused call writes the count.
    std::uint8_t short_count = 9;
    Bytes small(311);
    EXPECT_EQ(net_oper_record_pieces(record, small.data(), small.size(), &short_count), 0u) << "one byte short";
    EXPECT_EQ(short_count, 0);

    NET_OPER_RECORD back{};
    std::uint8_t* gathered = net_oper_record_gather(out.data(), n, count, &back);
    ASSERT_NE(gathered, nullptr);
    EXPECT_EQ(back.length, 300);
    EXPECT_EQ(back.attribute3, 3);
    EXPECT_EQ(Bytes(gathered, gathered + 300), data);
    os_block_dealloc(gathered);
}

TEST(NetOperRecord, PiecesGiveOnlyWhatTheyHold) {
    // A first piece claiming 244 bytes in a sub-block of 12, a continuation
    // claiming 200 in one of 8: 4 + 4 bytes arrive, the rest stays zero.
    const Bytes request = {NET_SB_OPER_DATA, 12, 0, 0, 0, 20, 0, 244, 1, 2, 3, 4,
                           NET_SB_OPER_DATA_CONT, 8, NET_SB_OPER_DATA, 200, 5, 6, 7, 8};
    NET_OPER_RECORD record{};
    std::uint8_t* data = net_oper_record_gather(request.data(), request.size(), 2, &record);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(record.length, 20);
    Bytes expected(20, 0);
    for (int i = 0; i < 8; ++i) expected[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(Bytes(data, data + 20), expected);
    os_block_dealloc(data);
    // No data: nothing to gather.
    const Bytes empty = {NET_SB_OPER_DATA, 8, 0, 0, 0, 0, 0, 0};
    // The record still holds length 20 from the gather above, so the 0 below shows that an empty
    // request overwrites it.
    EXPECT_EQ(net_oper_record_gather(empty.data(), empty.size(), 1, &record), nullptr);
    EXPECT_EQ(record.length, 0);
    // More than 253 continuation pieces are not built.
    Bytes big(65535);
    std::uint8_t count = 9;
    Bytes out(70000);
    // The length byte of a sub-block leaves a continuation at most 255 - 4 = 251 data bytes, so
    // the 65291 bytes after the first 244 need at least 261 pieces. The output has room for them,
    // which leaves the piece count as the reason for the 0.
    EXPECT_EQ(net_oper_record_pieces(NET_OPER_RECORD{0, 0, 0, 0, 65535, big.data()}, out.data(), out.size(), &count),
              0u);
    EXPECT_EQ(count, 0);
}

TEST(NetOperRecord, StoredKeysAndFieldTestItems) {
    struct Case {
        std::uint16_t mcc, mnc;
        Bytes plmn;
    };
    // Digits are stored with their nibbles swapped. 244/5 gets a two-digit MNC, 05, with F in the
    // unused nibble, while 310/26 gets three digits, 026, whose last digit is the high nibble of
    // 0x60.
    const Case cases[] = {{310, 26, {0x13, 0x60, 0x20}}, {244, 5, {0x42, 0xF4, 0x50}}, {1, 1, {0x00, 0xF1, 0x10}},
                          {262, 123, {0x62, 0x32, 0x21}}};
    for (const Case& c : cases) {
        std::uint8_t plmn[3];
        net_oper_key_to_plmn(c.mcc, c.mnc, plmn);
        EXPECT_EQ(Bytes(plmn, plmn + 3), c.plmn) << c.mcc << "/" << c.mnc;
    }
    std::uint8_t out[140];
    ASSERT_EQ(net_field_test_item(0x1304, out), 8u);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0x13, 0x04, 8, 4, 'O', 'F', 'F', 0}));
    ASSERT_EQ(net_field_test_item(0x0001, out), 8u);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0, 0, 8, 0, 0x00, 0x01, 1, 0}));
}

}  // namespace
