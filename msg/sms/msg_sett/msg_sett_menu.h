// The menus of the message engine's settings (UI data for the menu server):
// the reading settings menu 0x0752 with its setting 0x06FC and values
// 0x06FD and 0x06FE, and the MMS settings menu 0x0766 with its four
// settings 0x0767, 0x076B, 0x076E and 0x0771 and their values 0x0768 to
// 0x0773. The settings application (object 0xD9) stands behind them.
#pragma once

#include <cstdint>

#include "srvms.h"

// The slots a row's items report from, which the application reads as the
// kind of the selection: 2 "Select".
constexpr std::uint8_t MSG_SETT_MENU_SLOT_CHOSEN = 2;

// Puts the two settings menus in place: `menu_a` and `menu_b` (slots of a
// child list of the menu tree, for example the message settings') are set
// to the menus 0x0752 and 0x0766. The rows are built on the first call.
void msg_sett_menu_hook(MENU_ELEMENT** menu_a, MENU_ELEMENT** menu_b);

// A row as the table gives it (for tests and for the tree's owner).
struct MsgSettMenuRow {
    std::uint16_t id;
    std::uint16_t parent;  // 0: the menu the hook puts it into
    OocWord label;         // a text id of the language pack or a string
    std::uint8_t kind;     // MSG_SETT_ROW_*
};
enum : std::uint8_t {
    MSG_SETT_ROW_MENU = 0,  // a settings menu: "Select" enters it and reports slot 2
    MSG_SETT_ROW_SETTING,   // a label over its value: "Select" enters its values
    MSG_SETT_ROW_VALUE,     // a value: "Select" reports slot 2
};
const MsgSettMenuRow* msg_sett_menu_rows(unsigned* count);
