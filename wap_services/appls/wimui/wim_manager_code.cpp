#include "wim_manager_code.h"

#include <cstdio>

namespace {

constexpr int kGroups = 5;
constexpr int kGroupDigits = 6;

int DigitSum(int v) { return v / 10 + v % 10; }

// The Luhn sum of the first five digits: twice the digits at positions 1,
// 3 and 5 (their digit sums), the digits at 2 and 4 as they are.
int LuhnSum(const int* d) { return DigitSum(2 * d[0]) + d[1] + DigitSum(2 * d[2]) + d[3] + DigitSum(2 * d[4]); }

unsigned GroupValue(const std::uint8_t* fingerprint, int group) {
    return static_cast<unsigned>(fingerprint[2 * group] << 8 | fingerprint[2 * group + 1]);
}

}  // namespace

int wimui_verification_code_check(const std::uint16_t* entry, const std::uint8_t* fingerprint) {
    std::uint32_t n = 0;
    while (entry && n <= WIMUI_CODE_LENGTH && entry[n]) ++n;
    if (n != WIMUI_CODE_LENGTH || !fingerprint) return 7;
    int digits[kGroups][kGroupDigits];
    for (int g = 0; g < kGroups; ++g) {
        for (int i = 0; i < kGroupDigits; ++i) {
            const std::uint16_t c = entry[g * kGroupDigits + i];
            if (c < '0' || c > '9') return g + 1;
            digits[g][i] = c - '0';
        }
        if ((LuhnSum(digits[g]) + digits[g][5]) % 10 != 0) return g + 1;
    }
    for (int g = 0; g < kGroups; ++g) {
        unsigned value = 0;
        for (int i = 0; i < 5; ++i) value = value * 10 + static_cast<unsigned>(digits[g][i]);
        if (value != GroupValue(fingerprint, g)) return 6;
    }
    return 0;
}

void wimui_verification_code_make(const std::uint8_t* fingerprint, char* out) {
    for (int g = 0; g < kGroups; ++g) {
        unsigned value = GroupValue(fingerprint, g);
        int d[5];
        for (int i = 4; i >= 0; --i) {
            d[i] = static_cast<int>(value % 10);
            value /= 10;
        }
        char* p = out + g * kGroupDigits;
        for (int i = 0; i < 5; ++i) p[i] = static_cast<char>('0' + d[i]);
        p[5] = static_cast<char>('0' + (10 - LuhnSum(d) % 10) % 10);
    }
    out[WIMUI_CODE_LENGTH] = 0;
}
