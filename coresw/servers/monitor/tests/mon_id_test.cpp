// Number-to-text and identity conversions; the IMEI check digit against an
// independent reference over random IMEIs.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mon_id.h"

namespace mon_id_test {

namespace {

TEST(MonId, NumberText) {
    struct Case {
        std::int64_t value;
        std::uint32_t radix;
        char lead;
        const char* text;
    };
    const Case cases[] = {{255, 16, 0, "FF"}, {-10, 10, 0, "-10"}, {0, 10, 0, "0"}, {35, 36, 0, "Z"},
                          {0xFFFFFFFF, 2, 0, "11111111111111111111111111111111"}, {7, 0, 'x', ""}, {10, 10, '#', "#10"},
                          {-2147483648LL, 10, 0, "-2147483648"}};
    for (const Case& c : cases) {
        char buffer[40];
        std::uint32_t n;
        if (c.value < 0) {
            n = mon_int_to_text(static_cast<std::int32_t>(c.value), c.radix, buffer);
        } else {
            n = mon_num_to_text(static_cast<std::uint32_t>(c.value), c.radix, c.lead, buffer);
        }
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(n, std::string(c.text).size());
    }
}

// Packs 14 digits in the identity layout (type nibble 0xA).
void Pack(const int* d, std::uint8_t* packed) {
    packed[0] = static_cast<std::uint8_t>(d[0] << 4 | 0x0A);
    for (int i = 1; i < 7; ++i) packed[i] = static_cast<std::uint8_t>(d[2 * i] << 4 | d[2 * i - 1]);
    packed[7] = static_cast<std::uint8_t>(0xF0 | d[13]);
}

// The check digit the usual way: double every second digit from the right of
// the 15-digit number, so that the total is a multiple of 10.
int Reference(const int* d) {
    for (int check = 0; check < 10; ++check) {
        int sum = 0;
        for (int i = 0; i < 15; ++i) {
            int v = i < 14 ? d[i] : check;
            if ((14 - i) % 2 == 1) {
                v *= 2;
                if (v > 9) v -= 9;
            }
            sum += v;
        }
        if (sum % 10 == 0) return check;
    }
    return -1;
}

TEST(MonId, ImeiTextAndCheckDigit) {
    const int example[14] = {4, 9, 0, 1, 5, 4, 2, 0, 3, 2, 3, 7, 5, 1};
    std::uint8_t packed[8];
    Pack(example, packed);
    char text[16];
    mon_id_imei_text(text, packed);
    EXPECT_STREQ(text, "490154203237518");

    std::mt19937 random(740);
    for (int n = 0; n < 2000; ++n) {
        int d[14];
        for (int& v : d) v = static_cast<int>(random() % 10);
        Pack(d, packed);
        mon_id_imei_text(text, packed);
        ASSERT_EQ(text[14] - '0', Reference(d)) << text;
        for (int i = 0; i < 14; ++i) ASSERT_EQ(text[i] - '0', d[i]);
    }
}

TEST(MonId, PackedFormsAndSerials) {
    const std::uint8_t in[8] = {0x4F, 0x10, 0x32, 0x54, 0x76, 0x98, 0x10, 0xF3};
    std::uint8_t imei[8], imeisv[9];
    mon_id_imei_packed(imei, in);
    EXPECT_EQ(imei[0], 0x4A);
    EXPECT_EQ(imei[6], 0x10);
    EXPECT_EQ(imei[7], 0x03);
    mon_id_imeisv_packed(imeisv, in);
    EXPECT_EQ(imeisv[0], 0x43);
    EXPECT_EQ(imeisv[7], 0x03);
    EXPECT_EQ(imeisv[8], 0xF0);

    char text[12];
    const std::uint8_t long_serial[4] = {0x9F, 0x00, 0x12, 0x34};
    mon_id_serial_text_long(text, long_serial);
    EXPECT_STREQ(text, "15900004660");
    char short_text[9];
    const std::uint8_t short_serial[3] = {7, 0xFF, 0xFF};
    mon_id_serial_text_short(short_text, short_serial);
    EXPECT_STREQ(short_text, "00765535");
    std::uint8_t fixed[8];
    EXPECT_EQ(mon_id_fixed_value(fixed), 0);
    EXPECT_EQ(fixed[0], 0x4E);
    EXPECT_EQ(fixed[7], 0x56);
}

}  // namespace

}  // namespace mon_id_test
