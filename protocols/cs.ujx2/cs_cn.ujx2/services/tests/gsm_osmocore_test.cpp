// The GSM library against libosmocore over random inputs: 7-bit packing,
// octet-count numbers, digit-count addresses and PLMNs.
#include <gtest/gtest.h>

extern "C" {
// The SMS protocol header first: the SMS helpers use its alphabet enumeration.
#include <osmocom/gsm/protocol/gsm_04_11.h>
#include <osmocom/gsm/gsm_utils.h>
#include <osmocom/gsm/gsm0411_utils.h>
#include <osmocom/gsm/gsm23003.h>
#include <osmocom/gsm/gsm48_ie.h>
}

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gsm_lib.h"

namespace {

// The length is drawn from min to max, both included, so a min of 0 can give an empty string. The
// alphabet must not be empty, because its last index is strlen - 1. The generator is taken by
// reference so that each call goes on in its sequence.
std::string RandomDigits(std::mt19937& rng, const char* alphabet, int min, int max) {
    std::uniform_int_distribution<int> length(min, max);
    std::uniform_int_distribution<std::size_t> pick(0, std::strlen(alphabet) - 1);
    std::string s;
    for (int n = length(rng); n > 0; --n) s.push_back(alphabet[pick(rng)]);
    return s;
}

TEST(GsmOsmocore, SeptetsPackAndUnpackAsTheOracle) {
    // A fixed seed repeats the same inputs on each run, so a failure can be reproduced.
    std::mt19937 rng(92);
    std::uniform_int_distribution<int> septet(0, 127);
    // The counts sit around multiples of 8, where eight septets close exactly seven octets, and
    // around a full message of 160. 300 needs more than an 8-bit count.
    for (int count : {1, 2, 7, 8, 9, 10, 15, 16, 63, 100, 159, 160, 255, 300}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::uint8_t> septets(count);
            for (auto& s : septets) s = static_cast<std::uint8_t>(septet(rng));
            // Zeroed and longer than the packed data, then compared whole: a stray write behind
            // the last octet shows up as a difference too.
            std::vector<std::uint8_t> ours(count + 1, 0), theirs(count + 1, 0);
            const int n = gsm_pack_7bit(ours.data(), septets.data(), static_cast<std::uint16_t>(count));
            const int m = gsm_septet_pack(theirs.data(), septets.data(), static_cast<std::size_t>(count), 0);
            ASSERT_EQ(n, m) << count;
            ASSERT_EQ(ours, theirs) << count;
            std::vector<std::uint8_t> back(count);
            // Unpacks the oracle's octets, not our own, so an error made alike in packing and
            // unpacking can't cancel out.
            gsm_unpack_7bit(back.data(), theirs.data(), static_cast<std::uint16_t>(count));
            ASSERT_EQ(back, septets) << count;
        }
    }
}

TEST(GsmOsmocore, OctetCountNumbersAsTheOracle) {
    std::mt19937 rng(4008);
    for (int round = 0; round < 400; ++round) {
        // At most 20 digits, because the plain encoder and decoder cut there.
        const std::string digits = RandomDigits(rng, "0123456789", 1, 20);
        std::uint8_t ours[16] = {}, theirs[16] = {};
        const std::uint8_t n = gsm_ascii_to_bcd_octets(ours, digits.c_str());
        // The oracle writes the length and the digits but leaves the one header octet to its
        // caller, so the type is set here before both are compared.
        theirs[1] = GSM_TON_UNKNOWN;
        const int m = gsm48_encode_bcd_number(theirs, sizeof theirs, 1, digits.c_str());
        ASSERT_EQ(n, m) << digits;
        ASSERT_EQ(0, std::memcmp(ours, theirs, n)) << digits;
        char text[32], oracle[32];
        gsm_bcd_octets_to_ascii(text, theirs);
        ASSERT_EQ(gsm48_decode_bcd_number2(oracle, sizeof oracle, theirs, sizeof theirs, 1), 0);
        ASSERT_STREQ(text, oracle);
    }
    // Digits, '*', '#' and 'a' to 'c' through the address coders in the
    // octet-count mode.
    for (int round = 0; round < 400; ++round) {
        // These characters cover the nibbles 0 to 0xC. The plain coders stop above 9, so this
        // round uses the address coders.
        const std::string digits = RandomDigits(rng, "0123456789*#abc", 1, 20);
        std::uint8_t ours[16] = {}, theirs[16] = {};
        const std::uint8_t n = gsm_ascii_to_bcd_address(digits.c_str(), ours, 1, sizeof ours, GSM_LEN_OCTETS);
        theirs[1] = 0x81;
        const int m = gsm48_encode_bcd_number(theirs, sizeof theirs, 1, digits.c_str());
        ASSERT_EQ(n, m) << digits;
        ASSERT_EQ(0, std::memcmp(ours, theirs, n)) << digits;
        char text[32], oracle[32];
        ASSERT_EQ(gsm_bcd_address_to_ascii(theirs, text, sizeof text, GSM_LEN_OCTETS), 0);
        ASSERT_EQ(gsm48_decode_bcd_number2(oracle, sizeof oracle, theirs, sizeof theirs, 1), 0);
        ASSERT_STREQ(text, oracle);
    }
}

