// Replays the calendar helpers' fuzz seeds: time answers with and without a
// date, with a clock sub-block, settings runs, each whole and cut short at
// every length. With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are
// also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <vector>

#include "cldr_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> Seeds() {
    const std::vector<Bytes> whole = {
        {0, 1, 0x0B, 1, 2, 1, 12, 1, 3, 0x07, 0xD4, 2, 29, 13, 45, 7, 0, 4, 4, 3, 0},
        {0, 1, 0x0B, 1, 2, 1, 12, 1, 5, 0x07, 0xD4, 2, 29, 13, 45, 7, 0, 7, 4, 1, 0x84},
        {0, 1, 0x0B, 10, 0},
        {3, 3, 5, 8, 2, 0, 0, 1, 0, 7, 7, 4, 0, 0, 5, 8, 1, 0, 0, 1, 0, 3},
        {3, 9, 5, 0, 1, 0},
    };
    std::vector<Bytes> seeds;
    for (const Bytes& w : whole)
        for (std::size_t n = 1; n <= w.size(); ++n) seeds.emplace_back(w.begin(), w.begin() + static_cast<long>(n));
    return seeds;
}

TEST(CalendarHelperFuzzSeeds, ReplayWithoutFaults) {
    const auto seeds = Seeds();
    fuzz_seeds_replay(seeds, "cldr", cldr_fuzz_one);
    SUCCEED();
}

}  // namespace
