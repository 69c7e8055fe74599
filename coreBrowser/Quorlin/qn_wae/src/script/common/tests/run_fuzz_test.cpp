// The run fuzz target's seeds replayed: our test programs and the
// compiler's corpus, each compiled by Tessaly and by Kannel's wmlsc, run
// whole (every extern function ends within the budget), then changed byte
// by byte and run again as far as they still read and verify; an endless
// loop is cut off at the budget. Phone memory in use afterwards as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "browser_seeds.h"
#include "browser_test_support.h"
#include "engine_test_support.h"
#include "run_fuzz.h"
#include "scr_api.h"

namespace run_fuzz_test {

namespace {

std::vector<std::pair<std::string, bt::SeedBytes>> Seeds() {
    auto out = bt::ReadSeeds(R740_SCRIPT_RUN_SEED_DIR);
    for (auto& seed : bt::ReadSeeds(R740_SCRIPT_UNIT_SEED_DIR)) out.push_back(std::move(seed));
    std::sort(out.begin(), out.end());
    return out;
}

// What the target keeps for the browser's life is made first; every input
// then leaves the phone memory in use as it found it.
class ScriptRunFuzzSeeds : public bt::BrowserTest {
protected:
    void SetUp() override {
        bt::BrowserTest::SetUp();
        script_run_fuzz_prepare();
    }
    void TearDown() override {
        script_run_fuzz_release();
        bt::BrowserTest::TearDown();
    }
    // Runs the input and checks that it leaves no phone memory in use.
    static ScriptRunFuzzStats Run(const std::uint8_t* data, std::size_t size) {
        const std::uint32_t before = bt::LiveBlocks();
        const ScriptRunFuzzStats stats = script_run_fuzz_one(data, size);
        EXPECT_EQ(bt::LiveBlocks(), before) << "phone memory left in use";
        return stats;
    }
};

TEST_F(ScriptRunFuzzSeeds, EveryFunctionOfEverySeedRunsToItsEnd) {
    const auto seeds = Seeds();
    ASSERT_GE(seeds.size(), 30u);
    int functions = 0;
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        const ScriptRunFuzzStats stats = Run(bytes.data(), bytes.size());
        // The hand-made seeds of the reader include units without extern
        // functions worth calling; the compiled ones have some.
        if (name.rfind("kannel_", 0) == 0 || name.rfind("tessaly_", 0) == 0) EXPECT_GT(stats.functions, 0);
        EXPECT_EQ(stats.finished, stats.functions) << stats.cutOff << " cut off";
        functions += stats.functions;
    }
    EXPECT_GT(functions, 150);
}

TEST_F(ScriptRunFuzzSeeds, ChangedSeedsRunAsFarAsTheyVerify) {
    bt::FlipSequence numbers(2027);
    int ran = 0;
    for (const auto& [name, bytes] : Seeds()) {
        SCOPED_TRACE(name);
        bt::RunFlipped(bytes, 6, 2, numbers, [&](const std::uint8_t* data, std::size_t n) {
            ran += Run(data, n).functions;
        });
    }
    EXPECT_GT(ran, 0) << "some changed units still verify and run";
}

TEST_F(ScriptRunFuzzSeeds, AnEndlessLoopIsCutOffAtTheBudget) {
    const et::Bytes unit = et::Compile("extern function spin(n) { while (true) { n++; } }\n"
                                       "extern function done() { return 1; }\n");
    const ScriptRunFuzzStats stats = Run(unit.data(), unit.size());
    EXPECT_EQ(stats.functions, 2);
    EXPECT_EQ(stats.finished, 1);
    EXPECT_EQ(stats.cutOff, 1);
}

}  // namespace

}  // namespace run_fuzz_test
