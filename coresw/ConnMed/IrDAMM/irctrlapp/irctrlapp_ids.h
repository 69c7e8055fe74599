// The IrDA control application's object number, events, the resources and
// messages it uses, its texts, indicator, status word and states.
#pragma once

#include <cstdint>

constexpr std::uint16_t IRCTRLAPP_OBJECT = 0x7A;

// The application's own events.
constexpr std::uint16_t IRCTRL_EV_USE_VALUE = 0x8464;    // a1: the 4-byte record
constexpr std::uint16_t IRCTRL_EV_SWITCH_ON = 0x8465;    // a key sequence's match
constexpr std::uint16_t IRCTRL_EV_LINK_STATUS = 0x8466;  // a1: the 0xD70B message
constexpr std::uint16_t IRCTRL_EV_VALUE_4A = 0x8467;     // a1: the 16-bit value
constexpr std::uint16_t IRCTRL_EV_MENU_ON = 0x8468;      // the menu item activated
constexpr std::uint16_t IRCTRL_EV_START_REPLY = 0x8469;  // a1: the 0xD704 message

// Resources and messages it uses.
constexpr std::uint8_t IRCTRL_ACC_RESOURCE = 0x1C;
constexpr std::uint8_t IRCTRL_ACC_MODE_READ_REQ = 0x10, IRCTRL_ACC_MODE_READ_RESP = 0x11,
                       IRCTRL_ACC_MODE_IND = 0x12;
constexpr std::uint8_t IRCTRL_MENU_RESOURCE = 0x18, IRCTRL_MENU_LEAVE = 0x06;
constexpr std::uint8_t IRCTRL_MEDIA_RESOURCE = 0xD7;
constexpr std::uint16_t IRCTRL_KEY_SEQUENCE_IND = 0x0E66;
constexpr std::uint16_t IRCTRL_KEY_MENU = 0x1800;
constexpr std::uint16_t IRCTRL_KEY_ACC_MODE = 0x1C12, IRCTRL_KEY_ACC_READ = 0x1C11;
constexpr std::uint16_t IRCTRL_KEY_4A06 = 0x4A06;
constexpr std::uint16_t IRCTRL_KEY_START_REPLY = 0xD704, IRCTRL_KEY_LINK_STATUS = 0xD70B;
// The use value that blocks switching on (the port taken by a data cable)
// and the 0x4A06 value that switches on.
constexpr std::uint8_t IRCTRL_USE_BLOCKED = 8;
constexpr std::uint16_t IRCTRL_VALUE_SWITCH_ON = 12;

// The start reply's results.
constexpr std::uint8_t IRCTRL_START_DONE = 0, IRCTRL_START_ALREADY = 4, IRCTRL_START_REFUSED = 12;

// Texts.
constexpr std::uint16_t IRCTRL_TXT_FAILED = 2160;   // not started, or the request not sent
constexpr std::uint16_t IRCTRL_TXT_BLOCKED = 2161;  // the use value 8
constexpr std::uint16_t IRCTRL_TXT_STARTED = 2162;
constexpr std::uint16_t IRCTRL_TXT_ALREADY = 2163;  // the start reply's result 4

// The infrared indicator (the indicator service's id 9), its blink
// attribute 0 while the link is up and 1 while it is down.
constexpr std::uint16_t IRCTRL_INDICATOR_ID = 9;

// The status word.
constexpr std::uint16_t IRCTRL_STATUS_LINK_DOWN = 1, IRCTRL_STATUS_LINK_UP = 2, IRCTRL_STATUS_RESET = 4;

// States.
enum : std::uint8_t {
    IRCTRL_CREATED = 0,
    IRCTRL_WAIT_ACC = 1,    // the accessory server's first answer
    IRCTRL_WAIT_START = 2,  // the media module's start reply
    IRCTRL_READY = 3,
};
