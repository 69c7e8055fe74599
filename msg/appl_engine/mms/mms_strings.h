// The 8-bit string helpers of the MMS codec: the comparison without regard
// to case that names use, and copies on the engine heap.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 when the two strings are equal without regard to case (ASCII letters),
// non-zero otherwise. Two null strings are equal; a null and a present one
// are not.
int mms_strcasecmp(const char* a, const char* b);
// The first `length` characters of `a` against the whole of `b`, without
// regard to case: true when they are equal.
bool mms_span_equals(const char* a, std::size_t length, const char* b);

// A copy on the engine heap (free it with engine_free); null for a null
// string or when no memory can be had.
char* mms_strdup(const char* text);
// The first `length` characters of `text` (which need no zero of their own
// within them) with a zero after them; null when no memory can be had.
char* mms_strndup(const char* text, std::size_t length);

// The decimal number at the start of the text, as the C library's atoi
// reads it (spaces, a sign, digits), held to the 32-bit signed range;
// 0 for a null text or no digits.
std::int32_t mms_decimal_value(const char* text);
// The unsigned decimal number at the start of the text (spaces, an
// optional '+', digits), held to 0xFFFFFFFF; 0 for a null text or no digits.
std::uint32_t mms_decimal_unsigned(const char* text);
