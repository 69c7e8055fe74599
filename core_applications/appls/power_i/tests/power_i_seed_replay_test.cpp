// Replays the power state application's fuzz seeds: the start, the power
// panel, the timed panel and its end, the switch-off accepted and refused,
// the closing panel and the switch-on, the menu's messages; each whole and
// cut short at every length. With R740_WRITE_FUZZ_SEEDS set to a folder the
// seeds are also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <cstdint>
#include <random>
#include <vector>

#include "power_i_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using fuzz_seed::Join;
using fuzz_seed::Step;

std::vector<Bytes> Seeds() {
    const std::vector<Bytes> whole = {
        Join({Step(0, {0, 0x65, 0, 1}), Step(9, {}), Step(3, {0, 0xC0, 1, 4}), Step(8, {0}), Step(10, {}),
              Step(9, {}), Step(11, {}), Step(1, {0, 0x66, 0, 0}), Step(10, {}), Step(9, {}), Step(8, {0}),
              Step(2, {0, 0x67, 1, 0}), Step(3, {0, 0xC0, 0, 3})}),
        Join({Step(3, {0, 0xC0, 1, 4}), Step(0, {0, 0x65, 0, 2}), Step(9, {}), Step(8, {2}), Step(2, {0, 0x67, 0, 0}),
              Step(4, {0, 0, 0x12, 0x34, 3, 0}), Step(1, {0, 0x66, 1, 0}), Step(5, {0, 1}), Step(6, {0, 2}),
              Step(7, {0, 0x22, 0, 0, 0, 0, 0, 1}), Step(15, {0x15, 0xC0, 0, 4})}),
    };
    std::vector<Bytes> out;
    for (const Bytes& w : whole)
        for (std::size_t n = 1; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

TEST(PowerIFuzzSeeds, ReplayWithoutFaults) {
    const unsigned operations = fuzz_seeds_replay(Seeds(), "power_i", power_i_fuzz_one);
    EXPECT_GT(operations, 0u) << "requests, panels and reports reached the sinks";
}

// Pseudo-random steps from a fixed seed: every key and length, in every build.
TEST(PowerIFuzzSeeds, PseudoRandomInputsWithoutFaults) {
    std::mt19937 random(127);
    for (int n = 0; n < 400; ++n) {
        Bytes b;
        const int steps = 1 + static_cast<int>(random() % 12);
        for (int s = 0; s < steps; ++s) {
            const auto length = static_cast<std::uint8_t>(random() % 8);
            b.push_back(static_cast<std::uint8_t>(random()));
            b.push_back(length);
            for (int k = 0; k < length; ++k) b.push_back(static_cast<std::uint8_t>(random() % 4 ? random() % 8 : random()));
        }
        power_i_fuzz_one(b.data(), b.size());
    }
}

}  // namespace
