/*
 * Renders the pack's one-bit fonts and serialises each of them into three chunks. build_fonts
 * loads the Loma face and the needed Unifont glyphs once, turns each row of kSpecs into a
 * FontBuild through render_font, and appends the Chinese font from hanzi_font. Glyphs from every
 * source pass through an Ink placed relative to the pen, which to_glyph cuts to the cell and packs
 * into bytes. They are collected in a map keyed by code, so a repeated code replaces the earlier
 * glyph and the list comes out sorted. font_chunks needs that order to form its code ranges.
 */
#include "font_gen.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "font_format.h"

namespace ppmgen {
namespace {

// An ink image: a grid of pixels placed relative to the pen on the
// baseline: its first column `left` pixels right of the pen, its first row
// `top` rows above the baseline.
struct Ink {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
    std::vector<std::uint8_t> px;  // width * height, 0 or 1
    // No bounds check: x and y must lie inside the grid.
    bool at(int x, int y) const { return px[static_cast<std::size_t>(y * width + x)] != 0; }
    // Only the vertical extent counts. With ascent 14 and cell 16 the ink may reach 2 rows below
    // the baseline, so top 14 with height 16 just fits (14 - 16 = -2). Ink without rows fits
    // everywhere.
    bool fits(int ascent, int cell) const { return height == 0 || (top <= ascent && top - height >= ascent - cell); }
};

// Owns the library handle, which must outlive every Face opened from it, because FT_Done_FreeType
// also releases the library's faces.
class FreeType {
public:
    FreeType() {
        if (FT_Init_FreeType(&lib_) != 0) throw std::runtime_error("FreeType does not start");
    }
    ~FreeType() { FT_Done_FreeType(lib_); }
    FT_Library get() const { return lib_; }

private:
    FT_Library lib_ = nullptr;
};

// Owns one open face; a copy would close the same handle twice, hence the deleted copies. The size
// and the glyph slot are state of the face, so each render overwrites what the last one loaded.
class Face {
public:
    Face(const FreeType& ft, const std::string& path) {
        if (FT_New_Face(ft.get(), path.c_str(), 0, &face_) != 0) throw std::runtime_error("cannot open font " + path);
    }
    ~Face() { FT_Done_Face(face_); }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // Index 0 is the font's missing-glyph shape. render would draw that shape without an error, so
    // callers ask here first when a code may be absent.
    bool has(std::uint32_t code) const { return FT_Get_Char_Index(face_, code) != 0; }

