// The dialling-number coding against libosmocore over random strings of
// digits, '*' and '#'.
#include <gtest/gtest.h>

extern "C" {
#include <osmocom/gsm/gsm48_ie.h>
}

#include <cstring>
#include <random>
#include <string>

#include "upl_number.h"

namespace upl_number_osmocore_test {

namespace {

TEST(UplBcdOsmocore, DigitsEncodeAndDecodeAsTheOracle) {
    std::mt19937 rng(94);
    std::uniform_int_distribution<int> length(1, 20);
    std::uniform_int_distribution<int> pick(0, 11);
    const char alphabet[] = "0123456789*#";
    for (int round = 0; round < 1000; ++round) {
        std::string digits;
        for (int n = length(rng); n > 0; --n) digits.push_back(alphabet[pick(rng)]);
        std::uint8_t ours[16], theirs[16];
        std::memset(ours, 0xEE, sizeof ours);
        std::memset(theirs, 0, sizeof theirs);
        std::uint8_t error = 0xEE;
        const std::uint8_t n = upl_number_to_bcd(digits.c_str(), ours, sizeof ours, &error);
        ASSERT_EQ(error, 0) << digits;
        const int m = gsm48_encode_bcd_number(theirs, sizeof theirs, 1, digits.c_str());
        // Theirs: length byte, the TON/NPI place, digits; ours: TON/NPI, digits.
        ASSERT_EQ(m, n + 1) << digits;
        ASSERT_EQ(theirs[0], n) << digits;
        ASSERT_EQ(0, std::memcmp(ours + 1, theirs + 2, n - 1u)) << digits;
        // A number part of ours decodes as the oracle decodes theirs.
        std::uint8_t part[12];
        std::memset(part, 0xFF, sizeof part);
        part[0] = n;
        std::memcpy(part + 1, ours, n);
        part[1] = 0x81;
        char text[24], oracle[32];
        upl_bcd_to_number(part, text);
        ASSERT_EQ(gsm48_decode_bcd_number2(oracle, sizeof oracle, theirs, sizeof theirs, 1), 0);
        ASSERT_STREQ(text, oracle);
        ASSERT_EQ(digits, text);
    }
}

}  // namespace

}  // namespace upl_number_osmocore_test
