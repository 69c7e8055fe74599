// Conversions between 8-bit and UCS-2 strings for the WAP settings store,
// the load glue and the host bridge.
#pragma once

#include "rz_types.h"

// A UCS-2 copy of the 8-bit string from the phone OS blocks (free it with
// RZ_Mem_Free); every byte becomes the code unit of the same value. Null for
// null and when out of memory.
RZ_Ucs2* rzx_Ascii_ToUcs2Dup(const char* string);
// Copies the characters below 128 (their low bytes) into destination; stops
// and terminates at the first character of 128 or above and returns false
// then, true when the whole string was copied. False when either is null.
bool RZ_Str_UcsToAsciiIfAscii(char* destination, const RZ_Ucs2* source);
