// The GSM call server's fuzz entry under the regular sanitizer build: a set-up
// of every mode and number kind in every state, then a fixed series of
// pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gsm_call_server_fuzz_entry.h"

namespace gsm_call_server_fuzz_replay_test {

namespace {

TEST(GsmCallServerFuzzReplay, SetUpsInEveryStateAndPseudoRandomInputsRunClean) {
    for (unsigned flags = 0; flags < 8; ++flags) {
        for (unsigned calls = 0; calls < 9; calls += 4) {
            for (std::uint8_t mode = 0; mode < 14; ++mode) {
                // flags, calls (state, mode, from network each), ids, then a
                // set-up of "112" and of "0123" and network events.
                std::vector<std::uint8_t> in = {static_cast<std::uint8_t>(flags), static_cast<std::uint8_t>(calls)};
                for (unsigned c = 0; c < calls; ++c) in.insert(in.end(), {static_cast<std::uint8_t>(c), 5, 0});
                in.insert(in.end(), {1, 0, 0});
                in.insert(in.end(), {0, 0, 10, 0, 1, 3, 0, '1', 0, '1', 0, '2', mode, 0});
                in.insert(in.end(), {1, 0, 11, 0, 1, 4, 0, '0', 0, '1', 0, '2', 0, '3', mode, 0});
                in.insert(in.end(), {3, 2, 1, 3, 4, 1, 17, 3, 6, 2, 3, 1, 1});
                ASSERT_EQ(gsm_call_server_fuzz_one(in.data(), in.size()), 0);
            }
        }
    }
    std::mt19937 random(740);
    std::vector<std::uint8_t> input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(random() % 300);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(gsm_call_server_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace gsm_call_server_fuzz_replay_test
