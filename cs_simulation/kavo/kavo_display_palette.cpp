/*
 * Builds the 256-colour table of a display type and turns frames of 12-bit pixels into one-byte
 * RGB332 indexes, optionally enlarged and flipped. The colours of RGB332 are computed here; those
 * of other types come from a source set beforehand, with grey where there is none. The converters
 * read only the index of a palette entry, not its red, green and blue. Unscaled frames take a fast
 * path, scaled ones the per-pixel loop, and both must give the same bytes.
 */
#include "kavo_display_palette.h"

#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/fatal.h"
#include "uif.h"

namespace {

// Bits per pixel, indexed by display type.
constexpr std::uint8_t kTypeBits[] = {1, 2, 4, 8, 2, 1, 12, 4, 16, 16, 2};
constexpr std::uint8_t kTypeRgb332 = 3;

// Only the pointer is held, so the source record must outlive its use here.
std::atomic<const KavoDisplayColourSource*> g_source{nullptr};

}  // namespace

std::uint8_t kavo_display_type_bits(std::uint8_t type) {
    return type < sizeof kTypeBits ? kTypeBits[type] : 0;
}

void kavo_rgb332_expand(std::uint8_t colour, std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue) {
    const UifPaletteEntry e = uif_rgb332_entry(colour);
    if (red) *red = e.red;
    if (green) *green = e.green;
    if (blue) *blue = e.blue;
}

// Null takes the source away; palettes built afterwards are grey except for RGB332.
void kavo_display_colour_source_set(const KavoDisplayColourSource* source) { g_source.store(source); }

void kavo_display_palette_build(std::uint8_t type, KavoPaletteEntry* palette) {
    if (!HOST_CHECK(palette != nullptr)) return;
    std::uint8_t bits = kavo_display_type_bits(type);
    // A type deeper than 8 bits cannot be listed in full, so it gets the RGB332 table: type 6 has
    // 12 bits and is built as type 3 with 256 colours.
    if (bits > 8) {
        type = kTypeRgb332;
        bits = 8;
    }
    // An unknown type has 0 bits and needs its own case, since 1u << 0 would still give one
    // colour.
    const unsigned colours = bits == 0 ? 0 : 1u << bits;
    // Loaded once, so that a source set meanwhile cannot mix two sources in one palette.
    const KavoDisplayColourSource* source = g_source.load();
    for (unsigned i = 0; i < KAVO_PALETTE_ENTRIES; ++i) {
        KavoPaletteEntry& e = palette[i];
        // Each entry starts out naming itself, so converting with a freshly built palette leaves
        // the colour bytes unchanged.
        e.index = static_cast<std::uint16_t>(i);
        if (i < colours && type == kTypeRgb332) {
            kavo_rgb332_expand(static_cast<std::uint8_t>(i), &e.red, &e.green, &e.blue);
        } else if (i < colours && source && source->to_rgb) {
            source->to_rgb(type, i, &e.red, &e.green, &e.blue);
        } else {
            e.red = e.green = e.blue = KAVO_PALETTE_FILL_GREY;
        }
    }
}

void kavo_display_frame_convert_per_pixel(const void* source, std::uint8_t* destination, unsigned sx, unsigned sy,
                                          std::uint8_t format, unsigned width, unsigned height, const KavoPaletteEntry* palette,
                                          bool flip) {
    if (!HOST_CHECK(source != nullptr && destination != nullptr)) return;
    if (!HOST_CHECK(format == KAVO_FRAME_FORMAT_RGB444)) return;
    const auto* pixels = static_cast<const std::uint8_t*>(source);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * sx;
    for (unsigned i = 0; i < height; ++i) {
        for (unsigned j = 0; j < width; ++j) {
            const std::size_t at = (static_cast<std::size_t>(i) * width + j) * 2;
            const unsigned f = pixels[at] | (unsigned{pixels[at + 1]} << 8);
            // Keeps the top three bits of red and green and the top two of blue: 0xF80 gives 7 *
            // 32 + 4 * 4 + 0 = 240.
            unsigned e = ((f >> 9) & 7) * 32 + ((f >> 5) & 7) * 4 + ((f >> 2) & 3);
            if (palette) e = palette[e].index;
            for (unsigned k = 0; k < sy; ++k) {
                // Flipping counts output rows from the bottom: with height 2 and sy 2, source row
                // 0 fills rows 3 and 2.
                const std::size_t row = flip ? static_cast<std::size_t>(height) * sy - 1 - (k + sy * i) : k + sy * i;
                std::memset(destination + row * row_bytes + static_cast<std::size_t>(j) * sx, static_cast<int>(e & 0xFF),
                            sx);
            }
        }
    }
}

