// Stand-in for the security messages' UCS-2 byte-order operations, which the
// SIM server's services, the phonebook's SIM memory and the contacts
// applications share: strings travel big-endian inside KMF messages and are
// kept in the host's order. Deleted by the issue that builds the security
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
