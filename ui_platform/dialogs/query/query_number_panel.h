// The number entry panel: a prompt and a short number typed in the clear
// (the closed user group's index), reported to the application that opened
// it.
//
// Commands (PanelApp_SendPanelCommand, first value):
//   QUERY_NUMBER_CMD_MODE         the editor mode; the entry takes digits
//                                 whatever the mode
//   QUERY_NUMBER_CMD_MAX_LENGTH   the most digits (0: QUERY_CODE_CAPACITY)
//   QUERY_NUMBER_CMD_TEXT         the initial text (UCS-2; its digits are
//                                 copied)
//   QUERY_NUMBER_CMD_PROMPT       the prompt's text id (or text reference)
//   QUERY_NUMBER_CMD_LEFT_FLAGS   0 hides the left soft key (and its
//                                 confirmation), anything else shows it
//   QUERY_NUMBER_CMD_RIGHT_FLAGS  likewise the right soft key
//   QUERY_NUMBER_CMD_LEFT_TEXT    the left soft key's text id (0: "OK")
//   QUERY_NUMBER_CMD_TONES        the entry holds a DTMF string: '*' and '#'
//                                 type, and the initial text keeps them, 'A'
//                                 to 'D' and the control characters 'p',
//                                 'w' and '+'
//   QUERY_NUMBER_CMD_RIGHT_TEXT   accepted; the right soft key keeps
//                                 "Clear" while something is typed and
//                                 "Back" with nothing
// Notifications (panel notification event, code and value):
//   QUERY_NUMBER_NOTIFY_ENTERED   the left soft key; the value points to the
//                                 typed text, UCS-2 and zero-terminated,
//                                 valid while the notification is handled
//   QUERY_NUMBER_NOTIFY_BACK      the back key (the right soft key or the
//                                 clear key with nothing typed)
//   QUERY_NUMBER_NOTIFY_LEAVE     the end key
#pragma once

#include <cstdint>

#include "panel.h"
#include "query_code_panel.h"

constexpr std::uint16_t QUERY_NUMBER_CMD_MODE = 247;
constexpr std::uint16_t QUERY_NUMBER_CMD_MAX_LENGTH = QUERY_CODE_CMD_MAX_LENGTH;
constexpr std::uint16_t QUERY_NUMBER_CMD_TEXT = 262;
constexpr std::uint16_t QUERY_NUMBER_CMD_PROMPT = QUERY_CODE_CMD_PROMPT;
constexpr std::uint16_t QUERY_NUMBER_CMD_LEFT_FLAGS = 159;
constexpr std::uint16_t QUERY_NUMBER_CMD_RIGHT_FLAGS = 160;
constexpr std::uint16_t QUERY_NUMBER_CMD_LEFT_TEXT = 245;
constexpr std::uint16_t QUERY_NUMBER_CMD_RIGHT_TEXT = 246;
constexpr std::uint16_t QUERY_NUMBER_CMD_TONES = 0x10C;

constexpr std::uint16_t QUERY_NUMBER_NOTIFY_ENTERED = 0xFF;
constexpr std::uint16_t QUERY_NUMBER_NOTIFY_BACK = QUERY_CODE_NOTIFY_BACK;
constexpr std::uint16_t QUERY_NUMBER_NOTIFY_LEAVE = QUERY_CODE_NOTIFY_LEAVE;

extern const PANEL_DEFINITION QUERY_NUMBER_PANEL;

// The panel's children (widget ids): as the code entry's.
enum : std::uint16_t {
    QUERY_NUMBER_CHILD_PROMPT = QUERY_CODE_CHILD_PROMPT,
    QUERY_NUMBER_CHILD_FIELD = QUERY_CODE_CHILD_FIELD,
    QUERY_NUMBER_CHILD_LEFT = QUERY_CODE_CHILD_LEFT,
    QUERY_NUMBER_CHILD_RIGHT = QUERY_CODE_CHILD_RIGHT,
};
