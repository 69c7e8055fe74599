// The SIM toolkit server's fuzz entry under the regular sanitizer build:
// each request id from each sender and each of the SIM server's messages
// as one step, cut short at every length; then a fixed series of
// pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "simatk_server_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SimatkServerFuzzReplay, EveryIdCutShortAndPseudoRandomInputsRunClean) {
    // The UI registers first, so that requests wait for it; the SIM server
    // (sender 3, resource 9: head 3 | 1 << 2) reports call control in
    // service and fixed dialling on.
    const Bytes reg = {0x00, 2, 0x01, 0x00, 0x07, 4, 0xD0, 0x14, 0x74, 0x01, 0x07, 4, 0x00, 0xEF, 0x09, 0x1E};
    const std::uint8_t ids[] = {0x00, 0x02, 0x04, 0x41, 0x43, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x67, 0x56,
                                0x14, 0x59, 0xEF, 0xD1, 0x4D, 0x52, 0x51, 0x66, 0x11, 0x77};
    for (std::uint8_t head : {0x00, 0x02, 0x03, 0x07, 0x08}) {
        for (std::uint8_t id : ids) {
            Bytes input = reg;
            const Bytes step = {head, 12, 0xB0, id, 0xFA, 0x0B, 0x01, 0x02, 0x00, 0x00, 0x01, 0x22, 0x00, 0x0C};
            input.insert(input.end(), step.begin(), step.end());
            // Then an answer to the request the step opened.
            const Bytes answer = {0x00, 5, 0xB1, static_cast<std::uint8_t>(id + 10), 0xFA, 0x00, 0x00};
            input.insert(input.end(), answer.begin(), answer.end());
            for (std::size_t n = 0; n <= input.size(); ++n) ASSERT_EQ(simatk_server_fuzz_one(input.data(), n), 0);
        }
    }
    std::mt19937 random(96);
    for (int i = 0; i < 3000; ++i) {
        Bytes input(random() % 200);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(simatk_server_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
