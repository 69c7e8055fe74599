// The value formatter behind String.format: a format text with %d, %f and
// %s (an optional width and precision each) and %% is written out with its
// first conversion applied to one script value; further conversions write
// nothing. A string holding a plain decimal number is formatted for %f from
// its own digits.
#pragma once

#include "scr_types.h"

constexpr RZ_Int32 SCR_FORMAT_OUTPUT_CHARS = 128;  // the longest result
constexpr RZ_Int32 SCR_FORMAT_NUMBER_CHARS = 16;   // a number's buffer, 15 characters and the terminator
constexpr RZ_Int32 SCR_FORMAT_MAX_WIDTH = 15;      // a wider field counts as this

// A new script string, or null with *success cleared when the format fails
// (an unknown or missing conversion letter, a value that does not convert,
// a result longer than 128 characters).
ScriptStr* RZ_Script_FormatValue(const RZ_Ucs2* format, const ScriptVar& value, bool* success);
// text follows the percent sign. Width and precision are -1 when not given;
// *length counts the characters up to and including the type letter (d, f
// or s). False for an unknown or missing letter.
bool RZ_Script_ParseFormatSpec(const RZ_Ucs2* text, RZ_Int32* width, RZ_Int32* precision, RZ_Ucs2* type,
                               RZ_Int32* length);
// A string value holding a plain decimal number, written with `precision`
// decimals (-1: 6), rounded half up on its own digits, into out (size
// units, the terminator included). False for any other value or when the
// text does not fit.
bool RZ_Script_FormatDecimalText(RZ_Ucs2* out, RZ_Int32 size, RZ_Int32 precision, const ScriptVar& value);
