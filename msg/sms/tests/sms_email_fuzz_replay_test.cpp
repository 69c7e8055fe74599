// The e-mail fuzz target's entry under the regular sanitizer build: texts
// of every form cut short at every length and with every character
// changed, picture message contents likewise, then pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sms_email_fuzz_entry.h"

namespace sms_email_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Wide(const std::u16string& s) {
    Bytes out;
    for (char16_t c : s) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

TEST(SmsEmailFuzzReplay, TextsAndContentsCutShortChangedAndPseudoRandomRunClean) {
    const std::vector<Bytes> inputs = {
        Wide(u"Pat Doe <pat@x.test> (Hi there) See you"),
        Wide(u"pat@x.test##Hi#body"),
        Wide(u"pat@x.test(Hi)body"),
        Wide(u"<a@b> ## x # y"),
        Wide(u"a@b <c> (d"),
        // Picture message content: a text, a picture, a tone.
        {0x30, 0, 0, 2, 'H', 'i', 2, 0, 7, 0, 8, 2, 1, 0xAA, 0x55, 0xFF, 3, 0, 1, 9},
        {0x30, 2, 0, 8, 0x90, 0x10, 0, 0x50, 0, 0x1E, 1, 0xFF},
    };
    for (const Bytes& input : inputs) {
        for (std::size_t n = 0; n <= input.size(); ++n) ASSERT_EQ(sms_email_fuzz_one(input.data(), n), 0);
        for (std::size_t i = 0; i < input.size(); ++i) {
            for (int v : {0, int{' '}, int{'@'}, int{'<'}, int{'>'}, int{'('}, int{')'}, int{'#'}, 0x30, 0xFF}) {
                Bytes changed = input;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(sms_email_fuzz_one(changed.data(), changed.size()), 0);
            }
        }
    }
    std::mt19937 random(740);
    const std::uint8_t common[] = {' ', '@', '<', '>', '(', ')', '#', 'a', 0, 0x30, 2};
    Bytes input;
    for (int i = 0; i < 5000; ++i) {
        input.resize(i % 10 == 0 ? random() % 1200 : random() % 64);
        for (auto& b : input)
            b = static_cast<std::uint8_t>(random() % 2 ? common[random() % sizeof common] : random());
        ASSERT_EQ(sms_email_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace sms_email_fuzz_replay_test
