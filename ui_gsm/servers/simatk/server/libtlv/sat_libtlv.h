// The SIM toolkit's text, address and bearer records and their helpers.
//
// A text record holds an alpha identifier as the SIM card server delivers
// it: big-endian UCS-2 characters, copied between message and record as
// they are (no byte is swapped), in an owned buffer of length + 1 characters
// whose last one is zero. A destination record holds a number, an SS string
// or a USSD string as 8-bit characters; a bearer record the two capability
// configuration parameters of a call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ucs2.h"

// Room of the records.
constexpr std::uint32_t SIMATK_MAX_LEN_BCC = 15;     // bytes of one capability configuration
constexpr std::uint32_t SIMATK_MAX_LEN_DEST = 100;   // characters of a number or SS string
constexpr std::uint32_t SIMATK_MAX_LEN_USSD = 512;   // bytes of a USSD string
constexpr std::uint8_t SIMATK_TON_NPI_NONE = 0xFF;  // no TON/NPI given

// Text record. `text` is null when not present; the record owns it.
struct SimatkText {
    std::uint8_t present;  // 0 or 1
    std::uint16_t length;  // characters, without the terminating zero
    ucs2_char* text;       // length + 1 characters, the last one zero
};

// Destination record: a number or SS string (up to SIMATK_MAX_LEN_DEST
// characters) or a USSD string (up to SIMATK_MAX_LEN_USSD bytes). Numbers are
// ASCII digits, '*', '#', a leading '+' and 'p' (pause), '?' (wild), 'e'
// (expansion). The readers leave the bytes after the characters zero.
struct SimatkDest {
    std::uint8_t length;
    std::uint8_t ton_npi;  // or the USSD string's data coding scheme
    std::uint8_t chars[SIMATK_MAX_LEN_USSD];
};
static_assert(sizeof(SimatkDest) == 514, "a destination record has the USSD size");

// Bearer record.
struct SimatkBcc {
    std::uint8_t bc_repeat;  // BC repeat indicator
    std::uint8_t ccp1_length;
    std::uint8_t ccp1[SIMATK_MAX_LEN_BCC];
    std::uint8_t ccp2_length;
    std::uint8_t ccp2[SIMATK_MAX_LEN_BCC];
};
static_assert(sizeof(SimatkBcc) == 33, "a bearer record is 33 bytes");

// ---- Text records ----

// present 0, length 0, text null.
void tlv_text_init(SimatkText* t);
// Frees the buffer and clears the record as tlv_text_init.
void tlv_text_free(SimatkText* t);
// Frees the old buffer; with `present`, counts at most n characters of
// `text` up to the first zero, keeps them in a new buffer and terminates it;
// otherwise clears the record. False (the record cleared) when no memory
// could be had or `present` comes without a text.
bool tlv_text_set(SimatkText* t, bool present, const ucs2_char* text, std::uint32_t n);
// The same from n characters lying as byte pairs at `bytes` (any alignment).
bool tlv_text_set_bytes(SimatkText* t, bool present, const std::uint8_t* bytes, std::uint32_t n);
// Frees the old buffer and copies `from` (its text duplicated and
// terminated). False (the record cleared) when no memory could be had.
bool tlv_text_assign(SimatkText* t, const SimatkText* from);
// When present, copies the length characters to `out` and returns the
// place behind them; otherwise returns `out`. Asserts a text buffer.
ucs2_char* tlv_text_copy_out(const SimatkText* t, ucs2_char* out);

// ---- Bearer and destination records ----

void tlv_bcc_clear(SimatkBcc* bcc);
void tlv_dest_clear(SimatkDest* dest);
// Destination records own no memory.
void tlv_dest_free(SimatkDest* dest);

// The characters of `dest` as UCS-2 through the phone's 8-bit code table,
// each swapped to big-endian, into `out` (room for dest->length + 1
// characters), zero-terminated. Returns the characters written.
std::uint32_t tlv_addr_to_ucs2_be(const SimatkDest* dest, ucs2_char* out);
// Counts at most n big-endian UCS-2 characters of `text` up to the first
// zero (and at most SIMATK_MAX_LEN_DEST), swaps them in place to host
// order, and keeps them in `dest` through the phone's 8-bit code table: the
// count in `length`, the characters zero-terminated. The TON/NPI stays.
// Returns the count.
std::uint32_t tlv_addr_from_ucs2_be(SimatkDest* dest, ucs2_char* text, std::uint32_t n);
