// TextWidget: a text drawn through OutDev's text runs with a font of its
// own; OutDev wraps, cuts and scrolls it. It keeps no view of its own and
// can tell the height of its text.
#pragma once

#include <cstdint>

#include "outdev.h"
#include "panel.h"
#include "wgt_phonenum.h"

// The font choice of the creation record: the pair (null: the default)
// and the style flags of the text runs.
struct TEXTWIDGET_FONT {
    const FontSpec* pair;
    std::uint8_t flags;
};

struct TextWidget {
    DrawableWidget base;
    const char* font_name;
    const char* font_style;
    std::uint32_t text_layout_mode;  // given with the text
    OUTDEV_TEXT_STYLE style;
    const std::uint16_t* text;
    OocWord command5;
    std::uint8_t small_font;
    std::uint8_t cut_lines;          // option byte A
    std::uint8_t ellipsis_first;     // option byte B
    FontSpec written;                // the pair written back as attribute 0x3006
};

// The child entry of a text widget: its text, alignment and font choice
// stand in the words of the attribute list, the definition and the slot.
struct TEXTWIDGET_ENTRY {
    std::uint16_t id;
    std::uint16_t second;
    const OocClass* cls;
    std::uint16_t zone;
    std::uint16_t reserved;
    const std::uint16_t* text;
    OocWord alignment;
    const TEXTWIDGET_FONT* font;
};
PANEL_CHILD_ENTRY textwidget_entry(std::uint16_t id, std::uint16_t zone, const std::uint16_t* text,
                                   std::uint32_t alignment, const TEXTWIDGET_FONT* font = nullptr);

extern const WidgetClass TextWidget_Class;

constexpr std::uint16_t TEXTWIDGET_GET_ALIGNMENT = 0x70B8;
constexpr std::uint16_t TEXTWIDGET_SET_ALIGNMENT = 0x70B9;
constexpr std::uint16_t TEXTWIDGET_SET_TEXT = 0x70BA;
constexpr std::uint16_t TEXTWIDGET_GET_TEXT = 0x70BB;
constexpr std::uint16_t TEXTWIDGET_MEASURE_HEIGHT = 0x70BC;
