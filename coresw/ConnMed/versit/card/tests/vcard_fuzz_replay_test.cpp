// The vCard fuzz entry under the regular sanitizer build: its seed cards
// (fuzz/seeds) cut short at every length, then pseudo-random mutations of
// them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "os_mem_ready.h"
#include "vcard_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A seed that cannot be opened gives an empty vector and no error here; the size check in the test
// is what stops the run.
Bytes Seed(const char* name) {
    std::ifstream in(std::string(VCARD_FUZZ_SEEDS) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(VcardFuzzReplay, SeedsCutShortAndMutatedRunClean) {
    os_mem_ready_once();
    // A fixed start value makes the mutations the same in each run, so a failing input comes back.
    // The three seeds share one generator: changing the list or the counts changes the later
    // inputs.
    std::mt19937 random(164);
    for (const char* name : {"card21", "card30", "charsets"}) {
        const Bytes seed = Seed(name);
        ASSERT_GT(seed.size(), 10u) << name;
        for (std::size_t n = 1; n <= seed.size(); ++n) ASSERT_EQ(vcard_fuzz_one(seed.data(), n), 0);
        for (int i = 0; i < 400; ++i) {
            Bytes input = seed;
            const int edits = 1 + static_cast<int>(random() % 8);
            for (int e = 0; e < edits; ++e) {
                // The remainder needs a size above zero, which the refill after each edit keeps;
                // `at` then names an existing byte, as erase requires.
                const std::size_t at = random() % input.size();
                switch (random() % 3) {
                case 0: input[at] = static_cast<std::uint8_t>(random()); break;
                case 1: input.insert(input.begin() + static_cast<long>(at), static_cast<std::uint8_t>(";:=\\\r\n"[random() % 6])); break;
                default: input.erase(input.begin() + static_cast<long>(at)); break;
                }
                if (input.empty()) input.push_back(0);
            }
            ASSERT_EQ(vcard_fuzz_one(input.data(), input.size()), 0);
        }
    }
}

}  // namespace
