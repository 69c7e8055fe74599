/*
 * Turns the font section's header, glyph and range chunks into records that point into the pack,
 * and answers font and glyph lookups from them. font_load_all walks the chunks, Add has font_parse
 * check a header, glyph and range set before it enters g_fonts, and the chains are linked once the
 * table is filled. Lookups by name, number or index go through font_count, which loads the table
 * on first use. FindEntry and FillGlyph check no bounds themselves: they rely on what font_parse
 * has established, so a change to the format must be made on both sides.
 */
#include "font.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "SimTrace.h"
#include "font_format.h"
#include "language_pack.h"

namespace {

using namespace font_format;

constexpr std::size_t kMaxFonts = 32;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The built-in font, in the pack's own format (chunk tags little-endian): a space and a box, the box
// also standing for every character it lacks. Cell 12, ascent 10.
constexpr std::uint8_t kBuiltinHeader[8 + kHeaderSize] = {
    'R', 'D', 'H', 'F', 8 + kHeaderSize, 0, 0, 0,
    kFormat, 1, 2, 12, 10, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0xFD, 0xFF,
    'b', 'u', 'i', 'l', 't', '-', 'i', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    'n', 'o', 'r', 'm', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Bitmap offsets count from the chunk's data, so 20 is the 4-byte count plus two 8-byte entries.
// Both entries may name the same offset because the space is 0 wide and takes no bitmap bytes.
constexpr std::uint8_t kBuiltinGlyphs[8 + 4 + 2 * kGlyphEntrySize + 12] = {
    'F', 'Y', 'L', 'G', sizeof kBuiltinGlyphs, 0, 0, 0,
    2, 0, 0, 0,
    20, 0, 0, 0, 0, 0, 4, 0,    // space: no ink, advance 4
    20, 0, 0, 0, 6, 1, 1, 0,    // box: 6 wide
    0x00, 0x00, 0xFC, 0x84, 0x84, 0x84, 0x84, 0x84, 0x84, 0xFC, 0x00, 0x00};
// Each range holds first character, last character and the glyph index of the first. They must
// stay in ascending order, or font_parse refuses the built-in font too.
constexpr std::uint8_t kBuiltinRanges[8 + 4 + 2 * kRangeEntrySize] = {
    'G', 'N', 'R', 'C', sizeof kBuiltinRanges, 0, 0, 0,
    2, 0, 0, 0,
    0x20, 0, 0x20, 0, 0, 0, 0, 0,
    0xFD, 0xFF, 0xFD, 0xFF, 1, 0, 0, 0};

gdi_font_record g_builtin{};
// Runs during static initialisation and has to follow g_builtin in this file, since it fills that
// record.
const bool g_builtin_ready = font_parse(kBuiltinHeader, kBuiltinGlyphs, kBuiltinRanges, &g_builtin);

gdi_font_record g_fonts[kMaxFonts];
std::size_t g_count = 0;
bool g_loaded = false;
std::atomic<std::uint32_t> g_generation{0};

// A zero-terminated, non-empty text inside a field.
const char* FieldText(const std::uint8_t* field, std::size_t size) {
    // The terminator must lie within the field, so that later strcmp and snprintf calls stop
    // inside it.
    if (field[0] == 0 || !std::memchr(field, 0, size)) return nullptr;
    return reinterpret_cast<const char*>(field);
}

// Needs a chunk length of at least the chunk header size; a smaller one would wrap to a huge
// unsigned value.
std::uint32_t DataLength(const std::uint8_t* chunk) { return ppm_chunk_length(chunk) - PPM_CHUNK_HEADER_SIZE; }

// The glyph entry of a character in one font, or null.
const std::uint8_t* FindEntry(const gdi_font_record* f, std::uint16_t ch) {
    // Binary search over the half-open span lo to hi, which works only because font_parse insists
    // on sorted ranges that do not overlap. With no ranges the loop is not entered and the
    // character counts as missing.
    std::uint32_t lo = 0, hi = f->range_count;
    while (lo < hi) {
        const std::uint32_t mid = (lo + hi) / 2;
        const std::uint8_t* r = f->ranges + mid * kRangeEntrySize;
        if (ch < U16(r)) {
            hi = mid;
        } else if (ch > U16(r + 2)) {
            lo = mid + 1;
        } else {
            // The character's distance from the range's start is added to the range's first glyph
            // index. For a range 0x41 to 0x5A starting at glyph 10, 0x43 gives glyph 12.
            return f->glyphs + (U32(r + 4) + (ch - U16(r))) * kGlyphEntrySize;
        }
    }
    return nullptr;
}

void FillGlyph(const gdi_font_record* f, const std::uint8_t* entry, GDI_GLYPH* glyph) {
    glyph->bitmap = f->glyph_data + U32(entry);
    glyph->height = f->cell_height;
    glyph->ascent = f->ascent;
    glyph->width = entry[4];
    // The bearings are stored as signed bytes: 0xFF means -1, which lets the ink reach into the
    // neighbouring cell.
    glyph->a_space = static_cast<std::int8_t>(entry[5]);
    glyph->c_space = static_cast<std::int8_t>(entry[6]);
}

// Asks the font and its chain; a chain that loops ends after every font.
bool FindInChain(const gdi_font_record* font, std::uint16_t ch, GDI_GLYPH* glyph) {
    std::size_t steps = 0;
    // Up to 33 records are asked, enough for a caller's own record followed by all 32 of the
    // table. The glyph is left untouched when none has the character.
    for (const gdi_font_record* f = font; f && steps <= kMaxFonts; f = f->chain, ++steps) {
        if (const std::uint8_t* entry = FindEntry(f, ch)) {
            FillGlyph(f, entry, glyph);
            return true;
        }
    }
    return false;
}

void Skip(const char* why, const std::uint8_t* header) {
    char name[kFamilyNameSize + kStyleNameSize + 2] = "?";
    if (header) {
        const std::uint8_t* data = header + PPM_CHUNK_HEADER_SIZE;
        const char* family = FieldText(data + kFamilyNameOffset, kFamilyNameSize);
        const char* style = FieldText(data + kStyleNameOffset, kStyleNameSize);
        std::snprintf(name, sizeof name, "%s %s", family ? family : "?", style ? style : "?");
    }
    const std::string line = std::string("font ") + name + " skipped: " + why + "\n";
    SimTraceWrite(line.c_str());
}

void Add(const std::uint8_t* header, const std::uint8_t* glyphs, const std::uint8_t* ranges) {
    gdi_font_record font{};
    if (!header || !glyphs) return Skip("chunks missing or out of order", header);
    if (!font_parse(header, glyphs, ranges, &font)) return Skip("bad data", header);
    if (g_count == kMaxFonts) return Skip("font table full", header);
    // The pair of family and style identifies a font for font_find and for the chains, so it has
    // to be unique; the first one in the pack wins.
    for (std::size_t i = 0; i < g_count; ++i)
        if (g_fonts[i].family == font.family && g_fonts[i].style == font.style)
            return Skip("family and style given twice", header);
    g_fonts[g_count++] = font;
}

}  // namespace

bool font_parse(const std::uint8_t* header, const std::uint8_t* glyph_table, const std::uint8_t* ranges,
                gdi_font_record* out) {
    if (!header || !glyph_table || !ranges) return false;
    if (ppm_chunk_tag(header) != kHeaderTag || ppm_chunk_tag(glyph_table) != kGlyphTag ||
        ppm_chunk_tag(ranges) != kRangeTag)
        return false;
    // The extra 4 bytes guarantee that the count word can be read and that the subtractions of 4
    // below cannot wrap.
    for (const std::uint8_t* chunk : {header, glyph_table, ranges})
        if (ppm_chunk_length(chunk) < PPM_CHUNK_HEADER_SIZE + 4) return false;

    const std::uint8_t* h = header + PPM_CHUNK_HEADER_SIZE;
    if (DataLength(header) < kHeaderSize || h[0] != kFormat) return false;
    const std::uint8_t family = h[1], style = h[2], cell = h[3], ascent = h[4];
    // Family 0 is refused because a chain_family of 0 stands for no chain.
    if (family == 0 || style == 0 || cell == 0 || cell > kMaxCellHeight || ascent > cell) return false;
    const char* family_name = FieldText(h + kFamilyNameOffset, kFamilyNameSize);
    const char* style_name = FieldText(h + kStyleNameOffset, kStyleNameSize);
    if (!family_name || !style_name) return false;

    // Every bitmap lies inside the glyph chunk.
    const std::uint8_t* g = glyph_table + PPM_CHUNK_HEADER_SIZE;
    const std::uint64_t glyph_length = DataLength(glyph_table);
    const std::uint32_t glyph_count = U32(g);
    // Dividing the space instead of multiplying the count keeps a huge count from overflowing the
    // check.
    if (glyph_count > (glyph_length - 4) / kGlyphEntrySize) return false;
    for (std::uint32_t i = 0; i < glyph_count; ++i) {
        const std::uint8_t* e = g + 4 + i * kGlyphEntrySize;
        // Summed in 64 bits so that an offset near the 32-bit limit cannot wrap past the check. A
        // glyph 9 wide takes 2 bytes a row; with a cell of 12 and offset 20 it ends at 44.
        const std::uint64_t end = std::uint64_t{U32(e)} + std::uint64_t{(e[4] + 7u) / 8u} * cell;
        if (end > glyph_length) return false;
    }

    // Ranges sorted, apart, and inside the glyph table.
    const std::uint8_t* r = ranges + PPM_CHUNK_HEADER_SIZE;
    const std::uint32_t range_count = U32(r);
    if (range_count > (DataLength(ranges) - 4) / kRangeEntrySize) return false;
    for (std::uint32_t i = 0; i < range_count; ++i) {
        const std::uint8_t* e = r + 4 + i * kRangeEntrySize;
        const std::uint16_t first = U16(e), last = U16(e + 2);
        if (first > last) return false;
        // Compares with the last character of the range before; adjoining ranges such as 0x20 to
        // 0x20 and 0x21 to 0x7E pass.
        if (i > 0 && first <= U16(e - kRangeEntrySize + 2)) return false;
        // Tests the glyph index of the range's last character: 0x41 to 0x5A from glyph 10 ends at
        // 35 and needs at least 36 glyphs.
        if (std::uint64_t{U32(e + 4)} + (last - first) >= glyph_count) return false;
    }

    // Reached only after all checks, so a refused font leaves the caller's record unchanged. The
    // names and tables stay pointers into the chunks, which must outlive the record.
    if (out) {
        *out = gdi_font_record{};
        out->default_char = U16(h + 10);
        out->spacing_above = h[5];
        out->spacing_below = h[6];
        out->type = U16(h + 12);
        out->substitute_char = U16(h + 14);
        out->family = family;
        out->style = style;
        out->cell_height = cell;
        out->ascent = ascent;
        out->chain_family = h[7];
        out->chain_style = h[8];
        out->family_name = family_name;
        out->style_name = style_name;
        out->glyphs = g + 4;
        out->glyph_count = glyph_count;
        out->ranges = r + 4;
        out->range_count = range_count;
        out->glyph_data = g;
    }
    return true;
}

int font_load_all() {
    // Raised before the first record is overwritten, as the slots of g_fonts are reused by the new
    // load.
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    g_count = 0;
    PPM_CURSOR cursor{};
    const std::uint8_t* section = nullptr;
    const std::uint8_t* header = nullptr;
    const std::uint8_t* glyphs = nullptr;
    // A font is expected as header, glyph table, ranges, in that order; the range chunk completes
    // it. Chunks with other tags are passed over.
    for (const std::uint8_t* chunk = nullptr;
         (chunk = ppm_find_chunk(&cursor, &section, PPM_ID_FONT, chunk, PPM_ID_NEXT, PPM_NEXT_SECTION)) != nullptr;) {
        const std::uint32_t tag = ppm_chunk_tag(chunk);
        if (tag == kHeaderTag) {
            if (header) Skip("no code ranges", header);
            header = chunk;
            // Drops a glyph table left from before this header, so it cannot be paired with the
            // wrong font.
            glyphs = nullptr;
        } else if (tag == kGlyphTag) {
            if (glyphs) {
                Skip("two glyph chunks", header);
                // With the header gone, the range chunk that follows is refused by Add instead of
                // being joined to either glyph table.
                header = nullptr;
            }
            glyphs = chunk;
        } else if (tag == kRangeTag) {
            Add(header, glyphs, chunk);
            header = glyphs = nullptr;
        }
    }
    if (header) Skip("no code ranges", header);

    // Chains by family and style; a chain to a font that is not there ends.
    for (std::size_t i = 0; i < g_count; ++i) {
        gdi_font_record& f = g_fonts[i];
        f.chain = nullptr;
        for (std::size_t j = 0; j < g_count && f.chain_family; ++j)
            if (j != i && g_fonts[j].family == f.chain_family && g_fonts[j].style == f.chain_style) f.chain = &g_fonts[j];
    }
    g_loaded = true;
    // Taken before the built-in font is added, so that the answer counts pack fonts only.
    const int loaded = static_cast<int>(g_count);
    if (g_count == 0 && g_builtin_ready) {
        SimTraceWrite("fonts: none in the language pack, the built-in font serves\n");
        g_fonts[g_count++] = g_builtin;
    }
    return loaded;
}

std::uint32_t font_generation() { return g_generation.load(std::memory_order_acquire); }

bool font_in_table(const gdi_font_record* font) {
    // Compared as integers, since ordering pointers into different objects is unspecified. Unused
    // slots count as part of the table, and null does not.
    const auto a = reinterpret_cast<std::uintptr_t>(font);
    return a >= reinterpret_cast<std::uintptr_t>(g_fonts) && a < reinterpret_cast<std::uintptr_t>(g_fonts + kMaxFonts);
}

std::size_t font_count() {
    if (!g_loaded) font_load_all();
    return g_count;
}

// The call to font_count comes first in the comparison, so the table is loaded before the address
// is taken.
const gdi_font_record* font_at(std::size_t index) { return index < font_count() ? &g_fonts[index] : nullptr; }

int font_find_by_name(const char* family, const char* style, const gdi_font_record** font) {
    const std::size_t count = font_count();
    // These defaults also serve for null names, and they are the built-in font's own numbers.
    // Family and style are looked up independently, so a style name known only from another family
    // still yields its number, and font_find then settles for another style.
    std::uint8_t family_no = 1, style_no = 2;
    for (std::size_t i = 0; i < count; ++i) {
        if (family && std::strcmp(g_fonts[i].family_name, family) == 0) family_no = g_fonts[i].family;
        if (style && std::strcmp(g_fonts[i].style_name, style) == 0) style_no = g_fonts[i].style;
    }
    return font_find(family_no, style_no, font);
}

int font_find(std::uint8_t family, std::uint8_t style, const gdi_font_record** font) {
    const std::size_t count = font_count();
    const gdi_font_record* first = nullptr;
    const gdi_font_record* norm = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const gdi_font_record& f = g_fonts[i];
        if (f.family != family) continue;
        if (f.style == style) {
            if (font) *font = &f;
            return FONT_FOUND;
        }
        if (!first) first = &f;
        if (f.style == 2 && !norm) norm = &f;
    }
    // Also stores null when the family has no font at all, so the caller's old value does not
    // survive.
    if (font) *font = norm ? norm : first;
    return (norm || first) ? FONT_OTHER_STYLE : FONT_NOT_FOUND;
}

int font_get_glyph(const gdi_font_record* font, GDI_GLYPH* glyph, std::uint16_t ch) {
    if (!font) font = font_at(0);
    if (font && FindInChain(font, ch, glyph)) return 0;
    // The substitute is sought along the whole chain too; failing that, the box comes from
    // g_builtin itself, which works even when the table holds only pack fonts. Asking the built-in
    // font for 'A' finds no range, takes its substitute 0xFFFD and answers 1 with the box.
    if (!font || !FindInChain(font, font->substitute_char, glyph)) FindInChain(&g_builtin, 0xFFFD, glyph);
    return 1;
}
