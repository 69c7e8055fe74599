// The engine's UCS-2 text helpers: the string library's operations, safe
// with a null text.
#pragma once

#include <cstdint>

#include "ucs2.h"

// Code units before the terminator; 0 for null.
std::uint32_t engine_text_length(const ucs2_char* text);
// src copied into out; with a null src out becomes the empty text and the
// result is null, otherwise it is out.
ucs2_char* engine_text_copy(ucs2_char* out, const ucs2_char* src);
// At most n units of src into out, as ucs2_strncpy: out holds n units,
// padded with 0, and has no terminator when src has n units or more. With
// n <= 0 or a null src out becomes the empty text.
void engine_text_copy_n(ucs2_char* out, const ucs2_char* src, std::int32_t n);
// The library's conversion; 0 for null.
std::int32_t engine_text_to_integer(const ucs2_char* text);
// The plain decimal digits of n ("0" for 0) into out, which holds 11
// units; returns out.
ucs2_char* engine_text_from_integer(std::uint32_t n, ucs2_char* out);
