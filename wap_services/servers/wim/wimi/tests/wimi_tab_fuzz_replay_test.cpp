// The card tables' fuzz entry under the regular sanitizer build: the default
// token under every answer choice, its files cut short at every length and
// with bytes changed, a status word put in place of every answer, then a
// fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "wimi_tab_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(WimiCardTablesFuzzReplay, TheDefaultTokenFillsTheTables) {
    for (std::uint8_t flags : {0, 1, 4, 5}) {
        const Bytes in = wimi_tab_fuzz_input(flags, wimi_tab_fuzz_default_files());
        EXPECT_EQ(wimi_tab_fuzz_one(in.data(), in.size()), 0);
        const WimiTabFuzzResult r = wimi_tab_fuzz_last();
        EXPECT_EQ(r.apps, 1) << int(flags);
        EXPECT_EQ(r.pins, 2);
        EXPECT_EQ(r.keys, 2);
        EXPECT_EQ(r.certs, 3);
    }
    // Without file sizes nothing is read.
    const Bytes in = wimi_tab_fuzz_input(2, wimi_tab_fuzz_default_files());
    EXPECT_EQ(wimi_tab_fuzz_one(in.data(), in.size()), 0);
    EXPECT_EQ(wimi_tab_fuzz_last().apps, 0);
}

TEST(WimiCardTablesFuzzReplay, FilesCutShortChangedAndPseudoRandomRunClean) {
    const auto defaults = wimi_tab_fuzz_default_files();
    for (std::size_t f = 0; f < defaults.size(); ++f) {
        for (std::size_t cut = 1; cut < defaults[f].size(); ++cut) {
            auto files = defaults;
            files[f].resize(cut);
            const Bytes in = wimi_tab_fuzz_input(static_cast<std::uint8_t>(cut & 5), files);
            ASSERT_EQ(wimi_tab_fuzz_one(in.data(), in.size()), 0);
        }
        for (std::size_t i = 0; i < defaults[f].size(); ++i) {
            for (std::uint8_t value : {0x00, 0x7F, 0x81, 0xFF}) {
                auto files = defaults;
                files[f][i] = value;
                const Bytes in = wimi_tab_fuzz_input(static_cast<std::uint8_t>(i & 5), files);
                ASSERT_EQ(wimi_tab_fuzz_one(in.data(), in.size()), 0);
            }
        }
    }
    for (int command = 1; command < 60; ++command) {
        for (std::uint16_t word : {0x6A82, 0x6E00, 0x6F00, 0x9000, 0x6300}) {
            Bytes in = wimi_tab_fuzz_input(static_cast<std::uint8_t>(command & 5), defaults);
            in[1] = static_cast<std::uint8_t>(command);
            in[2] = static_cast<std::uint8_t>(word >> 8);
            in[3] = static_cast<std::uint8_t>(word);
            ASSERT_EQ(wimi_tab_fuzz_one(in.data(), in.size()), 0);
        }
    }
    std::mt19937 random(150);
    for (int i = 0; i < 300; ++i) {
        Bytes in(4 + random() % 600);
        for (auto& b : in) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(wimi_tab_fuzz_one(in.data(), in.size()), 0);
    }
}

}  // namespace
