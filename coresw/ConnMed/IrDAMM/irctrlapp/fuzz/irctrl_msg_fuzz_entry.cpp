/*
 * Turns one fuzz input into a key and a payload, has irctrl_message_read read them and aborts when
 * the result breaks a rule between key, length and fields. The rules are worked out again here
 * from the raw bytes, so a change to the reader's layout needs the matching check changed.
 */
#include "irctrl_msg_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "irctrl_msg.h"
#include "irctrlapp_ids.h"

int irctrl_msg_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto key = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    const auto n = static_cast<std::uint32_t>(size - 2 > 0xFFFF ? 0xFFFF : size - 2);
    // The payload in a block of exactly its size: a read past it is caught.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n ? n : 1]);
    if (n) std::memcpy(copy.get(), data + 2, n);
    const IrctrlMessage m = irctrl_message_read(key, n ? copy.get() : nullptr, n);
    const bool known = key == IRCTRL_KEY_SEQUENCE_IND || key == IRCTRL_KEY_MENU || key == IRCTRL_KEY_ACC_READ ||
                       key == IRCTRL_KEY_ACC_MODE || key == IRCTRL_KEY_4A06 || key == IRCTRL_KEY_START_REPLY ||
                       key == IRCTRL_KEY_LINK_STATUS;
    if (!known && (m.event || m.acc_answer || m.too_short)) std::abort();
    // With 4 payload bytes a menu key, which needs 5, must come back too short, and with 5 it must
    // not.
    if (known && m.too_short != (n < irctrl_message_needed(key))) std::abort();
    if (m.too_short && (m.event || m.acc_answer)) std::abort();
    if (m.event == IRCTRL_EV_VALUE_4A && m.value != (copy[2] << 8 | copy[3])) std::abort();
    if (m.event == IRCTRL_EV_USE_VALUE && m.use_value != copy[2]) std::abort();
    if (m.acc_answer && m.use_value != (n >= 3 ? copy[2] : 0)) std::abort();
    if (m.event == IRCTRL_EV_MENU_ON && copy[4] != 3) std::abort();
    return 0;
}