TEST(GsmOsmocore, DigitCountAddressesAsTheOracle) {
    std::mt19937 rng(340);
    std::bernoulli_distribution plus(0.5);
    for (int round = 0; round < 400; ++round) {
        // Empty numbers are included, since the digit-count form still writes its length 0 and the
        // type.
        const std::string digits = RandomDigits(rng, "0123456789", 0, 20);
        const bool international = plus(rng);
        const std::string text = (international ? "+" : "") + digits;
        std::uint8_t ours[16] = {}, theirs[16] = {};
        const std::uint8_t n = gsm_ascii_to_bcd_address(text.c_str(), ours, 1, sizeof ours, GSM_LEN_DIGITS);
        // The oracle takes the type of number as an argument, 1 for international, where our
        // encoder reads it from the '+'.
        const int m = gsm340_gen_oa(theirs, sizeof theirs, international ? 1 : 0, 1, digits.c_str());
        ASSERT_EQ(n, m) << text;
        ASSERT_EQ(0, std::memcmp(ours, theirs, n)) << text;
        char decoded[32];
        ASSERT_EQ(gsm_bcd_address_to_ascii(theirs, decoded, sizeof decoded, GSM_LEN_DIGITS), 0);
        // Without digits the '+' is dropped on decoding, so the text "+" comes back empty and not
        // as it went in.
        ASSERT_EQ(std::string(decoded), digits.empty() ? std::string() : text);
        gsm_bcd_digits_to_ascii(decoded, theirs);
        ASSERT_EQ(std::string(decoded), digits.empty() ? std::string() : text);
    }
}

TEST(GsmOsmocore, PlmnsAsTheOracle) {
    std::mt19937 rng(23003);
    std::uniform_int_distribution<int> mcc_pick(0, 999), mnc_pick(0, 999), pcs_pick(0, 7);
    std::bernoulli_distribution three(0.5), pcs(0.25);
    for (int round = 0; round < 2000; ++round) {
        osmo_plmn_id id{};
        // About a quarter of the rounds pick a PCS1900 MCC, 302 or 310 to 316, which an even draw
        // from 0 to 999 would rarely hit. The remainder keeps the second draw within 310 to 316.
        id.mcc = static_cast<std::uint16_t>(pcs(rng) ? (pcs_pick(rng) == 7 ? 302 : 310 + pcs_pick(rng) % 7) : mcc_pick(rng));
        id.mnc_3_digits = three(rng);
        // A two-digit MNC has to stay below 100 to be coded with the filler.
        id.mnc = static_cast<std::uint16_t>(id.mnc_3_digits ? mnc_pick(rng) : mnc_pick(rng) % 100);
        std::uint8_t bcd[3];
        osmo_plmn_to_bcd(bcd, &id);
        std::uint16_t mcc = 0, mnc = 0;
        const std::uint8_t digits = gsm_plmn_to_mcc_mnc(bcd, &mcc, &mnc);
        osmo_plmn_id back{};
        osmo_plmn_from_bcd(bcd, &back);
        ASSERT_EQ(mcc, back.mcc);
        // The one place where the library and the oracle differ by design: for 310 with MNC 12 the
        // oracle returns 12 and the library 120.
        if (!id.mnc_3_digits && gsm_mcc_is_pcs1900(mcc)) {
            // A PCS1900 network's two-digit MNC is its three-digit form with
            // a third digit 0.
            ASSERT_EQ(digits, 3);
            ASSERT_EQ(mnc, back.mnc * 10);
        } else {
            ASSERT_EQ(mnc, back.mnc);
            ASSERT_EQ(digits, back.mnc_3_digits ? 3 : 2);
        }
        // The two-digit form equals its three-digit form with digit 3 = 0.
        std::uint8_t other[3] = {bcd[0], bcd[1], bcd[2]};
        // A high nibble of 0xF is the filler of a two-digit MNC. Clearing it gives the same PLMN
        // with a third digit 0, and both have to compare equal for any MCC.
        if ((bcd[1] >> 4) == 0xF) {
            other[1] = static_cast<std::uint8_t>(bcd[1] & 0x0F);
            ASSERT_EQ(gsm_plmn_equal(bcd, other), 1);
        }
    }
    // The PCS1900 difference once more with fixed octets, independent of what the random rounds
    // happen to draw.
    const std::uint8_t pcs_plmn[] = {0x13, 0xF0, 0x21};
    std::uint16_t mcc = 0, mnc = 0;
    gsm_plmn_to_mcc_mnc(pcs_plmn, &mcc, &mnc);
    osmo_plmn_id oracle{};
    osmo_plmn_from_bcd(pcs_plmn, &oracle);
    EXPECT_EQ(mcc, 310);
    EXPECT_EQ(mnc, 120);
    EXPECT_EQ(oracle.mnc, 12);
}

}  // namespace
