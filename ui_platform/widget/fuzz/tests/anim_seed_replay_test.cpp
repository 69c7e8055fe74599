// Replays the animation fuzz target's seeds: scripts with frames, nested
// and endless loops, a fifth loop level, transforms, a strip and records of
// unknown ops, each whole and cut short at every length. With
// R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also written there,
// as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "anim_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A table of one animation (id 7) of the records given.
Bytes Table(const std::vector<std::uint16_t>& records) {
    Bytes out = {1, 0, 0, 0, 7, 0, 0, 0, 12, 0, 0, 0};
    for (std::uint16_t v : records) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

std::vector<Bytes> Seeds() {
    const std::vector<Bytes> whole = {
        Table({3, 3, 3, 100, 3, 3, 3, 200, 2, 3, 3, 0}),                          // two frames, end
        Table({1, 1, 2, 0, 3, 3, 3, 50, 1, 2, 0, 0, 2, 3, 3, 0}),                  // a loop of two
        Table({1, 1, 0xFFFF, 0, 3, 3, 3, 50, 1, 2, 0, 0, 2, 3, 3, 0}),             // an endless loop
        Table({1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0,         // five levels
               3, 3, 3, 5, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 2, 3, 3, 0}),
        Table({1, 4, 3, 4, 1, 5, 90, 0, 1, 6, 1, 1, 1, 7, 2, 0, 1, 8, 2, 2, 3, 3, 3, 10, 2, 3, 3, 0}),
        Table({4, 3, 3, 2, 3, 3, 3, 10, 2, 3, 3, 0}),                              // a strip without a picture
        Table({3, 3, 3, 100, 9, 0, 0, 0, 2, 3, 3, 0}),                             // an unknown op
        Table({1, 2, 0, 0, 1, 2, 0, 0, 2, 3, 3, 0}),                               // loop ends without starts
    };
    std::vector<Bytes> out;
    for (const Bytes& w : whole) {
        for (std::size_t n = 1; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

TEST(AnimationFuzzSeeds, ReplayWithoutFaults) {
    const std::vector<Bytes> seeds = Seeds();
    const unsigned ran = fuzz_seeds_replay(seeds, "anim", anim_fuzz_one);
    // Every whole table is accepted by the loader's check (cut ones are not).
    EXPECT_GE(ran, 8u);
}

}  // namespace
