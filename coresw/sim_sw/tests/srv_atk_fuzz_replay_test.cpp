// The toolkit services' fuzz entry under the regular sanitizer build: every
// message with every parked coding at every length up to past its fields,
// then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "srv_atk_fuzz_entry.h"

namespace srv_atk_fuzz_replay_test {

namespace {

TEST(SrvAtkFuzzReplay, EveryMessageAtEveryLengthAndPseudoRandomInputsRunClean) {
    std::mt19937 random(130);
    std::vector<std::uint8_t> input;
    for (unsigned pick = 0; pick < 19; ++pick) {
        for (unsigned flags = 0; flags < 32; flags += 5) {
            for (std::size_t n = 0; n <= 300; n += (n < 40 ? 1 : 37)) {
                input.assign(n + 2, 0);
                input[0] = static_cast<std::uint8_t>(pick);
                input[1] = static_cast<std::uint8_t>(flags);
                for (std::size_t i = 2; i < input.size(); ++i)
                    input[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 0 : i % 3 == 0 ? 0xFF : random());
                ASSERT_EQ(srv_atk_fuzz_one(input.data(), input.size()), 0);
            }
        }
    }
    for (int i = 0; i < 3000; ++i) {
        input.resize(random() % (i % 10 == 0 ? 600 : 60));
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(srv_atk_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace srv_atk_fuzz_replay_test
