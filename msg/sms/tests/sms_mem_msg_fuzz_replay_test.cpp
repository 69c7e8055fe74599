// The SMS memory request fuzz entry under the regular sanitizer build: the
// requests of every id, well formed and cut short at every length, then
// pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sms_mem_msg_fuzz_entry.h"

namespace sms_mem_msg_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SmsMemMsgFuzzReplay, EveryIdCutShortAndPseudoRandomInputsRunClean) {
    Bytes longWrite = {0, 0, 2, 2, 0, 0, 3, 2, 0x80, 8, 2, 2, 'h', 'i', 0, 0, 0xA0, 0, 0x01, 0x04};
    longWrite.resize(longWrite.size() + 256, 0x55);
    Bytes folderWrite = {0, 0x10, 1, 0, 0x01, 88};
    folderWrite.resize(4 + 88, 0);
    const std::vector<Bytes> payloads = {
        longWrite,
        folderWrite,
        {0, 0, 1, 2, 0, 1, 1, 0},
        {0, 0, 0, 2, 0, 0, 5, 1, 0x00, 20, 4, 0, 0, 0x20, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0x82, 4, 1, 0},
        Bytes(92, 0x41),
    };
    for (const Bytes& payload : payloads) {
        for (unsigned pick = 0; pick < 32; ++pick) {
            Bytes input = {static_cast<std::uint8_t>(pick)};
            input.insert(input.end(), payload.begin(), payload.end());
            for (std::size_t n = 1; n <= input.size(); ++n) ASSERT_EQ(sms_mem_msg_fuzz_one(input.data(), n), 0);
        }
    }
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 5000; ++i) {
        input.resize(i % 10 == 0 ? random() % 600 : random() % 40);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 8 : random());
        ASSERT_EQ(sms_mem_msg_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace sms_mem_msg_fuzz_replay_test
