// The number bytes against libosmocore's BCD coding of GSM 04.08
// (gsm48_encode_bcd_number), on random numbers of every length an SS
// string's number field takes, with and without '+'.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

extern "C" {
#include <osmocom/gsm/gsm48_ie.h>
}

#include "gsm_dial_string.h"
#include "os_mem.h"
#include "ss_msg.h"

namespace {

TEST(SsNumberBytesOsmocore, RandomNumbersEqualGsm48EncodeBcdNumber) {
    const std::uint32_t seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int i = 0; i < 4000; ++i) {
        const std::size_t digits = random() % 39;  // 0 to 38
        const bool international = random() % 2;
        std::string number;
        for (std::size_t k = 0; k < digits; ++k) number += static_cast<char>('0' + random() % 10);
        const std::string field = (international ? "+" : "") + number;

        std::uint8_t ours[GSM_SS_NUMBER_BYTES] = {};
        const std::uint8_t n = gsm_number_to_bcd(field.c_str(), ours);

        // libosmocore writes a length byte, the header (our type byte) and
        // the digit pairs.
        std::uint8_t lv[1 + GSM_SS_NUMBER_BYTES + 4] = {};
        const int total = gsm48_encode_bcd_number(lv, sizeof lv - 1, 1, number.c_str());
        ASSERT_GT(total, 1) << "seed " << seed << ", number '" << field << "'";
        lv[1] = international ? 0x91 : 0x81;
        EXPECT_EQ(n, lv[0]) << "seed " << seed << ", number '" << field << "'";
        EXPECT_EQ(std::vector<std::uint8_t>(ours, ours + n), std::vector<std::uint8_t>(lv + 1, lv + total))
            << "seed " << seed << ", number '" << field << "'";

        // libosmocore's bytes read back as the number typed.
        char text[2 * GSM_SS_NUMBER_BYTES];
        EXPECT_EQ(gsm_bcd_number_to_ascii(lv[0], lv + 1, text), field.size()) << "seed " << seed;
        EXPECT_EQ(std::string(text), field) << "seed " << seed;
    }
}

// SS strings with random forwarded-to numbers: the record carries
// libosmocore's bytes and their count.
TEST(SsNumberBytesOsmocore, ParsedRegistrationsCarryTheSameBytes) {
    const std::uint32_t seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int i = 0; i < 500; ++i) {
        const std::size_t digits = 1 + random() % 38;
        std::string number;
        for (std::size_t k = 0; k < digits; ++k) number += static_cast<char>('0' + random() % 10);
        const bool international = random() % 2;
        const std::string text = "**21*" + std::string(international ? "+" : "") + number + "#";
        std::uint8_t lv[1 + GSM_SS_NUMBER_BYTES + 4] = {};
        const int total = gsm48_encode_bcd_number(lv, sizeof lv - 1, 1, number.c_str());
        ASSERT_GT(total, 1) << "seed " << seed;
        lv[1] = international ? 0x91 : 0x81;
        SsRequest* r = nullptr;
        ASSERT_EQ(gsm_dial_string_parse(text.c_str(), &r), DIAL_STRING_SS) << "seed " << seed << ", " << text;
        ASSERT_NE(r, nullptr);
        const SsRequest record = *r;
        os_block_dealloc(r);
        const std::uint8_t* info = record.info;
        EXPECT_EQ(info[GSM_SS_NUMBER_BYTES], lv[0]) << "seed " << seed << ", " << text;
        EXPECT_EQ(std::vector<std::uint8_t>(info, info + lv[0]), std::vector<std::uint8_t>(lv + 1, lv + total))
            << "seed " << seed << ", " << text;
    }
}

}  // namespace
