// printf-style formatting of UCS-2 texts, with the phone's additions: text
// ids as string arguments, counted strings, the current language's digits
// and decimal separator.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "ucs2.h"

// Formats `format` with the arguments into `dst`, which holds `capacity`
// units: a unit is stored only while the count plus one is below the
// capacity. Returns the number of units of the whole result, which may be
// more than were stored. With a destination and a capacity other than 0 the
// result is terminated at min(count, capacity - 1). A null destination
// only counts.
//
// Formats come from our code and our language pack only, never from outside
// input: %n writes through an argument, and a conversion that the format
// gets wrong reads an argument of the wrong type. %s of a text id and %f
// look texts up (text_get), which overwrites text_get's shared buffer: a
// format taken from there is copied first (C_String::Format does).
//
// Flags "-", "+", " ", "#", "0"; a width and a precision (digits or "*");
// the lengths "h" (d, i, o, n: 16 bits) and "l" (long). Conversions:
//   d i      int, decimal, "-" or with the flags "+" or " " before it
//   o u N    unsigned: octal ("#": a leading 0) or decimal
//   x X      unsigned hexadecimal ("#": "0x" or "0X" unless the value is 0)
//   p        pointer: hexadecimal after "0x"
//   c        an int taken as one UCS-2 unit, without padding
//   s U      UCS-2 text or text id (looked up in the current language);
//            "#": a counted text (the low byte of its first unit is the
//            length); a null text is "(null)"
//   a S      8-bit text through the code table; "#": counted (first byte)
//   n        stores the count so far in the int (h: 16-bit) it points to
//   f        double with the precision as its fraction digits (none given:
//            the shortest that reads back the same) and the language's
//            separator (the first unit of text 0x60A)
//   %        a percent sign; any other character stands for itself.
// Zero padding fills the width after the sign or prefix; with a zero flag
// the precision gives no further zeros. Digits 0 to 9, padding zeros
// included, are the current language's.
int ucs2_vformat(ucs2_char* dst, std::size_t capacity, const ucs2_char* format, va_list ap);
