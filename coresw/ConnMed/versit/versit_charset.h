// Versit charsets and transfer encodings: between the 8-bit text of vCard
// and vCalendar objects and the phone's UCS-2. Reading: quoted-printable and
// base64, and the charsets ASCII, ISO-8859-1, -5, -8, UTF-8, UTF-7,
// Shift_JIS and ISO-2022-JP; writing: the charset a text needs, its bytes,
// quoted-printable with soft line breaks, and a property's parameters and
// value. Charset codes are those of versit_buf.h (VERSIT_CS_*).
//
// Returned texts are new phone memory blocks the caller frees
// (os_block_dealloc). Entries are traced (component 0x46).
#pragma once

#include <cstdint>

#include "ucs2.h"
#include "versit_buf.h"

// The width of the writers' quoted-printable lines.
constexpr std::uint16_t VERSIT_QP_WIDTH = 76;

// ---- Quoted-printable ----
// 0-9 A-F a-f: 0 and the value; 1 otherwise.
int versit_hex_value(std::uint8_t c, std::uint8_t* value);
// 0-15: 0 and the upper-case digit; 1 above 15.
int versit_hex_char(std::uint8_t value, std::uint8_t* c);
// The byte of a pair, high digit first; '*' when a digit is invalid.
std::uint8_t versit_qp_pair(std::uint8_t high, std::uint8_t low);
// Decodes the NUL-terminated text of at most `length` bytes in place (never
// longer), NUL-terminated; the decoded length to *out_length when given.
// 9 for a null text, else 0.
int versit_qp_decode(std::uint8_t* text, std::uint16_t length, std::uint16_t* out_length = nullptr);
// 1 when the text must be encoded (longer than width, a blank at either
// end, a control byte, '=' or above '~'); else 0.
int versit_qp_needed(const std::uint8_t* text, std::uint16_t length, std::uint16_t width);
// A new NUL-terminated encoding with soft breaks at width (at least 3, so
// that a line always holds a triplet); null for null.
std::uint8_t* versit_qp_encode(const std::uint8_t* text, std::uint16_t length, std::uint16_t width);

// ---- Base64 ----
// In place, CR and LF removed first; the decoded bytes (terminated), 0 on
// error (the text then left as it was).
std::uint16_t versit_b64_decode(std::uint8_t* text, std::uint16_t length);
// The same: 0 done, 1 error.
int versit_b64_decode_part(std::uint8_t* text, std::uint16_t length);
// Two parts split at the first ';', each decoded, written back joined by
// ';' (a part that fails as it was); 1 when neither part decodes (an empty
// part decodes nothing), else 0.
int versit_b64_decode_pair(std::uint8_t* text, std::uint16_t length);
// A new NUL-terminated standard encoding with padding, no line breaks.
char* versit_b64_encode(const std::uint8_t* bytes, std::uint16_t n);

// ---- Charsets ----
// The code to write the text in: VERSIT_CS_UNSET for null, else ASCII,
// LATIN1, CYRILLIC, HEBREW or UTF8.
std::uint32_t versit_charset_choose(const ucs2_char* text);
// A new text of the CHARSET name of ISO2022JP, LATIN1, CYRILLIC, HEBREW,
// UTF8; null for every other code.
char* versit_charset_name(std::uint32_t code);
// New NUL-terminated bytes of the text in the charset (ASCII to HEBREW, or
// UTF8); null for other codes or a null text.
std::uint8_t* versit_ucs2_encode(std::uint32_t code, const ucs2_char* text);
// Per character into destination (ucs2_strlen + 1 bytes), terminated; a
// character the column cannot write becomes '?'. A byte that an extra pair
// owns is written only for the pair's character.
void versit_ucs2_to_8bit(std::uint32_t code, std::uint8_t* destination, const ucs2_char* text);
// A new UCS-2 text of n bytes in the charset (ASCII to UTF7, UTF8); null
// for other codes, null bytes or n 0.
ucs2_char* versit_8bit_decode(std::uint32_t code, const std::uint8_t* bytes, std::uint16_t n);
// Per byte into destination (n + 1 units), terminated; the characters
// written. Bytes without a character in the column are dropped.
std::uint16_t versit_8bit_to_ucs2(std::uint32_t code, const std::uint8_t* bytes, ucs2_char* destination,
                                  std::uint16_t n);
// A new UCS-2 text of n UTF-8 bytes (BMP only); the characters to
// *out_length. A sequence cut off by the end ends the text before it.
ucs2_char* versit_utf8_to_ucs2(const std::uint8_t* bytes, std::uint16_t n, std::uint16_t* out_length);
// New NUL-terminated UTF-8 of count characters; the bytes to *out_length.
std::uint8_t* versit_ucs2_to_utf8(const ucs2_char* text, std::uint16_t count, std::uint16_t* out_length);
// In place, every "+IKw-" becomes U+20AC; the new length.
std::uint16_t versit_euro_fix(ucs2_char* text, std::uint16_t length);
// ISO-2022-JP bytes to Shift_JIS bytes, terminated; destination may be the
// source.
void versit_iso2022jp_to_sjis(std::uint8_t* destination, const std::uint8_t* source);
// Shift_JIS bytes to 16-bit text of JIS X 0208 codes and single bytes
// (destination 2n + 2 bytes), terminated.
void versit_sjis_to_jis16(ucs2_char* destination, const std::uint8_t* sjis);
// The reverse, terminated.
void versit_jis16_to_sjis(std::uint8_t* destination, const ucs2_char* text);
std::uint16_t versit_sjis_to_jis(std::uint16_t code);
std::uint16_t versit_jis_to_sjis(std::uint16_t code);
// In place, each GSM 7-bit code becomes its byte of the GSM table; a byte
// above 127 becomes '?'.
void versit_gsm_to_latin1(std::uint8_t* bytes, std::uint16_t n);

// ---- Writing a property (its name already written) ----
// ";CHARSET=..." unless ASCII, ";ENCODING=QUOTED-PRINTABLE" when `qp` is set
// and the bytes need it, ':' and the value; no line break. Nothing for a
// null text.
void versit_write_value(VersitBuffer* buffer, const ucs2_char* text, int qp);
// "CHARSET=" and the name, CR LF; nothing for ASCII.
void versit_write_charset(VersitBuffer* buffer, const ucs2_char* text);

// ---- Parsed values ----
// The UCS-2 value of every filled property of the template in `slot`
// (versit_template.h), cut to the property's maximum.
void versit_values_to_ucs2(int slot);
struct VersitProperty;
// The same over a property list (the one versit_values_to_ucs2 walks).
void versit_property_values_to_ucs2(VersitProperty* properties);
