// The servers' answers the information numbers read: the SIM server's
// CPHS information, customer service profile and entry answers and the
// network server's registration answer, each read only inside its length.
#pragma once

#include <cstdint>

#include "ucs2.h"

// The last entry answer of the information numbers service.
struct InfoNumEntry {
    std::uint8_t status;  // 0x28 found, else none
    std::uint8_t index;
    std::uint8_t premium;
    std::uint8_t network;
    std::uint8_t name_length;
    std::uint8_t number_length;
    ucs2_char name[31];
    ucs2_char number[16];
};
// An answer (message 0x38) of `length` bytes into `out`: found only when
// its status is 0x28 and its name (at most 30) and number (at most 15)
// lie inside it; otherwise status 0x29 with nothing else. 1 found, 0 not.
int infonum_entry_unpack(const std::uint8_t* payload, std::uint32_t length, InfoNumEntry* out);

// The CPHS information answer (message 0x30, `length` bytes) offers the
// information numbers: selector 0x3F, status 1, bits 0 and 1 of the word at
// bytes 12 to 15 (host order).
bool infonum_cphs_offers(const std::uint8_t* payload, std::uint32_t length);
// The customer service profile answer (message 0x32) offers them: selector
// 0x3B, status 1, byte 44 equal to 1.
bool infonum_profile_offers(const std::uint8_t* payload, std::uint32_t length);
// The filter of the network server's registration answer (message 0x01):
// byte 3 the count of sub-blocks {id, length with the two header bytes,
// data} from byte 4; byte 2 of sub-block 0 equal to 1 gives 1, anything
// else (no such sub-block, one passing the answer's end) 0.
std::uint8_t infonum_network_filter(const std::uint8_t* payload, std::uint32_t length);
