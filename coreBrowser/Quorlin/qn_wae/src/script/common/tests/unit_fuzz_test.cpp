// The seeds of the reader's and the argument list's fuzz targets replayed:
// every unit seed, Tessaly's and Kannel's compilations of the compiler's
// corpus among them, is accepted whole and is then cut short and changed
// byte by byte; the argument lists likewise. Phone memory in use
// afterwards as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "browser_seeds.h"
#include "browser_test_support.h"
#include "unit_fuzz.h"

namespace unit_fuzz_test {

namespace {

std::vector<std::pair<std::string, bt::SeedBytes>> Seeds(const char* folder) {
    auto out = bt::ReadSeeds(folder);
    std::sort(out.begin(), out.end());
    return out;
}

class ScriptFuzzSeeds : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        script_fuzz_prepare();
        TakeBaseline();
    }
};

TEST_F(ScriptFuzzSeeds, UnitsWholeCutShortAndChanged) {
    const auto seeds = Seeds(R740_SCRIPT_UNIT_SEED_DIR);
    ASSERT_GE(seeds.size(), 20u);
    bt::FlipSequence numbers(7411);
    int accepted = 0;
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(script_unit_fuzz_one(bytes.data(), bytes.size())) << "the whole seed reads and verifies";
        bt::RunCutShort(bytes, 7, [&](const std::uint8_t* data, std::size_t n) {
            // A unit cut short is never whole.
            EXPECT_FALSE(script_unit_fuzz_one(data, n)) << n;
        });
        bt::RunFlipped(bytes, 24, 3, numbers, [&](const std::uint8_t* data, std::size_t n) {
            if (script_unit_fuzz_one(data, n)) ++accepted;
        });
    }
    EXPECT_GT(accepted, 0) << "some changed units are still units";
}

TEST_F(ScriptFuzzSeeds, ArgumentLists) {
    const auto seeds = Seeds(R740_SCRIPT_ARGLIST_SEED_DIR);
    ASSERT_GE(seeds.size(), 8u);
    bt::FlipSequence numbers(9);
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        EXPECT_EQ(script_arglist_fuzz_one(bytes.data(), bytes.size()), name != "bad.txt");
        bt::RunCutShort(bytes, 1, [&](const std::uint8_t* data, std::size_t n) { script_arglist_fuzz_one(data, n); });
        bt::RunFlipped(bytes, 32, 2, numbers,
                       [&](const std::uint8_t* data, std::size_t n) { script_arglist_fuzz_one(data, n); });
    }
}

}  // namespace

}  // namespace unit_fuzz_test
