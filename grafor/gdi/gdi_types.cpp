// Display types: buffer geometry, colour conversions, colour counts and the
// per-component maximum and minimum.
#include <cstring>

#include "gdi.h"
#include "gdi_internal.h"
#include "host/fatal.h"
#include "os_mem.h"

namespace {

// One row of the type table. storage_bits is the width of a stored pixel, while colour_bits leaves
// out alpha and padding, so a 16-bit type with four 4-bit components still has 12 colour bits.
// value_mask covers the bits that carry meaning, alpha included.
struct TypeInfo {
    std::uint8_t storage_bits;
    std::uint8_t colour_bits;
    std::uint32_t value_mask;
    // Components {shift, bits}, unused ones with 0 bits; a single component
    // for monochrome and grey types.
    std::uint8_t fields[4][2];
};

// A row's position is its type number, since the lookups index the table directly. The rows must
// therefore stay in the order of the GDI_TYPE_ constants, and a new type needs its row at the
// matching place.
constexpr TypeInfo kTypes[GDI_TYPE_COUNT] = {
    {1, 1, 0x1, {{0, 1}}},
    {2, 2, 0x3, {{0, 2}}},
    {4, 4, 0xF, {{0, 4}}},
    {8, 8, 0xFF, {{5, 3}, {2, 3}, {0, 2}}},
    {2, 2, 0x3, {{0, 2}}},
    {1, 1, 0x1, {{0, 1}}},
    {12, 12, 0xFFF, {{8, 4}, {4, 4}, {0, 4}}},
    {4, 4, 0xF, {{0, 4}}},
    {16, 12, 0xFFF, {{8, 4}, {4, 4}, {0, 4}}},
    {16, 12, 0xFFFF, {{8, 4}, {4, 4}, {0, 4}, {12, 4}}},
    {2, 1, 0x3, {{0, 2}}},
    {32, 24, 0xFFFFFF, {{16, 8}, {8, 8}, {0, 8}}},
    {32, 24, 0xFFFFFFFF, {{16, 8}, {8, 8}, {0, 8}, {24, 8}}},
    {16, 16, 0xFFFF, {{11, 5}, {5, 6}, {0, 5}}},
};

// Stretches a component of `bits` bits to 0 to 255, rounding down: 8 of 4 bits gives 8 * 255 / 15
// = 136. The caller masks v first, because a larger v would overflow the byte.
std::uint8_t Scale(std::uint32_t v, unsigned bits) { return static_cast<std::uint8_t>(v * 255u / ((1u << bits) - 1)); }

// Luminance 0 to 8160 mapped onto `levels` grey levels, rounded.
std::uint32_t GreyLevel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint32_t levels) {
    // The weights add up to 32, so white gives 255 * 32 = 8160, the divisor below.
    const std::uint32_t lum = 10u * r + 19u * g + 3u * b;
    // Adding half the divisor rounds to the nearest level. With 4 levels, grey 128 has luminance
    // 4096 and gives (12288 + 4080) / 8160 = 2, while grey 127 gives 1.
    return (lum * (levels - 1) + 4080u) / 8160u;
}

// Compares two colours component by component, so the result can be a colour that is neither
// input: for RGB444, 0x1F3 and 0x2A1 give 0x2F3 as the larger and 0x1A1 as the smaller. Bits
// outside the type's components are dropped, and an unknown type gives 0.
std::uint32_t PerComponent(std::uint8_t type, std::uint32_t a, std::uint32_t b, bool larger) {
    if (type >= GDI_TYPE_COUNT) return 0;
    std::uint32_t out = 0;
    for (const auto& f : kTypes[type].fields) {
        if (f[1] == 0) continue;
        // Shifting a 32-bit 1 by 32 places is undefined, so a full-width component gets its mask
        // directly.
        const std::uint32_t mask = (f[1] == 32 ? 0xFFFFFFFFu : ((1u << f[1]) - 1)) << f[0];
        // Both values are masked in place, so they compare correctly without being shifted down.
        const std::uint32_t ca = a & mask, cb = b & mask;
        out |= larger ? (ca > cb ? ca : cb) : (ca < cb ? ca : cb);
    }
    return out;
}

}  // namespace

// The 0 for an unknown type is relied on further down: gdi_color_count tests for it, and
// gdi_convert_colour uses the zero mask to return 0.
std::uint8_t gdi_type_storage_bits(std::uint8_t type) { return type < GDI_TYPE_COUNT ? kTypes[type].storage_bits : 0; }
std::uint8_t gdi_type_colour_bits(std::uint8_t type) { return type < GDI_TYPE_COUNT ? kTypes[type].colour_bits : 0; }
std::uint32_t gdi_type_value_mask(std::uint8_t type) { return type < GDI_TYPE_COUNT ? kTypes[type].value_mask : 0; }

