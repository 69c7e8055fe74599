// The fonts of the generated pack: the font table, the names and styles
// callers ask for, glyphs through the chains, damaged fonts, and a contact
// sheet of every font compared with its golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "font.h"
#include "font_format.h"
#include "gdi.h"
#include "golden.h"
#include "pack_file.h"

namespace font_test {

namespace {

using namespace pack_test;

// The loaded pack and the font table outlive a single test, so each test starts by loading the run
// directory's pack and ends by restoring it.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        PackFile::UseRunDirectoryPack();
        ASSERT_GT(font_load_all(), 0);
    }
    void TearDown() override {
        // A test may have switched to a changed pack and left few or no fonts loaded, so both the
        // pack and the font table are put back.
        PackFile::UseRunDirectoryPack();
        font_load_all();
    }
};

// Drops the answer code, so a fallback font looks the same as an exact match. Tests that care
// which font they got call font_find_by_name themselves.
const gdi_font_record* Find(const char* family, const char* style) {
    const gdi_font_record* font = nullptr;
    font_find_by_name(family, style, &font);
    return font;
}

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The codes a font itself carries, in order.
std::vector<std::uint16_t> Codes(const gdi_font_record* font) {
    std::vector<std::uint16_t> out;
    for (std::uint32_t i = 0; i < font->range_count; ++i) {
        const std::uint8_t* r = font->ranges + i * font_format::kRangeEntrySize;
        // Both ends of a range belong to it. The counter is wider than a code on purpose: a 16-bit
        // one would wrap from 0xFFFF to 0 and loop forever on a range that ends there.
        for (std::uint32_t c = U16(r); c <= U16(r + 2); ++c) out.push_back(static_cast<std::uint16_t>(c));
    }
    return out;
}

TEST_F(Fonts, NamesAndStylesAnswerAsAsked) {
    struct Case {
        const char* family;
        const char* style;
        int answer;
        const char* found_family;
        const char* found_style;
    };
    // Family and style fall back separately. "large" with "small" counts as found because both are
    // unknown and velto_12 has the default style norm, while "large" with "bold" names a known
    // style that velto_12 lacks.
    const Case cases[] = {
        {"velto_12", "light", FONT_FOUND, "velto_12", "light"},
        {"velto_12", "norm", FONT_FOUND, "velto_12", "norm"},
        {"velto_12", "plain_italic", FONT_FOUND, "velto_12", "plain_italic"},
        {"velto_16", "norm", FONT_FOUND, "velto_16", "norm"},
        {"velto_16", "bold", FONT_FOUND, "velto_16", "bold"},
        {"velto_16", "plain_italic", FONT_FOUND, "velto_16", "plain_italic"},
        {"velto_23", "bold", FONT_FOUND, "velto_23", "bold"},
        {"pallo4_09p_a12_c12", "pallo4", FONT_FOUND, "pallo4_09p_a12_c12", "pallo4"},
        {"pallo4_09i_a12_c12", "pallo4", FONT_FOUND, "pallo4_09i_a12_c12", "pallo4"},
        {"pallo4_09b_a12_c12", "pallo4", FONT_FOUND, "pallo4_09b_a12_c12", "pallo4"},
        {"pallo4_23b_c16", "pallo4", FONT_FOUND, "pallo4_23b_c16", "pallo4"},
        {"ftest", "plain", FONT_FOUND, "ftest", "plain"},
        {"velto_9", "light", FONT_FOUND, "velto_9", "light"},
        // Another style of a known family: its "norm" font, else its first.
        {"velto_23", "norm", FONT_OTHER_STYLE, "velto_23", "bold"},
        {"velto_16", "light", FONT_OTHER_STYLE, "velto_16", "norm"},
        {"velto_12", "bold", FONT_OTHER_STYLE, "velto_12", "norm"},
        // Unknown names: family 1 (velto_12), style 2 (norm).
        {"tab", "plain", FONT_OTHER_STYLE, "velto_12", "norm"},
        {"small", "plain", FONT_OTHER_STYLE, "velto_12", "norm"},
        {"large", "bold", FONT_OTHER_STYLE, "velto_12", "norm"},
        {"large", "small", FONT_FOUND, "velto_12", "norm"},
        {nullptr, nullptr, FONT_FOUND, "velto_12", "norm"},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a call that sets nothing is caught by the null check instead of
        // passing with the previous font.
        const gdi_font_record* font = nullptr;
        EXPECT_EQ(font_find_by_name(c.family, c.style, &font), c.answer)
            << (c.family ? c.family : "null") << " " << (c.style ? c.style : "null");
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->family_name, c.found_family) << (c.family ? c.family : "null");
        EXPECT_STREQ(font->style_name, c.found_style) << (c.family ? c.family : "null");
    }
}

