// The network server's names of networks: name texts of a PLMN from the
// operator name tables, the SIM's operator list lookup, the conversion of a
// network name element into a NET_SB_NAME, and operator name records with
// the network-provided (NITZ) names of the current network.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gsm_lib.h"

struct RmNetNameSource;

constexpr std::uint8_t NET_SB_NAME = 10;
constexpr std::uint8_t NET_SB_OPER_NAME = 28;
constexpr std::uint8_t NET_NAME_KIND_FULL = 1;
constexpr std::uint8_t NET_NAME_KIND_SHORT = 0;
constexpr std::uint8_t NET_HIGHEST_PRIORITY_OPER_NAME = 255;
constexpr std::size_t NET_OPER_LIST_MAX = 50;
constexpr std::size_t NET_NAME_MAX_CHARS = 123;  // a NET_SB_NAME stays within 252 bytes

// ---- Name texts of a PLMN ----

// Kind 0: the operator's name from the tables; 1: the country's initials, a
// blank and the MNC; 2: the MCC's three digits, a blank and the MNC. Null
// when the kind has nothing for the PLMN. A static buffer.
const char* network_name_text_of_kind(const std::uint8_t* plmn, std::uint8_t kind);
// The first of the kinds 0, 1, 2 that names the PLMN (static buffer).
const char* network_name_text_get(const std::uint8_t* plmn);
// The country's initials, else the MCC as three digits (static buffer).
const char* network_name_country_initials(std::uint16_t mcc);
// The tables' UCS-2 name (high byte first) and its length; null when none.
const std::uint8_t* network_name_ucs2_get(const std::uint8_t* plmn, std::uint8_t* usc2_name_length);

// The names the RM side puts into its sub-blocks, from the tables.
const RmNetNameSource* net_rm_name_source();

// ---- The SIM's operator list ----

struct NET_OPER_LIST_ENTRY {
    std::uint8_t plmn[3];  // a nibble D is a wildcard digit
    std::uint8_t lac_first[2];
    std::uint8_t lac_last[2];
    std::uint8_t record;   // 0: none
};
// The network name record for a PLMN and location area code: 1 for the
// home PLMN, else the first matching entry's record, else 0.
std::uint8_t net_oper_list_record(const NET_OPER_LIST_ENTRY* list, std::size_t count, const std::uint8_t* plmn,
                                  std::uint16_t lac);

// ---- Network name elements ----

// A NET_SB_NAME (phone OS block, the caller frees it) from a network name
// element {length 2 to 254, coding octet, text}; null for another coding
// scheme or length. At most NET_NAME_MAX_CHARS whole characters are kept.
std::uint8_t* cs_net_name_to_sub_block(const std::uint8_t* network_name, std::uint16_t mcc, std::uint8_t name_kind);

// ---- Operator name records ----

struct NET_OPER_NAME {
    std::uint8_t* text;
    std::uint8_t type;
    std::uint8_t length;  // characters
    std::uint16_t value;  // 0 here
    std::uint8_t ucs2;    // 1: UCS-2 high byte first; 0: the phone's 8-bit characters
    std::uint8_t own;     // 1: text is the record's copy, freed with it
};
NET_OPER_NAME* net_oper_name_get(const std::uint8_t* plmn_code, std::uint8_t type);
void net_oper_name_free(NET_OPER_NAME* name);
// Writes sub-block 28 (at most `max_chars` characters when not 0); returns
// the byte after it.
std::uint8_t* net_oper_name_sub_block(NET_OPER_NAME* operator_name, std::uint8_t* sub_block, std::uint8_t max_chars);
void net_oper_name_store_nitz(const std::uint8_t* plmn_code, const std::uint8_t* full, const std::uint8_t* short_name);
// A new buffer with the stored network names of the PLMN (full, then
// short), or null with 0 and 0.
std::uint8_t* net_oper_name_nitz_sub_blocks(const std::uint8_t* plmn, std::uint8_t* count, std::uint16_t* length);
void net_oper_name_reset_for_test();