    // The glyph at a pixel size, hinted for one-bit output.
    Ink render(std::uint32_t code, int size) const {
        // The size is set on every call because one face is rendered at several sizes in turn.
        // Width 0 tells FreeType to use the height for both.
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size)) != 0 ||
            FT_Load_Char(face_, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            throw std::runtime_error("FreeType cannot render U+" + std::to_string(code));
        // The slot belongs to the face and is reused by the next load, so the pixels are copied
        // out below.
        const FT_GlyphSlot g = face_->glyph;
        Ink ink;
        ink.width = static_cast<int>(g->bitmap.width);
        ink.height = static_cast<int>(g->bitmap.rows);
        ink.left = g->bitmap_left;
        ink.top = g->bitmap_top;
        // The advance is in 1/64 pixel, and adding 32 rounds it to the nearest: 480 (7.5 pixels)
        // gives 512 >> 6 = 8.
        ink.advance = static_cast<int>((g->advance.x + 32) >> 6);
        ink.px.resize(static_cast<std::size_t>(ink.width * ink.height));
        for (int y = 0; y < ink.height; ++y) {
            // Rows are pitch bytes apart, which may be more than the pixels need. Within a row the
            // highest bit is the leftmost pixel: x = 10 reads byte 1, bit 5.
            const unsigned char* row = g->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * g->bitmap.pitch;
            for (int x = 0; x < ink.width; ++x)
                ink.px[static_cast<std::size_t>(y * ink.width + x)] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
        return ink;
    }

    // The glyph at the size, or at the largest smaller size (down to two
    // thirds) whose ink fits the cell; clipped by the caller when none fits.
    Ink render_fitting(std::uint32_t code, int size, int ascent, int cell) const {
        Ink ink = render(code, size);
        // Size 16 is tried down to 10 (32 / 3), while size 8 stops at the floor of 6. When nothing
        // fits, the smallest ink tried is returned and to_glyph cuts its rows.
        for (int s = size - 1; !ink.fits(ascent, cell) && s >= std::max(6, size * 2 / 3); --s) {
            Ink smaller = render(code, s);
            ink = std::move(smaller);
        }
        return ink;
    }

    // Rows below the baseline of the descending Latin letters at the size.
    int descent(int size) const {
        int d = 0;
        for (char c : std::string("gjpqy")) {
            const Ink ink = render(static_cast<unsigned char>(c), size);
            // Height minus top is the number of rows under the baseline: 12 rows with top 9 leave
            // 3. Starting from 0 keeps the result from going negative.
            d = std::max(d, ink.height - ink.top);
        }
        return d;
    }

private:
    FT_Face face_ = nullptr;
};

// ---- GNU Unifont ----

// Unifont glyphs: 16 rows, 8 or 16 columns, the baseline under row 13.
constexpr int kUnifontRows = 16;
constexpr int kUnifontAscent = 14;

// Reads lines of the form code:bitmap, both in hex, and keeps the wanted codes. A code the file
// lacks is simply absent from the result, and build_fonts checks for that. If a code occurs twice
// the first line wins, since emplace does not overwrite.
std::map<std::uint32_t, Ink> read_unifont(const std::string& path, const std::set<std::uint32_t>& wanted) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::map<std::uint32_t, Ink> out;
    for (std::string line; std::getline(in, line);) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::uint32_t code = static_cast<std::uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        if (!wanted.count(code)) continue;
        const std::string hex = line.substr(colon + 1);
        // Sixteen rows of 8 pixels take 32 hex digits, of 16 pixels 64. Any other length throws,
        // but only for a wanted code, as the others were skipped above.
        const int width = hex.size() == 64 ? 16 : hex.size() == 32 ? 8 : 0;
        if (width == 0) throw std::runtime_error("bad unifont line for " + line.substr(0, colon));
        Ink ink;
        ink.width = width;
        ink.height = kUnifontRows;
        ink.top = kUnifontAscent;
        ink.advance = width;
        ink.px.resize(static_cast<std::size_t>(width * kUnifontRows));
        for (int y = 0; y < kUnifontRows; ++y)
            for (int x = 0; x < width; ++x) {
                // Each digit holds four pixels, the leftmost in its high bit. With width 16, the
                // pixel x = 5, y = 2 is in digit 8 + 1 = 9, at bit 3 - 1 = 2.
                const std::size_t digit = static_cast<std::size_t>(y * width / 4 + x / 4);
                const int nibble = std::stoi(hex.substr(digit, 1), nullptr, 16);
                ink.px[static_cast<std::size_t>(y * width + x)] = (nibble >> (3 - x % 4)) & 1;
            }
        out.emplace(code, std::move(ink));
    }
    return out;
}

