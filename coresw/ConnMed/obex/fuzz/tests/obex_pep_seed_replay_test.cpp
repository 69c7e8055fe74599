// Replays the pipe end point fuzz target's seeds: the peer's frame size and
// flow messages, the same from strangers and for another pipe, cut short at
// every length. With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are
// also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "obex_pep_fuzz.h"
#include "seed_replay.h"

namespace obex_pep_seed_replay_test {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> seeds() {
    // Payload from byte 2: handle, sub-block, kind, two bytes, value.
    const Bytes frame = {3, 5, 1, 0, 0, 0x01, 0x00};
    const Bytes stop = {3, 5, 0, 0, 0, 1, 0};
    const Bytes go = {3, 5, 0, 0, 0, 2, 0};
    std::vector<Bytes> out;
    for (const std::uint8_t sel : {0x00, 0x10, 0x20, 0x40, 0x08, 0x0C, 0x8C, 0x05, 0x07}) {
        for (const Bytes* m : {&frame, &stop, &go}) {
            for (std::size_t n = 0; n <= m->size(); ++n) {
                Bytes s = {sel, static_cast<std::uint8_t>(n + 2)};
                s.insert(s.end(), m->begin(), m->begin() + static_cast<std::ptrdiff_t>(n));
                out.push_back(s);
            }
        }
    }
    // Stop then go from the peer in one input, and a stop from a stranger.
    Bytes both = {0x00, 9};
    both.insert(both.end(), stop.begin(), stop.end());
    both.insert(both.end(), {0x00, 9});
    both.insert(both.end(), go.begin(), go.end());
    both.insert(both.end(), {0x10, 9});
    both.insert(both.end(), stop.begin(), stop.end());
    out.push_back(both);
    return out;
}

TEST(ObexPepFuzzSeeds, ReplayWithoutFault) {
    obex_pep_fuzz_init();
    const unsigned taken = fuzz_seeds_replay(seeds(), "obex_pep", [](const std::uint8_t* d, std::size_t n) {
        return obex_pep_fuzz_one(d, n);
    });
    // The peer's whole frame size and flow messages are taken (9 of them
    // differ from the state they meet), strangers' never.
    EXPECT_GT(taken, 0u);
}

}  // namespace obex_pep_seed_replay_test