namespace {

// The colour byte of a 12-bit pixel from its bits 2 to 11.
constexpr unsigned Rgb332Of(unsigned word) {
    // The per-pixel converter and the SSE2 shifts repeat this mapping; change all three together.
    return ((word >> 9) & 7) * 32 + ((word >> 5) & 7) * 4 + ((word >> 2) & 3);
}

}  // namespace

void kavo_display_frame_convert(const void* source, std::uint8_t* destination, unsigned sx, unsigned sy,
                                std::uint8_t format, unsigned width, unsigned height, const KavoPaletteEntry* palette,
                                bool flip) {
    if (!HOST_CHECK(source != nullptr && destination != nullptr)) return;
    if (!HOST_CHECK(format == KAVO_FRAME_FORMAT_RGB444)) return;
    if (sx != 1 || sy != 1) {
        kavo_display_frame_convert_per_pixel(source, destination, sx, sy, format, width, height, palette, flip);
        return;
    }
    // A palette whose entries keep their own index changes no byte.
    bool identity = true;
    if (palette)
        for (unsigned i = 0; i < KAVO_PALETTE_ENTRIES && identity; ++i) identity = (palette[i].index & 0xFF) == i;
    // Otherwise the byte of each value of bits 2 to 11.
    std::uint8_t bytes[1024];
    // Indexed by the pixel without its two lowest bits, which RGB332 drops; k << 2 puts the bits
    // back in place.
    if (!identity)
        for (unsigned k = 0; k < 1024; ++k) bytes[k] = static_cast<std::uint8_t>(palette[Rgb332Of(k << 2)].index);
    const auto* pixels = static_cast<const std::uint8_t*>(source);
    for (unsigned i = 0; i < height; ++i) {
        const std::uint8_t* in = pixels + static_cast<std::size_t>(i) * width * 2;
        std::uint8_t* out = destination + static_cast<std::size_t>(flip ? height - 1 - i : i) * width;
        if (identity) {
            unsigned j = 0;
#if defined(__SSE2__)
            // Sixteen words at a time: bits 9-11, 5-7 and 2-3 moved into their
            // byte as Rgb332Of moves them.
            const __m128i high = _mm_set1_epi16(0xE0), middle = _mm_set1_epi16(0x1C), low = _mm_set1_epi16(0x03);
            // Stops before a block would pass the row's end; of 20 pixels, 16 go here and 4 to the
            // loop below.
            for (; j + 16 <= width; j += 16) {
                const auto at = reinterpret_cast<const __m128i*>(in + 2 * j);
                __m128i bytes8[2];
                for (int half = 0; half < 2; ++half) {
                    const __m128i f = _mm_loadu_si128(at + half);
                    bytes8[half] = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi16(f, 4), high),
                                                             _mm_and_si128(_mm_srli_epi16(f, 3), middle)),
                                                _mm_and_si128(_mm_srli_epi16(f, 2), low));
                }
                // Every word is at most 255 after masking, so the saturating pack changes no
                // value.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(bytes8[0], bytes8[1]));
            }
#endif
            for (; j < width; ++j) {
                const unsigned f = in[2 * j] | (unsigned{in[2 * j + 1]} << 8);
                out[j] = static_cast<std::uint8_t>(Rgb332Of(f));
            }
        } else {
            for (unsigned j = 0; j < width; ++j) {
                const unsigned f = in[2 * j] | (unsigned{in[2 * j + 1]} << 8);
                // The mask drops bits 12 to 15, keeping the index within the 1024 entries.
                out[j] = bytes[(f >> 2) & 0x3FF];
            }
        }
    }
}
