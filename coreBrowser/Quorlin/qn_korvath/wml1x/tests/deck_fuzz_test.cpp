// The deck fuzz target's seeds replayed: every seed whole (each shows its
// card, but the guarded deck opened first) and cut short, then with bytes
// changed, through the content handler's deck response with every box
// worked by the keys (inputs typed into, selects' lists picked from) and
// every element activated; phone memory in use afterwards as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "browser_seeds.h"
#include "browser_test_support.h"
#include "deck_fuzz.h"
#include "rz_system_timer_ujx.h"
#include "rz_wbxml_dictionary.h"

namespace deck_fuzz_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// By name: the replay walks them in a fixed order.
std::vector<std::pair<std::string, Bytes>> Seeds() {
    auto out = bt::ReadSeeds(R740_WML_SEED_DIR);
    std::sort(out.begin(), out.end());
    return out;
}

class WmlDeckSeeds : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        RZ_WBXML_Dictionary_registerBrowserDictionaries();
        RZ_System_UJXTimer_ResetForTest();
        RZ_System_UJXTimer_SetNoFrameworkForTest(true);
        // The WAE context lives as long as the browser.
        wml_deck_fuzz_one(nullptr, 0);
        TakeBaseline();
    }
    void TearDown() override {
        RZ_System_UJXTimer_SetNoFrameworkForTest(false);
        bt::BrowserLeakTest::TearDown();
    }
};

TEST_F(WmlDeckSeeds, EverySeedWholeAndCutShort) {
    const auto seeds = Seeds();
    ASSERT_GE(seeds.size(), 8u);
    const std::size_t cards = wml_deck_fuzz_cards(), activations = wml_deck_fuzz_activations();
    const std::size_t editors = wml_deck_fuzz_editors(), lists = wml_deck_fuzz_lists();
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        const std::size_t before = wml_deck_fuzz_cards();
        wml_deck_fuzz_one(bytes.data(), bytes.size());
        // The guarded deck's access element refuses it when it is opened
        // first; every other seed shows its card.
        if (name.rfind("access.", 0) == 0) {
            EXPECT_EQ(wml_deck_fuzz_status(), 144u);
        } else {
            EXPECT_EQ(wml_deck_fuzz_cards(), before + 1) << "the whole seed shows its card (" << wml_deck_fuzz_status() << ")";
        }
        for (std::size_t n = 0; n < bytes.size(); n += 23) wml_deck_fuzz_one(bytes.data(), n);
    }
    EXPECT_GT(wml_deck_fuzz_activations(), activations + seeds.size()) << "the seeds' elements were activated";
    EXPECT_GE(wml_deck_fuzz_cards(), cards + seeds.size() - 2);
    // boxes.wml and selects.wml have inputs and selects: the select key
    // opened their editors and lists.
    EXPECT_GE(wml_deck_fuzz_editors(), editors + 4);
    EXPECT_GE(wml_deck_fuzz_lists(), lists + 4);
}

// Decks the fuzzer found: each leaves phone memory as it was.
TEST_F(WmlDeckSeeds, Findings) {
    const auto findings = bt::ReadSeeds(R740_WML_FINDINGS_DIR);
    ASSERT_FALSE(findings.empty());
    for (const auto& [name, bytes] : findings) {
        SCOPED_TRACE(name);
        const std::uint32_t before = bt::LiveBlocks();
        wml_deck_fuzz_one(bytes.data(), bytes.size());
        EXPECT_EQ(bt::LiveBlocks(), before);
    }
}

TEST_F(WmlDeckSeeds, FlippedBytes) {
    const auto seeds = Seeds();
    ASSERT_FALSE(seeds.empty());
    std::uint32_t state = 7301;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (int i = 0; i < 64; ++i) {
        Bytes bytes = seeds[i % seeds.size()].second;
        for (int k = 0; k < 5; ++k) bytes[(next() >> 8) % bytes.size()] = static_cast<std::uint8_t>(next() >> 16);
        wml_deck_fuzz_one(bytes.data(), bytes.size());
    }
}

}  // namespace

}  // namespace deck_fuzz_test
