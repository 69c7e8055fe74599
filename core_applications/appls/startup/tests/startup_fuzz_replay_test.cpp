// Replays the start-up presentation's fuzz seeds: the main road to the
// picture and both texts, the quiet mode, the late security state, the
// missing info and the empty items; each whole and cut short at every
// length.
#include <gtest/gtest.h>

#include <vector>

#include "startup_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Step(Bytes& s, std::uint8_t which, const Bytes& payload) {
    s.push_back(which);
    s.push_back(static_cast<std::uint8_t>(payload.size()));
    s.insert(s.end(), payload.begin(), payload.end());
}

std::vector<Bytes> Seeds() {
    const Bytes self{0, 1, 0}, state5{0, 0x12, 5, 0, 0, 0, 0, 0}, state7{0, 0x12, 7, 0, 0, 0, 0, 0},
        event5{0, 0x10, 5, 99, 0, 0, 0, 0}, info{0, 8, 0, 1, 0x48, 8, 0, 0, 0, 'A'},
        info_missing{0, 8, 0, 1, 0x48, 8, 0, 0, 0, 0x20}, picture{0, 3, 37, 0, 0, 0, 0, 7},
        empty37{0, 3, 37, 0, 0, 0, 0, 0}, empty16{0, 3, 16, 0}, text16{0, 3, 16, 0, 'H', 0, 'i', 0, 0, 0},
        text1{0, 3, 1, 0, 'O', 0, 'k', 0}, acc{0, 0x11, 0, 0};
    std::vector<Bytes> out;
    Bytes s;
    // The main road: picture, next, item 1, end.
    for (auto [w, p] : std::vector<std::pair<std::uint8_t, Bytes>>{
             {4, self}, {1, state5}, {6, {5}}, {2, info}, {5, picture}, {7, {0}}, {7, {5}}, {7, {1}}, {5, text1},
             {7, {0}}, {7, {1}}})
        Step(s, w, p);
    out.push_back(s);
    // Late security state, missing info, empty picture, item 16 shown.
    s.clear();
    for (auto [w, p] : std::vector<std::pair<std::uint8_t, Bytes>>{
             {4, self}, {1, state7}, {0, event5}, {6, {5}}, {2, info_missing}, {6, {5}}, {5, empty37}, {5, text16},
             {7, {0}}, {7, {5}}, {7, {1}}, {5, empty16}})
        Step(s, w, p);
    out.push_back(s);
    // Both empty: the accessory request, then item 1.
    s.clear();
    for (auto [w, p] : std::vector<std::pair<std::uint8_t, Bytes>>{
             {4, self}, {1, state5}, {6, {5}}, {2, info}, {5, empty37}, {5, empty16}, {3, acc}, {5, text1}, {7, {0}},
             {7, {1}}})
        Step(s, w, p);
    out.push_back(s);
    // The picture ended by the end key.
    s.clear();
    for (auto [w, p] : std::vector<std::pair<std::uint8_t, Bytes>>{
             {4, self}, {1, state5}, {6, {5}}, {2, info}, {5, picture}, {7, {0}}, {7, {2}}, {7, {1}}})
        Step(s, w, p);
    out.push_back(s);
    // The quiet start-up mode.
    s.clear();
    for (auto [w, p] : std::vector<std::pair<std::uint8_t, Bytes>>{{4 | 8, self}, {1, state5}, {6, {5}}})
        Step(s, w, p);
    out.push_back(s);
    return out;
}

TEST(StartupFuzzSeeds, EachSeedAndEveryCutRunsWithinItsBuffers) {
    for (const Bytes& seed : Seeds()) {
        EXPECT_GT(startup_fuzz_one(seed.data(), seed.size()), 0u);
        for (std::size_t n = 0; n < seed.size(); ++n) startup_fuzz_one(seed.data(), n);
        // Every message of the seed cut short inside its step.
        for (std::size_t at = 0; at + 1 < seed.size();) {
            Bytes cut = seed;
            if (cut[at + 1] > 0) {
                --cut[at + 1];
                cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(at + 2 + cut[at + 1]));
                startup_fuzz_one(cut.data(), cut.size());
            }
            at += 2 + seed[at + 1];
        }
    }
}

}  // namespace
