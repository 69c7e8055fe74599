// The versit text layer: the growable byte buffer that collects an object
// chunk by chunk and into which the generators write, the reader that finds
// one property line at a time in it (group, name, parameters, value, the
// CHARSET and ENCODING parameters), and the small text helpers every format
// uses.
//
// Texts here are bytes, NUL-terminated where stated; indexes and lengths
// are unsigned 16-bit and VERSIT_NONE (0xFFFF) means none or not found.
// Memory comes from the phone's blocks (os_block_alloc). Every operation
// marks its entry with a monitor trace point of component 0x46.
#pragma once

#include <cstdint>

#include "ucs2.h"

constexpr std::uint16_t VERSIT_NONE = 0xFFFF;
// An append that would leave this many bytes unread fails.
constexpr std::uint32_t VERSIT_UNREAD_MAX = 25000;
// The buffer sizes the stores use.
constexpr std::uint16_t VERSIT_BUF_STORE = 2560;
constexpr std::uint16_t VERSIT_BUF_SMALL = 100;

// Monitor component of this layer and of the charsets and parser.
constexpr std::uint32_t VERSIT_TRACE_TEXT = 0x460000;

// Transfer-encoding codes (ENCODING parameter).
constexpr std::uint32_t VERSIT_ENC_NONE = 0;    // none given
constexpr std::uint32_t VERSIT_ENC_7BIT = 1;
constexpr std::uint32_t VERSIT_ENC_8BIT = 2;
constexpr std::uint32_t VERSIT_ENC_BASE64 = 3;
constexpr std::uint32_t VERSIT_ENC_QP = 4;      // QUOTED-PRINTABLE
constexpr std::uint32_t VERSIT_ENC_OTHER = 5;   // any other ENCODING= value

// Charset codes (CHARSET parameter), also the charsets of versit_charset.h
// and the code stored with each parsed property.
constexpr std::uint32_t VERSIT_CS_NONE = 0;       // none given
constexpr std::uint32_t VERSIT_CS_ISO2022JP = 1;  // written "ISO-2022-JP"
constexpr std::uint32_t VERSIT_CS_SJIS = 2;       // Shift_JIS, never written
constexpr std::uint32_t VERSIT_CS_ASCII = 3;      // written without parameter
constexpr std::uint32_t VERSIT_CS_LATIN1 = 4;     // ISO-8859-1, windows-1252, unknown names
constexpr std::uint32_t VERSIT_CS_CYRILLIC = 5;   // ISO-8859-5
constexpr std::uint32_t VERSIT_CS_HEBREW = 6;     // ISO-8859-8
constexpr std::uint32_t VERSIT_CS_UTF7 = 7;       // never written
constexpr std::uint32_t VERSIT_CS_UTF8 = 8;
constexpr std::uint32_t VERSIT_CS_UNSET = 9;      // an empty property slot

// A buffer, owned by its user. read <= length <= capacity.
struct VersitBuffer {
    std::uint8_t* data;      // the block
    std::uint16_t read;      // first byte the parser has not consumed
    std::uint16_t capacity;  // usable bytes of the block
    std::uint16_t length;    // bytes held: data[0 .. length - 1]
};

// One property as the reader finds it; indexes into `buffer`.
struct VersitLine {
    std::uint16_t start;   // first byte of the property
    std::uint16_t dot;     // the group's "." before the name, or none
    std::uint16_t params;  // the first ";"; equal to colon without parameters
    std::uint16_t colon;   // the ":" after name and parameters, or none
    std::uint16_t end;     // last byte of the last line (the LF of CR LF, a lone CR or LF);
                           // none while the property is not complete
    std::uint32_t encoding;
    std::uint32_t charset;
    const std::uint8_t* buffer;
    char* name;            // a new NUL-terminated copy, or null
    std::uint8_t* value;   // a new NUL-terminated copy of the decoded value, or null
    std::uint16_t value_length;  // bytes in value before its terminator (a decoded
                                 // value may hold NULs)
};

