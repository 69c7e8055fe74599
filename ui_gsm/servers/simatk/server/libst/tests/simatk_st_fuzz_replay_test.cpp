// The call-control state's SIM_SAT_RESP reader's fuzz entry under the
// regular sanitizer build: answers of every table row cut short at every
// length and with every byte changed, then a fixed series of pseudo-random
// inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "simatk_st_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SimatkStFuzzReplay, SimSatRespCutShortChangedAndPseudoRandomRunClean) {
    const std::vector<Bytes> payloads = {
        // Allowed, no sub-block.
        {0xB0, 0xD1, 0x75, 0x51, 0, 0, 0, 0},
        // Modified: address "12" with TON/NPI, CCP1, repeat indicator, CCP2.
        {0xB0, 0xD1, 0x75, 0x53, 1, 4, 0, 0, 0, 0x22, 0, 16, 1, 0x81, 3, 0, 0, '1', 0, '2', 0, 0, 0, 0,
         0, 0x25, 0, 8, 3, 2, 0xA1, 0xA2, 0, 0x24, 0, 8, 1, 0, 0, 0, 0, 0x26, 0, 8, 2, 1, 0xB1, 0},
        // SS string with an alpha identifier.
        {0xB0, 0xD1, 0x75, 0x53, 0, 2, 0, 0, 0, 0x23, 0, 12, 2, 0, 0, 0, 0, 'H', 0, 'i',
         0, 0x28, 0, 16, 0, 0, 4, 0, 0, '*', 0, '2', 0, '#', 0, 0},
        // USSD string and a subaddress.
        {0xB0, 0xD1, 0x75, 0x53, 0, 2, 0, 0, 0, 0x2A, 0, 12, 4, 0x0F, '*', '1', '#', 0, 0, 0,
         0, 0x29, 0, 8, 2, 0x80, 0x50, 0},
    };
    for (const Bytes& payload : payloads) {
        for (std::size_t n = 0; n <= payload.size(); ++n) ASSERT_EQ(simatk_st_cc_fuzz_one(payload.data(), n), 0);
        for (std::size_t i = 0; i < payload.size(); ++i) {
            for (int v : {0, 1, 2, 0x7F, 0xFF}) {
                Bytes changed = payload;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(simatk_st_cc_fuzz_one(changed.data(), changed.size()), 0);
            }
        }
    }
    std::mt19937 random(28111);
    Bytes input;
    for (int i = 0; i < 5000; ++i) {
        input.resize(i % 10 == 0 ? random() % 600 : random() % 64);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 48 : random());
        if (input.size() > 2) {
            input[1] = 0xD1;
            input[2] = 0x75;
        }
        ASSERT_EQ(simatk_st_cc_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
