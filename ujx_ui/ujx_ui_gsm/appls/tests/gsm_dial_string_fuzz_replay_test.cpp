// The parser's fuzz entry on seed strings (each with the four settings of
// its flag byte) cut short at every length and with single characters
// changed, and on pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gsm_dial_string_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A return of 0 from the entry is the only thing asserted, so this test judges whether each input
// is taken, not how it is classified; expected classes and records are checked by the tests on the
// parser itself.
TEST(DialStringFuzzReplay, SeedsCutShortChangedAndPseudoRandomRunClean) {
    const std::vector<std::string> seeds = {
        "12", "0", "*21#", "**61*+4420*11*20#", "*#21**11#", "*33*1234*11#", "**03*330*1111*2222*2222*9#9#",
        "*21*+" + std::string(38, '9') + "#", "*33*" + std::string(40, '7') + "**#", "#21**11**#", "*#300#",
    };
    // The zero puts a terminator inside the string, and '\xFF' becomes the byte 0xFF through the
    // cast below, whatever the signedness of char.
    const char kChanges[] = {'*', '#', '+', '0', '9', 'a', 0, '\xFF'};
    for (const std::string& seed : seeds) {
        for (std::uint8_t flags = 0; flags < 4; ++flags) {
            Bytes input{flags};
            input.insert(input.end(), seed.begin(), seed.end());
            // Runs from no input at all (n = 0, not even a flag byte) through the flag byte alone
            // (n = 1) to the whole seed.
            for (std::size_t n = 0; n <= input.size(); ++n) ASSERT_EQ(gsm_dial_string_fuzz_one(input.data(), n), 0);
            // Starts at 1 because byte 0 holds the flags, which the loop above already varies.
            for (std::size_t at = 1; at < input.size(); ++at) {
                for (char c : kChanges) {
                    Bytes changed = input;
                    changed[at] = static_cast<std::uint8_t>(c);
                    ASSERT_EQ(gsm_dial_string_fuzz_one(changed.data(), changed.size()), 0);
                }
            }
        }
    }
    // The constant seed makes each run produce the same inputs, so a failure can be repeated.
    std::mt19937 random(101);
    const char kAlphabet[] = "0123456789*#+";
    // Every fourth input is random bytes throughout; the others draw from the 13 dialling
    // characters after a random flag byte.
    for (int i = 0; i < 20000; ++i) {
        Bytes input(1 + random() % 64);
        for (std::size_t k = 0; k < input.size(); ++k)
            input[k] = k == 0 || i % 4 == 0 ? static_cast<std::uint8_t>(random())
                                            : static_cast<std::uint8_t>(kAlphabet[random() % 13]);
        // Odd i never hits the i % 4 == 0 case, so the forced '#' ends dialling strings only. A
        // one-byte input is left alone, since its last byte is the flag byte.
        if (i % 2 && input.size() > 1) input.back() = '#';
        ASSERT_EQ(gsm_dial_string_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
