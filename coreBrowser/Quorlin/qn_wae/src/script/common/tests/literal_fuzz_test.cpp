// The literal fuzz target's seeds replayed: each seed whole, cut short at
// every byte and with bytes flipped, through the parsers, the quoted-literal
// reader and the formatter; every promise kept and no phone memory left in
// use.
#include <gtest/gtest.h>

#include <algorithm>

#include "browser_seeds.h"
#include "browser_test_support.h"
#include "literal_fuzz.h"
#include "script_value_support.h"

namespace literal_fuzz_test {

namespace {

using LiteralFuzzSeeds = st::ScriptLeakTest;

TEST_F(LiteralFuzzSeeds, EverySeedWholeCutShortAndFlipped) {
    auto seeds = bt::ReadSeeds(R740_WMLS_LITERAL_SEED_DIR);
    std::sort(seeds.begin(), seeds.end());
    ASSERT_GE(seeds.size(), 10u);
    bt::FlipSequence numbers(7411);
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(wmls_literal_fuzz_one(bytes.data(), bytes.size()));
        bt::RunCutShort(bytes, 1, [](const std::uint8_t* data, std::size_t n) {
            EXPECT_TRUE(wmls_literal_fuzz_one(data, n)) << n << " bytes";
        });
        bt::RunFlipped(bytes, 16, 2, numbers, [](const std::uint8_t* data, std::size_t n) {
            EXPECT_TRUE(wmls_literal_fuzz_one(data, n)) << std::string(data, data + n);
        });
    }
}

}  // namespace

}  // namespace literal_fuzz_test
