// Conversions between the MIME charsets of MMS texts and the UCS-2 texts of
// the phone's UI, and the 8-bit text helpers of the MMS engine's parsers.
//
// Every text returned is a new block on the engine heap (engine_free); none
// (null) when the input gives nothing or no memory can be had. The inputs
// are read only inside their lengths and never past a terminating 0 byte
// where a length of 0 means "up to the terminator". UCS-2 results are in
// the host's order of the two bytes of a unit, with a 0 unit at the end.
//
// The comparison without regard to case is mms_strcasecmp of
// mms_strings.h, the setting of a field's text (copied or borrowed)
// MmsFieldString::Set of mms_header_fields.h, and the time conversions
// those of mms_time.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ucs2.h"

// The text in the charset `name` (null: none given) as UCS-2; at most the
// low 16 bits of `maximum` bytes are read, fewer when the text ends before
// (a 0 byte, or a 0 unit of 16-bit text).
// Without a name, bytes beginning with a byte-order mark (FE FF or FF FE)
// are 16-bit text, other bytes Latin-1. Known names, without regard to
// case: US-ASCII and ISO-8859-1 (Latin-1), UTF-8, ISO-10646-UCS-2 and
// UTF-16 (16-bit text with a byte-order mark), UTF-16BE, UTF-16LE. UTF-7
// and any other name give none.
ucs2_char* mms_charset_to_ucs2(const char* name, const std::uint8_t* bytes, std::uint32_t maximum);

// UTF-8 (length 0: up to a 0 byte) as UCS-2, a leading EF BB BF skipped
// when the length is above 3; none for an empty or cut text.
ucs2_char* mms_utf8_to_ucs2(const std::uint8_t* bytes, std::uint32_t length);
// The bytes of the UCS-2 form of the UTF-8 text (length 0: up to a 0 byte),
// without terminator: 2 a character, 4 one above U+FFFF (a surrogate
// pair); broken sequences count as U+FFFD. -1 when a sequence is cut by
// the end of the bytes or by a 0 byte.
std::int32_t mms_utf8_ucs2_size(const std::uint8_t* bytes, std::uint32_t length);

// 16-bit text of the given byte order (0 big-endian, 1 little-endian) as
// UCS-2, up to its first 0 unit; whole units only; none when empty.
ucs2_char* mms_utf16_to_ucs2(int byte_order, const std::uint8_t* bytes, std::uint32_t length);
// The bytes before the first 0 unit of 16-bit text, whole units only.
std::uint32_t mms_utf16_size(const std::uint8_t* bytes, std::uint32_t length);
// Copies `bytes` bytes (whole units) from src to dst with the two bytes of
// each unit exchanged.
void mms_swap16_copy(void* dst, const void* src, std::uint32_t bytes);
// 16-bit text that begins with its byte-order mark (FE FF big-endian,
// FF FE little-endian) as UCS-2; none for fewer than 3 bytes or no mark.
ucs2_char* mms_ucs2_bom_to_ucs2(const std::uint8_t* bytes, std::uint32_t length);
// Each byte (up to a 0 byte, at most `length`) widened to a unit; none
// when empty.
ucs2_char* mms_latin1_to_ucs2(const std::uint8_t* bytes, std::uint32_t length);
// True when every byte before a 0 byte (length 0) or within the length lies
// in 0x20..0x7E.
bool mms_is_ascii(const std::uint8_t* bytes, std::uint32_t length);

// The UCS-2 text as a 0-terminated UTF-8 text, at most the low 16 bits of
// `maximum` bytes of it read (maximum / 2 units); none when that gives no
// bytes or a high surrogate is cut. A unit that is no character (FFFE,
// FFFF, a surrogate without its partner) becomes the one byte 0xFF.
char* mms_ucs2_to_utf8(const ucs2_char* text, std::uint32_t maximum);
// The UTF-8 bytes of the UCS-2 text (units 0: up to the 0 unit), without
// terminator; -1 when a high surrogate meets the end or a 0 unit.
std::int32_t mms_ucs2_utf8_size(const ucs2_char* text, std::uint32_t units);

// Copies at most n bytes of source (stopping at its 0), fills the rest of
// destination[0..n) with 0 and writes a 0 at destination[n] (which holds
// n + 1 bytes); returns the position after the bytes copied.
char* mms_strncpy_term(const char* source, char* destination, std::size_t n);
// The token before the first character of `delimiters` in text, as a new
// text, *rest then the character after that delimiter. When the set holds
// a line feed the end of the text also ends a token (*rest then at the
// terminating 0). Otherwise no delimiter gives none and *rest unchanged.
char* mms_token_next(const char* text, const char* delimiters, const char** rest);
// Moves *text past spaces and tabs.
void mms_skip_blanks(const char*& text);
// Cuts the trailing spaces and tabs of text in place.
void mms_trim_right(char* text);
