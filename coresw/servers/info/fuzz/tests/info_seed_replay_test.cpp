// Replays the info server fuzz target's seeds: every request of resource
// 0x1B with good and broken counts, the remote peer's and the self-test
// server's answers to waiting requests, time-outs, a full queue; each whole
// and cut short at every length. With R740_WRITE_FUZZ_SEEDS set to a folder
// the seeds are also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <initializer_list>
#include <vector>

#include "info_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// {selector, length, payload}.
constexpr auto M = &fuzz_seed::Step;
using fuzz_seed::Join;

std::vector<Bytes> Seeds() {
    Bytes five;
    for (std::uint8_t i = 0; i < 6; ++i) {
        const Bytes r = M(0, {i, 0x07, 0x00, 0x20});
        five.insert(five.end(), r.begin(), r.end());
    }
    const std::vector<Bytes> whole = {
        Join({M(0, {1, 0x00, 'A'}), M(0, {2, 0x00, ']'}), M(0, {3, 0x00, '^'}), M(0, {4, 0x00, 'Z'})}),
        Join({M(0, {1, 0x07, 0x01, 0xFF}), M(0, {2, 0x07, 0x04, 0x00}), M(4, {3, 0x07, 0x00, 0x60})}),
        Join({M(0, {1, 0x07, 0x00, 0x60}), M(1, {0x20, 0xA1, 3, 5, 100, 255}), M(1, {0x40, 0xA1, 2, 'a', 'b'})}),
        Join({M(0, {1, 0x09, 0, 2, 'I', 8, 0, 4, '1', '2', '3', 0, 'J', 8, 0, 6, '1', '2', '3', '4', '5', 0})}),
        Join({M(0, {1, 0x0B, 0x03, 0xFF}), M(2, {1, 0x03, 7}), M(0, {2, 0x0B, 0x00, 0x40}), M(6, {9, 0x03, 1})}),
        Join({M(0, {1, 0x0D, 0, 3, 'M', 16, 0, 10, '1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0, '\\', 8, 0, 3,
                    'a', 'b', 'c', 0, '^', 4, 'D', 0}),
              M(0, {2, 0x00, ']'})}),
        Join({M(0, {1, 0x11, 0, 1, 3, 20, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 0}),
              M(0, {2, 0x13, 1}), M(0, {3, 0x13, 2}), M(0, {4, 0x13, 3})}),
        Join({M(0, {1, 0x15, 1}), M(0, {2, 0x15, 8}), M(0, {3, 0xF0, 2}), M(0, {4, 0xF0, 18}), M(0, {5, 0xF0, 1}),
              M(0, {6, 0xF0, 9}), M(0, {7, 0x77})}),
        Join({M(0, {1, 0xF0, 4, 3, 0x01, 0x01, 0x01, 0x04, 0x01, 0x05}), M(5, {0x40, 0xA1, 1, 'u'}),
              M(0, {2, 0xF0, 8, 1, 0x01, 0x01})}),
        Join({M(0, {1, 0x02, 1}), M(0, {2, 0x02, 0, 1, 0x47, 6, 1, 1, 7, 0}),
              M(0, {3, 0x04, 0, 2, 0x47, 6, 1, 1, 7, 1, 0x47, 6, 2, 1, 34, 1}), M(0, {4, 0x0F, 11})}),
        Join({five, M(4, {9, 0x00, 'B'})}),
    };
    std::vector<Bytes> out;
    for (const Bytes& w : whole)
        for (std::size_t n = 1; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

TEST(InfoFuzzSeeds, ReplayWithoutFaults) {
    const std::vector<Bytes> seeds = Seeds();
    const unsigned answers = fuzz_seeds_replay(seeds, "info", info_fuzz_one);
    EXPECT_GT(answers, 0u) << "the requester got answers";
}

}  // namespace
