// The lowest layer of the SMS message library: UCS-2 text to and from the
// GSM 03.38 default alphabet (with its extension table and look-alike
// characters that let more texts go as 7-bit data), the classes of data
// coding schemes, phone numbers to and from TPDU address fields, the text
// of cell broadcast pages, and small checks on numbers and white space.
//
// Plain functions without state that run in the caller's task. Every
// buffer returned is a new phone memory block (os_block_alloc) owned by the
// caller, freed with sms_buf_free (sms_msg.h) or os_block_dealloc.
//
// Decoders of received bytes take the number of bytes they may read and
// never read past it; bad input is logged and dropped.
#pragma once

#include <cstdint>

#include "ucs2.h"

// ---- The GSM default alphabet ----
constexpr std::uint8_t GSM7_ESCAPE = 0x1B;
// The septet sent for a character the alphabet cannot represent.
constexpr std::uint8_t GSM7_UNMAPPED = 0x20;
// Entries of the reverse table (basic septets, look-alikes, extensions).
constexpr std::uint32_t GSM7_REVERSE_ENTRIES = 350;

// The UCS-2 character of a basic septet (0 for the escape and for a septet
// of 0x80 or more).
ucs2_char gsm7_basic_char(std::uint8_t septet);
// The reverse table's code of `ch`: below 0x80 a basic septet, 0x80 or
// more an extension character (escape, code - 0x80); -1 when the table
// does not hold it.
int gsm7_reverse_code(ucs2_char ch);

// `count` septets (one a byte, escape pairs included) to a new zero-
// terminated UCS-2 string: escape + escape gives a space, escape + a septet
// the extension table lacks gives that septet's basic character, a trailing
// escape nothing. Null for a null `septets`.
ucs2_char* gsm7_to_ucs2(const std::uint8_t* septets, std::uint16_t count);
// `count` characters of `text` to GSM septets (one a byte, two for an
// extension character, a space for a character the alphabet lacks).
// Returns the number of septets; when `out` is not null it receives a new
// block holding them (at least one byte, even for no septets).
std::uint16_t ucs2_to_gsm7(const ucs2_char* text, std::uint16_t count, std::uint8_t** out);

// The low byte of each of `count` characters into `out` (`count` bytes).
void sms_ucs2_to_8bit(const ucs2_char* text, std::uint16_t count, std::uint8_t* out);
// Each of `count` bytes widened into `out` (`count` characters; no
// terminator written).
void sms_8bit_to_ucs2(const std::uint8_t* bytes, std::uint16_t count, ucs2_char* out);

constexpr std::uint8_t SMS_SEPTETS_FROM_8BIT = 0;  // 8-bit string to septets
constexpr std::uint8_t SMS_SEPTETS_TO_8BIT = 1;    // septets to an 8-bit string
// SMS_SEPTETS_TO_8BIT: `count` septets to a new zero-terminated string in
// the phone's 8-bit character set ('?' where it has no code); returns its
// length. SMS_SEPTETS_FROM_8BIT: an 8-bit string of `count` characters to
// a new block of septets; returns the septet count. `*out` is null (and 0
// returned) for another direction or a null `data`.
std::uint16_t sms_septets_convert(std::uint8_t direction, const std::uint8_t* data, std::uint16_t count,
                                  std::uint8_t** out);

// ---- Data coding schemes ----
bool sms_dcs_is_gsm7(std::uint8_t dcs);
bool sms_dcs_is_ucs2(std::uint8_t dcs);
bool sms_dcs_is_8bit(std::uint8_t dcs);

// Alphabets of a cell broadcast data coding scheme (cb_dcs_alphabet).
constexpr std::uint8_t CB_ALPHABET_GSM7 = 0;
constexpr std::uint8_t CB_ALPHABET_GSM7_LANGUAGE = 1;  // 7-bit with a language prefix
constexpr std::uint8_t CB_ALPHABET_UCS2 = 2;
constexpr std::uint8_t CB_ALPHABET_UCS2_LANGUAGE = 3;  // UCS-2 with a language prefix
constexpr std::uint8_t CB_ALPHABET_8BIT = 4;
constexpr std::uint8_t CB_ALPHABET_COMPRESSED_GSM7 = 5;
constexpr std::uint8_t CB_ALPHABET_COMPRESSED_8BIT = 6;
constexpr std::uint8_t CB_ALPHABET_COMPRESSED_UCS2 = 7;
// 0x00-0x0F 7-bit; 0x10 7-bit and 0x11 UCS-2 with a language prefix;
// 0x12-0x3F 7-bit; 0x40-0x7F by bits 3-2 (01 8-bit, 10 UCS-2, 00 and 11
// 7-bit), compressed when bit 5 is set; 0xF0-0xF7 8-bit when bit 2 is set,
// else 7-bit; every other value 7-bit.
std::uint8_t cb_dcs_alphabet(std::uint8_t cb_dcs);