// A unifont glyph scaled (nearest pixel) to a cell height.
Ink scale(const Ink& ink, int cell) {
    // Expects Unifont ink: 16 rows tall with left 0, as left is not carried over. For cell 12, a
    // glyph 8 wide becomes (96 + 8) / 16 = 6 wide, and top 14 becomes (168 + 8) / 16 = 11.
    if (cell == kUnifontRows) return ink;
    Ink out;
    out.width = std::max(1, (ink.width * cell + kUnifontRows / 2) / kUnifontRows);
    out.height = cell;
    out.top = (ink.top * cell + kUnifontRows / 2) / kUnifontRows;
    out.advance = out.width;
    out.px.resize(static_cast<std::size_t>(out.width * out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.px[static_cast<std::size_t>(y * out.width + x)] =
                ink.at(x * kUnifontRows / cell, y * kUnifontRows / cell);
    return out;
}

// ---- Glyphs of our own ----

// A box on the baseline, cap high; `cross` adds a diagonal.
Ink box(int ascent, bool cross) {
    Ink ink;
    // Ascent 13 gives height 41 / 4 = 10, width 6 and advance 8, which leaves one blank column on
    // each side. The minimum of 4 also keeps the divisor of the diagonal above zero.
    ink.height = std::max(4, (ascent * 3 + 2) / 4);
    ink.width = std::max(4, ink.height * 2 / 3);
    ink.top = ink.height;
    ink.left = 1;
    ink.advance = ink.width + 2;
    ink.px.resize(static_cast<std::size_t>(ink.width * ink.height));
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x) {
            const bool edge = x == 0 || y == 0 || x == ink.width - 1 || y == ink.height - 1;
            // One pixel per row, from the top left to the bottom right corner: at 6 by 10, row 4
            // gets x = 20 / 9 = 2 and row 9 gets x = 5.
            const bool diagonal = cross && x == y * (ink.width - 1) / (ink.height - 1);
            ink.px[static_cast<std::size_t>(y * ink.width + x)] = edge || diagonal;
        }
    return ink;
}

// The glyph of the ink in a cell: rows outside the cell are cut, empty
// columns at either side dropped into the bearings.
FontGlyph to_glyph(std::uint16_t code, const Ink& ink, int ascent, int cell) {
    // The columns with at least one pixel that survives the cut, in ascending order. Cell row 0 is
    // the row `ascent` above the baseline, so ink with top equal to ascent starts there.
    std::vector<int> columns;
    for (int x = 0; x < ink.width; ++x)
        for (int y = 0; y < ink.height; ++y) {
            const int row = ascent - ink.top + y;
            if (row >= 0 && row < cell && ink.at(x, y)) {
                columns.push_back(x);
                break;
            }
        }
    FontGlyph g;
    g.code = code;
    // A space, or ink wholly outside the cell, is stored with width 0 and no rows; the whole
    // advance goes into c so the pen still moves.
    if (columns.empty()) {
        g.c = static_cast<std::int8_t>(std::clamp(ink.advance, -128, 127));
        return g;
    }
    const int first = columns.front(), last = columns.back();
    const int width = last - first + 1;
    // Unless a bearing is clamped, a + width + c equals the ink's advance. Ink with left 0,
    // advance 8 and pixels in columns 1 to 6 gives a = 1, width 6, c = 1.
    const int a = ink.left + first;
    g.width = static_cast<std::uint8_t>(width);
    g.a = static_cast<std::int8_t>(std::clamp(a, -128, 127));
    g.c = static_cast<std::int8_t>(std::clamp(ink.advance - a - width, -128, 127));
    const int row_bytes = (width + 7) / 8;
    // Every row of the cell is stored, blank ones too, each padded to whole bytes: width 10 in a
    // cell of 12 takes 2 * 12 = 24 bytes. The highest bit is the leftmost pixel.
    g.rows.assign(static_cast<std::size_t>(row_bytes * cell), 0);
    for (int y = 0; y < ink.height; ++y) {
        const int row = ascent - ink.top + y;
        if (row < 0 || row >= cell) continue;
        for (int x = first; x <= last; ++x)
            if (ink.at(x, y))
                g.rows[static_cast<std::size_t>(row * row_bytes + (x - first) / 8)] |=
                    static_cast<std::uint8_t>(0x80u >> ((x - first) % 8));
    }
    return g;
}

// ---- What the fonts carry ----

using Codes = std::vector<std::uint32_t>;

void add_range(Codes& codes, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t c = first; c <= last; ++c) codes.push_back(c);
}

// Latin, the punctuation, the euro sign and the box-drawing reference.
Codes latin_codes() {
    // These are candidates: render_font skips a code its face does not have.
    Codes c;
    add_range(c, 0x20, 0x7E);
    add_range(c, 0xA0, 0x17F);
    add_range(c, 0x2010, 0x2027);
    add_range(c, 0x2030, 0x203A);
    c.push_back(0x20AC);
    c.push_back(0x2521);
    return c;
}

// The scripts of the base fonts besides Latin and Thai.
Codes base_extra_codes() {
    Codes c;
    add_range(c, 0x370, 0x4FF);
    add_range(c, 0x590, 0x6FF);
    add_range(c, 0x2000, 0x206F);
    add_range(c, 0xFB50, 0xFBFF);
    add_range(c, 0xFE70, 0xFEFF);
    return c;
}

// The Arabic presentation forms the shaper emits that DejaVu lacks.
const std::uint32_t kArabicGaps[] = {0xFB50, 0xFB51, 0xFBA6, 0xFBA7, 0xFBA8, 0xFBA9, 0xFBAE, 0xFBAF, 0xFBB0, 0xFBB1};

