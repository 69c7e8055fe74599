// Stand-in for the UCS-2 printf-style formatter of the file management
// libraries until its own issue lands: the conversions %s (a UCS-2 text),
// %d, %u, %x and %c with the flags '-', '+', space, '#' and '0' and a width
// (digits or '*'); a NULL text is written as "(null)".
#pragma once

#include <cstdarg>
#include <cstdint>

#include "ucs2.h"

// Formats into dst (size in code units, -1 for no limit; the text is always
// terminated when size > 0); returns the number of code units written
// without the terminator.
int ucs2_vformat(ucs2_char* dst, int size, const ucs2_char* format, va_list args);