// ---- Addresses ----
constexpr std::uint8_t SMS_ADDRESS_TP = 1;              // length byte counts digits
constexpr std::uint8_t SMS_ADDRESS_SERVICE_CENTRE = 2;  // length byte counts the octets after it
constexpr std::uint8_t SMS_TOA_INTERNATIONAL = 0x91;
constexpr std::uint8_t SMS_TOA_UNKNOWN = 0x81;
constexpr std::uint8_t SMS_TOA_ALPHANUMERIC = 0xD0;
// Characters of an address text, the terminator included (at most 21
// characters).
constexpr std::uint32_t SMS_ADDRESS_CHARS = 22;
// Room for a packed address field: length, type and ten octets of digits.
constexpr std::uint32_t SMS_ADDRESS_MAX = 12;
constexpr std::uint32_t SMS_ADDRESS_MAX_DIGITS = 20;

// Packs `number` (UCS-2, terminated; a leading + for an international
// number) as an address field of `kind` into `out` (SMS_ADDRESS_MAX
// bytes): {length, type 0x91 or 0x81, swapped BCD digits, 0xF filler}. An
// empty (or null) number writes a zero length byte and returns 0; else
// returns the bytes written. The digits, * and # (semi-octets 0xA and 0xB)
// are packed, at most 20 of them; other characters (spaces, dashes) are
// passed over. An unknown kind writes a zero length byte and returns 0.
std::uint32_t sms_address_pack(std::uint8_t* out, const ucs2_char* number, std::uint8_t kind);
// The text of the address field of `kind` in the `size` bytes at `field`
// into `out` (SMS_ADDRESS_CHARS characters, always terminated): digits
// ('+' first for an international number), or the text of an alphanumeric
// address (type 0xD0). A field whose length byte asks for more bytes than
// `size` holds gives an empty text and false (logged); so does a null
// field or a size of 0. A zero length gives an empty text and true.
bool sms_address_unpack(ucs2_char* out, const std::uint8_t* field, std::uint32_t size, std::uint8_t kind);

// ---- Numbers ----
constexpr std::uint8_t SMS_NUMBER_INVALID = 1;
constexpr std::uint8_t SMS_NUMBER_VALID = 2;
constexpr std::uint8_t SMS_NUMBER_EMPTY = 3;
// SMS_NUMBER_EMPTY for an empty (or null) number; after one leading +,
// SMS_NUMBER_INVALID when nothing follows, more than `max` characters
// follow or one is neither a digit of any script nor * # p w; else
// SMS_NUMBER_VALID.
std::uint8_t sms_number_check(const ucs2_char* number, std::uint16_t max);
// SMS_NUMBER_INVALID when the number holds #, *, p or w anywhere; else
// sms_number_check.
std::uint8_t sms_number_check_digits(const ucs2_char* number, std::uint16_t max);
// Bit 16 of sms_number_extract's result: the number was in double quotes.
constexpr std::uint32_t SMS_NUMBER_QUOTED = 0x10000;
// Writes the first number of at least three characters found in `text`
// into `out` (room for `max` + 1 characters; empty when none is found);
// returns the characters of `text` consumed, SMS_NUMBER_QUOTED set when the
// number was quoted.
std::uint32_t sms_number_extract(ucs2_char* out, const ucs2_char* text, std::uint16_t max);

// ---- Cell broadcast page text ----
constexpr std::uint32_t CB_PAGE_CONTENT_SIZE = 82;  // content bytes of a page
constexpr std::uint32_t CB_PAGE_TEXT_MAX = 93;      // characters of a page's text
// The text of a page's content (`length` bytes, normally 82) by the page's
// data coding scheme: a new UCS-2 string of at most 93 characters without
// trailing CRs; for an alphabet without text (8-bit, compressed) the text
// of `fallback_text` (a text id or a string, through text_get). Bytes
// beyond `length` are not read (a short content gives a shorter text).
ucs2_char* cb_page_text_decode(const std::uint8_t* content, std::uint32_t length, std::uint8_t cb_dcs,
                               const ucs2_char* fallback_text);
// The 7-bit text of a page's content (`length` bytes; 93 septets from 82
// bytes) as a new zero-terminated 8-bit string of at most 93 characters in
// the phone's character set, trailing CRs removed.
char* cb_page_gsm7_to_8bit(const std::uint8_t* content, std::uint32_t length);
// Copies `count` big-endian UCS-2 characters from `data` into `out` (room
// for `count` + 1) and terminates.
void sms_ucs2_be_copy(ucs2_char* out, const std::uint8_t* data, std::uint32_t count);

// ---- White space ----
// Space, LF, CR and TAB.
bool sms_is_separator(ucs2_char ch);
// Drops leading and trailing separators and turns each run of separators
// inside the text into one space, in place.
void sms_text_collapse_separators(ucs2_char* text);
