// VEWidget: the text model of the editor. A CoreWidget without drawing of
// its own that owns a UCS-2 text store with a cursor and a mark; input
// methods and key handlers change the text only through its events. Every
// insertion, deletion and cursor step goes through the script handler of the
// character's script class, so that clusters stay whole. It enforces the
// maximum length, watches an optional warning limit and reports noteworthy
// changes to its parent (event 0x7006).
#pragma once

#include <cstdint>

#include "txl.h"
#include "wgt_core.h"

struct VEWidget {
    CoreWidget core;
    txl_source* buffer;        // a plain text store, or a message text store (owner's 0xC055 = 2)
    std::uint32_t unused;
    std::uint16_t* history;    // {capacity, count, entries...} or null
    OocWord list;              // option 4, stored only
    std::uint16_t limit;       // warning limit
    std::int16_t maximum;
    std::int16_t length;       // characters, kept in step with the store
    std::uint8_t option[4];    // option bytes 0 to 3
    std::uint8_t list_count;
    std::uint8_t flags;        // VE_FLAG_*
    std::uint8_t kind;         // the owner's 0xC055 at the last load
};

constexpr std::uint8_t VE_FLAG_WRAP = 0x01;
constexpr std::uint8_t VE_FLAG_QUIET = 0x02;      // notifications 43 to 48 off
constexpr std::uint8_t VE_FLAG_LIMIT = 0x04;      // warning limit active
constexpr std::uint8_t VE_FLAG_MODE_SHIFT = 3;    // bits 3-4: mode
constexpr std::uint8_t VE_FLAG_MODE_MASK = 0x18;
constexpr std::uint8_t VE_FLAG_USER = 0x20;       // set and queried through VE_FLAGS 5 to 7

extern const WidgetClass VEWidget_Class;

// Events.
constexpr std::uint16_t VE_EDIT = 0x3621;            // (operation, const txl_char*)
constexpr std::uint16_t VE_MOVE_CURSOR = 0x3622;     // (operation, argument)
constexpr std::uint16_t VE_MARK = 0x3623;            // (operation, argument)
constexpr std::uint16_t VE_SCRIPT_CONTROL = 0x3624;  // (code)
constexpr std::uint16_t VE_FLAGS = 0x3625;           // (type)
constexpr std::uint16_t VE_SIZE = 0x3626;
constexpr std::uint16_t VE_FORWARD = 0x3627;         // (object): sends it 0x35F3 with this widget
constexpr std::uint16_t VE_SET_LIMITS = 0x3628;      // (limit, maximum)
constexpr std::uint16_t VE_GET_TEXT = 0x3629;
constexpr std::uint16_t VE_CLEAR = 0x362A;
constexpr std::uint16_t VE_SUBMIT = 0x362B;
constexpr std::uint16_t VE_SET_TEXT = 0x362C;        // (const txl_char*, flag)
constexpr std::uint16_t VE_REPORT_CURSOR = 0x362D;   // (std::uint32_t[2] or null)
constexpr std::uint16_t VE_LOAD_ATTRIBUTES = 0x362E;
constexpr std::uint16_t VE_TEXT = 0x362F;            // (operation, txl_char* output, std::uint16_t*)
constexpr std::uint16_t VE_REPORT_HISTORY = 0x3630;
constexpr std::uint16_t VE_SET_OPTION = 0x3631;      // (type, value)
constexpr std::uint16_t VE_GET_OPTION = 0x3632;      // (type, std::uint8_t*)
constexpr std::uint16_t VE_EXCHANGE = 0x4000;        // (type, object)
constexpr std::uint16_t VE_ATTACH = 0x35F3;          // what VE_FORWARD sends
constexpr std::uint32_t VE_SET_TEXT_CURSOR_START = 0x10000000;

// Edit operations.
enum : std::uint8_t {
    VE_OP_INSERT = 0,
    VE_OP_REPLACE = 2,
    VE_OP_DELETE = 3,
    VE_OP_MULTI_A = 4,
    VE_OP_MULTI_B = 5,
    VE_OP_DELETE_NEXT = 9,
};
// Cursor and mark operations.
enum : std::uint8_t {
    VE_OP_BACK = 6,
    VE_OP_FORWARD = 7,
    VE_OP_START = 8,
    VE_OP_END = 9,
    VE_OP_READ = 10,
    VE_OP_READ_POSITION = 11,
    VE_OP_SET = 12,
    VE_OP_WRAP_ON = 13,
    VE_OP_WRAP_OFF = 14,
    VE_OP_TO_MARK = 15,
    VE_OP_MARK_AT_CURSOR = 16,
    VE_OP_MARK_CLEAR = 17,
    VE_OP_CHAR = 18,
    VE_OP_CLUSTER = 19,
    VE_OP_COPY_RANGE = 20,
    VE_OP_MATCH_ONCE = 21,
    VE_OP_MATCH_FORWARD = 22,
    VE_OP_MATCH_BACK = 23,
    VE_OP_DELETE_RANGE = 24,
    VE_OP_RANGE_LENGTH = 25,
};
// Exchange types.
enum : std::int32_t { VE_CUT = 0, VE_COPY = 1, VE_PASTE = 2 };

// Owner attributes read on VE_LOAD_ATTRIBUTES.
constexpr std::uint16_t ATTR_EDIT_MAXIMUM = 0xC04A;
constexpr std::uint16_t ATTR_EDIT_MODE = 0xC04D;
constexpr std::uint16_t ATTR_EDIT_HISTORY = 0xC054;
constexpr std::uint16_t ATTR_EDIT_STORE = 0xC055;    // 2: message text store

// Notification codes (UI_EVENT_REC code, kind = widget id).
enum : std::uint16_t {
    VE_NOTE_SUBMIT = 5,
    VE_NOTE_HISTORY = 31,
    VE_NOTE_TRANSFER = 36,
    VE_NOTE_BELOW_LIMIT = 39,
    VE_NOTE_OVER_LIMIT = 40,
    VE_NOTE_AT_LIMIT = 41,
    VE_NOTE_BACK_AT_LIMIT = 42,
    VE_NOTE_EMPTY_DELETE = 43,
    VE_NOTE_NOT_EMPTY = 44,
    VE_NOTE_REFUSED = 45,
    VE_NOTE_FULL = 46,
    VE_NOTE_NOT_FULL = 47,
    VE_NOTE_EMPTIED = 48,
    VE_NOTE_CURSOR = 94,
};

// The creation record of the widget: a panel child entry whose attribute
// word carries the maximum length.
struct PANEL_CHILD_ENTRY;

// The pattern record of the matcher (VE_MARK 21 to 23): a header, then
// groups of 4-byte entries (see wgt_editor.cpp).
struct VE_PATTERN_HEADER {
    std::uint8_t unused0;
    std::uint8_t classifier;
    std::uint8_t unused2;
    std::uint8_t unused3;
};
