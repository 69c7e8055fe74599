/*
 * Bounds and byte order of host::ByteReader over a short byte array. A table gives a fresh reader
 * one read per row through ReadOne and compares the value, ok() and has() together. The second
 * test keeps one reader across good and failed reads, then tries spans with no bytes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "host/byte_reader.h"

namespace {

// Every second byte has its top bit set, so a read that sign-extended a byte would give another
// value.
constexpr std::array<std::uint8_t, 6> kBytes = {0x01, 0x82, 0x03, 0xF4, 0x05, 0x86};

enum class Kind { U8, Le16, Be16, Le32, Be32 };

std::size_t Width(Kind kind) {
    return kind == Kind::U8 ? 1 : kind == Kind::Le16 || kind == Kind::Be16 ? 2 : 4;
}

std::uint32_t ReadOne(host::ByteReader& r, Kind kind, std::size_t at) {
    switch (kind) {
        case Kind::U8: return r.u8(at);
        case Kind::Le16: return r.le16(at);
        case Kind::Be16: return r.be16(at);
        case Kind::Le32: return r.le32(at);
        case Kind::Be32: return r.be32(at);
    }
    return 0;
}

TEST(ByteReader, ReadsInsideTheSpanAndFailsPastItsEnd) {
    // Four bytes at 2 end exactly at size 6 (03 F4 05 86, little-endian 0x8605F403), and at 3 they
    // need one more. At SIZE_MAX - 1 the sum at + 4 wraps to 2, so a check by plain addition would
    // wrongly pass.
    struct Case {
        Kind kind;
        std::size_t at;
        bool ok;
        std::uint32_t value;
    } const cases[] = {
        {Kind::U8, 0, true, 0x01},          {Kind::U8, 5, true, 0x86},          {Kind::U8, 6, false, 0},
        {Kind::Le16, 0, true, 0x8201},      {Kind::Be16, 0, true, 0x0182},      {Kind::Le16, 4, true, 0x8605},
        {Kind::Be16, 4, true, 0x0586},      {Kind::Le16, 5, false, 0},          {Kind::Be16, 5, false, 0},
        {Kind::Le32, 0, true, 0xF4038201},  {Kind::Be32, 0, true, 0x018203F4},  {Kind::Le32, 2, true, 0x8605F403},
        {Kind::Be32, 2, true, 0x03F40586},  {Kind::Le32, 3, false, 0},          {Kind::Be32, 3, false, 0},
        {Kind::Le32, SIZE_MAX - 1, false, 0}, {Kind::U8, SIZE_MAX, false, 0},
    };
    for (const Case& c : cases) {
        // A failed read leaves ok() false, so rows cannot share a reader.
        host::ByteReader r(kBytes);
        EXPECT_EQ(ReadOne(r, c.kind, c.at), c.value) << static_cast<int>(c.kind) << " at " << c.at;
        EXPECT_EQ(r.ok(), c.ok) << static_cast<int>(c.kind) << " at " << c.at;
        EXPECT_EQ(r.has(c.at, Width(c.kind)), c.ok);
    }
}

TEST(ByteReader, AFailedReadStaysReportedAndEmptySpansReadNothing) {
    host::ByteReader r(kBytes.data(), 3);
    EXPECT_EQ(r.le16(1), 0x0382);
    EXPECT_EQ(r.le16(2), 0);  // one byte short
    // In range, so the value still arrives, but it does not clear the earlier failure.
    EXPECT_EQ(r.u8(2), 0x03);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.size(), 3u);

    // A null pointer counts as an empty span, whatever length comes with it.
    host::ByteReader none(nullptr, 8);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_TRUE(none.has(0, 0));
    EXPECT_EQ(none.u8(0), 0);
    EXPECT_FALSE(none.ok());
    host::ByteReader empty;
    EXPECT_FALSE(empty.has(0, 1));
}

}  // namespace
