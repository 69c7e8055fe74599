// The operator name tables of the language pack: one country record per
// MCC ("CNTR" chunks of the "PLMN" section) with its three-letter initials
// and its operators' names by MNC. Lookups answer null without the tables.
#pragma once

#include <cstdint>

constexpr std::uint32_t NET_PPM_SECTION_PLMN = 0x504C4D4E;  // "PLMN"
constexpr std::uint32_t NET_PPM_CHUNK_CNTR = 0x434E5452;    // "CNTR"
constexpr int MAX_LENGTH_OF_COUNTRY_INITIALS = 3;

// The operator's 8-bit name, NUL-terminated, owned here until the next
// lookup of another network; null when none.
const char* net_ppm_oper_name(std::uint16_t mcc, std::uint16_t mnc, std::uint8_t mnc_digits);
// The country's initials, three characters and a NUL, owned here; null when
// the country is unknown.
const char* net_ppm_country_initials(std::uint16_t mcc);
// The operator's UCS-2 name (high byte first) in the language data and its
// character count; null and 0 when none.
const std::uint8_t* net_ppm_oper_name_ucs2(std::uint16_t mcc, std::uint16_t mnc, std::uint8_t mnc_digits,
                                           std::uint8_t* usc2_char_count);
// Tests: forget the loaded tables and the caches (a new pack follows).
void net_ppm_reset_for_test();
