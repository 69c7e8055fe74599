// UCS-2 strings: arrays of 16-bit code units ended by a 0 unit.
//
// The operations follow the C library's string functions on 16-bit units.
// Nothing here allocates or checks room: the caller provides destinations
// large enough. Surrogate pairs are two units everywhere except in the UTF-8
// conversions.
#pragma once

#include <cstdint>

using ucs2_char = std::uint16_t;

// ---- Length, size and search ----
std::uint32_t ucs2_strlen(const ucs2_char* s);
std::uint32_t ucs2_strsize(const ucs2_char* s);  // 2 * length + 2
ucs2_char* ucs2_strchr(const ucs2_char* s, ucs2_char c);
ucs2_char* ucs2_strrchr(const ucs2_char* s, ucs2_char c);
ucs2_char* ucs2_strstr(const ucs2_char* haystack, const ucs2_char* needle);
ucs2_char* ucs2_strpbrk(const ucs2_char* s, const ucs2_char* set);
std::uint32_t ucs2_strspn(const ucs2_char* s, const ucs2_char* set);
std::uint32_t ucs2_strcspn(const ucs2_char* s, const ucs2_char* set);

// ---- Copy, concatenate, fill ----
ucs2_char* ucs2_strcpy(ucs2_char* dst, const ucs2_char* src);
ucs2_char* ucs2_strcat(ucs2_char* dst, const ucs2_char* src);
// Writes exactly n units (zero padded); a source of n units or more leaves
// dst without terminator.
ucs2_char* ucs2_strncpy(ucs2_char* dst, const ucs2_char* src, std::uint32_t n);
// Appends at most n units and always terminates.
ucs2_char* ucs2_strncat(ucs2_char* dst, const ucs2_char* src, std::uint32_t n);
ucs2_char* ucs2_memset(ucs2_char* dst, ucs2_char value, std::uint32_t n);

// Byte-order modes of the byte-order copies.
enum : std::uint8_t {
    UCS2_FROM_BIG_ENDIAN = 1,     // read each unit's bytes as big-endian
    UCS2_TO_BIG_ENDIAN = 2,       // write each unit high byte first
    UCS2_FROM_LITTLE_ENDIAN = 3,  // read each unit's bytes as little-endian
    UCS2_TO_LITTLE_ENDIAN = 4,    // write each unit low byte first
};
ucs2_char* ucs2_strcpy_byteorder(ucs2_char* dst, const ucs2_char* src, std::uint8_t mode);
ucs2_char* ucs2_strncpy_byteorder(ucs2_char* dst, const ucs2_char* src, std::uint32_t n,
                                  std::uint8_t mode);

// ---- Comparison ----
std::int32_t ucs2_strcmp(const ucs2_char* a, const ucs2_char* b);
std::int32_t ucs2_strncmp(const ucs2_char* a, const ucs2_char* b, std::uint32_t n);

// ---- Numbers ----
std::int32_t ucs2_atoi(const ucs2_char* s);
double ucs2_atof(const ucs2_char* s);
// At least two digits: 5 gives "05".
ucs2_char* ucs2_utoa(std::uint32_t value, ucs2_char* dst);
// 0..9 for a digit of the ASCII, Arabic-Indic or Extended Arabic-Indic
// scripts, else 255.
std::uint8_t ucs2_digit_value(ucs2_char c);
int ucs2_isdigit(ucs2_char c);

// ---- Classification ----
// Character classes of the built-in table.
enum : std::uint8_t {
    UCS2_CLASS_LETTER = 0,
    UCS2_CLASS_DECPOINT = 1,
    UCS2_CLASS_SIGN = 2,
    UCS2_CLASS_PUNCT = 3,
    UCS2_CLASS_SYMBOL = 4,
};
enum : std::uint8_t { UCS2_BIT_LOWER = 0x01, UCS2_BIT_UPPER = 0x02, UCS2_BIT_SET = 0x02 };
int ucs2_char_class(ucs2_char c, std::uint32_t cls, std::uint8_t wanted);
int ucs2_islower(ucs2_char c);
int ucs2_isupper(ucs2_char c);
int ucs2_isalpha(ucs2_char c);
int ucs2_isdecpoint(ucs2_char c);
int ucs2_issign(ucs2_char c);
int ucs2_ispunct(ucs2_char c);
int ucs2_issymbol(ucs2_char c);
int ucs2_isspace(ucs2_char c);
int ucs2_isxdigit(ucs2_char c);
int ucs2_isgraph_ascii(ucs2_char c);

// ---- 8-bit conversions through the language pack's code table ----
// The code table: 256 UCS-2 characters for the 8-bit characters, read in
// place from the pack; null while absent (the conversions then use Latin-1).
extern const ucs2_char* text_code_table;
void text_code_table_load();
void text_code_table_init();

// `max` negative: no limit.
ucs2_char* ucs2_from_ascii(ucs2_char* dst, const char* src, std::int16_t max);
ucs2_char* ucs2_strcpy_ascii(ucs2_char* dst, const char* src);
ucs2_char* ucs2_strcat_ascii(ucs2_char* dst, const char* src);
void ucs2_to_ascii(char* dst, const ucs2_char* src, std::int16_t max);

// ---- UTF-8 ----
// Results: the count written, or one of these.
constexpr std::uint16_t UTF_ERR_TRUNCATED = 0xFFFE;  // input ends inside a character
constexpr std::uint16_t UTF_ERR_FULL = 0xFFFF;       // destination full
// src_units 0: up to the terminator. Writes no terminator.
std::uint16_t ucs2_to_utf8(const ucs2_char* src, std::uint32_t src_units, std::uint8_t* dst,
                           std::uint32_t dst_bytes);
// src_len 0: up to a 0 byte. Writes no terminator.
std::uint16_t utf8_to_ucs2(const std::uint8_t* src, std::uint32_t src_len, ucs2_char* dst,
                           std::uint32_t dst_units);
// Trailing bytes a UTF-8 lead byte announces (0 to 5).
std::uint8_t utf8_trail_count(std::uint8_t lead);

// Test hook: replaces the code table (null: absent) without touching the pack.
void text_code_table_set_for_test(const ucs2_char* table);
