// The download descriptor reader: the "Name: value" lines of a
// "text/x-co-desc" descriptor, decoded in the descriptor's character set,
// into the twelve attribute slots of a descriptor record.
#pragma once

#include <cstdint>

#include "ucs2.h"

// The attributes, in slot order.
enum : std::uint8_t {
    COD_NAME = 0,
    COD_VENDOR = 1,
    COD_DESCRIPTION = 2,
    COD_URL = 3,
    COD_SIZE = 4,
    COD_TYPE = 5,
    COD_INSTALL_NOTIFY = 6,
    COD_NEXT_URL = 7,
    COD_NEXT_URL_AT_ERROR = 8,
    COD_INFO_URL = 9,
    COD_PRICE = 10,
    COD_ICON = 11,
    COD_FIELD_COUNT = 12,
};

// The descriptor record: each slot a UCS-2 string (a phone memory block the
// record's owner frees) or none.
struct CodInfo {
    ucs2_char* fields[COD_FIELD_COUNT];
};

// What is read: the descriptor bytes, their length and their character set
// (MIB number; 253, unknown, reads as ISO-8859-1).
struct CodContentHandle {
    const std::uint8_t* data;
    std::uint32_t length;
    std::uint16_t charset;
};

// Limits of one line, in characters.
constexpr unsigned COD_NAME_MAX = 30;
constexpr unsigned COD_VALUE_MAX = 255;

// The attribute names, in slot order (compared exactly, case-sensitively).
extern const char* const cod_attribute_names[COD_FIELD_COUNT];

// Fills the record's slots, whatever the result: a repeated attribute
// replaces the earlier value, an empty value stores none, unknown attributes
// are skipped, "back" and "local" (any case) as a next URL become "BACK" and
// "LOCAL". A COD-Size that is not a number above 0, or bytes that do not
// decode in the character set, end the reading. 1 when the reading was not
// ended so and COD-URL, COD-Size and COD-Type are present, else 0 (also for
// an empty descriptor).
std::uint8_t Cod_ParseDescriptor(CodInfo* pCodInfo, const CodContentHandle* contentHandle);