// Thai mark variants: {variant, base mark, shift}.
enum Shift { kLeft, kDown, kRaise, kRaiseLeft };
// A variant is the base mark drawn from Loma at a moved position and stored under its own
// private-use code.
struct ThaiVariant {
    std::uint16_t code;
    std::uint16_t base;
    Shift shift;
};
// A base mark may appear several times with different shifts: 0x0E48 is stored left as 0xE2D9,
// raised as 0xE2E0 and both as 0xE2E4.
const ThaiVariant kThaiVariants[] = {
    {0xE2D0, 0x0E31, kLeft},      {0xE2D1, 0x0E34, kLeft},      {0xE2D2, 0x0E35, kLeft},
    {0xE2D3, 0x0E36, kLeft},      {0xE2D4, 0x0E37, kLeft},      {0xE2D5, 0x0E38, kDown},
    {0xE2D6, 0x0E39, kDown},      {0xE2D7, 0x0E3A, kDown},      {0xE2D8, 0x0E47, kLeft},
    {0xE2D9, 0x0E48, kLeft},      {0xE2DA, 0x0E49, kLeft},      {0xE2DB, 0x0E4A, kLeft},
    {0xE2DC, 0x0E4B, kLeft},      {0xE2DD, 0x0E4C, kLeft},      {0xE2DE, 0x0E4D, kLeft},
    {0xE2DF, 0x0E4E, kLeft},      {0xE2E0, 0x0E48, kRaise},     {0xE2E1, 0x0E49, kRaise},
    {0xE2E2, 0x0E4A, kRaise},     {0xE2E3, 0x0E4B, kRaise},     {0xE2E4, 0x0E48, kRaiseLeft},
    {0xE2E5, 0x0E49, kRaiseLeft}, {0xE2E6, 0x0E4A, kRaiseLeft}, {0xE2E7, 0x0E4B, kRaiseLeft},
    {0xE2F8, 0x0E4C, kRaise},     {0xE2F9, 0x0E4C, kRaiseLeft},
};

// The Chinese characters of GB 2312 level 1 (rows 16 to 55) in Unicode.
Codes gb2312_level1() {
    iconv_t cd = iconv_open("UTF-32LE", "GB2312");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv knows no GB2312");
    Codes out;
    for (unsigned row = 16; row <= 55; ++row)
        for (unsigned cell = 1; cell <= 94; ++cell) {
            // Adding 0xA0 to row and cell gives the two-byte form iconv reads: row 16, cell 1
            // becomes B0 A1, which converts to U+554A.
            char in[2] = {static_cast<char>(0xA0 + row), static_cast<char>(0xA0 + cell)};
            char result[8] = {};
            char* inp = in;
            char* outp = result;
            std::size_t inleft = 2, outleft = sizeof result;
            // Resets the converter, so a failed cell cannot affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // One code point fills 4 of the 8 output bytes, so 4 must be left. Cells without a
            // character, such as the last five of row 55, fail here and are skipped.
            if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<std::size_t>(-1) || outleft != 4) continue;
            std::uint32_t code;
            std::memcpy(&code, result, 4);
            out.push_back(code);
        }
    iconv_close(cd);
    return out;
}

// ---- The fonts ----

constexpr std::uint8_t kStyleLight = 1, kStyleNorm = 2, kStyleItalic = 3, kStyleBold = 4, kStylePallo = 5,
                       kStylePlain = 6;
// Shared by the chain entries in kSpecs and by hanzi_font, so the link and the font it names stay
// in step.
constexpr std::uint8_t kHanziFamily = 9;

// One font to render from a DejaVu face. The cell is the stored row count and may exceed the pixel
// size, as with 9 pixels in a cell of 12. Only rows with `base` set get the other scripts, the
// Arabic gaps and Thai.
struct Spec {
    const char* family;
    const char* style;
    std::uint8_t family_no, style_no;
    const char* file;  // DejaVu face
    int size;          // pixel size
    int cell;
    std::uint8_t chain_family, chain_style;
    std::uint16_t type;
    bool base;         // every script
};

constexpr std::uint16_t kBold = font_format::kTypeBold, kItalic = font_format::kTypeItalic;

