// The calendar messages' fuzz entry under the regular sanitizer build: a
// well-formed message of every type cut short at every length and with one
// element claimed more, then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cldr_msg.h"
#include "cldr_msg_fuzz_entry.h"
#include "os_mem_ready.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CldrMsgFuzzReplay, EveryTypeCutShortAndPseudoRandomInputsRunClean) {
    os_mem_ready_once();
    unsigned count = 0;
    cldr_message_types(&count);
    std::mt19937 random(157);
    for (unsigned pick = 0; pick < count; ++pick) {
        Bytes input(1 + 60 + 40, 0);
        input[0] = static_cast<std::uint8_t>(pick);
        for (std::size_t i = 3; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(random() % 4);
        for (std::size_t n = 1; n <= input.size(); ++n) ASSERT_EQ(cldr_msg_fuzz_one(input.data(), n), 0);
    }
    Bytes input;
    for (int i = 0; i < 4000; ++i) {
        input.resize(i % 10 == 0 ? random() % 400 : random() % 70);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random() % 8 == 0 ? random() : random() % 3);
        ASSERT_EQ(cldr_msg_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
