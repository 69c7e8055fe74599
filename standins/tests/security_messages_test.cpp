// The UCS-2 byte-order operations of the security messages, byte by byte:
// big-endian means the high byte first in memory, whatever the host's order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SecurityMessages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const ucs2_char* s, std::size_t units) {
    Bytes b(units * 2);
    std::memcpy(b.data(), s, b.size());
    return b;
}

TEST(SecurityMessages, ToBigEndianConvertsUpToTheTerminatorAndReturnsIt) {
    const struct {
        const char* what;
        std::vector<ucs2_char> text;  // with its terminator and what follows it
        Bytes expected;               // every unit's bytes afterwards
        std::size_t terminator;
    } cases[] = {
        {"empty", {0, 0x1234}, {0, 0, 0x34, 0x12}, 0},
        {"one unit", {'A', 0}, {0x00, 0x41, 0, 0}, 1},
        {"wide units", {0x20AC, 0x0100, 0x00FF, 0}, {0x20, 0xAC, 0x01, 0x00, 0x00, 0xFF, 0, 0}, 3},
        {"units after the terminator stay", {'B', 0, 0x1234}, {0x00, 0x42, 0, 0, 0x34, 0x12}, 1},
    };
    for (const auto& c : cases) {
        std::vector<ucs2_char> t = c.text;
        // The expected bytes of units after the terminator are in host order.
        Bytes expected = c.expected;
        for (std::size_t i = c.terminator + 1; i < t.size(); ++i) std::memcpy(&expected[2 * i], &t[i], 2);
        EXPECT_EQ(kmf_ustr_to_be(t.data()), t.data() + c.terminator) << c.what;
        EXPECT_EQ(BytesOf(t.data(), t.size()), expected) << c.what;
    }
    EXPECT_EQ(kmf_ustr_to_be(nullptr), nullptr);
}

TEST(SecurityMessages, FromBigEndianIsTheInverse) {
    // "A€" big-endian, then a unit past the terminator.
    const Bytes wire = {0x00, 0x41, 0x20, 0xAC, 0x00, 0x00, 0x12, 0x34};
    ucs2_char t[4];
    std::memcpy(t, wire.data(), wire.size());
    EXPECT_EQ(kmf_ustr_from_be(t), t + 2);
    EXPECT_EQ(t[0], 'A');
    EXPECT_EQ(t[1], 0x20AC);
    EXPECT_EQ(BytesOf(t + 3, 1), (Bytes{0x12, 0x34}));
    EXPECT_EQ(kmf_ustr_from_be(nullptr), nullptr);

    ucs2_char round[] = {0x0041, 0x0100, 0xFFFE, 0x00FF, 0};
    const std::vector<ucs2_char> before(round, round + 5);
    kmf_ustr_to_be(round);
    EXPECT_EQ(kmf_ustr_from_be(round), round + 4);
    EXPECT_EQ(std::vector<ucs2_char>(round, round + 5), before);
}

TEST(SecurityMessages, SwapConvertsExactlyCountUnits) {
    // Zero units inside the count are converted too; the unit past it stays.
    ucs2_char t[] = {'A', 0, 0x20AC, 0x1234};
    kmf_ustr_swap(t, 3);
    Bytes expected = {0x00, 0x41, 0, 0, 0x20, 0xAC, 0, 0};
    std::memcpy(&expected[6], &t[3], 2);
    EXPECT_EQ(BytesOf(t, 4), expected);
    EXPECT_EQ(t[3], 0x1234);

    ucs2_char none[] = {0x1234};
    kmf_ustr_swap(none, 0);
    EXPECT_EQ(none[0], 0x1234);
    kmf_ustr_swap(nullptr, 5);
}

}  // namespace
