/*
 * Turns one byte string into a run through the readers of fonts, palettes or animation tables. The
 * entry point picks a reader by the first byte; that reader wraps the remaining bytes in freshly
 * built chunk headers, so tags and lengths always agree with the data and only the contents vary.
 * Each reader first asks the parser or soundness check to accept the chunks and returns if it
 * refuses; only then does it walk and draw what they hold. The two input builders do the reverse,
 * stripping the headers from real chunks.
 */
#include "resource_fuzz.h"

#include <algorithm>

#include "anim_format.h"
#include "font.h"
#include "font_format.h"
#include "gdi.h"
#include "language_pack.h"
#include "pale_format.h"
#include "pixmap_data.h"
#include "uilayout.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

volatile std::uint32_t g_sink;  // keeps the palette reads

// The length field counts the 8-byte header too: 56 bytes of data give a length of 64, stored as
// 40 00 00 00 in hex.
Bytes Chunk(std::uint32_t tag, const std::uint8_t* data, std::size_t size) {
    Bytes out(8 + size);
    const std::uint32_t length = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) {
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(tag >> (8 * i));
        out[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    std::copy(data, data + size, out.begin() + 8);
    return out;
}

// The top byte is widened before its shift because a value of 0x80 or more would not fit a signed
// int.
std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// An off-screen display to draw into.
struct Screen {
    // Two bytes a pixel for the 16-bit type. This member must stay declared before disp, which
    // takes its data pointer during initialization.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(2 * 64 * 64);
    GDI_DISPLAY disp{pixels.data(), 0, 0, 64, 64, GDI_TYPE_RGB444};
    // The template's clip is 128 x 128, larger than this 64 x 64 surface, so drawing past the
    // right or bottom is cut by the display's own size.
    GDI_CONTEXT ctx = [] {
        GDI_CONTEXT c = gdi_default_context;
        c.fg = 0x0F00;
        return c;
    }();
};

void Fonts(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return;
    // Both lengths are clamped to what is left, so any input of 8 bytes or more splits. With size
    // 28 and lengths 100 and 5, the header gets 20 bytes and the other two chunks are empty.
    const std::size_t first = std::min<std::size_t>(U32(data), size - 8);
    const std::size_t second = std::min<std::size_t>(U32(data + 4), size - 8 - first);
    const std::uint8_t* rest = data + 8;
    const Bytes header = Chunk(font_format::kHeaderTag, rest, first);
    const Bytes glyphs = Chunk(font_format::kGlyphTag, rest + first, second);
    const Bytes ranges = Chunk(font_format::kRangeTag, rest + first + second, size - 8 - first - second);
    gdi_font_record font{};
    if (!font_parse(header.data(), glyphs.data(), ranges.data(), &font)) return;
    Screen screen;
    // Every character of every range (bounded), and a few outside them.
    unsigned looked = 0;
    for (std::uint32_t i = 0; i < font.range_count && looked < 4096; ++i) {
        const std::uint8_t* r = font.ranges + i * font_format::kRangeEntrySize;
        const std::uint32_t lo = r[0] | r[1] << 8, hi = r[2] | r[3] << 8;
        // The counter is 32 bits wide so that a range ending at 0xFFFF terminates; the 4096 limit
        // is shared by all ranges.
        for (std::uint32_t c = lo; c <= hi && looked < 4096; ++c, ++looked) {
            GDI_GLYPH g{};
            font_get_glyph(&font, &g, static_cast<std::uint16_t>(c));
            gdi_char(&screen.disp, &screen.ctx, &font, static_cast<std::uint16_t>(c), 8, 40);
        }
    }
    // Position (-3, 2) puts the glyphs across the left and top edges, which exercises clipping.
    for (std::uint16_t c : {0x0000, 0x0041, 0xFFFD, 0xFFFF}) gdi_char(&screen.disp, &screen.ctx, &font, c, -3, 2);
}

void Palette(const std::uint8_t* data, std::size_t size) {
    const Bytes chunk = Chunk(pale_format::kCommonTag, data, size);
    if (!pixmap_data_palette_chunk_sound(chunk.data())) return;
    // A chunk that passes the soundness check must also load; disagreement between the two stops
    // the run as a crash.
    if (!pixmap_data_load_palettes(chunk.data(), chunk.data())) __builtin_trap();
    std::uint32_t sum = 0;
    for (std::uint8_t type = 0; type < GDI_TYPE_COUNT; ++type)
        if (const GDI_PALETTE* p = pixmap_data_palette(type))
            for (std::uint32_t i = 0; i < p->count; ++i) sum += gdi_palette_colour(p, i);
    g_sink = sum;
    // The palettes are reached without a handle, so they outlive this call unless cleared before
    // the next input.
    pixmap_data_palettes_clear();
}

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void Animations(const std::uint8_t* data, std::size_t size) {
    const Bytes chunk = Chunk(anim_format::kCommonTag, data, size);
    if (!uilayout_animation_table_sound(chunk.data())) return;
    Screen screen;
    const std::uint8_t* table = chunk.data() + 8;
    const std::uint32_t count = U32(table);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = table + 4 + i * anim_format::kEntrySize;
        const std::uint8_t* r = table + U32(e + 4);
        // The walk has no bounds checks of its own and relies on the soundness check above.
        // Picture and mask offsets count from the record itself, not from the table.
        for (unsigned n = 0; n < anim_format::kMaxRecords; ++n, r += anim_format::kRecordSize) {
            const std::uint16_t op = U16(r), a = U16(r + 2), b = U16(r + 4);
            if ((op == anim_format::kOpEnd || op == anim_format::kOpFrame || op == anim_format::kOpStrip) &&
                a != anim_format::kNone)
                pixmap_data_draw(r + a, b == anim_format::kNone ? nullptr : r + b, &screen.disp, screen.ctx, 1, 1, 0);
            // Tested after the draw, since an end record can carry a picture too.
            if (op == anim_format::kOpEnd) break;
        }
    }
}

}  // namespace

void resource_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // The limit of 1 MiB includes the selector byte.
    if (size < 1 || size > 1 << 20) return;
    switch (data[0]) {
    case kFuzzFont: Fonts(data + 1, size - 1); break;
    case kFuzzPalette: Palette(data + 1, size - 1); break;
    case kFuzzAnimation: Animations(data + 1, size - 1); break;
    default: break;
    }
}

std::vector<std::uint8_t> resource_fuzz_font_input(const std::uint8_t* header, const std::uint8_t* glyphs,
                                                   const std::uint8_t* ranges) {
    Bytes out = {kFuzzFont};
    // Only two lengths are stored, because Fonts gives whatever remains to the ranges.
    const std::uint32_t first = ppm_chunk_length(header) - 8, second = ppm_chunk_length(glyphs) - 8;
    for (std::uint32_t v : {first, second})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    for (const std::uint8_t* c : {header, glyphs, ranges}) out.insert(out.end(), c + 8, c + ppm_chunk_length(c));
    return out;
}

// The chunk's own tag is dropped with its header; on replay the reader for this kind supplies its
// common tag instead.
std::vector<std::uint8_t> resource_fuzz_chunk_input(std::uint8_t kind, const std::uint8_t* chunk) {
    Bytes out = {kind};
    out.insert(out.end(), chunk + 8, chunk + ppm_chunk_length(chunk));
    return out;
}
