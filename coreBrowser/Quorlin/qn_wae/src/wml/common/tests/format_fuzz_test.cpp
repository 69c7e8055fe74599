// The format masks fuzz target's seeds replayed: each goes through every
// check of the target whole, cut short and with bytes changed.
#include "format_fuzz.h"

#include <gtest/gtest.h>

#include "browser_seeds.h"

namespace format_fuzz_test {

namespace {

TEST(WmlFormatSeeds, EachSeedWholeCutShortAndFlipped) {
    const auto seeds = bt::ReadSeeds(R740_FORMAT_FUZZ_DIR "/format_seeds");
    ASSERT_GE(seeds.size(), 10u);
    bt::FlipSequence numbers(7501);
    int accepted = 0;
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        accepted += format_fuzz_one(bytes.data(), bytes.size());
        bt::RunCutShort(bytes, 1, [](const std::uint8_t* data, std::size_t size) { format_fuzz_one(data, size); });
        bt::RunFlipped(bytes, 64, 2, numbers,
                       [](const std::uint8_t* data, std::size_t size) { format_fuzz_one(data, size); });
    }
    EXPECT_GT(accepted, 0);
}

}  // namespace

}  // namespace format_fuzz_test
