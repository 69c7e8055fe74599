// A reader of tag-length-value elements in the style of ASN.1 DER, for the
// certificate screens and the certificate library: one element at a time,
// reporting where its value lies; tags are not interpreted.
#pragma once

#include <cstdint>

enum : std::uint8_t {
    DER_OK = 0,
    DER_OUT_OF_DATA = 1,
    DER_NO_BUFFER = 3,
    DER_UNEXPECTED_TAG = 4,
};

struct DerElement {
    const std::uint8_t* start;  // the tag
    const std::uint8_t* value;
    std::uint16_t total_size;   // tag, length bytes and value
    std::uint16_t value_length;
    std::uint8_t tag;
};

class DerReader {
public:
    std::uint8_t Init(const std::uint8_t* buffer, std::uint16_t length);
    std::uint8_t ReadByte(std::uint8_t* byte);
    // A length above 0xFFFF, or length bytes past the end: DER_OUT_OF_DATA.
    std::uint8_t ReadLength(std::uint16_t* length);
    // Expected tag 0: any.
    std::uint8_t ReadElement(DerElement* element, std::uint8_t expected_tag);
    // The first byte of the element's value; an empty value is out of data.
    std::uint8_t ReadSmallValue(std::uint8_t expected_tag, std::uint8_t* value);

    std::uint16_t Remaining() const { return remaining_; }

private:
    const std::uint8_t* start_ = nullptr;
    const std::uint8_t* current_ = nullptr;
    std::uint16_t total_ = 0;
    std::uint16_t remaining_ = 0;
    std::uint8_t first_ = 0;
};

// The same reader as functions over a cursor record, for the certificate
// library: a cursor over a run of elements, and each element read as a
// cursor over its contents.
struct DerCursor {
    const std::uint8_t* start;
    const std::uint8_t* current;
    std::uint16_t total;
    std::uint16_t remaining;
    std::uint8_t tag;
};

// The cursor over `length` bytes of `data`; DER_NO_BUFFER without data.
int der_open(DerCursor* cursor, const std::uint8_t* data, std::uint16_t length);
// Reads the next element into `element` (start at its tag, total its whole
// length, current and remaining its contents, its tag). With a non-zero
// `expectedTag` an element of another tag is left unread
// (DER_UNEXPECTED_TAG). An element that does not fit, or a length beyond
// 16 bits, is DER_OUT_OF_DATA; on any failure nothing is consumed.
int der_next(DerCursor* cursor, DerCursor* element, std::uint8_t expectedTag);
// der_next, then the element's first content byte (DER_OUT_OF_DATA for an
// empty one).
int der_get_byte(DerCursor* cursor, std::uint8_t* byte, std::uint8_t expectedTag);
