// The application readers' fuzz entry under the regular sanitizer build:
// well-formed messages cut short at every length and with every byte
// changed, then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "simatk_app_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SimatkAppFuzzReplay, MessagesCutShortChangedAndPseudoRandomRunClean) {
    // The second byte is the message id, as in the readers' tests, so these payloads reach
    // different readers; a new reader needs a row here to get its cuts and changes.
    const std::vector<Bytes> payloads = {
        {7, 0x41, 0xFA, 0x81, 3, 0, 0, 'H', 0, 'i', 0, 0},
        {1, 0x43, 0xFA, 0x0C, 2, 4, 1, 2, 0, 'P', 0, '1', 0, '2'},
        {2, 0x49, 0xFA, 0x80, 1, 1, 3, 0, 0, 'M', 4, 4, 4, 1, 1, 0, 'A', 2, 0, 3, 1, 0, 'C'},
        {3, 0x46, 0xFA, 1, 1, 0x91, 1, 2, 3, 0, 0, 'S', 0x21, 0x43, 1, 2, 3},
        {0, 0x44, 0xFA, 0x10, 1, 5, 1, 0, 0, 'T'},
        {1, 0x48, 0xFA, 7, 0x81, 1, 2, 3, 2, 3, 1, 6, 0, 'A', 0, 0, '1', 0x0C, 0, 9, 0xC0, 1, 5, 1, 1, 6},
        {0, 0x47, 0xFA, 0x81, 2, 4, 1, 0, 0, 'B', 0, 0, '*', '2', '1', 0},
        {0, 0x67, 0xFA, 1, 2, 0x0F, 3, 0, 0, 'C', 0, 0, 0xAA, 0xBB, 0xCC},
        {0, 0x10, 4, 0, 0, 40, 7, 0, 1, 2, 0, 'D', 0xA4, 6, 0, 0, 1, 0, 0xA3, 0, 0, 6, 0, 0, 0, 0},
    };
    for (const Bytes& payload : payloads) {
        // The bound is inclusive: n = 0 gives an empty input and n = size the whole message.
        for (std::size_t n = 0; n <= payload.size(); ++n) ASSERT_EQ(simatk_app_fuzz_one(payload.data(), n), 0);
        for (std::size_t i = 0; i < payload.size(); ++i) {
            // One byte differs at a time, from a new copy. In the first payload, count 3 at index
            // 4 becomes 0x7F, claiming 127 characters where six text bytes follow.
            for (int v : {0, 1, 0x7F, 0xFF}) {
                Bytes changed = payload;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(simatk_app_fuzz_one(changed.data(), changed.size()), 0);
            }
        }
    }
    // The fixed seed repeats the same inputs every run; an added or removed draw shifts all later
    // ones.
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(i % 10 == 0 ? random() % 600 : random() % 48);
        // About a quarter of the bytes are forced below 8, so small counts that fit short inputs
        // turn up often.
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 8 : random());
        ASSERT_EQ(simatk_app_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
