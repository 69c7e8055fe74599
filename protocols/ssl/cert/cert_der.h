// The DER element reader of the certificate library: a cursor over a run of
// TLV elements, read one element at a time.
#pragma once

#include <cstdint>

struct DerCursor {
    const std::uint8_t* start;
    const std::uint8_t* current;
    std::uint16_t total;
    std::uint16_t remaining;
    std::uint8_t tag;
};

constexpr int DER_OK = 0;
constexpr int DER_END = 1;       // no element left, or one that runs past the data
constexpr int DER_NO_DATA = 3;   // der_open without data
constexpr int DER_OTHER_TAG = 4; // not the tag asked for; nothing consumed

// The cursor over `length` bytes of `data`.
int der_open(DerCursor* cursor, const std::uint8_t* data, std::uint16_t length);
// Reads the next element into `element` (a cursor over its contents: start
// at its tag, total its whole length, remaining its content length). With
// a non-zero `expectedTag` an element of another tag is left unread
// (DER_OTHER_TAG). Short lengths, long lengths of up to 15 bytes, and 0x80
// for the rest of the data; an element that does not fit is DER_END.
int der_next(DerCursor* cursor, DerCursor* element, std::uint8_t expectedTag);
// der_next, then the element's first content byte.
int der_get_byte(DerCursor* cursor, std::uint8_t* byte, std::uint8_t expectedTag);
