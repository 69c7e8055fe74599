// The GSM helper library: BCD telephone numbers in their layouts, GSM 7-bit
// packing, the GSM default alphabet against the phone's character set and
// UCS-2, SMS user-data lengths, SIM alpha identifiers, PLMN and location
// area comparisons, bit fields, UCS-2 string helpers and random numbers.
// Plain functions in the caller's task; the only state is the alphabet
// table taken from the language pack and the random seed.
#pragma once

#include <cstdint>

using gsm_ucs2 = std::uint16_t;

// ---- Numbers ----
//
// Digit-count form: {digits, TON/NPI, semi-octets}; octet-count form:
// {octets that follow, TON/NPI, semi-octets}. The first digit is in the low
// nibble; an odd count ends with 0xF. TON/NPI bit 7 clear: octet 3a (and
// perhaps more, until one with bit 7 set) follows before the digits.

constexpr std::uint8_t GSM_TON_INTERNATIONAL = 0x91;
constexpr std::uint8_t GSM_TON_UNKNOWN = 0x81;
constexpr std::uint8_t GSM_TON_NONE = 0xFF;
constexpr int GSM_NUMBER_MAX_DIGITS = 20;

constexpr std::uint8_t GSM_ADDR_NO_ROOM = 0xFF;   // buffer too small / text cut
constexpr std::uint8_t GSM_ADDR_BAD_CHAR = 0xFE;  // character that cannot be coded

// Length modes of the address converters: octet 0 counts digits (0), octets
// (1), or octets with none for an empty number (2).
constexpr std::uint8_t GSM_LEN_DIGITS = 0;
constexpr std::uint8_t GSM_LEN_OCTETS = 1;
constexpr std::uint8_t GSM_LEN_OCTETS_EMPTY = 2;

inline bool gsm_ton_is_international(std::uint8_t ton) { return (ton & 0x70) == 0x10; }

// The digit-count form as ASCII, '+' first for an international number;
// at most 20 digits (the text needs at most 22 bytes).
void gsm_bcd_digits_to_ascii(char* text, const std::uint8_t* number);
// The same for the octet-count form.
void gsm_bcd_octets_to_ascii(char* text, const std::uint8_t* number);
// The octet-count form of a digit string (a leading '+' makes it
// international); returns the bytes written.
std::uint8_t gsm_ascii_to_bcd_octets(std::uint8_t* number, const char* text);
// Address encoder: digits, '*', '#', 'a' to 'c'. Returns the bytes written,
// GSM_ADDR_NO_ROOM when `size` bytes do not hold it, GSM_ADDR_BAD_CHAR.
std::uint8_t gsm_ascii_to_bcd_address(const char* text, std::uint8_t* number, std::uint8_t plan,
                                      std::uint8_t size, std::uint8_t mode);
// Address decoder into `size` bytes of text: 0 presentation allowed (or no
// octet 3a), 1 restricted, 2 not available or reserved, GSM_ADDR_NO_ROOM
// when the text was cut.
std::uint8_t gsm_bcd_address_to_ascii(const std::uint8_t* number, char* text, std::uint8_t size,
                                      std::uint8_t mode);

struct GSM_UCS2_TO_BCD_PARAMS {
    const gsm_ucs2* source;
    std::uint8_t* number;      // octet 0
    std::uint8_t ton_npi;      // bit 7 is set by the encoder
    std::uint8_t char_count;
    std::uint8_t* size;        // in: buffer size; out: bytes written
    std::uint8_t mode;
};
// 1 when written; GSM_ADDR_NO_ROOM, GSM_ADDR_BAD_CHAR.
std::uint8_t gsm_ucs2_to_bcd_address(GSM_UCS2_TO_BCD_PARAMS* params);

struct GSM_BCD_TO_UCS2_PARAMS {
    gsm_ucs2* text;              // not terminated
    const std::uint8_t* number;  // octet 0
    std::uint8_t* ton_npi;       // out, without bit 7
    std::uint8_t* count;         // in: maximum characters; out: characters written
    std::uint8_t mode;
    std::uint8_t* indicator;     // out: presentation in bits 1-0, screening in bits 5-4
};
// 1 when every digit fitted; GSM_ADDR_NO_ROOM when the maximum cut it.
std::uint8_t gsm_bcd_address_to_ucs2(GSM_BCD_TO_UCS2_PARAMS* params);

// SIM dialling number: octet 0 the TON/NPI value, then the digits
// ('0'-'9', '*', '#', 'p', '?', 'e'). `capacity` is the room at `out`.
// Returns the octets written (0 on an error or for an empty string); error 0
// ok, 1 misplaced '+', 2 a character without a digit code or no room.
constexpr std::uint8_t GSM_DIAL_OK = 0;
constexpr std::uint8_t GSM_DIAL_BAD_PLUS = 1;
constexpr std::uint8_t GSM_DIAL_BAD_CHAR = 2;
std::uint8_t gsm_dial_string_to_bcd(std::uint8_t* out, std::uint16_t capacity, const gsm_ucs2* dial,
                                    std::uint8_t* error);
// The octet-count form as a dial string into `capacity` characters (the
// terminator included; a longer text is cut); returns its length.
std::uint16_t gsm_bcd_to_dial_string(const std::uint8_t* number, gsm_ucs2* text, std::uint16_t capacity);
// Past an octet-3a group, counting the octets stepped over against
// `*remaining`.
const std::uint8_t* gsm_bcd_skip_octet3a(const std::uint8_t* p, std::uint8_t* remaining);

// ---- Alphabet and user data ----

std::uint16_t gsm_pack_7bit(std::uint8_t* octets, const std::uint8_t* codes, std::uint16_t septets);
void gsm_unpack_7bit(std::uint8_t* codes, const std::uint8_t* octets, std::uint16_t septets);

