// The SS field checks at their limits and the number conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gsm_dial_string.h"

namespace {

// Each row goes through the number, password and barring checks alike, so it also shows where they
// part: "0330" passes all three, while "330" is a number and a barring code but no password, which
// takes exactly four digits here.
TEST(SsFieldCheck, NumbersPasswordsAndBarringCodes) {
    struct Row {
        std::string field;
        bool number, password;
        bool barring;
        // The value is stored even when the check fails: "123" is refused yet leaves 123. Five
        // digits, as in "03300", leave the caller's 0.
        std::uint16_t barring_value;  // stored when all digits, up to four
    };
    // 38 digits is the longest number accepted. A leading '+' does not count towards it, so "+"
    // with 38 digits passes and a 39th digit fails with or without the '+'.
    const std::string d38(38, '5');
    const Row rows[] = {
        {"", false, false, false, 0},
        {"+", true, false, false, 0},
        {"++1", false, false, false, 0},
        {"1+", false, false, false, 0},
        {"0201", true, true, false, 201},
        {"+4420", true, false, false, 0},
        {d38, true, false, false, 0},
        {d38 + "5", false, false, false, 0},
        {"+" + d38, true, false, false, 0},
        {"+" + d38 + "5", false, false, false, 0},
        {"12a4", false, false, false, 0},
        {"123", true, false, false, 123},
        {"12345", true, false, false, 0},
        {"330", true, false, true, 330},
        {"0330", true, true, true, 330},
        {"331", true, false, false, 331},
        {"9999", true, true, false, 9999},
        {"03300", true, false, false, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(gsm_ss_number_check(r.field.c_str()), r.number) << r.field;
        EXPECT_EQ(gsm_ss_password_check(r.field.c_str()), r.password) << r.field;
        std::uint16_t code = 0;
        EXPECT_EQ(gsm_ss_barring_code_check(r.field.c_str(), &code), r.barring) << r.field;
        EXPECT_EQ(code, r.barring_value) << r.field;
    }
    EXPECT_FALSE(gsm_ss_number_check(nullptr));
    EXPECT_FALSE(gsm_ss_password_check(nullptr));
}

// Every two-digit value: the basic service codes of GSM 02.30 pass, and the
// value is stored whether or not it passes.
TEST(SsFieldCheck, BasicServiceCodes) {
    const std::vector<int> allowed = {10, 11, 12, 13, 16, 19, 20, 21, 22, 24, 25, 26, 27, 89};
    for (int v = 0; v < 100; ++v) {
        // Both digits are written out, so 7 is tested as "07"; a one-character field would be
        // refused for its length.
        const char field[3] = {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10), 0};
        const bool want = std::find(allowed.begin(), allowed.end(), v) != allowed.end() || (v >= 50 && v <= 65) ||
                          (v >= 70 && v <= 85);
        // 0xEE is 238, above any two-digit value, so a stored result can't be mistaken for an
        // untouched one.
        std::uint8_t code = 0xEE;
        EXPECT_EQ(gsm_ss_basic_service_check(field, &code), want) << field;
        EXPECT_EQ(code, v) << field;
    }
    // Unlike a two-digit code that is not allowed, a field of the wrong length or with a non-digit
    // leaves the caller's byte alone.
    for (const char* bad : {"", "1", "111", "1a", "+1"}) {
        std::uint8_t code = 0xEE;
        EXPECT_FALSE(gsm_ss_basic_service_check(bad, &code)) << bad;
        EXPECT_EQ(code, 0xEE) << bad;
    }
}

TEST(SsFieldCheck, NoReplyTimes) {
    for (int v = 0; v < 100; ++v) {
        // Values below 10 become a single character here, so "5" must pass as well as "05" further
        // down.
        const std::string field = std::to_string(v);
        std::uint8_t seconds = 0xEE;
        EXPECT_EQ(gsm_ss_noreply_time_check(field.c_str(), &seconds), v >= 5 && v <= 30 && v % 5 == 0) << field;
        EXPECT_EQ(seconds, v) << field;
    }
    // An empty field is refused but still writes 0, whereas the basic service check leaves its
    // output untouched for one.
    std::uint8_t seconds = 0xEE;
    EXPECT_FALSE(gsm_ss_noreply_time_check("", &seconds));
    EXPECT_EQ(seconds, 0);
    seconds = 0xEE;
    EXPECT_TRUE(gsm_ss_noreply_time_check("05", &seconds));
    EXPECT_EQ(seconds, 5);
    seconds = 0xEE;
    EXPECT_FALSE(gsm_ss_noreply_time_check("005", &seconds));
    EXPECT_FALSE(gsm_ss_noreply_time_check("2a", &seconds));
    // The byte is not reset between the two calls above, so this one check covers both refusals.
    EXPECT_EQ(seconds, 0xEE);
}

TEST(SsNumberBytes, NumbersToAddressBytesAndBack) {
    struct Row {
        std::string number;
        std::vector<std::uint8_t> bytes;
        std::string back;
    };
    // Digits are packed in pairs, the first in the low nibble, and an odd count is filled with
    // 0xF: "12345" gives 0x21, 0x43, 0xF5. For "*#" the low nibbles of 0x2A and 0x23 make 0x3A,
    // which reads back as ':' and '3'.
    const Row rows[] = {
        {"", {0x81}, ""},
        {"+", {0x91}, "+"},
        {"0", {0x81, 0xF0}, "0"},
        {"0201", {0x81, 0x20, 0x10}, "0201"},
        {"12345", {0x81, 0x21, 0x43, 0xF5}, "12345"},
        {"+4420", {0x91, 0x44, 0x02}, "+4420"},
        {"*#", {0x81, 0x3A}, ":3"},  // the low nibbles as they are
    };
    for (const Row& r : rows) {
        std::uint8_t bytes[GSM_SS_NUMBER_BYTES] = {};
        const std::uint8_t n = gsm_number_to_bcd(r.number.c_str(), bytes);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + n), r.bytes) << r.number;
        // Two characters per address byte are enough: 19 digit bytes give 38 digits, and the type
        // byte's share holds the '+' and the terminator.
        char text[2 * GSM_SS_NUMBER_BYTES];
        EXPECT_EQ(gsm_bcd_number_to_ascii(n, bytes, text), r.back.size()) << r.number;
        EXPECT_EQ(std::string(text), r.back) << r.number;
    }
    // 38 digits fill the 20 bytes; a longer number is cut there.
    for (const std::size_t digits : {37u, 38u, 39u, 60u}) {
        std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[GSM_SS_NUMBER_BYTES]);
        const std::uint8_t n = gsm_number_to_bcd(std::string(digits, '7').c_str(), bytes.get());
        EXPECT_EQ(n, digits <= 38 ? 1 + (digits + 1) / 2 : GSM_SS_NUMBER_BYTES) << digits;
        // The count is 20 for all four lengths, so the last byte tells them apart: with 37 digits
        // its high nibble is the filler.
        EXPECT_EQ(bytes[n - 1], digits == 37 ? 0xF7 : 0x77) << digits;
    }
}

