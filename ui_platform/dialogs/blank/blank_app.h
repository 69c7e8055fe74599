// blank_delegApplication: an otherwise empty screen with up to two soft key
// texts and one extra command, which reports the first of a few keys to its
// caller and ends itself. Callers use it as a backdrop under notes or as a
// screen that waits for a key.
//
// Create it with blank_delegApplication_create(0, caller), start it with
// 0x9076 (a start record the caller keeps while the dialog lives) or 0x9077
// (252 value, 257 value, keys-stay byte); it answers with one of 0x9078 to
// 0x907B and ends. 0x8460 ends it at any time without an answer.
#pragma once

#include <cstdint>

#include "dialog_frame.h"
#include "panel.h"

// The start record of 0x9076, owned by the caller. The values are texts
// (text ids or UCS-2 pointers) for the soft keys.
struct BLANK_START_RECORD {
    OocWord first;                // sent with panel command 252 when not 0
    OocWord second;               // sent with panel command 257 when not 0
    OocWord unused;
    std::uint8_t keep_on_end_key; // 1: the end key does not end the dialog
    std::uint8_t digit_key;       // 1: command 315 is sent and a digit key ends the dialog
    std::uint8_t reserved[2];
};

struct blank_delegApplication {
    DialogFrame frame;
    OocWord first;                     // command 252 value
    OocWord second;                    // command 257 value
    const BLANK_START_RECORD* start;   // null when started with 0x9077
    std::uint8_t keep_on_end_key;
};

// Requests.
constexpr std::uint16_t BLANK_DELEG_START_RECORD = 0x9076;
constexpr std::uint16_t BLANK_DELEG_START = 0x9077;
// Results, without arguments.
constexpr std::uint16_t BLANK_DELEG_LEFT = 0x9078;   // the left soft key
constexpr std::uint16_t BLANK_DELEG_KEY = 0x9079;    // the end key, or a digit with the extra command
constexpr std::uint16_t BLANK_DELEG_RIGHT = 0x907A;  // the right soft key
constexpr std::uint16_t BLANK_DELEG_BACK = 0x907B;   // the back key

// Panel commands of the blank panel and its notifications.
constexpr std::uint16_t BLANK_CMD_LEFT_TEXT = 252;
constexpr std::uint16_t BLANK_CMD_RIGHT_TEXT = 257;
constexpr std::uint16_t BLANK_CMD_EXTRA = 315;
constexpr std::uint16_t BLANK_NTF_END_KEY = 244;
constexpr std::uint16_t BLANK_NTF_LEFT = 254;
constexpr std::uint16_t BLANK_NTF_RIGHT = 258;
constexpr std::uint16_t BLANK_NTF_BACK = 319;
constexpr std::uint16_t BLANK_NTF_DIGIT = 320;

// Dialog states.
enum : std::uint8_t { BLANK_STATE_IDLE = 0, BLANK_STATE_WAITING = 1, BLANK_STATE_SHOWN = 2 };

// Widget ids of the blank panel: the soft key texts and the extra command's mark.
constexpr std::uint16_t BLANK_CHILD_LEFT = 1;
constexpr std::uint16_t BLANK_CHILD_RIGHT = 2;
constexpr std::uint16_t BLANK_CHILD_EXTRA = 3;

extern const OocClass blank_delegApplication_Class;
extern const PANEL_DEFINITION blank_deleg_panel;

void* blank_delegApplication_create(OocWord object, void* caller);
