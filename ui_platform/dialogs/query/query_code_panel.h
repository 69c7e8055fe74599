// The code entry panel: the one panel on which the phone asks for a secret
// code (the PIN and its unblocking codes, the security code, a network
// password, a group index). It shows a prompt and the typed digits masked,
// and reports what was typed to the application that opened it.
//
// Commands (PanelApp_SendPanelCommand, first value):
//   QUERY_CODE_CMD_MAX_LENGTH  the most digits the entry takes (0: the
//                              entry's own limit)
//   QUERY_CODE_CMD_PROMPT      the prompt's text id
//   QUERY_CODE_CMD_CLEAR       empties the entry
//   QUERY_CODE_CMD_SEND_KEY    the send key reports what was typed
//                              (QUERY_CODE_NOTIFY_SEND)
//   QUERY_CODE_CMD_NO_BACK     the entry cannot be left with the back key
//   QUERY_CODE_CMD_NO_LEAVE    the entry cannot be left with the end key
//   QUERY_CODE_CMD_RESERVED    accepted, changes nothing
// Notifications (panel notification event, code and value):
//   QUERY_CODE_NOTIFY_ENTERED  the entry was confirmed; the value points to
//                              the typed text, UCS-2 and zero-terminated,
//                              valid while the notification is handled
//   QUERY_CODE_NOTIFY_SEND     the send key, with the typed text likewise
//   QUERY_CODE_NOTIFY_BACK     the back key
//   QUERY_CODE_NOTIFY_LEAVE    the entry was left (end key)
//
// Keys: the digit keys and the digits typed on the PC keyboard type (after QUERY_CODE_CMD_SEND_KEY also '*' and
// '#', which only a phone number holds); the left soft key confirms; the
// clear key and the right soft key take the last digit back, and with
// nothing typed are the back key; the end key leaves (and so does a long
// press of the clear key, which the root panel turns into the end key). Each typed digit shows as '*'; after
// QUERY_CODE_CMD_SEND_KEY a text that cannot be a code (it holds '*' or
// '#', or more digits than the code length the entry was last given) is a
// phone number and shows as typed. The prompt's value is a text id, or a
// text reference (TEXT_ID or a UCS-2 text) that stays valid while the
// panel is open. The typed digits are wiped when the entry is emptied and
// when the panel closes.
#pragma once

#include <cstdint>

#include "panel.h"

constexpr std::uint16_t QUERY_CODE_CMD_MAX_LENGTH = 0xFD;
constexpr std::uint16_t QUERY_CODE_CMD_PROMPT = 0x117;
constexpr std::uint16_t QUERY_CODE_CMD_CLEAR = 0x115;
constexpr std::uint16_t QUERY_CODE_CMD_SEND_KEY = 0x105;
constexpr std::uint16_t QUERY_CODE_CMD_NO_BACK = 0x113;
constexpr std::uint16_t QUERY_CODE_CMD_NO_LEAVE = 0x114;
constexpr std::uint16_t QUERY_CODE_CMD_RESERVED = 0x116;
// Sent by the security settings before the length; accepted, changes
// nothing.
constexpr std::uint16_t QUERY_CODE_CMD_RESERVED_2 = 277;

constexpr std::uint16_t QUERY_CODE_NOTIFY_ENTERED = 0x118;
constexpr std::uint16_t QUERY_CODE_NOTIFY_SEND = 0x107;
constexpr std::uint16_t QUERY_CODE_NOTIFY_BACK = 0xFE;
constexpr std::uint16_t QUERY_CODE_NOTIFY_LEAVE = 0xF4;

// The most digits the entry holds whatever the length command says.
constexpr unsigned QUERY_CODE_CAPACITY = 20;

extern const PANEL_DEFINITION QUERY_CODE_PANEL;

// The panel's children (widget ids).
enum : std::uint16_t {
    QUERY_CODE_CHILD_PROMPT = 1,
    QUERY_CODE_CHILD_FIELD = 2,
    QUERY_CODE_CHILD_LEFT = 3,
    QUERY_CODE_CHILD_RIGHT = 4,
};
