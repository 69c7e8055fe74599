// The layout fuzz target's seeds, whole and cut short, and a hundred
// inputs made from them by flipping bytes: each runs to its end and leaves
// no phone memory in use.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser_seeds.h"
#include "layout_fixture.h"
#include "layout_fuzz.h"

namespace fuzz_seed_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::pair<std::string, Bytes>> Seeds() { return bt::ReadSeeds(R740_LAYOUT_SEED_DIR); }

class LayoutSeeds : public lt::LayoutTest {};

TEST_F(LayoutSeeds, EverySeedWholeAndCutShort) {
    const auto seeds = Seeds();
    ASSERT_GE(seeds.size(), 8u);
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        layout_fuzz_one(bytes.data(), bytes.size());
        bt::RunCutShort(bytes, 7, layout_fuzz_one);
    }
}

TEST_F(LayoutSeeds, FlippedBytes) {
    bt::FlipSequence numbers(12345);
    for (const auto& [name, bytes] : Seeds()) {
        SCOPED_TRACE(name);
        bt::RunFlipped(bytes, 12, 3, numbers, layout_fuzz_one);
    }
}

}  // namespace

}  // namespace fuzz_seed_test
