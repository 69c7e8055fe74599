// The verification code of hashed certificates: length, check digits by
// group, value; and the fuzz entry replayed over cut seeds and random input.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "wim_code_fuzz_entry.h"
#include "wim_manager_code.h"

namespace {

const std::uint8_t kPrint[20] = {0x12, 0x34, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x07, 0xA5, 0x5A,
                                 1,    2,    3,    4,    5,    6,    7,    8,    9,    10};

int Check(const std::string& s) {
    std::u16string w(s.begin(), s.end());
    return wimui_verification_code_check(reinterpret_cast<const std::uint16_t*>(w.c_str()), kPrint);
}
std::string Code() {
    char c[WIMUI_CODE_LENGTH + 1];
    wimui_verification_code_make(kPrint, c);
    return c;
}

TEST(WimVerificationCode, MadeCodeAndItsGroups) {
    // 0x1234 = 04660, 0xFFFF = 65535, 0, 7, 0xA55A = 42330.
    const std::string code = Code();
    EXPECT_EQ(code.substr(0, 5), "04660");
    EXPECT_EQ(code.substr(6, 5), "65535");
    EXPECT_EQ(code.substr(12, 5), "00000");
    EXPECT_EQ(code.substr(18, 5), "00007");
    EXPECT_EQ(code.substr(24, 5), "42330");
    // Luhn of 04660: 2*0 + 4 + (1+2) + 6 + 0 = 13 -> check digit 7.
    EXPECT_EQ(code[5], '7');
    EXPECT_EQ(Check(code), 0);
}

TEST(WimVerificationCode, Results) {
    const std::string code = Code();
    struct Case {
        std::string entry;
        int result;
    };
    std::string group3 = code;
    group3[17] = static_cast<char>('0' + (group3[17] - '0' + 1) % 10);
    std::string group1 = code;
    group1[5] = static_cast<char>('0' + (group1[5] - '0' + 3) % 10);
    std::string both = group3;
    both[5] = group1[5];
    std::string letter = code;
    letter[26] = 'A';
    // Two digits swapped inside a group keep its Luhn sum only when both
    // sit on positions of one kind: 0 and 2 of group 2 (6 and 5) keep it.
    std::string other = code;
    std::swap(other[6], other[8]);
    const Case cases[] = {
        {code, 0},
        {code.substr(0, 29), 7},
        {code + "1", 7},
        {"", 7},
        {group3, 3},
        {group1, 1},
        {both, 1},
        {letter, 5},
        {other, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(Check(c.entry), c.result) << c.entry;
    EXPECT_EQ(wimui_verification_code_check(nullptr, kPrint), 7);
}

TEST(WimVerificationCodeFuzzReplay, SeedsCutAtEveryLengthAndRandomInput) {
    std::vector<std::uint8_t> seed(kPrint, kPrint + 20);
    for (char c : Code()) seed.push_back(static_cast<std::uint8_t>(c));
    for (std::size_t n = 0; n <= seed.size(); ++n) EXPECT_EQ(wim_code_fuzz_one(seed.data(), n), 0);
    std::mt19937 random(148);
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::uint8_t> data(random() % 80);
        for (auto& b : data) b = static_cast<std::uint8_t>(random());
        EXPECT_EQ(wim_code_fuzz_one(data.data(), data.size()), 0);
    }
}

}  // namespace
