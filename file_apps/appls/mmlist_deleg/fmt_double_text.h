// Decimal text of a double in fixed notation.
#pragma once

#include <cstddef>

// Writes `value` to `out` (room for `capacity` bytes, the terminator
// included) with `fraction_digits` digits after `separator`, correctly
// rounded; -1 gives the fewest fraction digits that read back the same
// value. Infinite values are "inf" and "-inf", not-a-number "nan" or
// "-nan". Returns the length of the whole text; when that is capacity or
// more the text is cut (still terminated when capacity > 0).
int fmt_double_text(char* out, std::size_t capacity, double value, int fraction_digits, char separator);
