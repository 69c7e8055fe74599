// The field checks of SS control strings and the conversions of numbers to
// address bytes and back.
#include <cstring>

#include "gsm_dial_string.h"

namespace {

// Checks the fields of SS control strings and converts numbers to packed address bytes and back,
// keeping no state between calls. The checks take a bounded length first, then test for digits,
// and only then compute a value. The two conversions stand apart from the checks and do not test
// for digits themselves.
bool Digit(char c) { return c >= '0' && c <= '9'; }

// The length of `field` (null: empty) up to `cap` + 1 characters: a check
// of at most `cap` characters reads no further.
std::size_t Length(const char* field, std::size_t cap) { return field ? strnlen(field, cap + 1) : 0; }

bool Digits(const char* field, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!Digit(field[i])) return false;
    return true;
}

// Needs digits only, so the callers run Digits first. At most four digits reach it, so nothing
// overflows: "330" gives 3, 33, 330. No characters give 0.
unsigned Value(const char* field, std::size_t n) {
    unsigned v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v * 10 + static_cast<unsigned>(field[i] - '0');
    return v;
}

}  // namespace

bool gsm_ss_number_check(const char* field) {
    const std::size_t n = Length(field, DIAL_STRING_FIELD_MAX);
    if (n == 0) return false;
    const std::size_t plus = field[0] == '+' ? 1 : 0;
    return n - plus <= 38 && Digits(field + plus, n - plus);
}

bool gsm_ss_password_check(const char* field) {
    const std::size_t n = Length(field, 4);
    return n == 4 && Digits(field, n);
}

bool gsm_ss_basic_service_check(const char* field, std::uint8_t* code) {
    const std::size_t n = Length(field, 2);
    if (n != 2 || !Digits(field, n)) return false;
    const unsigned v = Value(field, n);
    // Stored before the list of codes is tested: "14" leaves 14 in `code` and still returns false.
    if (code) *code = static_cast<std::uint8_t>(v);
    return (v >= 10 && v <= 13) || v == 16 || (v >= 19 && v <= 22) || (v >= 24 && v <= 27) || (v >= 50 && v <= 65) ||
           (v >= 70 && v <= 85) || v == 89;
}

bool gsm_ss_noreply_time_check(const char* field, std::uint8_t* seconds) {
    const std::size_t n = Length(field, 2);
    if (n > 2 || !Digits(field, n)) return false;
    const unsigned v = Value(field, n);
    if (seconds) *seconds = static_cast<std::uint8_t>(v);
    return v >= 5 && v <= 30 && v % 5 == 0;
}

bool gsm_ss_barring_code_check(const char* field, std::uint16_t* code) {
    const std::size_t n = Length(field, 4);
    if (n > 4 || !Digits(field, n)) return false;
    const unsigned v = Value(field, n);
    if (code) *code = static_cast<std::uint16_t>(v);
    return v == 330;
}

std::uint8_t gsm_number_to_bcd(const char* number, std::uint8_t* bytes) {
    const char* p = number ? number : "";
    std::uint8_t n = 0;
    bytes[n++] = *p == '+' ? 0x91 : 0x81;
    if (*p == '+') ++p;
    // Nineteen pair bytes fit after the type byte, hence the cut at 38 characters. "+123" becomes
    // 0x91, 0x21, 0xF3 and returns 3.
    while (*p && n < GSM_SS_NUMBER_BYTES) {
        const std::uint8_t low = static_cast<std::uint8_t>(p[0] & 0x0F);
        const std::uint8_t high = p[1] ? static_cast<std::uint8_t>(p[1] & 0x0F) : 0x0F;
        bytes[n++] = static_cast<std::uint8_t>(high << 4 | low);
        // Adding 2 after an odd last character would step over the terminator.
        if (!p[1]) break;
        p += 2;
    }
    return n;
}

std::uint8_t gsm_bcd_number_to_ascii(std::uint8_t count, const std::uint8_t* bytes, char* text) {
    std::size_t n = 0;
    text[0] = 0;
    if (count == 0 || !bytes) return 0;
    if ((bytes[0] & 0x70) == 0x10) text[n++] = '+';
    for (std::uint8_t i = 1; i < count; ++i) {
        text[n++] = static_cast<char>((bytes[i] & 0x0F) | 0x30);
        // Only a high nibble of 0xF ends the text early: 0x91, 0x21, 0xF3 gives "+123".
        if ((bytes[i] >> 4) == 0x0F) break;
        text[n++] = static_cast<char>((bytes[i] >> 4) | 0x30);
    }
    text[n] = 0;
    return static_cast<std::uint8_t>(n > 0xFF ? 0xFF : n);
}
