// The layout fuzz target's seeds, whole and cut short, and a hundred
// inputs made from them by flipping bytes: each runs to its end and leaves
// no phone memory in use.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "layout_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::pair<std::string, Bytes>> Seeds() {
    std::vector<std::pair<std::string, Bytes>> out;
    for (const auto& entry : std::filesystem::directory_iterator(R740_LAYOUT_SEED_DIR)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out.emplace_back(entry.path().filename().string(),
                         Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return out;
}

class LayoutSeeds : public lt::LayoutTest {};

TEST_F(LayoutSeeds, EverySeedWholeAndCutShort) {
    const auto seeds = Seeds();
    ASSERT_GE(seeds.size(), 8u);
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        layout_fuzz_one(bytes.data(), bytes.size());
        for (std::size_t n = 0; n < bytes.size(); n += 7) layout_fuzz_one(bytes.data(), n);
    }
}

TEST_F(LayoutSeeds, FlippedBytes) {
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (const auto& [name, bytes] : Seeds()) {
        SCOPED_TRACE(name);
        for (int round = 0; round < 12; ++round) {
            Bytes copy = bytes;
            for (int k = 0; k < 3; ++k) copy[next() % copy.size()] = static_cast<std::uint8_t>(next());
            layout_fuzz_one(copy.data(), copy.size());
        }
    }
}

}  // namespace
