/*
 * Reads DER tag-length-value elements one at a time from a borrowed buffer. der_open sets a cursor
 * over the bytes; der_next cuts off the front element as a cursor over its contents, which can be
 * passed back in to descend, and moves the outer cursor past it. On any status but DER_OK the
 * outer cursor stays where it was. Nothing is copied, so the buffer must outlive the cursors.
 */
#include "cert_der.h"

#include <cstring>

int der_open(DerCursor* cursor, const std::uint8_t* data, std::uint16_t length) {
    if (!data) return DER_NO_DATA;
    cursor->start = data;
    cursor->current = data;
    cursor->total = length;
    cursor->remaining = length;
    cursor->tag = length ? data[0] : 0;
    return DER_OK;
}

int der_next(DerCursor* cursor, DerCursor* element, std::uint8_t expectedTag) {
    std::memset(element, 0, sizeof *element);
    if (expectedTag && cursor->remaining && cursor->current[0] != expectedTag) return DER_OTHER_TAG;
    if (!cursor->remaining) return DER_END;
    const std::uint8_t* p = cursor->current;
    std::uint32_t left = cursor->remaining;
    const std::uint8_t tag = *p++;
    --left;
    if (!left) return DER_END;
    std::uint32_t length = *p++;
    --left;
    if (length == 0x80) {
        length = left;
    } else if (length > 0x80) {
        // The bytes 82 01 04 give a count of 2 and a length of 260.
        const unsigned count = length & 0x7F;
        if (count > 15 || count > left) return DER_END;
        length = 0;
        for (unsigned i = 0; i < count; ++i) {
            // A length beyond what 16 bits hold never fits the data.
            if (length > 0xFFFF) return DER_END;
            length = length << 8 | *p++;
        }
        left -= count;
    }
    if (length > left) return DER_END;
    element->start = cursor->current;
    element->current = p;
    element->remaining = static_cast<std::uint16_t>(length);
    // Header plus contents never exceed the old remaining count, so these casts lose nothing.
    element->total = static_cast<std::uint16_t>(p - cursor->current + length);
    element->tag = tag;
    cursor->current = p + length;
    cursor->remaining = static_cast<std::uint16_t>(left - length);
    return DER_OK;
}

int der_get_byte(DerCursor* cursor, std::uint8_t* byte, std::uint8_t expectedTag) {
    DerCursor element;
    const int status = der_next(cursor, &element, expectedTag);
    if (status != DER_OK) return status;
    if (!element.remaining) return DER_END;
    *byte = element.current[0];
    return DER_OK;
}
