// The SS messages' fuzz entry under the regular sanitizer build: each
// reader's message at every length up to one byte past it, with single bytes
// changed, then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ss_msg.h"
#include "ss_msg_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Seed(std::uint8_t pick, std::uint32_t length, std::initializer_list<std::uint8_t> head) {
    Bytes b(1 + length, 0x11);
    b[0] = pick;
    std::copy(head.begin(), head.end(), b.begin() + 1);
    return b;
}

TEST(SsMsgFuzzReplay, InputsRunClean) {
    const std::vector<Bytes> seeds = {
        Seed(0, SS_SERVICE_REQ_LEN + 1, {1, 0x01, 3, 0, 21, 11, 1}),
        Seed(1, SS_SERVICE_RESP_LEN + 1, {1, 0x02, 5, 0, 2, 1, 0, 2, 13}),
        Seed(1, SS_SERVICE_RESP_LEN, {1, 0x02, 5, 0, 2, 1, 0, 3, 14}),
        Seed(2, 10, {1, 0x03, 5, 0x0E}),
        Seed(3, SS_ERROR_RESP_LEN + 1, {1, 0x04, 1, 9, 0x48}),
        Seed(4, SS_USSD_REQ_LEN + 1, {1, 0x05, 0x0F, 2, 160}),
        Seed(5, SS_USSD_IND_LEN + 1, {0xFD, 0x06, 0, 0x48, 3, 160}),
        Seed(6, SS_NOTIFY_IND_LEN + 1, {0xFF, 0x07, 0, 0, 2, 0x7F}),
        Seed(7, 170, {200, 0, 0x0F, 2, 160}),
        Seed(7, 170, {3, 0, 0x48, 2, 255}),
        Seed(7, 20, {0, 0, 0x44, 2, 255}),
    };
    for (const Bytes& seed : seeds) {
        for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(ss_msg_fuzz_one(seed.data(), n), 0);
        for (std::size_t at = 1; at < seed.size() && at < 12; ++at) {
            for (const std::uint8_t v : {0x00, 0x01, 0x09, 0x0F, 0x48, 0x60, 0xA0, 0xFF}) {
                Bytes changed = seed;
                changed[at] = v;
                ASSERT_EQ(ss_msg_fuzz_one(changed.data(), changed.size()), 0);
            }
        }
    }
    std::mt19937 random(142);
    Bytes input;
    for (int i = 0; i < 5000; ++i) {
        input.resize(random() % 600);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 16 : random());
        ASSERT_EQ(ss_msg_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
