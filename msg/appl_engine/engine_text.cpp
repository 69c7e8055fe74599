/*
 * Wraps the UCS-2 string library so that a null source is answered here and never reaches it.
 */
#include "engine_text.h"

std::uint32_t engine_text_length(const ucs2_char* text) { return text ? ucs2_strlen(text) : 0; }

ucs2_char* engine_text_copy(ucs2_char* out, const ucs2_char* src) {
    if (!src) {
        out[0] = 0;
        return nullptr;
    }
    return ucs2_strcpy(out, src);
}

void engine_text_copy_n(ucs2_char* out, const ucs2_char* src, std::int32_t n) {
    if (!src || n <= 0) {
        out[0] = 0;
        return;
    }
    ucs2_strncpy(out, src, static_cast<std::uint32_t>(n));
}

std::int32_t engine_text_to_integer(const ucs2_char* text) { return text ? ucs2_atoi(text) : 0; }

ucs2_char* engine_text_from_integer(std::uint32_t n, ucs2_char* out) {
    // The library writes at least two digits.
    ucs2_char digits[11];
    ucs2_utoa(n, digits);
    // The single leading zero is skipped: 7 arrives as "07" and gives "7", 0 arrives as "00" and
    // gives "0".
    return ucs2_strcpy(out, digits[0] == '0' ? digits + 1 : digits);
}
