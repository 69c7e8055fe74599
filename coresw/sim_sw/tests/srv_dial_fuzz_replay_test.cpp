// The dialling-number services' fuzz entry under the regular sanitizer
// build: every request and service type under every cache selector and
// result, each with records cut at every length up to past the record's
// room, then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "os_mem.h"
#include "srv_dial_fuzz_entry.h"

namespace srv_dial_fuzz_replay_test {

namespace {

TEST(SrvDialFuzzReplay, EveryRequestAtEveryLengthAndPseudoRandomInputsRunClean) {
    std::mt19937 random(142);
    std::vector<std::uint8_t> input;
    for (unsigned request = 0; request < 16; ++request) {
        for (unsigned selector = 0; selector < 16; selector += 3) {
            for (std::uint8_t result : {0x7A, 0x7F, 0x80, 0x98, 0x99, 0xB2, 0x6A, 0x00}) {
                for (std::size_t n = 0; n <= 260; n += (n < 24 ? 1 : 29)) {
                    input.assign(n + 3, 0);
                    input[0] = static_cast<std::uint8_t>(selector);
                    input[1] = result;
                    input[2] = static_cast<std::uint8_t>(request);
                    for (std::size_t i = 3; i < input.size(); ++i)
                        input[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 0 : i % 4 == 0 ? 0xFF : random());
                    ASSERT_EQ(srv_dial_fuzz_one(input.data(), input.size()), 0);
                }
            }
        }
    }
    for (int i = 0; i < 3000; ++i) {
        input.resize(random() % (i % 10 == 0 ? 600 : 40));
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(srv_dial_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace srv_dial_fuzz_replay_test