constexpr std::uint32_t GSM_PPM_SECTION_GSMC = 0x47534D43;  // "GSMC"
constexpr std::uint32_t GSM_ALPHABET_TABLE_OFFSET = 16;     // into the chunk
constexpr std::uint32_t GSM_ALPHABET_TABLE_SIZE = 512;
// Takes the phone-character / GSM-code table from the language pack; none
// leaves the conversions without a table.
void gsm_alphabet_table_load();
// Tests: the table in use (null: none), or sets one.
const std::uint8_t* gsm_alphabet_table();
void gsm_alphabet_table_set(const std::uint8_t* table);

constexpr std::uint8_t GSM_CONVERT_TO_GSM = 1;
constexpr std::uint8_t GSM_CONVERT_TO_PHONE = 2;
void gsm_alphabet_convert(std::uint8_t mode, std::uint8_t* bytes, std::uint16_t count);

// A new block (os_block_dealloc) of UCS-2 characters; null without input.
gsm_ucs2* gsm_default_to_ucs2(const std::uint8_t* codes, std::uint16_t* count);
// The count of GSM codes; with `result`, a new block holding them.
std::uint16_t gsm_ucs2_to_default(const gsm_ucs2* text, std::uint16_t count, std::uint8_t** result);
void gsm_name_clean(std::uint8_t* bytes, std::uint8_t count);

// 1 when the length fits, 0 when `out` was cut to the maximum.
int gsm_ud_length_by_dcs(std::uint8_t dcs, std::uint16_t length, std::uint16_t max_octets, std::uint8_t* out);
void gsm_ud_septets_by_dcs(std::uint8_t dcs, std::uint16_t octets, std::uint8_t* out);

// ---- SIM alpha identifiers ----

constexpr std::uint8_t GSM_ALPHA_DEFAULT = 0x00;
constexpr std::uint8_t GSM_ALPHA_UCS2 = 0x80;
constexpr std::uint8_t GSM_ALPHA_BASE8 = 0x81;
constexpr std::uint8_t GSM_ALPHA_BASE16 = 0x82;

std::uint8_t gsm_alpha_id_coding(const gsm_ucs2* text);
int gsm_alpha_id_space(std::uint16_t field_size, const gsm_ucs2* text, std::uint16_t* difference,
                       std::uint8_t* coding);
int gsm_alpha_id_fits(std::uint16_t field_size, const std::uint8_t* alpha_id, std::uint16_t* difference);
std::uint16_t gsm_alpha_id_size(const std::uint8_t* alpha_id);
void gsm_alpha_id_copy_all(std::uint8_t* dst, const std::uint8_t* alpha_id);
void gsm_alpha_id_copy(std::uint8_t* dst, const std::uint8_t* alpha_id, std::uint16_t max_size);
void gsm_ucs2_to_alpha_id(const gsm_ucs2* text, std::uint8_t* dst, std::uint16_t* length);
// `text` holds at least `field_size` + 1 characters; always terminated.
void gsm_alpha_id_to_ucs2(const std::uint8_t* alpha_id, std::uint16_t field_size, gsm_ucs2* text);

// ---- PLMN ----

int gsm_plmn_compare(const std::uint8_t* first_mcc_mnc, const std::uint8_t* second_mcc_mnc);
int gsm_plmn_equal(const std::uint8_t* a, const std::uint8_t* b);
int gsm_lai_equal(const std::uint8_t* a, const std::uint8_t* b);
std::uint8_t gsm_plmn_to_mcc_mnc(const std::uint8_t* plmn, std::uint16_t* country_code,
                                 std::uint16_t* network_code);
int gsm_mcc_is_pcs1900(std::uint16_t mcc);
int gsm_plmn_same_country(const std::uint8_t* a, const std::uint8_t* b);
// 1 when the PLMN is the home PLMN of the SIM's IMSI (as the home PLMN
// source gives it), 0 otherwise and while no IMSI is known.
int gsm_plmn_is_home(const std::uint8_t* plmn);
// Where gsm_plmn_is_home takes the home PLMN from: a function that gives 1
// with the 3-byte PLMN of the IMSI (MCC digits 1 to 3, MNC digits 4 to 6),
// 0 while no IMSI is known. The SIM card server names its own at its start
// (the library lies below it); until then, and with null, no IMSI is known.
using gsm_home_plmn_source = int (*)(std::uint8_t* plmn);
void gsm_home_plmn_source_set(gsm_home_plmn_source source);

// ---- Other helpers ----

void gsm_uint16_swap(std::uint16_t* uint16_buffer, std::uint16_t count);
std::uint16_t gsm_ucs2_length(const gsm_ucs2* text);
std::uint16_t gsm_ucs2_size(const gsm_ucs2* text);
gsm_ucs2* gsm_ucs2_copy(gsm_ucs2* dst, const gsm_ucs2* src);
gsm_ucs2* gsm_ucs2_ncopy(gsm_ucs2* dst, const gsm_ucs2* src, std::uint16_t n);
gsm_ucs2* gsm_ucs2_ncat(gsm_ucs2* dst, const gsm_ucs2* src, std::uint16_t n);
int gsm_bit_count(std::uint32_t value);
// `position` counts the bits of *octet not used yet (8 at a boundary).
std::uint8_t gsm_bits_get(const std::uint8_t** octet, std::uint8_t* position, std::uint8_t count,
                          std::uint8_t mask);
int gsm_bits_put(std::uint8_t** octet, std::uint8_t* position, std::uint8_t value, std::uint8_t count);
std::uint32_t gsm_random(std::uint32_t n);
// Tests: the seed.
void gsm_random_seed_set(std::uint32_t seed);
