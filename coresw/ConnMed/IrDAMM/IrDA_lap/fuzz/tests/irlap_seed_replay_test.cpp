// Replays the IrLAP fuzz target's seeds: every frame type the classifier
// knows, in the machine states that take it, each whole and cut short at
// every length. With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are
// also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <vector>

#include "irlap_fuzz.h"
#include "seed_replay.h"

namespace irlap_seed_replay_test {

using Bytes = std::vector<std::uint8_t>;

// Lays out two addresses low byte first: 0x0A0B0C0D becomes 0D 0C 0B 0A.
Bytes addresses(std::uint32_t a, std::uint32_t b) {
    Bytes r;
    for (const std::uint32_t v : {a, b})
        for (int i = 0; i < 4; ++i) r.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return r;
}
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds every combination of start state, frame and cut length; the first two bytes of a seed are
// the target's settings, the rest is the frame.
std::vector<Bytes> seeds() {
    // `own` has to equal the address irlap_fuzz_one() gives the station, or the frames addressed
    // to it would be another station's.
    const std::uint32_t own = 0x11223344, peer = 0x0A0B0C0D;
    const Bytes params{0x01, 0x02, 0x3E, 0x00, 0x82, 0x01, 0x04, 0x83, 0x01, 0x3F, 0x84, 0x01, 0x01,
                       0x85, 0x01, 0x80, 0x86, 0x01, 0x02, 0x08, 0x01, 0x03};
    const std::vector<Bytes> frames = {
        {0x55, 0x11},
        {0x54, 0x15},
        {0x55, 0x10, 0x80, 0x01, 0x01, 0x00},
        {0x54, 0x32, 0x02, 0x03, 0x40},
        cat(cat({0xFF, 0x3F, 0x01}, addresses(peer, 0xFFFFFFFF)), {0x01, 0x02, 0x00}),
        cat(cat({0xFF, 0x3F, 0x01}, addresses(peer, 0xFFFFFFFF)), {0x01, 0xFF, 0x00, 0x84, 0x20, 0x00, 'P', 'C'}),
        cat(cat({0xFE, 0xBF, 0x01}, addresses(peer, own)), {0x01, 0x03, 0x00, 0x04, 0x00, 'P', 'e', 'e', 'r'}),
        cat(cat(cat({0xFF, 0x93}, addresses(peer, own)), {0x54}), params),
        cat(cat({0x54, 0x73}, addresses(peer, own)), params),
        {0x55, 0x93},
        {0x55, 0x53},
        {0x54, 0x97, 0x00, 0x00, 0x00},
        cat(cat({0xFF, 0xF3}, addresses(peer, 0xFFFFFFFF)), {0xA5, 0x3C, 0x01}),
        {0xFE, 0xF3, 0x01, 0x02},
        {0x55, 0xF3, 0x01, 0x02, 0x03},
        {0xFF, 0xFF, 0xFF, 0xFF},
        {0xFF, 0x13, 0x70, 0x70, 0x01},
        {0x55, 0xB3},
    };
    std::vector<Bytes> out;
    // The low two bits are the role, the rest an index into the target's state table: 0x06 is role
    // 2 and index 1, which is state 8.
    for (const std::uint8_t state_byte : {0x00, 0x06, 0x0A, 0x0E, 0x12, 0x1A, 0x1E, 0x22}) {
        for (const Bytes& f : frames) {
            // Runs from the empty frame to the whole one, so a two-byte frame gives three seeds.
            for (std::size_t n = 0; n <= f.size(); ++n) {
                // 0x54 becomes the connection address, matching the frames that start with 0x54 or
                // 0x55.
                Bytes s{0x54, state_byte};
                s.insert(s.end(), f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
                out.push_back(s);
            }
        }
    }
    return out;
}

TEST(IrlapFuzzSeeds, ReplayWithoutFault) {
    const std::vector<Bytes> all = seeds();
    // The callback returns 1 per seed, so the total is the number of seeds replayed.
    const unsigned runs = fuzz_seeds_replay(all, "irlap", [](const std::uint8_t* d, std::size_t n) {
        irlap_fuzz_one(d, n);
        return 1;
    });
    EXPECT_EQ(runs, all.size());
}

}  // namespace irlap_seed_replay_test
