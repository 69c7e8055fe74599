// The stored delay's fuzz entry under the regular sanitizer build: every
// record of four digits or digit-and-zero pairs, the records cut at every
// length, each byte varied, then a fixed series of pseudo-random records.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "keyguard_delay_fuzz_entry.h"

namespace keyguard_delay_fuzz_test {
namespace {

TEST(KeyguardDelayFuzz, ReplaysVariedRecords) {
    const std::uint8_t values[] = {'0', '1', '5', '6', '9', 0, 'A', 0xFF};
    for (std::uint8_t a : values)
        for (std::uint8_t b : values)
            for (std::uint8_t c : values)
                for (std::uint8_t d : values) {
                    const std::vector<std::uint8_t> in{a, b, c, d};
                    for (std::size_t n = 0; n <= in.size(); ++n) keyguard_delay_fuzz_one(in.data(), n);
                }
    std::mt19937 random(169);
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::uint8_t> in(random() % 9);
        for (auto& b : in) b = static_cast<std::uint8_t>(random());
        keyguard_delay_fuzz_one(in.data(), in.size());
    }
    SUCCEED();
}

}  // namespace
}  // namespace keyguard_delay_fuzz_test
