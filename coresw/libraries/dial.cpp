#include "dial.h"

namespace {

std::uint8_t DialValue(char c) {
    switch (c) {
    case 'p': return 13;
    case 'w': return 14;
    case '0': return 10;
    case '*': return 11;
    case '#': return 12;
    case '+': return 15;
    default: return c >= '1' && c <= '9' ? static_cast<std::uint8_t>(c - '0') : 0;  // 's' and others
    }
}

constexpr char kDialChars[16] = {'s', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '*', '#', 'p', 'w', '+'};

}  // namespace

int dial_string_to_bcd(const char* text, std::uint8_t* packed) {
    int digits = 0;
    for (int i = 0; i < DIAL_MAX_BYTES && *text != 0; ++i) {
        std::uint8_t byte = 0;
        for (int half = 0; half < 2; ++half) {
            byte = static_cast<std::uint8_t>(byte << 4);
            if (*text != 0) {
                byte = static_cast<std::uint8_t>(byte | DialValue(*text++));
                ++digits;
            }
        }
        packed[1 + i] = byte;
    }
    packed[0] = static_cast<std::uint8_t>(digits);
    return 0;
}

void bcd_to_dial_string(const std::uint8_t* packed, char* text) {
    int count = packed[0];
    if (count > DIAL_MAX_DIGITS) count = DIAL_MAX_DIGITS;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = packed[1 + i / 2];
        *text++ = kDialChars[i % 2 == 0 ? byte >> 4 : byte & 0x0F];
    }
    *text = 0;
}

char* u16_to_ascii(std::uint16_t value, char* text) {
    const int n = value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
    text[n] = 0;
    for (int i = n - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value = static_cast<std::uint16_t>(value / 10);
    }
    return text;
}

int u16_to_ascii_trim(std::uint16_t value, char* text) {
    unsigned divisor = 10000;
    while (divisor > 1 && divisor > value) divisor /= 10;
    int n = 0;
    for (; divisor != 0; divisor /= 10) text[n++] = static_cast<char>('0' + value / divisor % 10);
    text[n] = 0;
    return n;
}

std::uint16_t byte_checksum(const std::uint8_t* bytes, std::uint16_t count) {
    std::uint16_t sum = 0;
    for (std::uint16_t i = 0; i < count; ++i) sum = static_cast<std::uint16_t>(sum + bytes[i]);
    return sum;
}

std::uint16_t char_sort_key(std::uint8_t ch) {
    if (ch == 0 || ch == ' ') return 0;
    if (ch >= '0' && ch <= '9') return static_cast<std::uint16_t>((ch - 21) << 8);
    if (ch >= 'A' && ch <= 'Z') return static_cast<std::uint16_t>((ch - 'A' + 1) << 8);
    if (ch >= 'a' && ch <= 'z') return static_cast<std::uint16_t>((ch - 'a' + 1) << 8);
    // Accented letters by base letter; the first occurrence of a character counts.
    static const struct {
        char base;
        const char* variants;  // Latin-1
    } kGroups[] = {
        {'S', "\xDF"},
        {'Z', "\xC5\xC4\xD6\xDC\xC6\xD8\xD1\xC7"},
        {'z', "\xE5\xE4\xF6\xFC\xE6\xF8\xF1\xE7"},
        {'A', "\xC0\xC1\xC2\xC3\xC4\xC5\xC6"},
        {'a', "\xE0\xE1\xE2\xE3\xE4\xE5\xE6"},
        {'E', "\xC8\xC9\xCA\xCB"},
        {'e', "\xE8\xE9\xEA\xEB"},
        {'I', "\xCC\xCD\xCE\xCF"},
        {'i', "\xEC\xED\xEE\xEF"},
        {'O', "\xD2\xD3\xD4\xD5\xD6"},
        {'o', "\xF2\xF3\xF4\xF5\xF6"},
        {'U', "\xD9\xDA\xDB\xDC"},
        {'u', "\xF9\xFA\xFB\xFC"},
    };
    for (const auto& g : kGroups) {
        for (int k = 0; g.variants[k] != 0; ++k) {
            if (static_cast<std::uint8_t>(g.variants[k]) != ch) continue;
            const int letter = (g.base >= 'a' ? g.base - 'a' : g.base - 'A') + 1;
            return static_cast<std::uint16_t>(letter << 8 | 2 * (k + 1));
        }
    }
    return static_cast<std::uint16_t>(0x2600 + ch);
}
