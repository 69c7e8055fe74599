// The special character mode: a grid of characters (EditorTableWidget) the
// user moves through and picks one from; the picked character goes into
// the editor and the editor returns to the mode it came from. The calling
// method names the table in the editor's attribute 0xC05F: the low byte
// the table, bit 0x100 upper case, bit 0x200 right-to-left text (shown and
// inserted mirrored).
#pragma once

#include <cstdint>

#include "im_abstr.h"

struct gdi_font_record;

struct EditorTableWidget {
    DrawableWidget base;
    const char16_t* text;          // 0x3004
    void* owner;                   // the input method
    std::uint16_t selected;        // 0xC09E
    std::uint16_t count;           // 0xC09C
    std::uint16_t flags;           // 0xC09F
    std::uint16_t page_start;
    std::uint8_t per_cell;         // 0xC09D
    std::uint8_t cell_width;
    std::uint8_t cell_height;
    std::uint8_t rows;
    std::uint8_t columns;
    std::uint8_t text_offset;
    std::uint8_t lock;
    const std::uint8_t* metrics;   // 0x303A, 8 bytes
    const gdi_font_record* font;
    const char* const* font_name;  // 0x3006: {font name, style name}
    std::uint16_t pages;           // 0xC0A0
    std::uint16_t page;            // 0xC0A1
    WIDGET_RECT area;              // where it was last drawn; all zero before
};
extern const WidgetClass EditorTableWidget_Class;

struct SpecialCharIM {
    AbstrIM base;
    EditorTableWidget* table;
    char16_t* buffer;              // the table text
    std::uint16_t selector;
    std::uint8_t layout_key;       // the layout chosen from the selector table
    std::uint8_t layout_chosen;    // 1 when the table had an entry to choose
};
extern const WidgetClass SpecialCharIM_Class;

// Attributes of the table widget.
enum : std::uint16_t {
    ATTR_TABLE_TEXT = 0x3004,
    ATTR_TABLE_FONT = 0x3006,
    ATTR_TABLE_METRICS = 0x303A,
    ATTR_TABLE_COUNT = 0xC09C,
    ATTR_TABLE_PER_CELL = 0xC09D,
    ATTR_TABLE_SELECTED = 0xC09E,
    ATTR_TABLE_FLAGS = 0xC09F,
    ATTR_TABLE_PAGES = 0xC0A0,
    ATTR_TABLE_PAGE = 0xC0A1,
    ATTR_TABLE_SELECTED_FG = 0x3040,
    ATTR_TABLE_SELECTED_BG = 0x3041,
};
// Navigation flags.
enum : std::uint16_t {
    TABLE_ROW_SCROLL = 0x02,
    TABLE_WRAP = 0x04,
    TABLE_STAY_IN_PAGE = 0x08,
    TABLE_ROW_WRAP = 0x10,
    TABLE_CENTRE_NOW = 0x20,
    TABLE_CENTRE_ON_PAGE = 0x40,
    TABLE_WRAP_ALL = 0x80,
};
// Events of the table widget.
constexpr std::uint16_t TABLE_NAVIGATE = 0x9030;  // (direction)
constexpr std::uint16_t TABLE_UPDATE = 0x9031;    // (1 starts an update, 0 ends it)
enum : std::uint16_t {
    TABLE_UP = 1024,
    TABLE_DOWN = 2048,
    TABLE_LEFT = 256,
    TABLE_RIGHT = 512,
    TABLE_NEXT_PAGE = 64,
    TABLE_PREVIOUS_PAGE = 128,
};
// The mode's input panel keeps a scroll bar beside the table.
constexpr std::uint16_t IM_SPECIAL_SCROLLBAR_ID = 30;
constexpr std::uint16_t IM_SPECIAL_SCROLLBAR_ZONE = 33;
// The report the table sends through its owner: (attribute, value).
constexpr std::uint16_t TABLE_NOTE_SCROLL = 250;
constexpr std::uint16_t SPECIAL_NOTE_RETURN = 191;

// The rectangle the picked character is laid out in: the method's zone in
// the layout chosen at activation, else where the table was last drawn,
// else the whole screen.
WIDGET_RECT special_insertion_area(const SpecialCharIM* m);

// The character a table cell inserts (placeholders of the table texts).
char16_t special_substitute(char16_t ch);
// The class of a Thai character for table 1.
std::uint8_t special_thai_class(char16_t ch);
