// PhoneNumberWidget: a text (a phone number, or any text or text id) laid
// out over one or more lines by a number view of the text layout engine,
// optionally regrouped by the number-grouping table, with a fallback font
// when it does not fit, cut with a marker, aligned (mirrored in
// right-to-left languages), and scrolled by commands that report when the
// beginning or the end comes into view. Its text block (TextAttributes) is
// shared with the label and single-line widgets.
#pragma once

#include <cstdint>

#include "font.h"
#include "txl.h"
#include "ucs2.h"
#include "wgt_core.h"

// A font by family and style name (null: the default name or style).
struct FontSpec {
    const char* name;
    const char* style;
};
extern const FontSpec PHONENUM_DEFAULT_FONT;  // "velto_12", "light"

struct TextAttributes {
    FontSpec primary;
    FontSpec fallback;
    const gdi_font_record* primary_font;
    const gdi_font_record* fallback_font;
    txl_view* view;              // made by the first draw
    txl_source* buffer;          // the text the view was last given
    const ucs2_char* text;       // 0x3004: text id or UCS-2 text
    const ucs2_char* marker;     // 0x3005
    std::uint8_t truncation;     // 0xC010
    std::uint8_t status;         // TEXT_STATUS_*
    std::uint8_t options;        // TEXT_OPTION_*
    std::uint8_t alignment;      // 0xC006
    std::uint32_t scroll;        // 0xC005, 16 bits kept
    std::uint16_t view_option;   // 0xC01B
    std::uint16_t value_c01e;
    std::uint8_t value_c01d;
    std::uint8_t line_gap;       // 0xC00F
    std::uint8_t pending;        // view command, 35 when none
    WIDGET_RECT last_rect;       // the rectangle the buffer was laid out for
};

constexpr std::uint8_t TEXT_STATUS_BOTTOM_UP = 0x01;
constexpr std::uint8_t TEXT_STATUS_CHANGED = 0x04;
constexpr std::uint8_t TEXT_STATUS_REPORT_END = 0x08;
constexpr std::uint8_t TEXT_OPTION_LINE_MODE = 0x01;
constexpr std::uint8_t TEXT_OPTION_BOTTOM_ALIGN = 0x40;
constexpr std::uint8_t TEXT_NO_COMMAND = 35;

struct PhoneNumberWidget {
    DrawableWidget base;
    TextAttributes text;
};

extern const WidgetClass PhoneNumberWidget_Class;

// The line height of a font: its space glyph's height and the spacing above
// and below a line.
int font_line_height(const gdi_font_record* font);

// The font pair of a widget's attributes: the pair of 0x3006 (0 or 0xFFFF:
// none), else the names of 0x3001 and 0x3003; a missing name or style is
// the default pair's. `no_name` (may be null) tells that neither the pair
// nor 0x3001 was there (0x3001 reads 0xFFFF).
FontSpec widget_font_pair(void* widget, bool* no_name = nullptr);

// Sets the truncation mode: modes 1 and 3 set the line-mode bit, mode 2
// clears it.
void TextAttributes_SetTruncationMode(TextAttributes* t, std::uint8_t mode);
// Places the text's extent R in the rectangle by the alignment (and the
// view's alignment control); with the bottom flags the rectangle's top moves
// down to R's height.
void PhoneNumberWidget_PlaceText(PhoneNumberWidget* w, WIDGET_RECT* rect, WIDGET_RECT* r);

// Scroll events: each queues a view command for the next draw.
constexpr std::uint16_t PHONENUM_PAGE_DOWN = 0x7431;   // 39
constexpr std::uint16_t PHONENUM_PAGE_UP = 0x7432;     // 40
constexpr std::uint16_t PHONENUM_LINE_DOWN = 0x7433;   // 37
constexpr std::uint16_t PHONENUM_LINE_UP = 0x7434;     // 36
constexpr std::uint16_t PHONENUM_TO_START = 0x7435;    // 38
constexpr std::uint16_t PHONENUM_TO_END = 0x7436;      // 41
constexpr std::uint16_t PHONENUM_COMMAND_42 = 0x7437;
constexpr std::uint16_t PHONENUM_COMMAND_43 = 0x7438;
constexpr std::uint16_t PHONENUM_COMMAND = 0x7439;     // the code in a1

// Notifications.
constexpr std::uint16_t PHONENUM_NOTIFY_START = 36;
constexpr std::uint16_t PHONENUM_NOTIFY_END = 37;
constexpr std::uint16_t PHONENUM_NOTIFY_MOVED = 38;
constexpr std::uint16_t PHONENUM_NOTIFY_AT_START = 39;
constexpr std::uint16_t PHONENUM_NOTIFY_AT_END = 40;

// Attributes.
constexpr std::uint16_t ATTR_TEXT_FONT = 0x3001;
constexpr std::uint16_t ATTR_TEXT_FALLBACK = 0x3002;
constexpr std::uint16_t ATTR_TEXT_STYLE = 0x3003;
constexpr std::uint16_t ATTR_TEXT = 0x3004;
constexpr std::uint16_t ATTR_TEXT_MARKER = 0x3005;
constexpr std::uint16_t ATTR_TEXT_FONTSPEC = 0x3006;
constexpr std::uint16_t ATTR_TEXT_FALLBACK_SPEC = 0x3007;
constexpr std::uint16_t ATTR_TEXT_SCROLL = 0xC005;
constexpr std::uint16_t ATTR_TEXT_ALIGN = 0xC006;
constexpr std::uint16_t ATTR_TEXT_LINE_MODE = 0xC00A;
constexpr std::uint16_t ATTR_TEXT_LINE_GAP = 0xC00F;
constexpr std::uint16_t ATTR_TEXT_TRUNCATION = 0xC010;
constexpr std::uint16_t ATTR_TEXT_BOTTOM_UP = 0xC017;
constexpr std::uint16_t ATTR_TEXT_REPORT_END = 0xC01A;
constexpr std::uint16_t ATTR_TEXT_VIEW_OPTION = 0xC01B;
constexpr std::uint16_t ATTR_TEXT_BOTTOM_ALIGN = 0xC020;
