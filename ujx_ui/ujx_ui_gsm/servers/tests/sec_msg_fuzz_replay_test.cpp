// The security messages' fuzz entry under the regular sanitizer build:
// well-formed messages of every length class and an entry body, cut short
// at every length and with every claimed overrun; then a fixed series of
// pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "os_mem_ready.h"
#include "sec_msg_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SecMsgFuzzReplay, EveryMessageCutShortAndPseudoRandomInputsRunClean) {
    os_mem_ready_once();
    const std::vector<Bytes> payloads = {
        {0x21, 0x01, 1, 4, '1', '2', '3', '4', '5', 0, 0, 0, 0, 0, 0},
        {0, 0x10, 5, 99, 99, 18, 2, 0},
        {1, 0x04, 2, '1', '2', '3', '4', 0, 0, 0, 0, 0, 0, 0, '9', '8', '7', '6', 0, 0, 0, 0, 0, 0, 0},
        // A phonebook entry: location 7, "AB", "12".
        {0, 0x31, 0, 0, 0, 7, 0, 0, 3, 3, 0, 'A', 0, 'B', 0, 0, 0, '1', 0, '2', 0, 0},
    };
    for (const Bytes& payload : payloads) {
        for (unsigned pick = 0; pick < 16; ++pick) {
            Bytes input = {static_cast<std::uint8_t>(pick)};
            input.insert(input.end(), payload.begin(), payload.end());
            for (std::size_t n = 1; n <= input.size(); ++n) ASSERT_EQ(sec_msg_fuzz_one(input.data(), n), 0);
        }
    }
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(i % 10 == 0 ? random() % 300 : random() % 40);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random());
        ASSERT_EQ(sec_msg_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
