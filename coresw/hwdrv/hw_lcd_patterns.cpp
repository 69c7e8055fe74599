// The panel drivers' test patterns: the fills of the panel's memory and the
// three text bitmaps ("Contact / service", "Test mode", "Local mode"), drawn
// with a small proportional font of our own.
#include <array>
#include <string_view>

#include "hw_lcd.h"

namespace {

// ---- Text bitmaps ----

// A glyph: 7 rows of dots, '#' set, top row first; every row as wide as the
// glyph.
struct Glyph {
    char c;
    std::string_view rows[7];
};

// Holds just the characters of the three texts below; a new text needs its missing characters
// added here.
constexpr Glyph kFont[] = {
    {' ', {"..", "..", "..", "..", "..", "..", ".."}},
    {'C', {".##.", "#..#", "#...", "#...", "#...", "#..#", ".##."}},
    {'L', {"#...", "#...", "#...", "#...", "#...", "#...", "####"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'a', {"....", "....", ".##.", "...#", ".###", "#..#", ".###"}},
    {'c', {"....", "....", ".###", "#...", "#...", "#...", ".###"}},
    {'d', {"...#", "...#", ".###", "#..#", "#..#", "#..#", ".###"}},
    {'e', {"....", "....", ".##.", "#..#", "####", "#...", ".###"}},
    {'i', {"#", ".", "#", "#", "#", "#", "#"}},
    {'l', {"#", "#", "#", "#", "#", "#", "#"}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}},
    {'n', {"....", "....", "###.", "#..#", "#..#", "#..#", "#..#"}},
    {'o', {"....", "....", ".##.", "#..#", "#..#", "#..#", ".##."}},
    {'r', {"....", "....", "#.##", "##..", "#...", "#...", "#..."}},
    {'s', {"....", "....", ".###", "#...", ".##.", "...#", "###."}},
    {'t', {".#.", ".#.", "###", ".#.", ".#.", ".#.", "..#"}},
    {'v', {".....", ".....", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
};

constexpr const Glyph& glyph(char c) {
    for (const Glyph& g : kFont)
        if (g.c == c) return g;
    // The bitmaps are built in constant evaluation, where reaching a throw is an error, so a
    // missing glyph stops the build.
    throw "a character without a glyph";
}

// The text's width with one blank column between glyphs.
constexpr std::size_t text_width(std::string_view text) {
    std::size_t w = 0;
    for (char c : text) w += glyph(c).rows[0].size() + 1;
    // Each glyph added one gap, so the last one is taken off: "Test mode" has 35 glyph columns and
    // 9 gaps, giving 44 - 1 = 43. An empty text is handled apart because 0 - 1 would wrap.
    return text.empty() ? 0 : w - 1;
}

// Writes one band: the text centred in `width` columns, bit 0 the top row.
constexpr void draw_band(std::string_view text, std::uint8_t* band, std::size_t width) {
    const std::size_t used = text_width(text);
    if (used > width) throw "the text does not fit its bitmap";
    // Whole columns, so an odd remainder leaves the extra one on the right: "Test mode" in 54
    // columns starts at (54 - 43) / 2 = 5 and leaves 6 behind it.
    std::size_t x = (width - used) / 2;
    for (char c : text) {
        const Glyph& g = glyph(c);
        for (std::size_t col = 0; col < g.rows[0].size(); ++col, ++x) {
            // Turns a glyph column into a byte: the single column of 'i' has every row but the
            // second set, which gives 0x7D. Glyphs have 7 rows, so bit 7 stays 0 and keeps a blank
            // row below each band.
            std::uint8_t dots = 0;
            for (int row = 0; row < 7; ++row)
                if (g.rows[row][col] == '#') dots = static_cast<std::uint8_t>(dots | (1u << row));
            band[x] = dots;
        }
        // Steps over the gap without writing it, relying on the caller's array being zeroed.
        ++x;
    }
}

template <std::size_t Width, std::size_t Bands>
constexpr std::array<std::uint8_t, Width * Bands> text_bitmap(std::array<std::string_view, Bands> lines) {
    // Starts at zero because draw_band writes glyph columns and leaves gaps and margins alone.
    std::array<std::uint8_t, Width * Bands> columns{};
    for (std::size_t b = 0; b < Bands; ++b) draw_band(lines[b], columns.data() + b * Width, Width);
    return columns;
}

// Band 0 takes bytes 0 to 36 and band 1 bytes 37 to 73. Both words are 32 columns wide, so each
// starts at column 2 of its band.
constexpr auto kContactService = text_bitmap<37, 2>({"Contact", "service"});
constexpr auto kTestMode = text_bitmap<54, 1>({"Test mode"});
constexpr auto kLocalMode = text_bitmap<56, 1>({"Local mode"});

// In pattern order from 6, as the lookup indexes with pattern - 6. The sizes must repeat the
// template arguments above.
const hw_lcd_text_bitmap kBitmaps[] = {
    {kContactService.data(), 37, 2},
    {kTestMode.data(), 54, 1},
    {kLocalMode.data(), 56, 1},
};

void put(std::uint8_t out[3], std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
}
void put_same(std::uint8_t out[3], std::uint8_t v) { put(out, v, v, v); }

}  // namespace

const hw_lcd_text_bitmap* hw_lcd_text_bitmap_get(std::uint8_t pattern) {
    return pattern >= 6 && pattern <= 8 ? &kBitmaps[pattern - 6] : nullptr;
}

// Triplet t covers pixels 2t and 2t + 1, so a 132-pixel row has triplets 0 to 65; neither
// coordinate is range checked. For a pattern without a fill `out` keeps its old contents.
bool hw_lcd_pattern_triplet(std::uint8_t pattern, int row, int triplet, std::uint8_t out[3]) {
    const int t = triplet;
    switch (pattern) {
        case 1:
        case 5:
        case 14: put_same(out, 0x00); return true;
        case 2: put_same(out, 0xFF); return true;
        // In pattern 3 the even rows begin with white and the odd rows with black, and pattern 4
        // swaps them, so both are checkerboards of single pixels.
        case 3:
        case 4:
            // Pixels alternate black and white, in opposite phases.
            if ((row % 2 == 0) == (pattern == 3)) put(out, 0xFF, 0xF0, 0x00);
            else put(out, 0x00, 0x0F, 0xFF);
            return true;
        // Three upright bars of 44 pixels: red up to pixel 43, green up to 87, then blue. In the
        // packing F0 0F 00 both pixels have red 15 and nothing else.
        case 11:
            if (t <= 21) put(out, 0xF0, 0x0F, 0x00);
            else if (t <= 43) put(out, 0x0F, 0x00, 0xF0);
            else put(out, 0x00, 0xF0, 0x0F);
            return true;
        case 15: put(out, 0xF0, 0x0F, 0x00); return true;
        case 16: put(out, 0x0F, 0x00, 0xF0); return true;
        case 17: put(out, 0x00, 0xF0, 0x0F); return true;
        // Down to row 99 the left is black and the right white; below are four greys of 3, 6, 9
        // and 12. Where an edge falls inside a triplet, that triplet mixes both shades: triplet 32
        // holds black pixel 64 and white pixel 65, and 33 36 66 is grey 3 followed by grey 6.
        case 20:
            if (row <= 99) {
                if (t <= 31) put_same(out, 0x00);
                else if (t == 32) put(out, 0x00, 0x0F, 0xFF);
                else put_same(out, 0xFF);
            } else if (t <= 15) {
                put_same(out, 0x33);
            } else if (t == 16) {
                put(out, 0x33, 0x36, 0x66);
            } else if (t <= 32) {
                put_same(out, 0x66);
            } else if (t <= 47) {
                put_same(out, 0x99);
            } else if (t == 48) {
                put(out, 0x99, 0x9C, 0xCC);
            } else {
                put_same(out, 0xCC);
            }
            return true;
        // A white rectangle over rows 4 to 126 and pixels 4 to 127, with black around it.
        case 21: put_same(out, row >= 4 && row <= 126 && t >= 2 && t <= 63 ? 0xFF : 0x00); return true;
        default: return false;
    }
}
