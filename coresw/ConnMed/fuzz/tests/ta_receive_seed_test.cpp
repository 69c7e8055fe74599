// Replays the terminal adapter fuzz target's seeds in a started phone OS:
// every flow mode with and without the filter, command mode, the 7-bit
// parities, escapes between guard times, the queue filled past its end;
// each whole and cut short at every length. With R740_WRITE_FUZZ_SEEDS set
// to a folder the seeds are also written there, as the fuzzer's corpus.
#include <gtest/gtest.h>

#include <vector>

#include "seed_replay.h"
#include "ta_receive_fuzz.h"
#include "ta_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> Seeds() {
    std::vector<Bytes> whole;
    for (std::uint8_t mode = 0; mode < 4; ++mode) {
        for (std::uint8_t filter : {0, 0x10}) {
            whole.push_back({static_cast<std::uint8_t>(mode | mode << 2 | filter), 0x08, 5, 'a', 0x13, 'b', 0x11, 'c'});
        }
    }
    // Command mode, line byte 1, 7 bits with odd parity: XON 0x91.
    whole.push_back({0x71, 0x08, 4, 0x91, 0x13, 0x11, 'x'});
    // "+++" between two guard times, and after none.
    whole.push_back({0x12, 0x09, 0x80, 0x83, '+', '+', '+', 0x80, 0x80});
    whole.push_back({0x12, 0x09, 3, '+', '+', '+', 0x84, '+', '+', '+', '+'});
    // Suspended: 22 blocks queue past the end, then a flush and a resume.
    Bytes queue = {0x1F, 0x00, 0xA1, 'q'};
    for (int i = 0; i < 22; ++i) queue.insert(queue.end(), {1, static_cast<std::uint8_t>('A' + i)});
    queue.insert(queue.end(), {0xE0, 0xC2, 'o', 'k'});
    whole.push_back(queue);
    // Empty blocks and a length past the input.
    whole.push_back({0x33, 0xFF, 0, 0, 0x1F, 'z'});
    std::vector<Bytes> out;
    for (const Bytes& w : whole)
        for (std::size_t n = 0; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<long>(n));
    return out;
}

void ReplayScenario() {
    const unsigned blocks = fuzz_seeds_replay(Seeds(), "ta_receive", ta_receive_fuzz_one);
    EXPECT_GT(blocks, 0u);
}

TEST(TerminalAdapterFuzzSeeds, ReplayWithoutFaults) { ta_test::run(ReplayScenario); }

}  // namespace
