// Replays the link-message rebuilder's fuzz seeds (the files of
// fuzz/seeds): no crash, nothing left allocated, and the well-formed ones
// deliver their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "irzn_fuzz.h"
#include "link_edges_fake.h"

namespace irzn_seed_test {

// Replays each seed file by name and checks the number of messages it delivers.
TEST(IrznFuzzSeeds, ReplayWithoutFaults) {
    // install() sets up phone memory on its first call, so that blocks can be counted below;
    // uninstall() then puts the real edges back before the seeds run.
    edges_fake::install();
    edges_fake::uninstall();
    // Keyed by file name. The whole map is compared, so a seed file missing from the folder or
    // added without an entry here fails the test too.
    const std::map<std::string, unsigned> expected = {
        {"one_sdu", 1},     {"header_split", 1}, {"byte_by_byte", 1},      {"two_back_to_back", 2},
        {"length_zero", 1}, {"length_five", 1},  {"length_past_total", 1}, {"own_device", 0},
        {"long_message", 1}, {"empty_sdus", 1}};
    std::map<std::string, unsigned> got;
    const std::uint32_t blocks = edges_fake::live_blocks();
    for (const auto& entry : std::filesystem::directory_iterator(IRZN_FUZZ_SEEDS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        got[entry.path().filename().string()] = irzn_fuzz_one(bytes.data(), bytes.size());
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(edges_fake::live_blocks(), blocks);
}

}  // namespace irzn_seed_test