// Each pair of family and style numbers is unique, and the chain fields refer to such pairs. Rows
// without `base` chain to one of the two base rows, and those chain to the Chinese font, whose own
// chain stays 0, 0.
const Spec kSpecs[] = {
    {"velto_12", "light", 1, kStyleLight, "DejaVuSans.ttf", 11, 12, kHanziFamily, kStyleNorm, 0, true},
    {"velto_12", "norm", 1, kStyleNorm, "DejaVuSans-Bold.ttf", 11, 12, 1, kStyleLight, kBold, false},
    {"velto_12", "plain_italic", 1, kStyleItalic, "DejaVuSans-Oblique.ttf", 11, 12, 1, kStyleLight, kItalic, false},
    {"velto_16", "norm", 2, kStyleNorm, "DejaVuSans.ttf", 16, 16, kHanziFamily, kStyleNorm, 0, true},
    {"velto_16", "bold", 2, kStyleBold, "DejaVuSans-Bold.ttf", 16, 16, 2, kStyleNorm, kBold, false},
    {"velto_16", "plain_italic", 2, kStyleItalic, "DejaVuSans-Oblique.ttf", 16, 16, 2, kStyleNorm, kItalic, false},
    {"velto_23", "bold", 3, kStyleBold, "DejaVuSans-Bold.ttf", 23, 23, 2, kStyleNorm, kBold, false},
    {"pallo4_09p_a12_c12", "pallo4", 4, kStylePallo, "DejaVuSans.ttf", 9, 12, 1, kStyleLight, 0, false},
    {"pallo4_09i_a12_c12", "pallo4", 5, kStylePallo, "DejaVuSans-Oblique.ttf", 9, 12, 1, kStyleLight, kItalic, false},
    {"pallo4_09b_a12_c12", "pallo4", 6, kStylePallo, "DejaVuSans-Bold.ttf", 9, 12, 1, kStyleLight, kBold, false},
    {"pallo4_23b_c16", "pallo4", 7, kStylePallo, "DejaVuSans-Bold.ttf", 16, 16, 2, kStyleNorm, kBold, false},
    {"ftest", "plain", 8, kStylePlain, "DejaVuSans.ttf", 11, 12, 1, kStyleLight, 0, false},
    // The small font of the 9-row title strips.
    {"velto_9", "light", 10, kStyleLight, "DejaVuSans.ttf", 8, 9, 1, kStyleLight, 0, false},
};

constexpr std::uint16_t kSubstitute = 0xFFFD;
constexpr std::uint16_t kJavaReplacement = 0xE000;

// The code is narrowed to 16 bits, so it must not exceed 0xFFFF. Assignment replaces an existing
// glyph; this happens for 0x2010 to 0x2027, which both code lists contain.
void add_glyph(FontBuild& font, std::map<std::uint16_t, FontGlyph>& glyphs, std::uint32_t code, const Ink& ink) {
    glyphs[static_cast<std::uint16_t>(code)] = to_glyph(static_cast<std::uint16_t>(code), ink, font.ascent, font.cell);
}

// The largest Loma size at most `size` whose tall Thai glyphs fit above
// the baseline.
int thai_size(const Face& loma, int size, int ascent) {
    // Checks only the height above the baseline, for a sample of glyphs. Size 6 is the fallback
    // and is returned without a check.
    for (int s = size; s > 6; --s) {
        bool fits = true;
        for (std::uint32_t c : {0x0E1Bu, 0x0E33u, 0x0E47u, 0x0E48u, 0x0E49u, 0x0E4Bu, 0x0E4Cu})
            fits = fits && loma.render(c, s).top <= ascent;
        if (fits) return s;
    }
    return 6;
}

// Needs font.ascent and font.cell to be set already. One size is chosen for the whole script so
// that letters and marks match, though render_fitting may still shrink a single glyph that does
// not fit the cell.
void add_thai(FontBuild& font, std::map<std::uint16_t, FontGlyph>& glyphs, const Face& loma, int size) {
    const int s = thai_size(loma, size, font.ascent);
    Codes thai;
    add_range(thai, 0x0E01, 0x0E3A);
    add_range(thai, 0x0E3F, 0x0E5B);
    for (std::uint32_t c : thai)
        if (loma.has(c)) add_glyph(font, glyphs, c, loma.render_fitting(c, s, font.ascent, font.cell));
    // Shifts of the variants: a fifth of the size to the left, down by the
    // depth of the descending consonants, up by two rows.
    const int left = std::max(1, (s + 2) / 5);
    // The rows of this consonant under the baseline set how far the lower marks move: height 11
    // with top 8 moves them down by 3.
    const Ink descender = loma.render(0x0E0E, s);
    const int down = std::max(1, descender.height - descender.top);
    const int raise = 2;
    for (const ThaiVariant& v : kThaiVariants) {
        // Only the placement changes, not the pixels. At size 11 the left shift is 13 / 5 = 2,
        // which lowers a by 2 and raises c by 2, so the advance is kept. Rows pushed out of the
        // cell are cut by to_glyph.
        Ink ink = loma.render(v.base, s);
        if (v.shift == kLeft || v.shift == kRaiseLeft) ink.left -= left;
        if (v.shift == kDown) ink.top -= down;
        if (v.shift == kRaise || v.shift == kRaiseLeft) ink.top += raise;
        add_glyph(font, glyphs, v.code, ink);
    }
}

