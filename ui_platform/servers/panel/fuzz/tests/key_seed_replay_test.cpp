// Replays the key fuzz target's seeds: key and roller sub-blocks of the
// keyboard's indication and the accessory's key states, each whole and cut
// short at every length. With R740_WRITE_FUZZ_SEEDS set to a folder the
// seeds are also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "key_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> Seeds() {
    const std::vector<Bytes> whole = {
        {2, 0, 0x00, 0, 1, 1, 8, 0x00, '5', 1, 0, 0, 0},       // '5' pressed, keys enabled
        {2, 0, 0x00, 0, 1, 1, 8, 0xE0, 0x02, 0, 0, 0, 0},      // a modifier released
        {0, 0, 0x00, 0, 1, 1, 8, 0xE0, 0x01, 3, 0, 0, 0},      // 0xE001 after a long press, keys off
        {2, 0, 0x00, 0, 9, 0, 4, 1, 200},                      // a roller of 200 steps
        {2, 0, 0x00, 0, 1, 7, 8, 0x00, '1', 1, 0, 0, 0},       // an unknown sub-block
        {3, 0, 0x15, 3, 0},                                    // accessory: pressed and long press
        {1, 0, 0x15, 0, 0},                                    // accessory: released
    };
    std::vector<Bytes> out;
    for (const Bytes& w : whole) {
        for (std::size_t n = 1; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

TEST(PanelKeyFuzzSeeds, ReplayWithoutFaults) {
    const std::vector<Bytes> seeds = Seeds();
    const char* folder = std::getenv("R740_WRITE_FUZZ_SEEDS");
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        panel_key_fuzz_one(seeds[i].data(), seeds[i].size());
        if (!folder) continue;
        const std::string path = std::string(folder) + "/key_" + std::to_string(i);
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
            std::fclose(f);
        }
    }
}

}  // namespace
