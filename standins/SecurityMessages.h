// Stand-in for the security messages' UCS-2 byte-order operations, which the
// SIM server's services, the phonebook's SIM memory and the contacts
// applications share: strings travel big-endian inside KMF messages and are
// kept in the host's order; and the reading of the security server's state
// messages, which the call server takes. Deleted by the issue that builds the security
// messages (resource 8, its pack and unpack operations).
#pragma once

#include <cstdint>

#include "ucs2.h"

// Converts a zero-terminated host-order string in place to big-endian, unit
// by unit, testing each unit for the terminator before converting it. The
// position of the terminator; null for a null string.
ucs2_char* kmf_ustr_to_be(ucs2_char* text);
// Converts a zero-terminated big-endian string in place to host order up to
// its zero unit. The position of the terminator; null for a null string.
ucs2_char* kmf_ustr_from_be(ucs2_char* text);
// Converts exactly `count` units in place to big-endian; no terminator is
// needed. A null buffer does nothing.
void kmf_ustr_swap(ucs2_char* buffer, std::uint16_t count);

// The seven bytes of a security server state message (resource 8: 0x10,
// 0x12): transaction id, message id and the five state bytes (state byte 0,
// message byte 2, is the lock state: 1 locked, 5 code given). Only the bytes
// inside the received payload are read; the ones a short message lacks, and
// all seven for a null message, are 0.
constexpr unsigned SEC_MSG_SIZE7 = 7;
void sec_msg_unpack7(const std::uint8_t* message, std::uint8_t out[SEC_MSG_SIZE7]);
