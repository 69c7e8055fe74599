// The number reader's fuzz entry under the regular sanitizer build: every
// base over texts at and around the limits, then pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "payload_number_fuzz_entry.h"

namespace payload_number_fuzz_replay_test {
namespace {

// Feeds the fuzz entry inputs whose first byte is the base and whose remaining bytes are the text,
// first from a fixed table and then from a generator, and expects 0 for each.
TEST(PayloadNumberFuzzReplay, LimitsInEveryBaseAndPseudoRandomInputsRunClean) {
    const std::vector<std::string> texts = {
        "", "0", "F", "FF", "ff", "4294967295", "4294967296", "FFFFFFFF", "100000000", "11111111111111111111111111111111",
        "100000000000000000000000000000000", "ZZ", "12 ", "-1", "0000000000000000000000000000000009",
    };
    for (int base = 0; base < 256; ++base) {
        for (const std::string& text : texts) {
            std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(base)};
            input.insert(input.end(), text.begin(), text.end());
            ASSERT_EQ(payload_number_fuzz_one(input.data(), input.size()), 0);
        }
    }
    // The fixed seed makes every run produce the same inputs, so a failure can be repeated.
    std::mt19937 random(740);
    const std::string alphabet = "0123456789ABCDEFabcdefG /:@";
    std::vector<std::uint8_t> input;
    for (int i = 0; i < 20000; ++i) {
        input.resize(random() % 40);
        for (auto& b : input) {
            b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : alphabet[random() % alphabet.size()]);
        }
        // The alphabet starts at the space, 32, so small bases would otherwise come only from the
        // raw bytes. Half of the inputs that aren't empty get a base from 0 to 16 here.
        if (!input.empty() && random() % 2) input[0] = static_cast<std::uint8_t>(random() % 17);
        ASSERT_EQ(payload_number_fuzz_one(input.data(), input.size()), 0);
    }
    ASSERT_EQ(payload_number_fuzz_one(nullptr, 0), 0);
}

}  // namespace

}  // namespace payload_number_fuzz_replay_test