TEST_F(Fonts, BaseFontsCarryEveryScriptAndChainsReachTheRest) {
    for (const auto& [family, style] : {std::pair{"velto_12", "light"}, std::pair{"velto_16", "norm"}}) {
        const gdi_font_record* base = Find(family, style);
        ASSERT_NE(base, nullptr);
        const std::vector<std::uint16_t> own = Codes(base);
        // One or more codes from each of Latin, Thai, Arabic forms, Hebrew, Cyrillic and Greek,
        // two private-use codes and the replacement character. The binary search needs the font's
        // ranges in ascending order.
        for (std::uint16_t ch : {0x48, 0x20, 0x0E01, 0xFEFB, 0xFB50, 0xE2E0, 0x05DA, 0x0416, 0x03A9, 0xFFFD, 0xE000})
            EXPECT_TRUE(std::binary_search(own.begin(), own.end(), ch)) << family << " lacks U+" << std::hex << ch;
        // The Chinese characters come from the chained font.
        for (std::uint16_t ch : {0x4E00, 0x344C}) {
            EXPECT_FALSE(std::binary_search(own.begin(), own.end(), ch));
            GDI_GLYPH g{};
            // Answer 0 for a code the font itself lacks shows that the chain was followed.
            EXPECT_EQ(font_get_glyph(base, &g, ch), 0) << family << " U+" << std::hex << ch;
            // The height belongs to the font that supplied the glyph: 16 here, although velto_12
            // light has glyphs 12 high, as checked further down.
            EXPECT_EQ(g.height, 16);
            EXPECT_GT(g.width, 8);
        }
    }
    // Every other font carries Latin and reaches the rest through its chain;
    // the Chinese font ends both chains.
    for (std::size_t i = 0; i < font_count(); ++i) {
        const gdi_font_record* f = font_at(i);
        // The Chinese font has nothing to fall back on, so it is left out of the Latin and Thai
        // checks.
        if (std::strcmp(f->family_name, "hanzi_16") == 0) {
            EXPECT_EQ(f->chain, nullptr);
            continue;
        }
        GDI_GLYPH h{}, thai{}, cjk{};
        EXPECT_EQ(font_get_glyph(f, &h, 'H'), 0) << f->family_name << " " << f->style_name;
        EXPECT_EQ(font_get_glyph(f, &thai, 0x0E01), 0) << f->family_name << " " << f->style_name;
        EXPECT_EQ(font_get_glyph(f, &cjk, 0x4E00), 0) << f->family_name << " " << f->style_name;
        EXPECT_GT(h.width, 0);
        EXPECT_LE(h.ascent, h.height);
    }
    // A character no font has: the substitute glyph, answer 1.
    GDI_GLYPH box{}, missing{};
    font_get_glyph(Find("velto_12", "light"), &box, 0xFFFD);
    // The substitute is the glyph of U+FFFD, so both lookups must give the same bitmap.
    EXPECT_EQ(font_get_glyph(Find("velto_12", "light"), &missing, 0x4E02), 1);
    EXPECT_EQ(missing.bitmap, box.bitmap);
    // The glyph record's metrics: height 12, advance = A + width + C.
    GDI_GLYPH space{};
    font_get_glyph(Find("velto_12", "light"), &space, ' ');
    EXPECT_EQ(space.height, 12);
    // A space has no ink, so its whole advance comes from the A and C spacing.
    EXPECT_EQ(space.width, 0);
    EXPECT_GT(gdi_glyph_advance(space), 0);
}

// Fonts whose data do not hold together are skipped; the others load.
TEST_F(Fonts, DamagedFontIsSkippedAndTheOthersLoad) {
    Bytes pack = RunDirectoryPack();
    ASSERT_FALSE(pack.empty());
    const std::size_t font_section = SectionOffset(pack, ppm_fourcc('F', 'O', 'N', 'T'));
    ASSERT_NE(font_section, 0u);
    // The second font's glyph chunk: its last bitmap offset past the chunk.
    std::size_t at = font_section + PPM_SECTION_HEADER_SIZE;
    int glyph_chunks = 0;
    // Chunk lengths are rounded up to a multiple of 4 to reach the next chunk, so 13 moves on by
    // 16. A zero tag ends the section; the count check after the loop then fails if there were
    // fewer than two glyph chunks.
    for (; U32(pack, at) != 0; at += (U32(pack, at + 4) + 3) & ~3u)
        if (U32(pack, at) == font_format::kGlyphTag && ++glyph_chunks == 2) break;
    ASSERT_EQ(glyph_chunks, 2);
    const std::uint32_t count = U32(pack, at + 8);
    // The glyph count follows the 8-byte chunk header and the entries start at byte 12, so the
    // last one lies count - 1 entries further on.
    const std::size_t last_entry = at + 12 + (count - 1) * font_format::kGlyphEntrySize;
    SetU32(pack, last_entry, U32(pack, at + 4));
    // With the checksum made right again the pack passes ppm_verify, so it is the font loader's
    // own check that has to reject the font.
    FixChecksum(pack, font_section);

    PackFile file;
    file.Use(pack);
    ASSERT_EQ(ppm_verify(), 0);
    const std::size_t all = 14;
    EXPECT_EQ(font_load_all(), static_cast<int>(all - 1));
    const gdi_font_record* font = nullptr;
    // The damaged font was velto_12 norm, so asking for it now gives another style of the family.
    EXPECT_EQ(font_find_by_name("velto_12", "norm", &font), FONT_OTHER_STYLE);
    EXPECT_EQ(font_find_by_name("velto_16", "bold", &font), FONT_FOUND);
    GDI_GLYPH g{};
    // An intact font must still reach the Chinese font through its chain after another font was
    // dropped.
    EXPECT_EQ(font_get_glyph(font, &g, 0x4E00), 0);

    // No font left: the built-in font serves every name.
    ppmgen::PackWriter empty("no fonts", "T");
    empty.begin_section(ppm_fourcc('F', 'O', 'N', 'T'), "FONTS");
    file.Use(empty.finish());
    EXPECT_EQ(font_load_all(), 0);
    // font_load_all counts fonts from the pack and returns 0, while font_count includes the
    // built-in one.
    EXPECT_EQ(font_count(), 1u);
    EXPECT_EQ(font_find_by_name("velto_16", "bold", &font), FONT_FOUND);
    GDI_GLYPH a{}, b{};
    // Answer 1 means even 'A' is drawn as the substitute glyph, which has ink; the space is a
    // glyph of its own without any.
    EXPECT_EQ(font_get_glyph(font, &a, 'A'), 1);
    EXPECT_EQ(font_get_glyph(font, &b, ' '), 0);
    EXPECT_GT(a.width, 0);
    EXPECT_EQ(b.width, 0);
}

