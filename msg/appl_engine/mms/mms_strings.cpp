/*
 * Compares, copies and parses zero-terminated 8-bit text; case is folded for the ASCII letters
 * alone, so results do not depend on the C library's locale.
 */
#include "mms_strings.h"

#include <cstring>

#include "engine_heap.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int mms_strcasecmp(const char* a, const char* b) {
    if (!a || !b) return (a == b) ? 0 : 1;
    for (;; ++a, ++b) {
        const char x = Lower(*a), y = Lower(*b);
        // Compared as unsigned, octets from 0x80 up sort after ASCII whether or not char is
        // signed.
        if (x != y) return (static_cast<unsigned char>(x) < static_cast<unsigned char>(y)) ? -1 : 1;
        if (x == '\0') return 0;
    }
}

bool mms_span_equals(const char* a, std::size_t length, const char* b) {
    if (!a || !b) return false;
    for (std::size_t i = 0; i < length; ++i) {
        // A zero in b before `length` characters means b is shorter; stopping there also keeps b
        // from being read past its end.
        if (b[i] == '\0' || Lower(a[i]) != Lower(b[i])) return false;
    }
    return b[length] == '\0';
}

char* mms_strdup(const char* text) {
    if (!text) return nullptr;
    return mms_strndup(text, std::strlen(text));
}

char* mms_strndup(const char* text, std::size_t length) {
    auto* copy = static_cast<char*>(engine_alloc(length + 1));
    if (!copy) return nullptr;
    if (length) std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

std::int32_t mms_decimal_value(const char* text) {
    if (!text) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Held at 2^31 after each digit, so the next multiplication cannot overflow however long
        // the text is. The bound is one above the positive maximum so that "-2147483648" stays
        // exact.
        if (value > 0x80000000LL) value = 0x80000000LL;
    }
    if (negative) value = -value;
    if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
    return static_cast<std::int32_t>(value);
}

std::uint32_t mms_decimal_unsigned(const char* text) {
    if (!text) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    if (*text == '+') ++text;
    std::uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<std::uint64_t>(*text - '0');
        if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
    }
    return static_cast<std::uint32_t>(value);
}
