// The WIM interface's DER reader.
#include "wimi_der.h"

int wimi_der_open(WimiDerCursor* cursor, WimiBuf buffer) {
    *cursor = {};
    // The cursor was cleared above, so after WIMI_DER_NO_DATA it has remaining 0, and a read from
    // it reports WIMI_DER_NO_MORE without touching memory.
    if (!buffer.data || buffer.length == 0) return WIMI_DER_NO_DATA;
    cursor->start = buffer.data;
    cursor->position = buffer.data;
    cursor->total = buffer.length;
    cursor->remaining = buffer.length;
    cursor->tag = buffer.data[0];
    return WIMI_DER_OK;
}

int wimi_der_byte(WimiDerCursor* cursor, std::uint8_t* out) {
    if (cursor->remaining == 0) return WIMI_DER_NO_MORE;
    *out = *cursor->position++;
    --cursor->remaining;
    return WIMI_DER_OK;
}

int wimi_der_length(WimiDerCursor* cursor, std::uint16_t* out) {
    std::uint8_t first = 0;
    const int status = wimi_der_byte(cursor, &first);
    if (status != WIMI_DER_OK) return status;
    // The content is simply the rest of the cursor; no end-of-contents bytes are searched for, so
    // they stay part of it.
    if (first == 0x80) {
        *out = cursor->remaining;
        return WIMI_DER_OK;
    }
    if (!(first & 0x80)) {
        // The length byte itself is already off remaining, so a 05 followed by only four bytes
        // fails here.
        if (first > cursor->remaining) return WIMI_DER_NO_MORE;
        *out = first;
        return WIMI_DER_OK;
    }
    // Long form. A value that needs more than 16 bits cannot lie in a buffer
    // these readers take; it ends the element rather than being cut to a
    // smaller, wrong length.
    std::uint32_t value = 0;
    for (int n = first & 0x0F; n > 0; --n) {
        std::uint8_t b = 0;
        if (wimi_der_byte(cursor, &b) != WIMI_DER_OK) return WIMI_DER_NO_MORE;
        value = (value << 8) | b;
        // Testing after each byte keeps value far below 32 bits whatever the count. 82 01 F4
        // builds 1, then 0x01F4 = 500.
        if (value > 0xFFFF) return WIMI_DER_NO_MORE;
    }
    if (value > cursor->remaining) return WIMI_DER_NO_MORE;
    *out = static_cast<std::uint16_t>(value);
    return WIMI_DER_OK;
}

int wimi_der_element(WimiDerCursor* cursor, WimiDerCursor* element, std::uint8_t expectedTag) {
    // An empty cursor is not a wrong tag: it falls through to wimi_der_byte, which reports
    // WIMI_DER_NO_MORE, so a caller can tell the end from a mismatch.
    if (expectedTag != 0 && cursor->remaining > 0 && *cursor->position != expectedTag) return WIMI_DER_WRONG_TAG;
    // The header is read through a copy that is written back only on success. A caller can
    // therefore try an optional tag and, on failure, read the same position again with another.
    WimiDerCursor parent = *cursor;
    std::uint8_t tag = 0;
    std::uint16_t length = 0;
    int status = wimi_der_byte(&parent, &tag);
    if (status == WIMI_DER_OK) status = wimi_der_length(&parent, &length);
    if (status != WIMI_DER_OK) return status;
    if (length > parent.remaining) return WIMI_DER_NO_MORE;
    element->start = cursor->position;
    element->position = parent.position;
    element->remaining = length;
    // For 04 03 AA BB CC the content starts two bytes after the tag, so total is 2 + 3 = 5 while
    // remaining is 3.
    element->total = static_cast<std::uint16_t>((parent.position - cursor->position) + length);
    element->tag = tag;
    parent.position += length;
    parent.remaining = static_cast<std::uint16_t>(parent.remaining - length);
    *cursor = parent;
    return WIMI_DER_OK;
}

int wimi_der_get(WimiDerCursor* cursor, WimiBuf* out, std::uint8_t tag) {
    WimiDerCursor element;
    const int status = wimi_der_element(cursor, &element, tag);
    if (status != WIMI_DER_OK) return status;
    out->data = element.position;
    out->length = element.remaining;
    return WIMI_DER_OK;
}

int wimi_der_get_byte(WimiDerCursor* cursor, std::uint8_t* out, std::uint8_t tag) {
    WimiDerCursor element;
    const int status = wimi_der_element(cursor, &element, tag);
    if (status != WIMI_DER_OK) return status;
    // An element with empty content gives WIMI_DER_NO_MORE here, although the cursor has already
    // moved past it.
    return wimi_der_byte(&element, out);
}

int wimi_der_get_int(WimiDerCursor* cursor, std::uint16_t* out, std::uint8_t tag, std::uint16_t* headerLength,
                     std::uint16_t* contentLength) {
    WimiDerCursor element;
    const int status = wimi_der_element(cursor, &element, tag);
    if (status != WIMI_DER_OK) return status;
    // Must come before the loop below, which drains element.remaining to 0.
    if (headerLength) *headerLength = static_cast<std::uint16_t>(element.total - element.remaining);
    if (contentLength) *contentLength = element.remaining;
    std::uint16_t value = 0;
    // 01 2C gives 1, then 300; empty content gives 0.
    for (std::uint8_t b = 0; wimi_der_byte(&element, &b) == WIMI_DER_OK;)
        value = static_cast<std::uint16_t>((value << 8) | b);
    *out = value;
    return WIMI_DER_OK;
}

int wimi_der_get_bits(WimiDerCursor* cursor, std::uint16_t* out, std::uint8_t tag) {
    *out = 0;
    WimiDerCursor element;
    const int status = wimi_der_element(cursor, &element, tag);
    if (status != WIMI_DER_OK) return status;
    // Read only to step over it; it does not mask the result. 03 02 05 A0 gives 0xA000, so the
    // string's first bit is 0x8000 whether one or two bytes follow.
    std::uint8_t unused = 0;
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    (void)wimi_der_byte(&element, &unused);
    (void)wimi_der_byte(&element, &high);
    (void)wimi_der_byte(&element, &low);
    *out = static_cast<std::uint16_t>((high << 8) | low);
    return WIMI_DER_OK;
}

int wimi_der_skip(WimiDerCursor* cursor, std::uint8_t tag) {
    WimiDerCursor element;
    return wimi_der_element(cursor, &element, tag);
}

std::uint16_t wimi_der_length_value(const std::uint8_t* p) {
    if (!(p[0] & 0x80)) return p[0];
    std::uint16_t value = 0;
    // 81 C8 has a count of 1 and gives 200. A lone 80 has a count of 0 and gives 0, unlike in
    // wimi_der_length.
    for (int i = 1; i <= (p[0] & 0x7F); ++i) value = static_cast<std::uint16_t>((value << 8) | p[i]);
    return value;
}
