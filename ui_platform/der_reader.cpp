#include "der_reader.h"

#include <cstring>

namespace {
constexpr std::uint8_t kIndefinite = 0x80;
}

std::uint8_t DerReader::Init(const std::uint8_t* buffer, std::uint16_t length) {
    if (!buffer) return DER_NO_BUFFER;
    start_ = current_ = buffer;
    total_ = remaining_ = length;
    first_ = length ? buffer[0] : 0;
    return DER_OK;
}

std::uint8_t DerReader::ReadByte(std::uint8_t* byte) {
    if (!current_ || remaining_ == 0) return DER_OUT_OF_DATA;
    *byte = *current_++;
    --remaining_;
    return DER_OK;
}

std::uint8_t DerReader::ReadLength(std::uint16_t* length) {
    std::uint8_t b;
    if (const std::uint8_t st = ReadByte(&b); st != DER_OK) return st;
    if (b == kIndefinite) {
        *length = remaining_;
        return DER_OK;
    }
    if (!(b & 0x80)) {
        *length = b;
        return DER_OK;
    }
    std::uint32_t value = 0;
    for (std::uint32_t n = b & 0x0F; n > 0; --n) {
        std::uint8_t next;
        if (const std::uint8_t st = ReadByte(&next); st != DER_OK) return st;
        value = value << 8 | next;
        if (value > 0xFFFF) return DER_OUT_OF_DATA;
    }
    *length = static_cast<std::uint16_t>(value);
    return DER_OK;
}

std::uint8_t DerReader::ReadElement(DerElement* element, std::uint8_t expected_tag) {
    std::memset(element, 0, sizeof *element);
    if (expected_tag != 0 && current_ && remaining_ > 0 && *current_ != expected_tag) return DER_UNEXPECTED_TAG;
    element->start = current_;
    if (const std::uint8_t st = ReadByte(&element->tag); st != DER_OK) return st;
    if (const std::uint8_t st = ReadLength(&element->value_length); st != DER_OK) return st;
    if (element->value_length > remaining_) return DER_OUT_OF_DATA;
    element->value = current_;
    current_ += element->value_length;
    remaining_ = static_cast<std::uint16_t>(remaining_ - element->value_length);
    element->total_size = static_cast<std::uint16_t>(current_ - element->start);
    return DER_OK;
}

std::uint8_t DerReader::ReadSmallValue(std::uint8_t expected_tag, std::uint8_t* value) {
    DerElement element;
    if (const std::uint8_t st = ReadElement(&element, expected_tag); st != DER_OK) return st;
    if (element.value_length == 0) return DER_OUT_OF_DATA;
    *value = element.value[0];
    return DER_OK;
}

int der_open(DerCursor* cursor, const std::uint8_t* data, std::uint16_t length) {
    if (!data) return DER_NO_BUFFER;
    *cursor = DerCursor{data, data, length, length, static_cast<std::uint8_t>(length ? data[0] : 0)};
    return DER_OK;
}

int der_next(DerCursor* cursor, DerCursor* element, std::uint8_t expectedTag) {
    std::memset(element, 0, sizeof *element);
    // A reader over what is left, so that a failure leaves the cursor as it was.
    DerReader reader;
    if (reader.Init(cursor->current, cursor->remaining) != DER_OK) return DER_OUT_OF_DATA;
    DerElement e;
    const std::uint8_t status = reader.ReadElement(&e, expectedTag);
    if (status != DER_OK) return status;
    *element = DerCursor{e.start, e.value, e.total_size, e.value_length, e.tag};
    cursor->current = e.start + e.total_size;
    cursor->remaining = reader.Remaining();
    return DER_OK;
}

int der_get_byte(DerCursor* cursor, std::uint8_t* byte, std::uint8_t expectedTag) {
    DerCursor element;
    const int status = der_next(cursor, &element, expectedTag);
    if (status != DER_OK) return status;
    if (!element.remaining) return DER_OUT_OF_DATA;
    *byte = element.current[0];
    return DER_OK;
}
