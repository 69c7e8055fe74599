// Fonts: the font table loaded from the language pack's FONT section, font
// lookup by name and glyph lookup with fallback through chained fonts.
//
// The pack's fonts are used in place: a font record points at its glyph
// table, code ranges and bitmaps inside the loaded pack. Each font is
// checked whole when it is loaded; a font that does not pass is skipped with
// a log line, and a built-in font serves when no font is left.
#pragma once

#include <cstddef>
#include <cstdint>

// A glyph: its bitmap (rows of (width + 7) / 8 bytes, most significant bit
// leftmost, `height` rows from the top of the cell), the cell height, the
// ascent (rows from the cell's top to the baseline), the ink width and the
// signed bearings before (A) and after (C) it. The advance is A + width + C.
struct GDI_GLYPH {
    const std::uint8_t* bitmap;
    std::uint8_t height;
    std::uint8_t ascent;
    std::uint8_t width;
    std::int8_t a_space;
    std::int8_t c_space;
};
static_assert(offsetof(GDI_GLYPH, height) == 8 && offsetof(GDI_GLYPH, ascent) == 9 &&
              offsetof(GDI_GLYPH, width) == 10 && offsetof(GDI_GLYPH, a_space) == 11 &&
              offsetof(GDI_GLYPH, c_space) == 12);

inline int gdi_glyph_advance(const GDI_GLYPH& g) { return g.a_space + g.width + g.c_space; }

struct gdi_font_record {
    std::uint16_t default_char;
    std::uint8_t spacing_above;   // extra rows above a line
    std::uint8_t spacing_below;   // extra rows below a line
    std::uint16_t type;           // 1 bold, 2 italic
    std::uint16_t substitute_char;
    const gdi_font_record* chain; // next font asked for a missing glyph; null: none
    std::uint8_t family;
    std::uint8_t style;
    std::uint8_t cell_height;
    std::uint8_t ascent;
    std::uint8_t chain_family;
    std::uint8_t chain_style;
    const char* family_name;
    const char* style_name;
    // The glyph data in the pack.
    const std::uint8_t* glyphs;   // glyph entries
    std::uint32_t glyph_count;
    const std::uint8_t* ranges;   // code ranges
    std::uint32_t range_count;
    const std::uint8_t* glyph_data;  // base of the bitmap offsets
};

// Loads every font of the language pack into the font table (the built-in
// font when no font is left); answers the number of fonts loaded from the
// pack, 0 when the built-in font serves. Loading again rebuilds the same
// table.
int font_load_all();

// Counts the loads of the font table: a record read before a load may hold
// another font after it.
std::uint32_t font_generation();
// Whether a record is one of the font table's (not one a caller made).
bool font_in_table(const gdi_font_record* font);

constexpr int FONT_FOUND = 0;
constexpr int FONT_NOT_FOUND = 1;
constexpr int FONT_OTHER_STYLE = 2;

// The font of a family and style name. An unknown family name takes family
// 1, an unknown style name style 2. Answers FONT_FOUND, FONT_OTHER_STYLE
// (another style of the family: its style 2 font when it has one, else its
// first), or FONT_NOT_FOUND (the result is then null).
int font_find_by_name(const char* family, const char* style, const gdi_font_record** font);

// The font of a family and style number, found as by font_find_by_name:
// FONT_FOUND, FONT_OTHER_STYLE (the family's style 2 font, else its first)
// or FONT_NOT_FOUND (the result is then null).
int font_find(std::uint8_t family, std::uint8_t style, const gdi_font_record** font);

// Fills the glyph of a character, asking the font and then its chain; 0
// when found, 1 when no font of the chain has it (the glyph is then the
// font's substitute glyph).
int font_get_glyph(const gdi_font_record* font, GDI_GLYPH* glyph, std::uint16_t ch);

// The font table: its size and the font at an index (null past the end).
std::size_t font_count();
const gdi_font_record* font_at(std::size_t index);

// Checks one font's chunks (header, glyph table, code ranges) without
// loading it; true when a font record could be built from them. The record
// is filled when `out` is given (its chain is left unresolved).
bool font_parse(const std::uint8_t* header, const std::uint8_t* glyph_table, const std::uint8_t* ranges,
                gdi_font_record* out);
