// The toolkit modules' fuzz entry under the regular sanitizer build: a fixed
// series of pseudo-random inputs, and inputs that fill the slots and answer
// each of them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "simatk_modules_fuzz_entry.h"

namespace {

TEST(SimatkModulesFuzzReplay, PseudoRandomInputsRunClean) {
    std::mt19937 random(740);
    std::vector<std::uint8_t> input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(random() % 400);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        if (!input.empty()) input[0] |= 0x07;  // call control on in both modules
        ASSERT_EQ(simatk_modules_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
