// Seeds of a server's fuzz entry, each whole and cut short at every length,
// replayed through LLVMFuzzerTestOneInput (seed_replay.h); with
// R740_WRITE_FUZZ_SEEDS set they are also written as the starting corpus.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "seed_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace srvt {

inline std::vector<std::vector<std::uint8_t>> cut_every_length(const std::vector<std::vector<std::uint8_t>>& whole) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& w : whole) {
        for (std::size_t n = 1; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

inline void replay_seeds(const std::vector<std::vector<std::uint8_t>>& whole, const char* prefix) {
    const auto seeds = cut_every_length(whole);
    EXPECT_EQ(fuzz_seeds_replay(seeds, prefix, LLVMFuzzerTestOneInput), 0u);
}

}  // namespace srvt
