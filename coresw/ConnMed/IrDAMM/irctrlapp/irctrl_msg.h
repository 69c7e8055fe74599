// What the IrDA control application reads of a message it is handed: the
// event the message gives and the values it carries, or nothing for a
// message too short for what is read (logged and dropped by the caller).
#pragma once

#include <cstdint>

struct IrctrlMessage {
    std::uint16_t event = 0;      // the application's event to send (IRCTRL_EV_*), 0 none
    bool acc_answer = false;      // the accessory server's mode answer 0x1C11
    bool too_short = false;       // a known key with fewer bytes than are read
    std::uint8_t use_value = 0;   // 0x1C11, 0x1C12: payload byte 2
    std::uint16_t value = 0;      // 0x4A06: payload bytes 2 and 3, high byte first
};

// The message `p` of `n` payload bytes with the key `key` (resource << 8 |
// message id); only the first `n` bytes are read.
IrctrlMessage irctrl_message_read(std::uint16_t key, const std::uint8_t* p, std::uint32_t n);
// The shortest message of `key` that is read (2 for keys not read).
std::uint32_t irctrl_message_needed(std::uint16_t key);