// Builds one font from its row of kSpecs. loma is dereferenced only for base fonts, and for those
// unifont must hold every code of kArabicGaps that the face lacks.
FontBuild render_font(const Spec& spec, const FreeType& ft, const FontSources& sources, const Face* loma,
                      const std::map<std::uint32_t, Ink>& unifont) {
    const Face face(ft, sources.dejavu_dir + "/" + spec.file);
    FontBuild font;
    font.family = spec.family;
    font.style = spec.style;
    font.family_no = spec.family_no;
    font.style_no = spec.style_no;
    font.cell = static_cast<std::uint8_t>(spec.cell);
    // The descending letters decide the baseline: cell 16 with a descent of 4 leaves 12 rows above
    // it. This has to precede the first add_glyph, which places ink by the ascent and the cell.
    font.ascent = static_cast<std::uint8_t>(spec.cell - face.descent(spec.size));
    font.chain_family = spec.chain_family;
    font.chain_style = spec.chain_style;
    font.type = spec.type;

    std::map<std::uint16_t, FontGlyph> glyphs;
    Codes codes = latin_codes();
    if (spec.base) {
        const Codes extra = base_extra_codes();
        codes.insert(codes.end(), extra.begin(), extra.end());
    }
    for (std::uint32_t c : codes)
        if (face.has(c)) add_glyph(font, glyphs, c, face.render_fitting(c, spec.size, font.ascent, font.cell));
    if (spec.base) {
        // Unifont fills in only where the face has no glyph, so DejaVu's own shape is kept when
        // there is one.
        for (std::uint32_t c : kArabicGaps)
            if (!face.has(c)) add_glyph(font, glyphs, c, scale(unifont.at(c), font.cell));
        add_thai(font, glyphs, *loma, spec.size);
    }
    add_glyph(font, glyphs, kSubstitute, box(font.ascent, false));
    add_glyph(font, glyphs, kJavaReplacement, box(font.ascent, true));
    // The map is walked in ascending code order, which gives FontBuild its sorted glyph list.
    for (auto& [code, glyph] : glyphs) font.glyphs.push_back(std::move(glyph));
    return font;
}

// The glyphs are used unscaled because the cell equals Unifont's 16 rows. unifont.at throws for a
// code that was not loaded, so build_fonts checks them all beforehand.
FontBuild hanzi_font(const std::map<std::uint32_t, Ink>& unifont, const Codes& codes) {
    FontBuild font;
    font.family = "hanzi_16";
    font.style = "norm";
    font.family_no = kHanziFamily;
    font.style_no = kStyleNorm;
    font.cell = kUnifontRows;
    font.ascent = kUnifontAscent;
    std::map<std::uint16_t, FontGlyph> glyphs;
    for (std::uint32_t c : codes) add_glyph(font, glyphs, c, unifont.at(c));
    add_glyph(font, glyphs, kSubstitute, box(font.ascent, false));
    for (auto& [code, glyph] : glyphs) font.glyphs.push_back(std::move(glyph));
    return font;
}

// Writes a field of exactly `size` bytes padded with zeros. A name as long as the field is
// refused, so at least one zero always ends it: a field of 16 holds up to 15 characters.
void put_name(Bytes& out, const std::string& name, std::size_t size) {
    if (name.size() >= size) throw std::runtime_error("font name too long: " + name);
    for (std::size_t i = 0; i < size; ++i) out.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
}

