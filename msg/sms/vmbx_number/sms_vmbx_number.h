// smsvmbx_numberApplication: the voice mailbox numbers. The phone keeps one
// number per mailbox index (1 and 2 the two voice lines, 3 and 4 two
// further mailboxes: e-mail and fax) in the phonebook server: on the SIM
// (memory 1, field 19) when the SIM announces mailbox numbers, otherwise in
// the phone (memory 2, field 9), each at the location of its index. This
// delegate reads a number, asks the user for it when it is missing, lets
// the user edit it, checks a number at the call server and saves it.
//
// One instance lives at a time: smsvmbx_numberApplication_create gives null
// while one lives (callers do not retry at once). The owner starts it with
// one of
//   0x9920 (mailbox index, note first, mode): get, ask for or edit a number;
//          index 0 is the current line's mailbox;
//   0x9921 (SmsvmbxSaveRecord*): check and save the given number;
// and hears exactly one answer, after which the delegate deletes itself:
//   0x9924 (const ucs2_char* number, or null in mode 0): the number, valid
//          while the event runs (empty when none is stored, in mode 2);
//   0x9922: the user left the query with the back key;
//   0x9923: cancelled (the end key) or failed;
//   0x9926 (SMSVMBX_SAVE_*): the result of a 0x9921 save.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

// ---- Events ----
constexpr std::uint16_t SMSVMBX_START = 0x9920;         // (index, note first, mode)
constexpr std::uint16_t SMSVMBX_SAVE = 0x9921;          // (SmsvmbxSaveRecord*)
constexpr std::uint16_t SMSVMBX_NOT_ACCEPTED = 0x9922;  // to the owner
constexpr std::uint16_t SMSVMBX_CANCELLED = 0x9923;     // to the owner
constexpr std::uint16_t SMSVMBX_NUMBER = 0x9924;        // to the owner (const ucs2_char* or null)
constexpr std::uint16_t SMSVMBX_SAVED = 0x9926;         // to the owner (SMSVMBX_SAVE_*)
// To itself.
constexpr std::uint16_t SMSVMBX_MENU_VALUES = 0x8462;   // the menu server asks for values
constexpr std::uint16_t SMSVMBX_MENU_EVENT = 0x8463;    // a menu item event (ignored)
constexpr std::uint16_t SMSVMBX_DELETE = 0x8460;

// Modes of 0x9920.
constexpr OocWord SMSVMBX_MODE_EDIT = 0;      // the query with the stored number; answer null
constexpr OocWord SMSVMBX_MODE_GET_ASK = 1;   // the stored number, asked for when missing
constexpr OocWord SMSVMBX_MODE_GET = 2;       // the stored number or an empty one; nothing shown

// Mailbox indexes.
constexpr std::uint8_t SMSVMBX_INDEX_CURRENT_LINE = 0;
constexpr std::uint8_t SMSVMBX_INDEX_LINE1 = 1;
constexpr std::uint8_t SMSVMBX_INDEX_LINE2 = 2;
constexpr std::uint8_t SMSVMBX_INDEX_EMAIL = 3;
constexpr std::uint8_t SMSVMBX_INDEX_FAX = 4;

// Results of a save (0x9926).
constexpr OocWord SMSVMBX_SAVE_DONE = 0;
constexpr OocWord SMSVMBX_SAVE_CANCELLED = 1;
constexpr OocWord SMSVMBX_SAVE_FAILED = 2;

// The longest mailbox number (characters, terminator not counted).
constexpr std::uint16_t SMSVMBX_NUMBER_MAX = 21;

// The record of 0x9921 (the caller's; the delegate copies the number, cut
// to SMSVMBX_NUMBER_MAX characters, while the start runs).
struct SmsvmbxSaveRecord {
    std::uint8_t index;          // 1 to 4; 0 the current line's mailbox
    const ucs2_char* number;
};

// The delegate for `owner`, registered under `object` (0 takes a free
// number); null while one lives or without memory.
void* smsvmbx_numberApplication_create(OocWord object, void* owner);

extern const OocClass smsvmbx_numberApplication_Class;

// The current mailbox number text that the menu server shows as item 0x42:
// SMSVMBX_NUMBER_MAX + 1 units, always terminated. Set by every answer
// 0x9924 (text 0x0390 when the number is empty).
ucs2_char* smsvmbx_current_number_text();
constexpr std::uint16_t SMSVMBX_MENU_ITEM = 0x42;
