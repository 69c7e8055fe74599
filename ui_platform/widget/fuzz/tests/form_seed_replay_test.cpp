// Replays the input-format fuzz target's seeds: masks of every code, codes
// at the end with nothing after them, fixed characters, long masks; each
// whole and cut short at every length (also in the middle of a unit). With
// R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also written there.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "form_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Units(const std::u16string& s) {
    Bytes out;
    for (char16_t c : s) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

TEST(FormFuzzSeeds, ReplayWithoutFaults) {
    const std::vector<Bytes> whole = {
        Units(u"\uF6F2\uF6F2\uF6F2\uF6F8-\uF6F2\uF6F2\uF6F2\uF6F2"),
        Units(u"\uF6F0\uF6F1"),
        Units(u"\uF6F7\uF6F6"),
        Units(u"\uF6F3\uF6F4\uF6F5\uF6F6\uF6F9\uF6F7"),
        Units(u"\uF6F2\uF6F8"),
        Units(u"\uF6F7\uF6F7\uF6F8\uF6F8Z\uF6F7Q"),
        Units(std::u16string(300, u'\uF6F9')),
    };
    std::vector<Bytes> seeds;
    for (const Bytes& w : whole)
        for (std::size_t n = 0; n <= w.size(); ++n) seeds.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    const unsigned positions = fuzz_seeds_replay(seeds, "form", form_fuzz_one);
    EXPECT_GT(positions, 100u);
}

}  // namespace
