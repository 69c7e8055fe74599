// The intake fuzz target's seeds through its entry, in one started phone as
// the fuzz target runs them: the entry aborts on a failed check, which ends
// the phone's process and fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "versit_harness.h"
#include "versit_intake_fuzz_entry.h"

namespace {

std::vector<std::filesystem::path> Seeds() {
    std::vector<std::filesystem::path> seeds;
    for (const auto& e : std::filesystem::directory_iterator(VERSIT_INTAKE_SEEDS))
        if (e.is_regular_file()) seeds.push_back(e.path());
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

void AllSeeds() {
    versit_intake_fuzz_setup();
    for (const auto& path : Seeds()) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "seed %s\n", path.filename().c_str());
        versit_intake_fuzz_one(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

TEST(VersitIntakeFuzzReplay, SeedsPass) {
    ASSERT_GE(Seeds().size(), 4u);
    EXPECT_EQ(vsh::run(AllSeeds, 240000), 0);
}

}  // namespace