// ---- Buffer ----
// Allocates `capacity` bytes: capacity set, length and read position 0;
// 0. 1, nothing changed, for a null buffer or capacity 0.
int versit_buf_init(VersitBuffer* buffer, std::uint16_t capacity);
// Frees the data; the pointer null and the counters 0.
void versit_buf_free(VersitBuffer* buffer);
// Appends n bytes: 0 done; 1 for a null buffer, null bytes with n > 0, n 0
// with bytes (nothing appended), or when the unread bytes and n would reach
// VERSIT_UNREAD_MAX (the buffer as it was). Null bytes with n 0: 0. Behind
// the held bytes while length + n stays below the capacity; else the unread
// bytes move to the start when that makes room; else a new block of exactly
// the unread and the new bytes (also 1, nothing changed, without memory).
int versit_buf_append(VersitBuffer* buffer, const std::uint8_t* bytes, std::uint32_t n);
int versit_buf_append_bytes(VersitBuffer* buffer, const std::uint8_t* bytes, std::uint32_t n);
// The text without its terminator; with `crlf` set then CR LF, the result
// that of the second append.
int versit_buf_append_str(VersitBuffer* buffer, const char* text, int crlf);
int versit_buf_append_crlf(VersitBuffer* buffer);
int versit_buf_append_char(VersitBuffer* buffer, char c);
// The decimal text of 0 to 255.
int versit_buf_append_number(VersitBuffer* buffer, std::uint8_t value);

// ---- Scanning: [first, last], last inclusive ----
// The first index holding `byte`; none also for first > last or null text.
std::uint16_t versit_find_char(const std::uint8_t* text, std::uint16_t first, std::uint16_t last,
                               std::uint8_t byte);
// End of the line that begins at first: the LF of CR LF, a lone CR, or
// without CR the first LF; none when a CR is the last byte (its LF may still
// come) or no break is in range.
std::uint16_t versit_line_end(const std::uint8_t* text, std::uint16_t first, std::uint16_t last);
// End of a property that may span lines: mode VERSIT_ENC_QP follows soft
// line breaks, VERSIT_ENC_BASE64 the colon-less lines after the first, any
// other mode folded lines (a space at the start of the next line).
std::uint16_t versit_property_end(const std::uint8_t* text, std::uint16_t first, std::uint16_t last,
                                  std::uint32_t mode);

// ---- Property line ----
// Indexes none, codes 0, pointers null.
void versit_line_init(VersitLine* line);
// As init, freeing name and value first.
void versit_line_clear(VersitLine* line);
// Fills start, end, colon, params, dot, buffer and encoding for the property
// at first (the line is initialised first, not cleared: a record holding a
// name or value is cleared before). 0; 1 for null text or line, or
// first > last. With parameters folded onto a following line, the end of a
// quoted-printable or base64 property may lie before its colon; its value is
// then refused.
int versit_line_parse(const std::uint8_t* text, std::uint16_t first, std::uint16_t last, VersitLine* line);
// 0 and the name set (after a group prefix); 1 and no name otherwise.
int versit_line_name(VersitLine* line);
// 0 and the value set: transfer-decoded, ISO-2022-JP turned into Shift_JIS;
// 1 and no value for an incomplete or malformed line.
int versit_line_value(VersitLine* line);
// The line's charset or encoding code from its parameters: 0; 1 without
// buffer, parameters or colon, or with params > colon.
int versit_param_charset(VersitLine* line);
int versit_param_encoding(VersitLine* line);

// ---- Text helpers ----
// 1 for 0 to 31 except TAB, and 127.
int versit_is_ctrl(std::uint8_t byte);
// 1 for # * + 0-9 p w.
int versit_is_dial_char(ucs2_char c);
// 0 when equal ignoring ASCII case (n bytes; stops after a NUL of a); 1
// otherwise or for a null pointer.
int versit_strnicmp(const char* a, const char* b, std::uint32_t n);
int versit_stricmp(const char* a, const char* b);
// At most n characters, the rest of the n positions zero, a terminator at n;
// n.
std::uint16_t versit_ucs2_copy(ucs2_char* destination, const ucs2_char* source, std::uint16_t n);
// A backslash before every backslash and ";": the text itself when it holds
// neither, else a new text (the old one freed).
ucs2_char* versit_escape(ucs2_char* text);
// In place: a backslash before a backslash or ";" removed.
void versit_unescape(ucs2_char* text);
// The number before a three-letter extension after a slash or backslash
// (telecom/pb/12.vcf: 12); with `whole` set also a name of digits only
// (7.vcs: 7); else none, also for a number of 65535 or more.
std::uint16_t versit_name_index(const char* name, int whole);
// Unfolds the first n bytes of a value in place (escaped and folded line
// breaks); the new length. The terminator is written behind the result (or
// over its final space, which the length still counts): value holds at
// least n + 1 bytes.
std::uint16_t versit_value_unfold(std::uint8_t* value, std::uint16_t n);
// For the info server: when buffer[2] is 0xFF the first count bytes become
// the digits of their high nibbles, copied to output, output[15] = 0; 1.
// Otherwise 0 and nothing changed.
int nibble_digit_text(std::uint8_t count, std::uint8_t* buffer, std::uint8_t* output);
