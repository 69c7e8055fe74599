// The browser's string library: zero-terminated UCS-2 strings of RZ_Ucs2
// code units with 16-bit lengths, and companions for 8-bit strings.
//
// Every code unit is one character (surrogates get no special treatment).
// Character classes and case folding are ASCII only; white space is 9 to 13
// and 32. An 8-bit character widened or compared with a code unit is taken
// as a signed byte. Functions that allocate return a string the caller
// frees with RZ_Str_Delete (or with its memory segment); a result longer
// than 65,535 characters is refused like an allocation failure. The others
// work in caller buffers large enough for their result.
#pragma once

#include <cstddef>

#include "rz_status.h"
#include "rz_types.h"

constexpr RZ_Uint32 RZ_STR_MAX_LENGTH = 0xFFFF;

// ---- Allocation, copy and release ----
RZ_Ucs2* RZ_Str_New(RZ_Uint32 n);
RZ_Ucs2* RZ_Str_Strdup(const RZ_Ucs2* string);
RZ_Ucs2* RZ_Str_Newcat(const RZ_Ucs2* string1, const RZ_Ucs2* string2);
RZ_Ucs2* RZ_Str_SegNew(RZ_Uint32 n, RZ_Uint32 sid);
RZ_Ucs2* RZ_Str_SegNewcpy(const RZ_Ucs2* string, RZ_Uint32 sid);
// Null (after reporting) when start + len lies beyond the string.
RZ_Ucs2* RZ_Str_Substr(const RZ_Ucs2* string, RZ_Uint32 start, RZ_Uint32 len);
RZ_Ucs2* RZ_Str_SegSubstr(const RZ_Ucs2* string, RZ_Uint32 start, RZ_Uint32 len, RZ_Uint32 sid);
// The characters before the first `c`; null when it does not occur.
RZ_Ucs2* RZ_Str_SubstrToChar(const RZ_Ucs2* string, char c);
void RZ_Str_Delete(RZ_Ucs2* string);
RZ_Ucs2* RZ_Str_Strcpy(RZ_Ucs2* destination, const RZ_Ucs2* source);
// Copies at most count characters, filling the rest of count with 0; returns
// the position after the last written character.
RZ_Ucs2* RZ_Str_Strncpy(RZ_Ucs2* destination, const RZ_Ucs2* source, RZ_Uint32 count);
// Returns the position at which source was appended.
RZ_Ucs2* RZ_Str_Strcat(RZ_Ucs2* destination, const RZ_Ucs2* source);

// ---- Length, search and replace ----
// The length as a 16-bit count (65,535 for longer strings).
RZ_Uint16 RZ_Str_Strlen(const RZ_Ucs2* string);
// (length + 1) x 2; 0 (after reporting) when that does not fit 16 bits.
RZ_Uint16 RZ_Str_Strsize(const RZ_Ucs2* string);
RZ_Ucs2* RZ_Str_Strchr(const RZ_Ucs2* string, RZ_Ucs2 character);
RZ_Ucs2* RZ_Str_Strrchr(const RZ_Ucs2* string, RZ_Ucs2 character);
RZ_Ucs2* RZ_Str_Strstr(const RZ_Ucs2* string, const RZ_Ucs2* search);
RZ_Uint32 RZ_Str_StrcharReplace(RZ_Ucs2* string, RZ_Ucs2 from, RZ_Ucs2 to);
RZ_Uint32 RZ_Str_Hash(const RZ_Ucs2* string);

// ---- Compare ----
int RZ_Str_Strcmp(const RZ_Ucs2* string1, const RZ_Ucs2* string2);
int RZ_Str_Stricmp(const RZ_Ucs2* string1, const RZ_Ucs2* string2);
int RZ_Str_Strncmp(const RZ_Ucs2* string1, const RZ_Ucs2* string2, RZ_Uint32 count);
int RZ_Str_Strnicmp(const RZ_Ucs2* string1, const RZ_Ucs2* string2, RZ_Uint32 count);
int RZ_Str_StrcmpConst(const RZ_Ucs2* string1, const char* string2);
int RZ_Str_StricmpConst(const RZ_Ucs2* string1, const char* string2);
// The first characters are compared even when len is 0.
int RZ_Str_StrncmpConst(const RZ_Ucs2* string1, const char* string2, RZ_Uint32 len);
int RZ_Str_StrnicmpConst(const RZ_Ucs2* string1, const char* string2, RZ_Uint32 len);

