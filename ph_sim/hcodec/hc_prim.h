// The primitive value encodings of WSP headers shared by the encoder and the
// decoder, over fixed 4096-byte working areas.
#pragma once

#include <cstdint>

constexpr unsigned HC_AREA_BYTES = 4096;

// A working area: bytes (or text) of at most `limit` bytes; a write past
// the limit is dropped and marks the area as overflowed.
struct HC_Area {
    std::uint8_t bytes[HC_AREA_BYTES];
    unsigned count = 0;
    unsigned limit = HC_AREA_BYTES;
    bool overflow = false;

    void Put(std::uint8_t b);
    void Put(const void* data, unsigned length);
    void PutText(const char* text);  // without its NUL
    void Truncate(unsigned n) { count = n < count ? n : count; }
};

// ---- Writing (the encoder) ----
void hc_put_uintvar(HC_Area& out, std::uint32_t value);
// The fewest bytes that hold the value (one zero byte for 0), after their count.
void hc_put_long_integer(HC_Area& out, std::uint64_t value);
// A short integer below 128, else a long integer.
void hc_put_integer(HC_Area& out, std::uint64_t value);
void hc_put_value_length(HC_Area& out, std::uint32_t length);
// A text string: the quote byte before a first byte of 0x80 or more, NUL.
void hc_put_text(HC_Area& out, const char* text, unsigned length);
// A value enclosed in double quotes as a quoted string, anything else as text.
void hc_put_quoted_text(HC_Area& out, const char* text, unsigned length);
// `inner` behind a value length.
void hc_put_with_length(HC_Area& out, const HC_Area& inner);

// A quality factor "0.xyz" or "1": 0 and the value, 0 and *nothing set for a
// quality of integer part 1, or an error code (4151, 4209).
std::uint32_t hc_quality_encode(const char* text, unsigned length, std::uint32_t* value, bool* nothing);
// A version "major[.minor]": true and the short-integer value, or false.
bool hc_version_encode(const char* text, unsigned length, std::uint8_t* value);
// An HTTP date (RFC 1123, RFC 850 or asctime): 0 and the seconds since 1970,
// or 4153 (not a date), 4155 (unknown month), 4157 (out of range).
std::uint32_t hc_date_parse(const char* text, unsigned length, std::uint64_t* seconds);
// Base64 into at most `capacity` bytes: false on a character outside the
// alphabet or too many bytes; decoding stops at the first "=".
bool hc_base64_decode(const char* text, unsigned length, std::uint8_t* out, unsigned capacity, unsigned* written);

// ---- Reading (the decoder) ----
// A value being read: bytes [pos, end) of the input.
struct HC_Reader {
    const std::uint8_t* data;
    unsigned pos;
    unsigned end;

    bool AtEnd() const { return pos >= end; }
    std::uint8_t Peek() const { return data[pos]; }
};
// Each returns 0 or an error code; on success the reader is past the value.
std::uint32_t hc_read_uintvar(HC_Reader& in, std::uint32_t* value);
// A long integer (length byte 1 to 31); more than 32 bits read as 0xFFFFFFFF
// and set *overflow.
std::uint32_t hc_read_long_integer(HC_Reader& in, std::uint32_t* value, bool* overflow);
// A short or long integer.
std::uint32_t hc_read_integer(HC_Reader& in, std::uint32_t* value, bool* overflow);
// A value length (0 to 30, or 31 and a uintvar), which must end inside the
// reader; its end is stored in *end.
std::uint32_t hc_read_value_length(HC_Reader& in, unsigned* end);
// A text string up to its NUL: the quote byte 0x7F dropped; *quoted set for
// a quoted string (its opening double quote stays in the text).
std::uint32_t hc_read_text(HC_Reader& in, const char** text, unsigned* length, bool* quoted);
// The length of the value that starts at `pos` (short integer, text, or
// value length with its data); 0 and 4235 when it runs past `end`.
std::uint32_t hc_measure_value(const std::uint8_t* data, unsigned pos, unsigned end, unsigned* length);

// The text of a quality factor (0 or 4209).
std::uint32_t hc_quality_text(std::uint32_t value, char out[8]);
// The text of a version value's short integer.
void hc_version_text(std::uint8_t value, char out[8]);
// "Sat, 01 Jan 2000 00:00:00 GMT".
void hc_date_text(std::uint64_t seconds, char out[40]);
// Base64 with "=" padding, written to the area.
void hc_base64_put(HC_Area& out, const std::uint8_t* data, unsigned length);
