/*
 * Converts between the wire form of a SIM record and host-order texts. Unpacking goes through the
 * layout check first, so the copying helper can rely on the lengths it is given; packing measures
 * both texts before it writes anything.
 */
#include "simpb.h"

#include <cstring>

namespace {

constexpr std::size_t kFirstPacked = 3;
constexpr std::size_t kIndex = 4;
constexpr std::size_t kNameLength = 8;
constexpr std::size_t kNumberLength = 9;

// At most `limit` units of host-order UCS-2 before the terminator.
std::size_t Length(const ucs2_char* text, std::size_t limit) {
    if (!text) return 0;
    // The count may reach limit + 1, which is how the caller sees a text that is too long: with a
    // limit of 50, 51 or more characters give 51.
    std::size_t n = 0;
    while (n <= limit && text[n]) ++n;
    return n;
}

// A text of `units` big-endian units with its terminator from `from` into
// `to` (room for `units`), up to the first 0 unit; terminated in its last
// unit at the latest, whatever the wire holds there.
void FromWire(const std::uint8_t* from, std::size_t units, ucs2_char* to) {
    std::size_t n = 0;
    // Stops one unit early to leave room for the terminator: 5 units copy at most 4 characters,
    // and 0 or 1 units give an empty text without reading the wire.
    for (; n + 1 < units; ++n) {
        const auto unit = static_cast<ucs2_char>(from[2 * n] << 8 | from[2 * n + 1]);
        if (unit == 0) break;
        to[n] = unit;
    }
    to[n] = 0;
}

// The text and its terminator as big-endian units; the bytes written.
std::size_t ToWire(const ucs2_char* text, std::size_t units, std::uint8_t* to) {
    for (std::size_t i = 0; i < units; ++i) {
        to[2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
        to[2 * i + 1] = static_cast<std::uint8_t>(text[i]);
    }
    to[2 * units] = 0;
    to[2 * units + 1] = 0;
    return 2 * units + 2;
}

}  // namespace

std::uint8_t simpb_read_resp_check(const std::uint8_t* payload, std::size_t length) {
    if (!payload || length < SIMPB_HEAD_SIZE) return SIMPB_BAD_ANSWER;
    const std::size_t name = payload[kNameLength], number = payload[kNumberLength];
    if (name > SIMPB_NAME_UNITS || number > SIMPB_NUMBER_UNITS) return SIMPB_BAD_ANSWER;
    if (SIMPB_HEAD_SIZE + 2 * (name + number) > length) return SIMPB_BAD_ANSWER;
    return SIMPB_OK;
}

std::uint8_t simpb_read_resp_unpack(const std::uint8_t* payload, std::size_t length, std::uint16_t* index,
                                    ucs2_char* name, ucs2_char* number) {
    if (simpb_read_resp_check(payload, length) != SIMPB_OK) return SIMPB_BAD_ANSWER;
    const std::size_t name_units = payload[kNameLength], number_units = payload[kNumberLength];
    if (index) *index = static_cast<std::uint16_t>(payload[kIndex] << 8 | payload[kIndex + 1]);
    if (name) FromWire(payload + SIMPB_HEAD_SIZE, name_units, name);
    // The number's place follows from the name's length byte, not from where the name's first 0
    // unit was found.
    if (number) FromWire(payload + SIMPB_HEAD_SIZE + 2 * name_units, number_units, number);
    return SIMPB_OK;
}

std::uint8_t simpb_write_req_pack(std::uint8_t* payload, std::uint16_t index, const ucs2_char* name,
                                  const ucs2_char* number) {
    const std::size_t name_units = Length(name, SIMPB_NAME_MAX);
    const std::size_t number_units = Length(number, SIMPB_NUMBER_MAX);
    // Must come before the memset, as a refused request leaves the payload untouched.
    if (name_units > SIMPB_NAME_MAX || number_units > SIMPB_NUMBER_MAX) return SIMPB_TOO_LONG;
    std::memset(payload + kFirstPacked, 0, SIMPB_RECORD_SIZE - kFirstPacked);
    payload[kIndex] = static_cast<std::uint8_t>(index >> 8);
    payload[kIndex + 1] = static_cast<std::uint8_t>(index);
    payload[kNameLength] = static_cast<std::uint8_t>(name_units + 1);
    payload[kNumberLength] = static_cast<std::uint8_t>(number_units + 1);
    std::uint8_t* at = payload + SIMPB_HEAD_SIZE;
    // A null text has 0 units, so ToWire writes just its terminator and does not read it. The
    // longest texts end at 10 + 2 x (51 + 49) = 210, exactly the record size.
    at += ToWire(name, name_units, at);
    ToWire(number, number_units, at);
    return SIMPB_OK;
}