// ---- Case and character classes ----
bool RZ_Str_Isalpha(RZ_Ucs2 c);
bool RZ_Str_Isdigit(RZ_Ucs2 c);
bool RZ_Str_Isalnum(RZ_Ucs2 c);
bool RZ_Str_Isxdigit(RZ_Ucs2 c);
bool RZ_Str_Isspace(RZ_Ucs2 c);
bool RZ_Str_IsSeparator(RZ_Ucs2 c);
bool RZ_Str_Isascii(RZ_Ucs2 c);
bool RZ_Str_Iscntrl(RZ_Ucs2 c);
RZ_Ucs2 RZ_Str_ToUpper(RZ_Ucs2 c);
RZ_Ucs2 RZ_Str_ToLower(RZ_Ucs2 c);
RZ_Ucs2* RZ_Str_Strupr(RZ_Ucs2* string);
RZ_Ucs2* RZ_Str_Strlwr(RZ_Ucs2* string);

// ---- Conversions between 8-bit and UCS-2 ----
// The low byte of every code unit.
char* RZ_Str_CvtToAscii(const RZ_Ucs2* string);
RZ_Ucs2* RZ_Str_CvtFromAscii(const char* string);
RZ_Ucs2* RZ_Str_Ucs2FromAscii(const char* string);
RZ_Ucs2* RZ_Str_StrcpyConst(RZ_Ucs2* destination, const char* source);
RZ_Ucs2* RZ_Str_StrcatConst(RZ_Ucs2* destination, const char* source);

// ---- Numbers ----
// Stores the end position, or null on overflow (value 0).
RZ_Int32 RZ_Str_Strtol(const RZ_Ucs2* ptr, const RZ_Ucs2** endPtr, int base);
RZ_Int32 RZ_Str_Strtoul(const RZ_Ucs2* ptr, const RZ_Ucs2** endPtr, int base);
RZ_Status_t RZ_Str_StrtolStatus(const RZ_Ucs2* string, const RZ_Ucs2** endptr, int base, RZ_Int32* value);
RZ_Int32 RZ_Str_Atoi(const RZ_Ucs2* string);
// A decimal floating-point number as a 32-bit float; the output is unchanged
// on failure (RZ_STAT_BAD_INPUT_PARAM).
RZ_Status_t RZ_Str_CvtToFloat32(const RZ_Ucs2* string, const RZ_Ucs2** end, float* ret_double);
RZ_Ucs2* RZ_Str_Itoa(RZ_Int32 value, RZ_Ucs2* buffer);
RZ_Ucs2* RZ_Str_ItoaBase(RZ_Int32 value, RZ_Ucs2* buffer, int base);
RZ_Ucs2* RZ_Str_Uitoa(RZ_Uint32 value, RZ_Ucs2* buffer);
RZ_Ucs2* RZ_Str_UitoaBase(RZ_Uint32 value, RZ_Ucs2* buffer, int base);
bool RZ_Str_IsValidInt(const RZ_Ucs2* string);
bool RZ_Str_IsPhoneNumberChars(const RZ_Ucs2* string, RZ_Uint32 count);

// ---- Trimming ----
// Type 0 leading, 1 trailing, 2 both; null for a null string or another type.
RZ_Ucs2* RZ_Str_Trim(const RZ_Ucs2* string, int type);

// ---- 8-bit companions ----
char* RZ_Str_AsciiNew(RZ_Uint32 n);
void RZ_Str_AsciiDelete(char* string);
char RZ_Str_AsciiToUpper(char c);
RZ_Uint32 RZ_Str_AsciiStrlen(const char* string);
// Returns the position of the copied terminator.
char* RZ_Str_AsciiStrcpy(char* destination, const char* source);
char* RZ_Str_AsciiStrcat(char* destination, const char* source);
int RZ_Str_AsciiStrcmp(const char* string1, const char* string2);
int RZ_Str_AsciiStricmp(const char* string1, const char* string2);
int RZ_Str_AsciiStrnicmp(const char* string1, const char* string2, RZ_Uint32 len);
char* RZ_Str_AsciiItoa(RZ_Int32 value, char* buffer);

// The length without the 16-bit cut, for sums that must not wrap.
RZ_Uint32 RZ_Str_StrlenWide(const RZ_Ucs2* string);