// A contact sheet of a font's own glyphs, 32 to a row: each glyph's
// advance box in light blue, its ink in black, cells on a grey grid.
GDI_DISPLAY* ContactSheet(const gdi_font_record* font, std::vector<std::uint8_t>& buffer, GDI_DISPLAY& disp) {
    const std::vector<std::uint16_t> codes = Codes(font);
    // The extents start at 0 and 1, so a cell has some width even for a font without ink. A glyph
    // with A = -2, width 9 and C = 1 advances 8 and its ink ends at 7, giving left 2, right 8 and
    // a cell 11 wide with its grid line.
    int left = 0, right = 1;
    for (std::uint16_t ch : codes) {
        GDI_GLYPH g{};
        font_get_glyph(font, &g, ch);
        left = std::max(left, -g.a_space);
        right = std::max({right, gdi_glyph_advance(g), g.a_space + g.width});
    }
    const int columns = 32, cell_w = left + right + 1, cell_h = font->cell_height + 1;
    // Rounds up so that a partly filled last row counts: 95 codes need 3 rows.
    const int rows = static_cast<int>((codes.size() + columns - 1) / columns);
    const int width = columns * cell_w + 1, height = rows * cell_h + 1;
    // The caller owns the buffer and `disp` only points into it, so the vector must outlive the
    // display and must not be resized while that is in use. Type 8 is RGB444, which the colours
    // below are written in.
    buffer.assign(gdi_bitmap_size(8, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)), 0);
    disp = GDI_DISPLAY{buffer.data(), 0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 8};
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.clip_width = static_cast<std::int16_t>(width);
    ctx.clip_height = static_cast<std::int16_t>(height);
    // The grid is what remains of this grey fill: the white cells drawn next are one pixel smaller
    // than their pitch and start one pixel in.
    ctx.fg = 0x0CCC;
    gdi_fillrect(&disp, &ctx, 0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
    ctx.fg = 0x0FFF;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            gdi_fillrect(&disp, &ctx, static_cast<std::int16_t>(c * cell_w + 1), static_cast<std::int16_t>(r * cell_h + 1),
                         static_cast<std::int16_t>(cell_w - 1), static_cast<std::int16_t>(cell_h - 1));
    ctx.fg = 0x0000;
    ctx.bg = 0x0CEF;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int r = static_cast<int>(i / columns), c = static_cast<int>(i % columns);
        // The pen starts `left` pixels into the cell, so ink with a negative A space stays off the
        // grid line, and the y given is the baseline, `ascent` below the cell's top.
        gdi_char(&disp, &ctx, font, codes[i], static_cast<std::int16_t>(c * cell_w + 1 + left),
                 static_cast<std::int16_t>(r * cell_h + 1 + font->ascent));
    }
    return &disp;
}

TEST_F(Fonts, ContactSheetsMatchTheirGoldens) {
    // The loop covers whatever was loaded, so without this count a missing font would simply go
    // uncompared.
    ASSERT_EQ(font_count(), 14u);
    for (std::size_t i = 0; i < font_count(); ++i) {
        const gdi_font_record* font = font_at(i);
        std::vector<std::uint8_t> buffer;
        GDI_DISPLAY disp{};
        ContactSheet(font, buffer, disp);
        // Family and style together name the golden, as in font_velto_12_norm, so no two fonts may
        // share both. A mismatch does not stop the loop, and the remaining sheets are still
        // compared.
        EXPECT_TRUE(golden::MatchesGolden(std::string("font_") + font->family_name + "_" + font->style_name, disp));
    }
}

}  // namespace

}  // namespace font_test