// The stored size includes the 8-byte header itself: 20 bytes of data give 28.
Bytes chunk(std::uint32_t tag, const Bytes& data) {
    Bytes out;
    put_u32(out, tag);
    put_u32(out, static_cast<std::uint32_t>(8 + data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

std::vector<FontBuild> build_fonts(const FontSources& sources) {
    // Declared before loma so that it is destroyed after it.
    const FreeType ft;
    const Face loma(ft, sources.loma_dir + "/Loma.otf");
    const Codes hanzi = [] {
        Codes c = gb2312_level1();
        // An additional character beyond level 1; like the others it must be present in the
        // Unifont file.
        c.push_back(0x344C);
        return c;
    }();
    std::set<std::uint32_t> wanted(hanzi.begin(), hanzi.end());
    wanted.insert(std::begin(kArabicGaps), std::end(kArabicGaps));
    const std::map<std::uint32_t, Ink> unifont = read_unifont(sources.unifont_hex, wanted);
    // Checking here names the missing code and lets the later unifont.at calls rely on every entry
    // being there.
    for (std::uint32_t c : wanted)
        if (!unifont.count(c)) throw std::runtime_error("unifont lacks U+" + std::to_string(c));

    std::vector<FontBuild> fonts;
    for (const Spec& spec : kSpecs) fonts.push_back(render_font(spec, ft, sources, &loma, unifont));
    fonts.push_back(hanzi_font(unifont, hanzi));
    return fonts;
}

std::vector<Bytes> font_chunks(const FontBuild& font) {
    using namespace font_format;
    Bytes header;
    // Fields are found by position, so their order is the format. The ten single bytes put the
    // 16-bit fields at offset 10 and the family name at 16.
    header.push_back(kFormat);
    header.push_back(font.family_no);
    header.push_back(font.style_no);
    header.push_back(font.cell);
    header.push_back(font.ascent);
    header.push_back(0);  // spacing above
    header.push_back(0);  // spacing below
    header.push_back(font.chain_family);
    header.push_back(font.chain_style);
    header.push_back(0);
    put_u16(header, '?');
    put_u16(header, font.type);
    put_u16(header, 0xFFFD);
    put_name(header, font.family, kFamilyNameSize);
    put_name(header, font.style, kStyleNameSize);

    Bytes glyphs;
    put_u32(glyphs, static_cast<std::uint32_t>(font.glyphs.size()));
    // Offsets count from the start of the chunk's data, past the glyph count and the entry table.
    // With 2 glyphs and 8-byte entries the first bitmap is at 4 + 16 = 20; if it takes 24 bytes,
    // the next is at 44. A glyph without rows does not advance the offset.
    std::uint32_t offset = 4 + static_cast<std::uint32_t>(font.glyphs.size()) * kGlyphEntrySize;
    for (const FontGlyph& g : font.glyphs) {
        put_u32(glyphs, offset);
        glyphs.push_back(g.width);
        glyphs.push_back(static_cast<std::uint8_t>(g.a));
        glyphs.push_back(static_cast<std::uint8_t>(g.c));
        glyphs.push_back(0);
        offset += static_cast<std::uint32_t>(g.rows.size());
    }
    // Must follow the same order as the loop above, which computed the offsets.
    for (const FontGlyph& g : font.glyphs) glyphs.insert(glyphs.end(), g.rows.begin(), g.rows.end());

    // Runs of consecutive codes.
    Bytes ranges;
    std::uint32_t count = 0;
    // Holds the place of the run count, which is known only after the loop.
    put_u32(ranges, 0);
    // Each run stores its first code, last code and the index of its first glyph, so a code's
    // glyph index is that index plus code minus first. If 0x20 to 0x7E are all present and 0xA0
    // follows, the second run starts at index 95. Unsorted glyphs would split the runs.
    for (std::size_t i = 0; i < font.glyphs.size();) {
        std::size_t j = i;
        while (j + 1 < font.glyphs.size() && font.glyphs[j + 1].code == font.glyphs[j].code + 1) ++j;
        put_u16(ranges, font.glyphs[i].code);
        put_u16(ranges, font.glyphs[j].code);
        put_u32(ranges, static_cast<std::uint32_t>(i));
        ++count;
        i = j + 1;
    }
    // Writes the count over the placeholder, low byte first.
    for (int i = 0; i < 4; ++i) ranges[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
    return {chunk(kHeaderTag, header), chunk(kGlyphTag, glyphs), chunk(kRangeTag, ranges)};
}

std::string freetype_version() {
    const FreeType ft;
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(ft.get(), &major, &minor, &patch);
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

}  // namespace ppmgen