// Rows are byte rows, not always pixel rows: the two vertical types stack 8 or 4 pixel rows in
// one. A 10 x 12 MONO_VER bitmap has 10 bytes per row and (12 + 7) / 8 = 2 rows. Either output
// pointer may be null.
void gdi_bitmap_geometry(std::uint8_t type, std::uint16_t width, std::uint16_t height, std::uint32_t* bytes_per_row,
                         std::uint32_t* rows) {
    const std::uint32_t w = width, h = height;
    std::uint32_t row = 0, count = h;
    switch (type) {
    case GDI_TYPE_MONO_VER: row = w; count = (h + 7) / 8; break;
    case GDI_TYPE_GREY2_VER: row = w; count = (h + 3) / 4; break;
    case GDI_TYPE_GREY4_B:
    case GDI_TYPE_GREY4: row = (w + 1) / 2; break;
    case GDI_TYPE_RGB332: row = w; break;
    case GDI_TYPE_GREY2:
    case GDI_TYPE_MONO_ALPHA: row = (w + 3) / 4; break;
    case GDI_TYPE_MONO_HOR: row = (w + 7) / 8; break;
    // Two pixels share three bytes and an odd last pixel takes two: width 3 gives (9 + 1) / 2 = 5.
    case GDI_TYPE_RGB444_PACKED: row = (3 * w + 1) / 2; break;
    case GDI_TYPE_RGB444:
    case GDI_TYPE_ARGB4444:
    case GDI_TYPE_RGB565: row = 2 * w; break;
    case GDI_TYPE_RGB888:
    case GDI_TYPE_ARGB8888: row = 4 * w; break;
    // The row length is still 0 here, so an unknown type yields an empty geometry and a size of 0.
    default: count = 0; break;
    }
    if (bytes_per_row) *bytes_per_row = row;
    if (rows) *rows = count;
}

std::uint32_t gdi_bitmap_size(std::uint8_t type, std::uint16_t width, std::uint16_t height) {
    std::uint32_t row = 0, rows = 0;
    gdi_bitmap_geometry(type, width, height, &row, &rows);
    return row * rows;
}

// The buffer must hold the full gdi_bitmap_size. Zero bytes mean white in the one-bit types, where
// 1 is black, but black in the grey and RGB types.
void gdi_bitmap_clear(void* buffer, std::uint8_t type, std::uint16_t width, std::uint16_t height) {
    if (buffer) std::memset(buffer, 0, gdi_bitmap_size(type, width, height));
}

void gdi_color_to_rgb(std::uint8_t type, std::uint32_t v, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b) {
    std::uint8_t cr = 0, cg = 0, cb = 0;
    switch (type) {
    case GDI_TYPE_MONO_VER:
    case GDI_TYPE_MONO_HOR:
    case GDI_TYPE_MONO_ALPHA:
        // The value is not masked: anything but 1 reads as white, including 2 and 3 of the two-bit
        // MONO_ALPHA.
        cr = cg = cb = v == 1 ? 0 : 255;
        break;
    case GDI_TYPE_GREY4_B:
    case GDI_TYPE_GREY4:
        cr = cg = cb = Scale(v & 0xF, 4);
        break;
    case GDI_TYPE_GREY2:
        cr = cg = cb = Scale(v & 0x3, 2);
        break;
    case GDI_TYPE_RGB332:
        cr = static_cast<std::uint8_t>(((v >> 5) & 7) * 255 / 7);
        cg = static_cast<std::uint8_t>(((v >> 2) & 7) * 255 / 7);
        cb = static_cast<std::uint8_t>((v & 3) * 255 / 3);
        break;
    case GDI_TYPE_RGB444_PACKED:
    case GDI_TYPE_RGB444:
    case GDI_TYPE_ARGB4444:
        cr = Scale((v >> 8) & 0xF, 4);
        cg = Scale((v >> 4) & 0xF, 4);
        cb = Scale(v & 0xF, 4);
        break;
    case GDI_TYPE_RGB888:
    case GDI_TYPE_ARGB8888:
        cr = static_cast<std::uint8_t>(v >> 16);
        cg = static_cast<std::uint8_t>(v >> 8);
        cb = static_cast<std::uint8_t>(v);
        break;
    case GDI_TYPE_RGB565:
        cr = Scale((v >> 11) & 0x1F, 5);
        cg = Scale((v >> 5) & 0x3F, 6);
        cb = Scale(v & 0x1F, 5);
        break;
    default:
        // GREY2_VER can be made from RGB but has no case for reading back, so it fails this
        // condition just as an out-of-range type does.
        HOST_CHECK(type != GDI_TYPE_GREY2_VER && type < GDI_TYPE_COUNT);
        break;
    }
    if (r) *r = cr;
    if (g) *g = cg;
    if (b) *b = cb;
}

