// Stand-in for the companions of the WAP applications until the second WAP
// applications issue builds them: the on/off setting of the two-choice
// setting application (one byte, record 0 of a default-backed set on
// permanent memory group 197, default 1), its menu item update and its item
// text. The calls are counted.
#pragma once

#include <cstdint>

struct wutapplApplication;

constexpr std::uint8_t WUTAPPL_SETTING_GROUP = 197;
constexpr std::uint16_t WUTAPPL_TEXT_ON = 1199;
constexpr std::uint16_t WUTAPPL_TEXT_OFF = 1198;

// Reads the byte; sends the menu server request 0x0C that makes item 0x0682
// (on) or 0x0683 (off) the current one of item 0x0681; the item text 1199 or
// 1198.
void wutappl_item_show(wutapplApplication* app);
// By the application's choice (0 the first item): text 1199 and the byte 1,
// else text 1198 and the byte 0.
void wutappl_item_toggle(wutapplApplication* app);

// ---- Test hooks ----
struct WutapplCompanionCalls {
    unsigned shows;
    unsigned toggles;
};
WutapplCompanionCalls wutappl_companion_calls();
void wutappl_companion_reset();
// The stored byte (its default while none was written).
std::uint8_t wutappl_setting_read();
