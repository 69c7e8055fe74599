// ListPanel: a panel that shows a list of item widgets a page at a time,
// keeps one item focused and scrolls in one of four modes. In its windowed
// mode it holds only the items around the page and asks the application for
// the others (code 70) as the focus moves.
#pragma once

#include <cstdint>

#include "panel.h"

// Items the application supplies (event 0x7290): creation records of the
// items from `first`, in index order.
struct LIST_ITEMS_REC {
    std::int32_t first;
    std::uint32_t count;
    const PANEL_CHILD_ENTRY* const* items;
};

// An event for one item's widget (event 0x7296).
struct LIST_ITEM_EVENT {
    std::uint16_t event;
    OocWord first;
    OocWord second;
    OocWord third;
};

// The record of one slot: the item it holds and the application's value.
struct LIST_SLOT {
    std::uint16_t index;  // 0xFFFF none
    OocWord user;
};
constexpr std::uint16_t LIST_NO_ITEM = 0xFFFF;

struct LIST_VALID {
    std::int32_t start;   // first held item
    std::int32_t offset;  // the slot of `start` in the window's ring
    std::uint16_t count;  // held items; 0xFFFF for an empty non-windowed list
};

struct ListPanel {
    Panel base;
    LIST_VALID valid;
    std::int32_t top;
    std::uint16_t shown;
    LIST_SLOT* slots;
    std::uint32_t mode;
    std::int32_t focus;
    std::int32_t last_index;
    const PANEL_CHILD_ENTRY* item_template;
    std::uint16_t cache_before;
    std::uint16_t cache_after;
    std::uint16_t slot_records;
    std::uint16_t cache_size;
    std::uint8_t visible;
    std::uint8_t columns;
    std::uint8_t rows;
    std::uint8_t draw_offset;
    std::uint8_t windowed;
    std::uint8_t highlight;
    std::uint8_t variable_height;
    std::uint8_t relayout_pending;
};

extern const WidgetClass ListPanel_Class;

// The empty-slot marker's class ("Dummy Class") and whether a slot entry
// holds no widget.
extern const OocClass ListDummy_Class;
bool list_slot_empty(const void* entry);

// Events.
constexpr std::uint16_t PM_PS_LIST_SETITEMS = 0x7290;
constexpr std::uint16_t PM_PS_LIST_CREATEITEM = 0x7291;
constexpr std::uint16_t PM_PS_LIST_REMOVEITEMS = 0x7292;
constexpr std::uint16_t PM_PS_LIST_RELEASEITEM = 0x7293;
constexpr std::uint16_t PM_PS_LIST_MOVE = 0x7294;
constexpr std::uint16_t PM_PS_LIST_SHOWITEM = 0x7295;
constexpr std::uint16_t PM_PS_LIST_ITEMEVENT = 0x7296;
constexpr std::uint16_t PM_PS_LIST_SETITEMDATA = 0x7297;
constexpr std::uint16_t PM_PS_LIST_GETITEMDATA = 0x7298;
constexpr std::uint16_t PM_PS_LIST_CLEARITEMDATA = 0x7299;
constexpr std::uint16_t PM_PS_LIST_RESET = 0x729A;
constexpr std::uint16_t PM_PS_LIST_NOTIFY = 0x729B;
constexpr std::uint16_t PM_PS_LIST_STEP = 0x729C;
constexpr std::uint16_t PM_PS_LIST_REPORTROWS = 0x729D;

// Attributes.
constexpr std::uint16_t LIST_ATTR_LAST_INDEX = 0x3008;
constexpr std::uint16_t LIST_ATTR_FOCUS = 0x3009;
constexpr std::uint16_t LIST_ATTR_TEMPLATE = 0x300A;
constexpr std::uint16_t LIST_ATTR_FIRST = 0x300B;
constexpr std::uint16_t LIST_ATTR_WINDOWED = 0xC029;
constexpr std::uint16_t LIST_ATTR_HIGHLIGHT = 0xC02A;
constexpr std::uint16_t LIST_ATTR_SCROLL_MODE = 0xC02B;
constexpr std::uint16_t LIST_ATTR_CACHE_SIZE = 0xC02C;
constexpr std::uint16_t LIST_ATTR_VARIABLE = 0xC09B;

// Codes the list reports to its parent panel ({code, its id, a, b, 0}).
enum : std::uint16_t {
    LIST_CODE_ATTRIBUTE = 49,
    LIST_CODE_RELEASED = 68,
    LIST_CODE_DONE = 69,
    LIST_CODE_NEED = 70,
    LIST_CODE_TAKEN = 71,
    LIST_CODE_EDGE = 72,
    LIST_CODE_FOCUS = 73,
    LIST_CODE_DATA = 74,
    LIST_CODE_ITEM_FOCUSED = 75,
    LIST_CODE_ITEM_UNFOCUSED = 76,
    LIST_CODE_ITEM_HIGHLIGHT = 67,
    LIST_CODE_ROW = 138,
    LIST_CODE_ROWS = 139,
};
