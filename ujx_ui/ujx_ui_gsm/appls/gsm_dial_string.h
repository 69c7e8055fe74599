// The dial string parser: tells a string the user sends apart as a number
// to call, a supplementary-service control string (GSM 02.30, with the SS
// request it asks for) or a USSD string for the network; with the field
// checks of SS control strings and the number to address bytes and back.
//
// Strings come from the keypad, from the SIM card (toolkit commands, call
// control), from pages and from the host: the parser reads no character
// past the string's terminator or the length it is given.
#pragma once

#include <cstddef>
#include <cstdint>

// The SS operation request record, laid out as SS_SERVICE_REQ carries it
// (the SS messages' header); the parser builds it.
struct SsRequest;

// Results of gsm_dial_string_parse.
constexpr std::uint8_t DIAL_STRING_NUMBER = 0;  // dial the string as a number
constexpr std::uint8_t DIAL_STRING_SS = 1;      // a valid SS control string: the record comes with it
constexpr std::uint8_t DIAL_STRING_USSD = 1;    // any other string for the network: no record

// Limits of an SS control string: its length, and the supplementary
// information fields after its service code.
constexpr std::size_t DIAL_STRING_SS_MIN = 4;
constexpr std::size_t DIAL_STRING_SS_MAX = 48;
constexpr std::size_t DIAL_STRING_FIELDS = 4;
constexpr std::size_t DIAL_STRING_FIELD_MAX = 39;

// The address bytes of a forwarded-to number: the type byte and the digit
// pairs.
constexpr std::size_t GSM_SS_NUMBER_BYTES = 20;

// Whether the one- and two-character strings that GSM 02.30 leaves to the
// phone dial as numbers (`short_string_setting`). Off at start; no menu
// edits it.
void gsm_short_string_setting_set(bool on);
bool gsm_short_string_setting_get();

// Classifies the zero-terminated 8-bit `string`. `*record` (when given) is
// set to null first; for a valid SS control string it is a new SsRequest
// memory block (os_block_dealloc) the caller owns. An empty string is a
// number. One- and two-character strings follow `short_string_setting` and
// the SS server's `ss_call_count`.
std::uint8_t gsm_dial_string_parse(const char* string, SsRequest** record);
// The same for the first `length` characters of `chars` (an earlier zero
// ends the string): the form for strings that come with their length.
std::uint8_t gsm_dial_string_parse_n(const char* chars, std::size_t length, SsRequest** record);

// Field checks of SS control strings, on zero-terminated fields (null reads
// as empty).
// Not empty; after an optional '+', at most 38 characters, all digits (a
// lone '+' passes).
bool gsm_ss_number_check(const char* field);
// Exactly four digits.
bool gsm_ss_password_check(const char* field);
// Exactly two digits, whose value is stored in `code` (when given); true
// for the basic service codes of GSM 02.30 only.
bool gsm_ss_basic_service_check(const char* field, std::uint8_t* code);
// At most two characters, all digits, whose value is stored in `seconds`;
// true for 5, 10, 15, 20, 25 and 30 only (empty: 0 and false).
bool gsm_ss_noreply_time_check(const char* field, std::uint8_t* seconds);
// At most four characters, all digits, whose value is stored in `code`
// (16 bits); true for 330 only.
bool gsm_ss_barring_code_check(const char* field, std::uint16_t* code);

// The address bytes of the zero-terminated `number`: 0x91 when it begins
// with '+' (skipped), else 0x81, then the characters two to a byte, the
// first of a pair in the low nibble (character & 0x0F), an odd last one
// with 0xF above it. `bytes` holds GSM_SS_NUMBER_BYTES bytes; a number of
// more than 38 characters is cut there. Returns the bytes written, the
// type byte included.
std::uint8_t gsm_number_to_bcd(const char* number, std::uint8_t* bytes);
// `count` address bytes (the type byte included) as text: '+' first for an
// international type ((type & 0x70) == 0x10), then each byte's low and high
// nibble OR 0x30 up to a high nibble of 0xF. Reads `count` bytes at most;
// `text` holds 2 × count characters (one when count is 0) and is
// zero-terminated. Returns the characters written (at most 255 counted).
std::uint8_t gsm_bcd_number_to_ascii(std::uint8_t count, const std::uint8_t* bytes, char* text);
