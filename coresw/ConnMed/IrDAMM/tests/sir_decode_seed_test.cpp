// Replays the SIR decoder fuzz target's seeds: encoded frames (with extra
// BOFs, escapes, small capacities), each cut short at every length and with
// a flipped byte. With R740_WRITE_FUZZ_SEEDS set the seeds are written there.
#include <gtest/gtest.h>

#include <vector>

#include "seed_replay.h"
#include "sir_decode_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> Seeds(unsigned* whole) {
    const std::vector<Bytes> frames = {
        {0x03, 0x93},
        {0xFF, 0x3F, 0x01, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x7D, 0xC0, 0xC1, 0x7D, 0x00},
        Bytes(40, 0xC1),
    };
    std::vector<Bytes> out;
    *whole = 0;
    for (const Bytes& f : frames) {
        for (std::uint8_t extra : {0, 3}) {
            Bytes framed(extra + 2 * (f.size() + 2) + 2);
            framed.resize(sir_frame_encode(extra, f.data(), framed.data(), static_cast<std::uint16_t>(f.size())));
            for (std::size_t n = 0; n <= framed.size(); ++n) {
                Bytes s = {0};
                s.insert(s.end(), framed.begin(), framed.begin() + static_cast<std::ptrdiff_t>(n));
                out.push_back(s);
            }
            ++*whole;
            Bytes flipped = {0};
            flipped.insert(flipped.end(), framed.begin(), framed.end());
            flipped[flipped.size() / 2] ^= 0x04;
            out.push_back(flipped);
            // A capacity exactly the data and FCS, and one short.
            Bytes tight = {static_cast<std::uint8_t>(f.size() + 2)};
            tight.insert(tight.end(), framed.begin(), framed.end());
            out.push_back(tight);
            ++*whole;
            tight[0] = static_cast<std::uint8_t>(f.size() + 1);
            out.push_back(tight);
        }
    }
    return out;
}

}  // namespace

TEST(IrdaSirDecodeSeeds, ReplayWithoutFaults) {
    unsigned whole = 0;
    const std::vector<Bytes> seeds = Seeds(&whole);
    // Only the whole frames (and those at their exact capacity) decode; a
    // cut or flipped one never does.
    EXPECT_EQ(fuzz_seeds_replay(seeds, "sir", sir_decode_fuzz_one), whole);
}
