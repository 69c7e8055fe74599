// The fuzz target's seeds, whole and cut short, and inputs made from them
// by flipping bytes: each runs to its end and leaves no phone memory in
// use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "css_fuzz.h"
#include "css_test_support.h"

namespace {

std::vector<std::pair<std::string, ct::Bytes>> Seeds() {
    std::vector<std::pair<std::string, ct::Bytes>> out;
    for (const auto& entry : std::filesystem::directory_iterator(R740_CSS_SEED_DIR)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out.emplace_back(entry.path().filename().string(),
                         ct::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // Directory order is unspecified; sorting by name makes the seed picked for each round below
    // the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

class CssSeeds : public ct::CssTest {};

TEST_F(CssSeeds, EverySeedWholeAndCutShort) {
    const auto seeds = Seeds();
    ASSERT_GE(seeds.size(), 6u);
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        css_fuzz_one(bytes.data(), bytes.size());
        // Prefixes of 0, 11, 22 bytes and so on, the empty input among them.
        for (std::size_t n = 0; n < bytes.size(); n += 11) css_fuzz_one(bytes.data(), n);
    }
}

TEST_F(CssSeeds, FlippedBytes) {
    const auto seeds = Seeds();
    // A fixed start makes the changed bytes repeatable. The multiplication wraps at 32 bits, and
    // the shifts below drop the low bits, which have short periods in such a generator.
    std::uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (int i = 0; i < 60; ++i) {
        ct::Bytes bytes = seeds[i % seeds.size()].second;
        // The position is taken modulo the size, which must not be 0.
        if (bytes.empty()) continue;
        for (int k = 0; k < 4; ++k) bytes[(next() >> 8) % bytes.size()] = static_cast<std::uint8_t>(next() >> 16);
        css_fuzz_one(bytes.data(), bytes.size());
    }
}

}  // namespace
