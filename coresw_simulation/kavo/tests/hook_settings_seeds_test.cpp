// Replays the settings-file fuzz target's seeds: saved files of every shape,
// short and damaged ones, signs, white space, huge numbers, each whole and
// cut short at every length. With R740_WRITE_FUZZ_SEEDS set to a folder the
// seeds are also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fuzz/hook_settings_fuzz.h"
#include "seed_replay.h"

namespace {

std::vector<std::string> Seeds() {
    std::string zeros, mixed, spaced;
    for (int i = 0; i < 71; ++i) {
        zeros += "0,";
        mixed += std::to_string(i % 4 == 0 ? 1 : i) + ",";
        spaced += " \t" + std::to_string(i & 1) + " ,\n";
    }
    const std::vector<std::string> whole = {zeros, mixed, spaced, zeros + zeros, "1,0,x,1,", "-1,+2,--3,",
                                            "4294967296,99999999999999999999,", ",,,", "1"};
    std::vector<std::string> out;
    for (const std::string& w : whole)
        for (std::size_t n = 0; n <= w.size(); ++n) out.push_back(w.substr(0, n));
    return out;
}

TEST(HookSettingsSeeds, EverySeedReadsAtMostSeventyOneValues) {
    const std::vector<std::string> seeds = Seeds();
    const unsigned total = fuzz_seeds_replay(seeds, "hook_settings", [](const char* data, std::size_t size) {
        return HookSettingsFuzzOne(reinterpret_cast<const std::uint8_t*>(data), size);
    });
    EXPECT_GT(total, 0u);
    int values[KAVO_TRACE_FLAG_COUNT];
    EXPECT_EQ(kavo_hook_settings_parse(seeds[seeds.size() - 1].data(), 1, values), 1u);
}

}  // namespace
