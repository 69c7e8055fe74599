// EditBoxWidget: a small single-line text entry field with its own text
// buffer and cursor. The character of a key is its key code; the clear key
// deletes; the content shows in clear, fully hidden or masked (asterisks,
// the last typed character in clear for a second). Every change of the
// text is reported to the owner.
#pragma once

#include <cstdint>

#include "gdi.h"
#include "outdev.h"
#include "wgt_core.h"

struct PANEL_CHILD_ENTRY;

// Font spec of the creation record.
struct EDITBOX_FONT_NAME {
    const char* font;
    const char* style;
};
struct EDITBOX_FONT_SPEC {
    const EDITBOX_FONT_NAME* main;
    const EDITBOX_FONT_NAME* second;  // or null
    std::uint8_t style_flags;
    std::uint8_t cursor_shown;
};

struct EditBoxWidget {
    CoreWidget core;
    std::uint16_t* text;      // maximum + 1 units, zero-terminated
    std::uint16_t* snapshot;  // the same size
    std::uint8_t hidden;
    std::uint8_t masked;
    std::uint8_t full_redraw;
    std::uint16_t maximum;
    std::uint16_t limit;
    std::uint16_t length;
    std::uint32_t timer;
    OUTDEV_TEXT_STYLE style;
    std::uint16_t previous_length;
    std::uint8_t text_set;
    std::uint8_t snapshot_shown;
    GDI_CONTEXT ctx;          // the box's own drawing context, a copy of the default one
};
extern const WidgetClass EditBoxWidget_Class;

// The creation record: the maximum length travels in the attribute-list
// word, the alignment and the font spec in the two words after it.
PANEL_CHILD_ENTRY editbox_entry(std::uint16_t id, std::uint16_t zone, std::uint16_t maximum, std::uint32_t alignment,
                                const EDITBOX_FONT_SPEC* font = nullptr);

// Events.
enum : std::uint16_t {
    EDITBOX_CLEAR = 0x7071,
    EDITBOX_DELETE_CHAR = 0x7072,   // (key record or null)
    EDITBOX_INSERT_CHAR = 0x7073,   // (character)
    EDITBOX_SET_TEXT = 0x7074,      // (UCS-2 string)
    EDITBOX_SUBMIT = 0x7075,
    EDITBOX_SET_CURSOR = 0x7076,    // (position)
    EDITBOX_GET_CURSOR = 0x7077,
    EDITBOX_CURSOR_SHOW = 0x7078,
    EDITBOX_CURSOR_HIDE = 0x7079,
    EDITBOX_CURSOR_QUERY = 0x707A,
    EDITBOX_HIDDEN_ON = 0x707B,
    EDITBOX_HIDDEN_OFF = 0x707C,
    EDITBOX_HIDDEN_QUERY = 0x707D,
    EDITBOX_TEXT_CHANGED = 0x707E,  // (key record or null)
    EDITBOX_SNAPSHOT = 0x707F,
    EDITBOX_CYCLE_CURSOR = 0x7080,  // (0 forward, 1 back)
    EDITBOX_CURSOR_RIGHT = 0x7081,
    EDITBOX_CURSOR_LEFT = 0x7082,
    EDITBOX_MASKED_ON = 0x7083,
    EDITBOX_MASKED_OFF = 0x7084,
    EDITBOX_MASKED_QUERY = 0x7085,
    EDITBOX_SET_LIMIT = 0x7086,     // (limit, 0 the maximum)
};
constexpr std::uint16_t EDITBOX_CLEAR_KEY = 0xE04D;