// Alpha types come out opaque and an unknown type gives 0. The one-bit types switch at luminance
// 4096: grey 128 reaches it and becomes 0, white, while grey 127 has 4064 and becomes 1, black.
std::uint32_t gdi_rgb_to_color(std::uint8_t type, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    switch (type) {
    case GDI_TYPE_MONO_VER:
    case GDI_TYPE_MONO_HOR:
    case GDI_TYPE_MONO_ALPHA:
        // 1 is black, as gdi_color_to_rgb reads it: the darker half of the
        // grey scale.
        return ((10u * r + 19u * g + 3u * b) >> 12) ^ 1u;
    case GDI_TYPE_GREY2_VER:
    case GDI_TYPE_GREY2:
        return GreyLevel(r, g, b, 4);
    case GDI_TYPE_GREY4_B:
    case GDI_TYPE_GREY4:
        return GreyLevel(r, g, b, 16);
    case GDI_TYPE_RGB332:
        // Keeps the top 3, 3 and 2 bits: 0xFF, 0x80, 0x40 become 0xE0 | 0x10 | 0x01 = 0xF1.
        return (r & 0xE0u) | ((g >> 5u) << 2) | (b >> 6u);
    case GDI_TYPE_RGB444_PACKED:
    case GDI_TYPE_RGB444:
    case GDI_TYPE_ARGB4444: {
        // Rounds down, yet a 4-bit level survives the round trip: Scale turns n into 17 * n, and
        // 17 * n * 15 / 255 is n again.
        const std::uint32_t c = (r * 15u / 255u) << 8 | (g * 15u / 255u) << 4 | (b * 15u / 255u);
        return type == GDI_TYPE_ARGB4444 ? 0xF000u | c : c;
    }
    case GDI_TYPE_RGB888:
        return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
    case GDI_TYPE_ARGB8888:
        return 0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
    case GDI_TYPE_RGB565:
        return (r >> 3u) << 11 | (g >> 2u) << 5 | (b >> 3u);
    default:
        return 0;
    }
}

std::uint32_t gdi_color_count(std::uint8_t type) {
    const std::uint8_t bits = gdi_type_colour_bits(type);
    // Without the test an unknown type would count 1 << 0 = 1 colour.
    return bits == 0 ? 0 : 1u << bits;
}

std::uint32_t gdi_color_max(std::uint8_t type, std::uint32_t a, std::uint32_t b) { return PerComponent(type, a, b, true); }
std::uint32_t gdi_color_min(std::uint8_t type, std::uint32_t a, std::uint32_t b) { return PerComponent(type, a, b, false); }

std::uint32_t gdi_convert_colour(std::uint8_t from, std::uint32_t value, std::uint8_t to) {
    // These pairs skip the trip through RGB, which would make the alpha of a same-type value
    // opaque. For ARGB4444 to RGB444 the target's mask cuts the alpha off: 0x8ABC becomes 0xABC.
    if (from == to || (from == GDI_TYPE_ARGB4444 && to == GDI_TYPE_RGB444)) return value & gdi_type_value_mask(to);
    // A colour without alpha is opaque.
    if (from == GDI_TYPE_RGB444 && to == GDI_TYPE_ARGB4444) return 0xF000u | (value & 0x0FFFu);
    std::uint8_t r, g, b;
    gdi_color_to_rgb(from, value, &r, &g, &b);
    return gdi_rgb_to_color(to, r, g, b);
}

// Returns a new block from os_block_alloc, which *picture also points to, so the two share one
// buffer. On failure the result is null and *picture is left alone.
std::uint8_t* bitmap_hor_to_ver_1bit(GDI_PICTURE* picture, const std::uint8_t* bits, std::uint16_t width,
                                     std::uint16_t height) {
    if (!picture || !bits || width == 0 || height == 0) return nullptr;
    const std::uint32_t size = gdi_bitmap_size(GDI_TYPE_MONO_VER, width, height);
    auto* out = static_cast<std::uint8_t*>(os_block_alloc(size));
    if (!out) return nullptr;
    // The loop below sets bits but clears none, so the block must start at zero.
    std::memset(out, 0, size);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // The source bits run on without padding at the end of a row. With width 10, pixel (0,
            // 1) is bit 10, which is mask 0x20 of byte 1; the target keeps it in byte 0 as bit 1.
            const std::uint32_t i = y * width + x;
            if (bits[i / 8] & (0x80u >> (i % 8))) out[(y / 8) * width + x] |= static_cast<std::uint8_t>(1u << (y % 8));
        }
    *picture = GDI_PICTURE{out, 0, width, height};
    return out;
}
