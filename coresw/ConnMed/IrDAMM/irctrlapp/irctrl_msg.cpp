/*
 * Reads a message in two steps: irctrl_message_needed gives the length a key's fields reach, and
 * irctrl_message_read checks it once before touching the payload. The field reads after that check
 * rely on it, so the two functions must change together.
 */
#include "irctrl_msg.h"

#include "irctrlapp_ids.h"

std::uint32_t irctrl_message_needed(std::uint16_t key) {
    switch (key) {
    case IRCTRL_KEY_MENU:
    case IRCTRL_KEY_LINK_STATUS: return 5;
    case IRCTRL_KEY_START_REPLY:
    case IRCTRL_KEY_4A06: return 4;
    case IRCTRL_KEY_ACC_MODE: return 3;
    default: return 2;
    }
}

IrctrlMessage irctrl_message_read(std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    IrctrlMessage m;
    const bool known = key == IRCTRL_KEY_SEQUENCE_IND || key == IRCTRL_KEY_MENU || key == IRCTRL_KEY_ACC_READ ||
                       key == IRCTRL_KEY_ACC_MODE || key == IRCTRL_KEY_4A06 || key == IRCTRL_KEY_START_REPLY ||
                       key == IRCTRL_KEY_LINK_STATUS;
    if (!known) return m;
    // Unknown keys have already left with an empty result, so too_short marks known keys only; a
    // null payload is too short whatever n says.
    if (!p || n < irctrl_message_needed(key)) {
        m.too_short = true;
        return m;
    }
    switch (key) {
    case IRCTRL_KEY_SEQUENCE_IND: m.event = IRCTRL_EV_SWITCH_ON; break;
    case IRCTRL_KEY_MENU:
        if (p[4] == 3) m.event = IRCTRL_EV_MENU_ON;
        break;
    case IRCTRL_KEY_ACC_READ:
        // The answer carries the current use value as the indication does.
        m.acc_answer = true;
        // Byte 2 is optional for this key, which needs only 2 bytes; without it use_value stays 0.
        if (n >= 3) m.use_value = p[2];
        break;
    case IRCTRL_KEY_ACC_MODE:
        m.event = IRCTRL_EV_USE_VALUE;
        m.use_value = p[2];
        break;
    case IRCTRL_KEY_4A06:
        m.event = IRCTRL_EV_VALUE_4A;
        m.value = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
        break;
    case IRCTRL_KEY_START_REPLY: m.event = IRCTRL_EV_START_REPLY; break;
    case IRCTRL_KEY_LINK_STATUS: m.event = IRCTRL_EV_LINK_STATUS; break;
    default: break;
    }
    return m;
}
