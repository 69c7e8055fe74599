// The call message codec's fuzz entry under the regular sanitizer build:
// well-formed messages of every kind, for every message id and raw length
// the first byte picks, cut short at every length; then a fixed series of
// pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "call_msg.h"
#include "call_msg_fuzz_entry.h"

namespace call_msg_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CallMsgFuzzReplay, EveryIdCutShortAndPseudoRandomInputsRunClean) {
    // Payloads whose byte 1 the pick replaces: the fixed parts with texts,
    // then sub-blocks of every kind the codec reads.
    const std::vector<Bytes> payloads = {
        {1, 0, 2, 0, '1', 0, '2', 5, 2, 0x01, 8, 0, 4, 0x12, 0x34, 0, 0, 0x04, 6, 1, 1, 0, 'A'},
        {0, 0, 1, 5, 2, 0, '0', 0, '1', 2, 0x03, 12, 0, 1, 2, 1, 0, 1, 0, 'p', 7, 0, 0x09, 8, 1, 2, 0, 7, 0, 0},
        {0, 0, 1, 12, 0, 0, 1, 0, 'p', 1, 0x08, 10, 0, 1, 1, 0, 0, 'a', 0, 'b', 0xFF, 0xE9},
        {0, 0, 3, '1', 'p', '2', 0, 1},
        {0, 0, 1, 0x65, 0x10, 2, 0xA1, 0xA2, 1, 0x0B, 4, 0x33, 0},
        {0, 0, 2, 0x07, 8, 0x32, 0xF4, 0xFF, 1, 0, '1', 0x06, 5, 1, 0, '9'},
        {0, 0, 1, 0xFF, 0x64, 0xD4, 1, 2, 3},
    };
    for (const Bytes& payload : payloads) {
        for (unsigned pick = 0; pick < 256; ++pick) {
            Bytes input = {static_cast<std::uint8_t>(pick)};
            input.insert(input.end(), payload.begin(), payload.end());
            for (std::size_t n = 1; n <= input.size(); ++n) ASSERT_EQ(call_msg_fuzz_one(input.data(), n), 0);
        }
    }
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 5000; ++i) {
        input.resize(i % 10 == 0 ? random() % 300 : random() % 40);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 8 : random());
        ASSERT_EQ(call_msg_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace call_msg_fuzz_replay_test
