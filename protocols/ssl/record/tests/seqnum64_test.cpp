/*
 * Checks the 8-byte sequence counter, whose last byte is the lowest: a carry runs towards the
 * first byte, and all 0xFF wraps to zero.
 */
#include <gtest/gtest.h>

#include <array>

#include "seqnum64.h"

namespace {

using Counter = std::array<std::uint8_t, 8>;

TEST(SeqNum64, IncrementCarriesAndWraps) {
    const struct {
        Counter before, after;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1}},
        {{0, 0, 0, 0, 0, 0, 0, 0xFF}, {0, 0, 0, 0, 0, 0, 1, 0}},
        {{0, 0, 0, 0, 0, 0, 0xFF, 0xFE}, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        {{0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x13, 0, 0, 0, 0, 0, 0, 0}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The increment works in place, so it gets a copy of the table's constant row.
        Counter n = c.before;
        SeqNum64_Increment(n.data());
        EXPECT_EQ(n, c.after);
    }
}

TEST(SeqNum64, ClearZeroesAllBytesAndReturnsTheCounter) {
    Counter n = {1, 2, 3, 4, 5, 6, 7, 8};
    // The pointer returned is the argument itself.
    EXPECT_EQ(SeqNum64_Clear(n.data()), n.data());
    EXPECT_EQ(n, Counter{});
}

}  // namespace
