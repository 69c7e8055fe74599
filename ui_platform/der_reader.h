// A reader of tag-length-value elements in the style of ASN.1 DER, for the
// certificate screens: one element at a time, reporting where its value
// lies; tags are not interpreted.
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
