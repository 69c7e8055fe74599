// The phonebook item view: one entry (its name, its number or a substitute
// text, the icon of the number's type and optionally the mark icon) on a
// panel of its own until the user closes it or a call's state changes. A
// delegate of the contacts frame (contacts_frame.h) with no state stack and
// no server requests; one instance at a time.
#pragma once

#include <cstdint>

#include "contacts_frame.h"
#include "input_settings.h"
#include "panel.h"

// The start record, the owner's until the view has reported: name, text
// (text ids or UCS-2 pointers), the number type's icon id, and a flag that
// adds the mark icon (PB_VIEW_ITEM_ICON).
using PbViewItem = PB_VIEW_ITEM_PARAMS_11;

// Start (argument 1: the PbViewItem), taken only while waiting for it.
constexpr std::uint16_t PB_VIEW_ITEM_START = 0x97C0;
// To the owner, without arguments, when the view closes.
constexpr std::uint16_t PB_VIEW_ITEM_CLOSED = 0x97C3;
// The call server's indication, turned into an own event.
constexpr std::uint16_t PB_VIEW_ITEM_CALL_IND = 0x8464;

// States.
enum : std::uint8_t { PB_VIEW_ITEM_ENDED = 0, PB_VIEW_ITEM_WAITING = 1, PB_VIEW_ITEM_SHOWING = 2 };
// The panel content of the item panel.
constexpr std::uint8_t PB_VIEW_ITEM_CONTENT = 2;

// Commands of the item panel: the name, the text, the number type's icon,
// the mark icon (each: 0, value, 0); its notification: close.
constexpr std::uint16_t PB_VIEW_ITEM_CMD_NAME = 144;
constexpr std::uint16_t PB_VIEW_ITEM_CMD_TEXT = 147;
constexpr std::uint16_t PB_VIEW_ITEM_CMD_ICON = 145;
constexpr std::uint16_t PB_VIEW_ITEM_CMD_MARK = 146;
constexpr std::uint16_t PB_VIEW_ITEM_NTF_CLOSE = 148;
// The panel's children.
enum : std::uint16_t {
    PB_VIEW_ITEM_CHILD_NAME = 1,
    PB_VIEW_ITEM_CHILD_TEXT = 2,
    PB_VIEW_ITEM_CHILD_ICON = 3,
    PB_VIEW_ITEM_CHILD_MARK = 4,
    PB_VIEW_ITEM_CHILD_BACK = 5,
};
// Layout 565: the name over the text, the two icons below them, the back
// soft key. Back, clear and the end key notify PB_VIEW_ITEM_NTF_CLOSE.
extern const PANEL_DEFINITION pb_view_item_panel;

struct pb_view_item_delegApplication {
    GenApp g;
    // The panel's values (value_a the name, value_b the text, value_c the
    // icon, icon the mark) filled from the record (params11).
    PB_VIEW_ITEM_CONTEXT shown;
};
extern const OocClass pb_view_item_delegApplication_Class;

// Null while an instance exists; the owner passes object number 0.
void* pb_view_item_delegApplication_create(OocWord object, void* owner);
