#include "SecurityMessages.h"

#include <cstring>

#include "kmf_msg.h"

namespace {

// The unit's value written as two bytes, high byte first, in its place.
void ToBigEndian(ucs2_char* unit) {
    const ucs2_char value = *unit;
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    std::memcpy(unit, bytes, sizeof bytes);
}

// The two bytes in the unit's place, high byte first, as the unit's value.
void FromBigEndian(ucs2_char* unit) {
    std::uint8_t bytes[2];
    std::memcpy(bytes, unit, sizeof bytes);
    *unit = static_cast<ucs2_char>(bytes[0] << 8 | bytes[1]);
}

}  // namespace

ucs2_char* kmf_ustr_to_be(ucs2_char* text) {
    if (!text) return nullptr;
    for (; *text != 0; ++text) ToBigEndian(text);
    return text;
}

ucs2_char* kmf_ustr_from_be(ucs2_char* text) {
    if (!text) return nullptr;
    // A zero unit is zero in either order.
    for (; *text != 0; ++text) FromBigEndian(text);
    return text;
}

void kmf_ustr_swap(ucs2_char* buffer, std::uint16_t count) {
    if (!buffer) return;
    for (std::uint16_t i = 0; i < count; ++i) ToBigEndian(buffer + i);
}

void sec_msg_unpack7(const std::uint8_t* message, std::uint8_t out[SEC_MSG_SIZE7]) {
    if (!out) return;
    std::memset(out, 0, SEC_MSG_SIZE7);
    if (!message) return;
    const std::uint32_t available = kmf_payload_available(message);
    std::memcpy(out, message, available < SEC_MSG_SIZE7 ? available : SEC_MSG_SIZE7);
}