TEST(SsNumberBytes, AddressBytesReadWithinTheirCount) {
    // The type byte alone, international or not; other types give no '+'.
    struct Row {
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    // Only a high nibble of 0xF ends the number, so 0x54 after 0xF3 is ignored, while a low 0xF is
    // turned into '?' (0x30 + 15) and reading goes on.
    const Row rows[] = {
        {{}, ""},
        {{0x91}, "+"},
        {{0x81}, ""},
        {{0xA1, 0x21}, "12"},
        {{0x11, 0x21}, "+12"},
        {{0x81, 0x21, 0xF3, 0x54}, "123"},  // an 0xF high nibble ends the number
        {{0x81, 0x0F}, "?0"},
        {{0x81, 0xBA}, ":;"},
    };
    for (const Row& r : rows) {
        // Each in a block of its own size: a read past the count overflows.
        std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[r.bytes.size() + (r.bytes.empty() ? 1 : 0)]);
        std::copy(r.bytes.begin(), r.bytes.end(), bytes.get());
        // A count of 0 still needs one character, for the terminator.
        std::unique_ptr<char[]> text(new char[r.bytes.empty() ? 1 : 2 * r.bytes.size()]);
        const std::uint8_t n = gsm_bcd_number_to_ascii(static_cast<std::uint8_t>(r.bytes.size()), bytes.get(), text.get());
        EXPECT_EQ(std::string(text.get()), r.text);
        EXPECT_EQ(n, r.text.size());
    }
    // The most address bytes a count gives: 255, 508 digits written and 255
    // returned.
    std::vector<std::uint8_t> many(255, 0x11);
    // The 510 characters are filled exactly: '+', 508 digits and the terminator. The length of 509
    // does not fit the 8-bit result, which stops at 255 instead of wrapping to 253.
    std::vector<char> text(2 * 255);
    EXPECT_EQ(gsm_bcd_number_to_ascii(255, many.data(), text.data()), 255);
    EXPECT_EQ(std::string(text.data()).size(), 509u);
}

}  // namespace
