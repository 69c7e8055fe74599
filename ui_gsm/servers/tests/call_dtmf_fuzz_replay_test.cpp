// The DTMF sender's fuzz entry under the regular sanitizer build: scripts
// of every step kind with every request kind, then a fixed series of
// pseudo-random scripts.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "call_dtmf_fuzz_entry.h"

namespace call_dtmf_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CallDtmfFuzzReplay, ScriptsRunClean) {
    // A string of DTMF characters on an active call with audio (pick 0x80,
    // call mode 5, audio 1), then each event, each request kind after it.
    const std::uint8_t call = static_cast<std::uint8_t>(0x80 | 5 << 3);
    const std::vector<Bytes> scripts = {
        {0, 0x80, call, 12, 1, 0x50, 0, 1, 2, 3, 4, 5, 6, 7, 1, 1, 3, 1, 3, 4, 1, 3, 1, 3},
        {0, 0x80, call, 9, 1, 0x50, 0, 12, 12, 1, 2, 0, 1, 4, 4, 1, 3, 5, 0, 0x82, call, 3, 9, 0x5B, '5'},
        {0, 0x02, call, 3, 1, 0x5B, '1', 0, 0x07, call, 2, 2, 0x5C, 1, 0, 0x03, call, 2, 3, 0x5C, 3, 6},
        {0, 0x02, call, 3, 1, 0x5B, '#', 1, 0, 0x81, call, 2, 2, 0x5A, 0, 0x01, call, 2, 3, 0x5A, 2, 7},
        {0, 0x80, 0x40, 8, 1, 0x50, 0, 0, 0, 0, 0, 0, 0, 0x80, call, 70},
    };
    for (const Bytes& script : scripts) {
        for (std::size_t n = 0; n <= script.size(); ++n) ASSERT_EQ(call_dtmf_fuzz_one(script.data(), n), 0);
    }
    std::mt19937 random(7404);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(random() % 400);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 8 : random());
        ASSERT_EQ(call_dtmf_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace call_dtmf_fuzz_replay_test
