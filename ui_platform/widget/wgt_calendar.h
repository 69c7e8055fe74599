// Calendar4wWidget: a grid of short text cells (the days of a month, for
// instance) that fits as many columns and rows as its rectangle allows,
// highlights the current cell, marks cells by per-cell attribute bytes and
// pages through the cells when there are more than fit.
#pragma once

#include <cstdint>

#include "font.h"
#include "wgt_core.h"

// The cell geometry record (attribute 0x303A).
struct CELL_GEOMETRY {
    std::uint8_t unused0[2];
    std::uint16_t reference_char;  // 0: none
    std::uint8_t min_cell_width;
    std::uint8_t unused1;
    std::int8_t h_spacing;
    std::int8_t v_spacing;
    std::int8_t text_x;
    std::int8_t text_y;            // a negative value also shifts the grid down
    std::int8_t text_margin;
    std::int8_t extra_height[2];
    std::uint8_t unused2;
};

struct Calendar4wWidget {
    DrawableWidget base;
    const char16_t* texts;
    std::uint16_t current;
    std::uint16_t count;
    std::uint16_t flags;
    std::uint16_t page_start;
    std::uint16_t alignment;
    std::uint8_t text_length;
    std::uint8_t cell_width;
    std::uint8_t cell_height;
    std::uint8_t rows;
    std::uint8_t columns;
    std::uint8_t text_y;
    std::uint8_t frozen;
    WIDGET_RECT stored;
    const CELL_GEOMETRY* geometry;
    const std::uint8_t* cell_attrs;
    const gdi_font_record* font;
    const gdi_font_record* bold;
};

extern const WidgetClass Calendar4wWidget_Class;
extern const CELL_GEOMETRY CALENDAR_DEFAULT_GEOMETRY;

// Events. The movement has an id of its own: 0x725B is the paint of every
// drawable widget, which layouts send to measure.
constexpr std::uint16_t CALENDAR_MOVE = 0x725D;
constexpr std::uint16_t CALENDAR_FREEZE = 0x725C;

// Movement codes.
constexpr std::uint16_t CALENDAR_NEXT_PAGE = 64;
constexpr std::uint16_t CALENDAR_PREV_PAGE = 128;
constexpr std::uint16_t CALENDAR_LEFT = 256;
constexpr std::uint16_t CALENDAR_RIGHT = 512;
constexpr std::uint16_t CALENDAR_UP = 1024;
constexpr std::uint16_t CALENDAR_DOWN = 2048;

// Grid flags (0xC09F).
constexpr std::uint16_t CALENDAR_BY_ROWS = 0x02;
constexpr std::uint16_t CALENDAR_WRAP = 0x04;
constexpr std::uint16_t CALENDAR_KEEP_IN_PAGE = 0x08;
constexpr std::uint16_t CALENDAR_WRAP_ROW = 0x10;
constexpr std::uint16_t CALENDAR_CENTRE = 0x20;
constexpr std::uint16_t CALENDAR_CENTRE_ENABLED = 0x40;

// Attributes.
constexpr std::uint16_t ATTR_CAL_TEXTS = 0x3004;
constexpr std::uint16_t ATTR_CAL_FONT = 0x3006;
constexpr std::uint16_t ATTR_CAL_FONT2 = 0x3007;
constexpr std::uint16_t ATTR_CAL_GEOMETRY = 0x303A;
constexpr std::uint16_t ATTR_CAL_CUR_BG = 0x303F;
constexpr std::uint16_t ATTR_CAL_CUR_TEXT = 0x3040;
constexpr std::uint16_t ATTR_CAL_CUR_FILL = 0x3041;
constexpr std::uint16_t ATTR_CAL_CELL_ATTRS = 0x3042;
constexpr std::uint16_t ATTR_CAL_ALIGN = 0xC006;
constexpr std::uint16_t ATTR_CAL_COUNT = 0xC09C;
constexpr std::uint16_t ATTR_CAL_TEXT_LENGTH = 0xC09D;
constexpr std::uint16_t ATTR_CAL_CURRENT = 0xC09E;
constexpr std::uint16_t ATTR_CAL_FLAGS = 0xC09F;
constexpr std::uint16_t ATTR_CAL_PAGES = 0xC0A0;
constexpr std::uint16_t ATTR_CAL_PAGE = 0xC0A1;
