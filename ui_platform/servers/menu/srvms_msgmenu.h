// The messages menu: the rows under the main menu's Messages entry that the
// messages application (object 0xDF) stands behind, the message settings'
// rows it keeps, and the options menus of a message that it opens itself;
// among the message settings also the cell info display's setting (object
// 0xDE) and the voice mailbox number (object 0xE1).
#pragma once

#include <cstdint>

#include "srvms.h"

constexpr std::uint16_t MSGMENU_APP = 0xDF;
// The other owners of rows: the cell info display and the voice message
// application.
constexpr std::uint16_t MSGMENU_CELL_INFO_APP = 0xDE, MSGMENU_VOICE_MAILBOX_APP = 0xE1;
// The cell info display's setting and its two values; the voice mailbox
// row, which shows the current mailbox number under its label.
constexpr std::uint16_t MSGMENU_CELL_INFO = 0x0302, MSGMENU_CELL_INFO_ON = 0x0303, MSGMENU_CELL_INFO_OFF = 0x0304;
constexpr std::uint16_t MSGMENU_VOICE_MAILBOX = 0x42;
// The MMS submenu under Messages and the MMS application its rows report
// to.
constexpr std::uint16_t MSGMENU_MMS = 1887, MSGMENU_MMS_APP = 0xDA;
// The cell broadcast menu under Messages, after the message settings, and
// the cell broadcast application its rows report to; its service row,
// which shows the mode under its label, and the read row, hidden until a
// page is stored (the application shows and hides its rows).
constexpr std::uint16_t MSGMENU_CB = 688, MSGMENU_CB_APP = 0xDB;
constexpr std::uint16_t MSGMENU_CB_SERVICE = 720, MSGMENU_CB_READ = 693, MSGMENU_CB_SIM_TOPICS = 699;
// The slots a row's items report from; the owner reads the slot as the
// kind of the event: 2 the row was chosen, 3 the user went back out of an
// options menu at that row.
constexpr std::uint8_t MSGMENU_SLOT_CHOSEN = 2, MSGMENU_SLOT_BACK = 3;
// The options menus of a message (hidden under Messages; the application
// opens them at a row and writes the message's sender into their titles).
constexpr std::uint16_t MSGMENU_RECEIVED_OPTIONS = 144, MSGMENU_SENT_OPTIONS = 233, MSGMENU_REPORT_OPTIONS = 479;

// Puts the messages menu in place: Messages' (`messages`) children with the
// message settings (`settings`) among them, and the message settings'
// children with the menu of a parameter set (`set_menu`) among them. The
// rows are built on the first call.
void srvms_msgmenu_hook(MENU_ELEMENT* messages, MENU_ELEMENT* settings, MENU_ELEMENT* set_menu);

// A row of the messages menu as the table gives it (for tests): its id, the
// menu holding it (0 Messages, 0x00E5 the message settings), its label,
// whether it is hidden, what its items report and to which object.
struct MsgMenuRow {
    std::uint16_t id;
    std::uint16_t parent;
    OocWord label;  // a text id of the language pack or a string
    std::uint8_t kind;  // MSGMENU_*
    bool hidden;
    std::uint16_t object = MSGMENU_APP;  // the owner of its items
    // A setting whose value item asks its owner for the value (message
    // 0x01 with the shown flag) each time the row is shown.
    bool asks = false;
};
enum : std::uint8_t {
    MSGMENU_COMMAND = 0,  // "Select" reports slot 2 to the application
    MSGMENU_SUBMENU,      // "Select" enters it, no report
    MSGMENU_SETTING,      // a two-line row (label over value) whose "Select" enters its choices
    MSGMENU_OPTION,       // an options menu's row: "Select" reports slot 2, "Back" slot 3 and goes back
    MSGMENU_COMMAND_VALUE,  // a two-line row (label over value) whose "Select" reports slot 2
};
const MsgMenuRow* srvms_msgmenu_rows(unsigned* count);
