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

// The call following of the call, mail and phonebook link extensions.
// Messages of the call server (resource 0x01) to ImodeExtApp by their key:
// the call list answer 0x0121 in state 2 gives state 3 when a data call is
// up, else 10; the connection 0x0103 in state 4 gives state 5 and counts
// the call up; a release (0x0104, 0x0109, 0x0154) turns state 3 into 10 and
// state 4 into 0, cancels the open query in state 6, counts a call of the
// application down and updates its display. Changed states are run through
// the application's own events. Other keys change nothing. The payload
// stays the caller's.
struct ImodeExtApp;
void imode_call_message(ImodeExtApp* app, std::uint16_t key, const std::uint8_t* payload);
// Whether a call list answer holds an active data call (a record with byte
// 4 = 5 and byte 7 = 1); only the records inside the payload count.
bool imode_voice_call_active(const std::uint8_t* payload);
// The call list request 0x20 {0, 0x20} and the data call release 0x08 {0,
// 0x08, 0x7C, 0x85} to resource 0x01 from the application; false when it
// could not be sent.
bool imode_call_status_req(ImodeExtApp* app);
bool imode_call_release_req(ImodeExtApp* app);
