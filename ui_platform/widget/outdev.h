// OutDev: the single drawing object of the widgets, created by the panel
// server's IOMgr. It draws lines and filled rectangles in the default
// context, clears and flushes the display, and keeps the state of the text
// runs (style, line gap, cutting and the ellipsis text).
#pragma once

#include <cstdint>

#include "gdi.h"
#include "ooc.h"

// The text style of a text run; the caller owns it.
struct OUTDEV_TEXT_STYLE {
    std::uint16_t scroll;
    std::uint32_t layout_mode;
    std::uint32_t alignment;
    const gdi_font_record* main_font;
    const gdi_font_record* current_font;
    const gdi_font_record* second_font;
    std::uint8_t style_flags;
    std::uint8_t cursor_shown;
    std::uint16_t cursor_position;
    GDI_CONTEXT* ctx;
};

struct OutDev {
    const OocClass* cls;
    OUTDEV_TEXT_STYLE style;
    std::uint8_t line_gap;
    std::uint8_t result_flags;
    std::uint8_t cut_lines;
    std::uint8_t cursor_flag;
    std::uint8_t bottom_flag;
    std::uint8_t ellipsis_first;
    std::uint8_t no_wrap;
    const std::uint16_t* ellipsis;
    const void* spare;
};

extern const OocClass OutDev_Class;

// The box that holds the first `count` glyphs of a text: the sum of their
// advances, the largest ascent and the largest descent of the font's
// glyphs. An empty text or a count of 0 gives the box of a space.
struct OUTDEV_GLYPH_BOX {
    std::uint16_t width;
    std::uint8_t ascent;
    std::uint8_t descent;
};
void OutDev_MeasureGlyphs(const gdi_font_record* font, OUTDEV_GLYPH_BOX* box, const std::uint16_t* text,
                          std::uint16_t count);

// The global OutDev, or null before the IOMgr made it.
OutDev* OutDev_get();
void OutDev_set(OutDev* device);

constexpr std::uint16_t OUTDEV_LINE = 0x7010;
constexpr std::uint16_t OUTDEV_FILL = 0x7011;
constexpr std::uint16_t OUTDEV_FLUSH = 0x7014;
constexpr std::uint16_t OUTDEV_CLEAR = 0x7015;
constexpr std::uint16_t OUTDEV_BEGIN = 0x7016;
constexpr std::uint16_t OUTDEV_END = 0x7017;
// Text runs: a1 text (text id or UCS-2), a2 rectangle, a3 text style; the
// result is the extent rectangle (a static record). The last two take the
// default style.
constexpr std::uint16_t OUTDEV_TEXT = 0x7012;
constexpr std::uint16_t OUTDEV_TEXT_MEASURE = 0x7013;
constexpr std::uint16_t OUTDEV_TEXT_DEFAULT = 0x7018;
constexpr std::uint16_t OUTDEV_TEXT_MEASURE_DEFAULT = 0x7019;

// Style flags of OUTDEV_TEXT_STYLE.
constexpr std::uint8_t OUTDEV_STYLE_XOR_LINE = 0x01;     // the line's rectangle inverted after drawing
constexpr std::uint8_t OUTDEV_STYLE_CUT_ONE = 0x02;      // cut mode 1 on one line
constexpr std::uint8_t OUTDEV_STYLE_KEEP_MODE = 0x04;    // clear: cut mode 2
constexpr std::uint8_t OUTDEV_STYLE_CUT_MODE = 0x08;
constexpr std::uint8_t OUTDEV_STYLE_WRAP = 0x10;
constexpr std::uint8_t OUTDEV_STYLE_PREBREAK = 0x20;
constexpr std::uint8_t OUTDEV_STYLE_BOTTOM = 0x40;

// The highlight frame of the text runs (set by the scroll bitmap widget).
struct OUTDEV_HIGHLIGHT {
    std::uint8_t on;
    std::uint8_t selected;
    std::uint8_t alternate;
};
extern OUTDEV_HIGHLIGHT outdev_highlight;

// The text run behind OUTDEV_TEXT and OUTDEV_TEXT_MEASURE (draw false).
const struct WIDGET_RECT* OutDev_TextRun(OutDev* d, const std::uint16_t* text, struct WIDGET_RECT* rect,
                                         OUTDEV_TEXT_STYLE* style, bool draw);

// The number of the text's first characters that a text run of it in the
// rectangle shows (the characters of the lines the rectangle holds, up to
// the last one's end); nothing is drawn. The OutDev state is used as the
// text run uses it; with cut lines set the count is of the cut text.
std::uint16_t OutDev_TextShown(OutDev* d, const std::uint16_t* text, struct WIDGET_RECT* rect,
                               OUTDEV_TEXT_STYLE* style);
