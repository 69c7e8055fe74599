// The browser's printf: formats into UCS-2 buffers from a UCS-2 format.
//
// Directives: %d and %i (int; 'h' takes the low 16 bits as signed, 'l' the
// whole value), %x and %X (lower-case hexadecimal of 32 bits), %s (a UCS-2
// string; a precision limits it, no padding), %f and %g (double, built from
// the browser's own decimal split: "%g" of 7654321 is "0.765432E7"), %%.
// Flags are read and ignored; width pads with spaces on the left. Any other
// conversion ends the call with -1.
#pragma once

#include <cstdarg>

#include "rz_types.h"

// At most `count` characters are written to `buf` (which holds count + 1),
// then the terminator; returns the characters written, or -1.
int RZ_Str_Vsprintf(RZ_Ucs2* buf, int count, const RZ_Ucs2* format, va_list args);
// The same with the count 9999999: the caller guarantees the room.
int RZ_Str_Sprintf(RZ_Ucs2* buf, const RZ_Ucs2* format, ...);
