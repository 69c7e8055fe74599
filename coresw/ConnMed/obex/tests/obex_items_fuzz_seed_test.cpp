// Replays the seeds of the 0x36 item fuzz target: messages of every head
// layout with items of each value kind, whole and cut short at every
// length. With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also
// written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <vector>

#include "obex_items_fuzz.h"
#include "seed_replay.h"

namespace obex_items_fuzz_seed_test {

using Bytes = std::vector<std::uint8_t>;

Bytes Item(std::uint8_t id, const Bytes& value) {
    const std::size_t size = 8 + ((value.size() + 3) & ~std::size_t{3});
    Bytes b(size, 0);
    b[0] = id;
    b[3] = static_cast<std::uint8_t>(size);
    b[5] = static_cast<std::uint8_t>(value.size());
    std::copy(value.begin(), value.end(), b.begin() + 8);
    return b;
}

std::vector<Bytes> Seeds() {
    const Bytes items = fuzz_seed::Join({Item(0x01, {'a', 'b', 0}), Item(0x08, {0, 'a', 0, 'b', 0, 0}),
                                         Item(0xC3, {0, 0, 3, 0xE8}), Item(0x48, {1, 2, 3, 4, 5}),
                                         Item(0x09, {0, 'd', 0}), Item(0x42, {})});
    const std::vector<Bytes> whole = {
        fuzz_seed::Join({{0x25, 0x11, 1, 0, 0, 0, 0, 6}, items}),
        fuzz_seed::Join({{0x25, 0x1B, 1, 6}, items}),
        fuzz_seed::Join({{0x25, 0x04, 1, 2, 0x03, 0xE8, 0x03, 0xE8, 0, 0, 0, 6}, items}),
        {0x25, 0x0A, 1, 0},
        {0x25, 0x1D, 1, 255, 0, 0, 0, 255},
        fuzz_seed::Join({{0x25, 0x13, 1, 1, 0, 0, 0, 1}, {0x48, 0, 0, 8, 0xFF, 0xFF, 0, 0}}),
    };
    std::vector<Bytes> out;
    for (const Bytes& w : whole)
        for (std::size_t n = 0; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

TEST(ObexItemsFuzzSeeds, ReplayWithoutFault) {
    const std::vector<Bytes> seeds = Seeds();
    const unsigned taken = fuzz_seeds_replay(seeds, "obex_items", obex_items_fuzz_one);
    // The whole messages are taken by at least their own layout.
    EXPECT_GE(taken, 6u);
}

}  // namespace obex_items_fuzz_seed_test
