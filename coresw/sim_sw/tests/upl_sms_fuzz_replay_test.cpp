// The short message conversions' fuzz entry under the regular sanitizer
// build: card records and images built around the fields' limits (address
// lengths near 20 digits and 11 bytes, user data lengths near 140 octets
// and 160 septets, every kind and message type), then pseudo-random bytes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "upl_sms.h"
#include "upl_sms_fuzz_entry.h"

namespace upl_sms_fuzz_replay_test {

namespace {

TEST(UplSmsFuzzReplay, LimitSeriesAndPseudoRandomInputsRunClean) {
    std::mt19937 random(98);
    std::vector<std::uint8_t> input;
    const std::uint8_t near[] = {0, 1, 10, 11, 12, 13, 19, 20, 21, 139, 140, 141, 159, 160, 161, 162, 163, 255};
    for (int i = 0; i < 6000; ++i) {
        input.assign(1 + (i % 4 == 1 ? UPL_SMS_IMAGE : UPL_SMS_CARD), 0);
        input[0] = static_cast<std::uint8_t>((random() & 0xFC) | (i % 4));
        for (std::size_t b = 1; b < input.size(); ++b) {
            const unsigned pick = random() % 4;
            input[b] = pick == 0 ? near[random() % sizeof near] : static_cast<std::uint8_t>(random() % (pick == 1 ? 8 : 256));
        }
        if (i % 4 == 1) {  // an image: a kind and a matching first octet now and then
            input[1 + 1] = static_cast<std::uint8_t>(random() % 8);
            input[1 + 4] = near[random() % sizeof near];
        }
        if (i % 5 == 0) input.resize(1 + random() % (input.size() - 1));
        ASSERT_EQ(upl_sms_fuzz_one(input.data(), input.size()), 0);
    }
    for (int i = 0; i < 3000; ++i) {
        input.resize(random() % 300);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(upl_sms_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace upl_sms_fuzz_replay_test
