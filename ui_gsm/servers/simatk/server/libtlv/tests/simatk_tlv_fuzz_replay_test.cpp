// The SIM toolkit message readers' fuzz entry under the regular sanitizer
// build: well-formed messages of every kind cut short at every length and
// with every byte changed, then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "simatk_tlv_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SimatkTlvFuzzReplay, MessagesCutShortChangedAndPseudoRandomRunClean) {
    // Payloads whose byte 1 the entry sets for each reader.
    const std::vector<Bytes> payloads = {
        // SET UP CALL: alpha "A", digits "1p", a tagged capability block.
        {1, 0x48, 0xFA, 7, 0x81, 1, 2, 3, 2, 3, 1, 6, 0, 'A', 0, 0, '1', 0x0C, 0, 9, 0xC0, 1, 5, 1, 1, 6},
        // SET UP CALL, untagged block.
        {1, 0x48, 0xFA, 7, 0x81, 1, 2, 0x90, 0, 2, 0, 3, '5', 0, 2, 0xAA, 0xBB},
        // SEND SS, SEND USSD, the USSD result.
        {0, 0x47, 0xFA, 0x81, 2, 4, 1, 0, 0, 'B', 0, 0, '*', '2', '1', 0},
        {0, 0x67, 0xFA, 1, 2, 0x0F, 3, 0, 0, 'C', 0, 0, 0xAA, 0xBB, 0xCC},
        {0, 0x66, 0xFA, 0, 2, 1, 0x48, 0, 0, 'x', 7, 8},
        // Call control with each sub-block.
        {0, 0x05, 2, 1, 0xA0, 10, 2, 1, 0, 3, 0, '1', '2', 0x55},
        {0, 0x05, 3, 1, 0xA1, 5, 2, '*', '#'},
        {0, 0x04, 0xA2, 6, 0x0F, 2, 0xAA, 0xBB},
        // Alpha notification with duration and icon.
        {0, 0x10, 4, 0, 0, 40, 7, 0, 1, 2, 0, 'D', 0xA4, 6, 0, 0, 1, 0, 0xA3, 0, 0, 6, 0, 0, 0, 0},
        // Result notification and plain bytes.
        {0, 0x11, 1, 0, 0},
        {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0x02, 0x03, 0xFF},
    };
    for (const Bytes& payload : payloads) {
        for (std::size_t n = 0; n <= payload.size(); ++n) ASSERT_EQ(simatk_tlv_fuzz_one(payload.data(), n), 0);
        for (std::size_t i = 0; i < payload.size(); ++i) {
            for (int v : {0, 1, 0x7F, 0xFF}) {
                Bytes changed = payload;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(simatk_tlv_fuzz_one(changed.data(), changed.size()), 0);
            }
        }
    }
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 5000; ++i) {
        input.resize(i % 10 == 0 ? random() % 600 : random() % 48);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 16 : random());
        ASSERT_EQ(simatk_tlv_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
