// The call server's fuzz entry under the regular sanitizer build: a call
// table of every shape with each CALL id, network event and expiry as one
// step, cut short at every length; then a fixed series of pseudo-random
// inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "call_server_fuzz_entry.h"

namespace call_server_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CallServerFuzzReplay, EveryStepKindCutShortAndPseudoRandomInputsRunClean) {
    // Two calls (active and held, one a multiparty member), the ids, the
    // flags; then one step.
    const Bytes table = {2, 5, 5, 0x01, 6, 5, 0x00, 1, 2, 0, 1};
    for (unsigned kind = 0; kind < 5; ++kind) {
        for (unsigned pick = 0; pick < 26; ++pick) {
            Bytes input = table;
            const Bytes step = {static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(pick), 12, 7,
                                static_cast<std::uint8_t>(pick), 1, 0x85, 3, 1, 2, 3, 4, 5, 6, 7};
            input.insert(input.end(), step.begin(), step.end());
            for (std::size_t n = 0; n <= input.size(); ++n) ASSERT_EQ(call_server_fuzz_one(input.data(), n), 0);
        }
    }
    // Found by the fuzzer: a disconnect of a call the network releases
    // under the guard, while the guard runs.
    const Bytes found = {
        0x30, 0x15, 0xC0, 0x26, 0xC0, 0x0F, 0x00, 0xC0, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xC0, 0xC0, 0x3D, 0x00, 0x00, 0x00, 0x14, 0x00, 0x02, 0x3A, 0x0D, 0x00, 0x50, 0x31,
        0xFF, 0xFF, 0x2A, 0x00, 0x02, 0x3A, 0x0D, 0x00, 0xB6, 0x00, 0x00, 0x00, 0x15, 0xC0,
        0x50, 0x83, 0x03, 0x55, 0x03, 0xC0,
    };
    ASSERT_EQ(call_server_fuzz_one(found.data(), found.size()), 0);
    std::mt19937 random(101);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(random() % 200);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 12 : random());
        ASSERT_EQ(call_server_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace call_server_fuzz_replay_test
