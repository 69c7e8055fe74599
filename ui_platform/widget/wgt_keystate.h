// KeyStateWidget: an invisible widget through which a panel asks about the
// panel server's key state: whether a key is held, which one, and the
// switch key's state. It answers with reports to its parent.
#pragma once

#include <cstdint>

#include "wgt_core.h"

extern const WidgetClass KeyStateWidget_Class;

// Events.
constexpr std::uint16_t KEYSTATE_IS_HELD = 0x7440;    // a1 key code: 54 held, 55 not
constexpr std::uint16_t KEYSTATE_HELD_KEY = 0x7441;   // 107 with the held key code
constexpr std::uint16_t KEYSTATE_SWITCH = 0x7442;     // 131 with the switch state

// Notifications.
constexpr std::uint16_t KEYSTATE_NOTE_HELD = 54;
constexpr std::uint16_t KEYSTATE_NOTE_NOT_HELD = 55;
constexpr std::uint16_t KEYSTATE_NOTE_KEY = 107;
constexpr std::uint16_t KEYSTATE_NOTE_SWITCH = 131;

// Attributes.
constexpr std::uint16_t ATTR_KEYSTATE_ENABLED = 0xC013;
constexpr std::uint16_t ATTR_KEYSTATE_REPORT_AT_START = 0xC0A7;
