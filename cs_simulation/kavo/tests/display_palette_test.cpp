// The display's palettes and the frame conversion: the RGB 3:3:2 palette
// with its indices, the grey past a small type's colours, the pixels of the
// phone's 12-bit colours, scaling and flipping, and every colour as the
// display interface's colour table gives it.
#include <gtest/gtest.h>

#include <vector>

#include "gdi.h"
#include "kavo_display_palette.h"
#include "uif.h"

namespace {

// Wraps the GDI's own colour lookup as the source for the palette builder. The installed source
// outlives a single test, so both tests that set it put nullptr back at their end. The object is
// static, so the pointer stays valid meanwhile.
const KavoDisplayColourSource kGdi = {gdi_color_to_rgb};

// Lays each 16-bit pixel down low byte first, whatever the host's byte order: 0x0F00 becomes the
// bytes 00 0F.
std::vector<std::uint8_t> Frame(std::initializer_list<std::uint16_t> pixels) {
    std::vector<std::uint8_t> f;
    for (std::uint16_t p : pixels) {
        f.push_back(static_cast<std::uint8_t>(p));
        f.push_back(static_cast<std::uint8_t>(p >> 8));
    }
    return f;
}

TEST(DisplayPalette, TypesOfMoreThan8BitsGetTheRgb332Palette) {
    for (std::uint8_t type : {3, 6, 8, 9}) {
        SCOPED_TRACE(int(type));
        KavoPaletteEntry p[KAVO_PALETTE_ENTRIES];
        kavo_display_palette_build(type, p);
        for (unsigned i = 0; i < KAVO_PALETTE_ENTRIES; ++i) {
            const UifPaletteEntry e = kUifRgb332Palette[i];
            // In the built palette an entry's index equals its position; a palette with other
            // indices would change the converted bytes, as the moved one further down does.
            ASSERT_EQ(p[i].index, i);
            ASSERT_EQ(p[i].red, e.red);
            ASSERT_EQ(p[i].green, e.green);
            ASSERT_EQ(p[i].blue, e.blue);
        }
        EXPECT_EQ(p[0xFF].red, 255);
        EXPECT_EQ(p[0xFF].blue, 255);
        // 0xE0 is 111 000 00: full red with no green or blue.
        EXPECT_EQ(p[0xE0].red, 255);
        EXPECT_EQ(p[0xE0].green, 0);
    }
}

TEST(DisplayPalette, ASmallTypeFillsTheRestWithGrey) {
    kavo_display_colour_source_set(&kGdi);
    KavoPaletteEntry p[KAVO_PALETTE_ENTRIES];
    kavo_display_palette_build(4, p);  // 2 bits a pixel: 4 colours
    for (unsigned i = 0; i < 4; ++i) {
        std::uint8_t r, g, b;
        // The expected colours come straight from the function that kGdi wraps, so the builder
        // must pass type and index through unchanged.
        gdi_color_to_rgb(4, i, &r, &g, &b);
        EXPECT_EQ(p[i].red, r);
        EXPECT_EQ(p[i].green, g);
        EXPECT_EQ(p[i].blue, b);
    }
    for (unsigned i = 4; i < KAVO_PALETTE_ENTRIES; ++i) {
        ASSERT_EQ(p[i].red, 200);
        ASSERT_EQ(p[i].green, 200);
        ASSERT_EQ(p[i].blue, 200);
        ASSERT_EQ(p[i].index, i);
    }
    // Two colours fill entries 0 and 1, which makes entry 2 the first grey one.
    kavo_display_palette_build(0, p);  // monochrome: black and white
    EXPECT_EQ(p[2].red, 200);
    // With no source even the type's own colours turn grey: entry 0 of type 4 is now 200.
    kavo_display_colour_source_set(nullptr);
    kavo_display_palette_build(4, p);
    EXPECT_EQ(p[0].red, 200);
    kavo_display_palette_build(11, p);  // no such type: all grey
    EXPECT_EQ(p[0].green, 200);
}

TEST(DisplayPalette, PixelsToRgb332) {
    KavoPaletteEntry p[KAVO_PALETTE_ENTRIES];
    kavo_display_palette_build(8, p);
    const std::vector<std::uint8_t> frame = Frame({0x0FFF, 0x0F00, 0x000F, 0x00F0, 0x0000, 0x0555});
    // The filler 0x77 is none of the expected results, so a pixel left unwritten would show.
    std::vector<std::uint8_t> out(6, 0x77);
    kavo_display_frame_convert(frame.data(), out.data(), 1, 1, 8, 6, 1, p, false);
    // The top three bits of red and green and the top two of blue survive. 0x0555 has 0101 in each
    // colour, giving 010 010 01, which is 0x49.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xFF, 0xE0, 0x03, 0x1C, 0x00, 0x49}));
    // Every 12-bit colour as the display interface's table maps it.
    std::vector<std::uint8_t> all;
    for (unsigned c = 0; c < 4096; ++c) {
        all.push_back(static_cast<std::uint8_t>(c));
        all.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    std::vector<std::uint8_t> converted(4096);
    kavo_display_frame_convert(all.data(), converted.data(), 1, 1, 8, 64, 64, p, false);
    for (unsigned c = 0; c < 4096; ++c) {
        // Bits 11-9, 7-5 and 3-2 are kept; bits 8, 4, 1 and 0 are dropped. For 0xABC that is 101
        // 101 11, index 0xB7.
        const unsigned index = ((c >> 9) & 7) << 5 | ((c >> 5) & 7) << 2 | ((c >> 2) & 3);
        ASSERT_EQ(converted[c], kUifRgb332Palette[index].index) << c;
    }
    // Without a palette the colour byte itself.
    kavo_display_frame_convert(all.data(), converted.data(), 1, 1, 8, 64, 64, nullptr, false);
    EXPECT_EQ(converted[0xFFF], 0xFF);
}

TEST(DisplayPalette, ScaleFlipAndFormat) {
    // Two rows of two pixels: red green / blue white.
    const std::vector<std::uint8_t> frame = Frame({0x0F00, 0x00F0, 0x000F, 0x0FFF});
    // One output byte per pixel: 2 x 3 across and 2 x 2 down make 24 bytes.
    std::vector<std::uint8_t> out(2 * 2 * 3 * 2, 0);
    kavo_display_frame_convert(frame.data(), out.data(), 3, 2, 8, 2, 2, nullptr, false);
    const std::uint8_t R = 0xE0, G = 0x1C, B = 0x03, W = 0xFF;
    // Each pixel is repeated three times across, then the whole widened row is written twice.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{R, R, R, G, G, G, R, R, R, G, G, G, B, B, B, W, W, W, B, B, B, W, W, W}));
    kavo_display_frame_convert(frame.data(), out.data(), 3, 2, 8, 2, 2, nullptr, true);
    // The flip reverses the order of the rows only; within a row, left stays left.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{B, B, B, W, W, W, B, B, B, W, W, W, R, R, R, G, G, G, R, R, R, G, G, G}));
    // Another source format is refused.
    std::vector<std::uint8_t> untouched(4, 0x55);
    kavo_display_frame_convert(frame.data(), untouched.data(), 1, 1, 3, 2, 2, nullptr, false);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(4, 0x55));
}

// The conversion's row paths leave every byte as the per-pixel path does:
// every 16-bit word, with no palette, the display's own, and one that moves
// the indices (high bytes set), at every scale and flip.
TEST(DisplayPalette, RowPathsMatchThePerPixelPath) {
    // All 65536 words, so the four bits above the 12-bit colour are set in most of them and both
    // paths must treat those alike.
    std::vector<std::uint8_t> words;
    for (unsigned c = 0; c < 65536; ++c) {
        words.push_back(static_cast<std::uint8_t>(c));
        words.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    kavo_display_colour_source_set(&kGdi);
    KavoPaletteEntry own[KAVO_PALETTE_ENTRIES], moved[KAVO_PALETTE_ENTRIES];
    kavo_display_palette_build(8, own);
    kavo_display_palette_build(8, moved);
    // Entry 0 gets 0x12FF and entry 255 gets 0x1200. The order is reversed, and the high byte does
    // not fit the one-byte output, so both paths must reduce it the same way.
    for (unsigned i = 0; i < KAVO_PALETTE_ENTRIES; ++i) moved[i].index = static_cast<std::uint16_t>(0x1200 + 255 - i);
    struct Shape {
        unsigned width, height, sx, sy;
    };
    // The 256 x 256 shape takes every word once; the odd widths 7, 21 and 5 leave a remainder in
    // any path that handles pixels in even groups.
    for (const Shape& shape : {Shape{256, 256, 1, 1}, Shape{7, 9, 1, 1}, Shape{21, 5, 1, 1}, Shape{16, 8, 3, 2}, Shape{5, 3, 1, 2}})
        for (const KavoPaletteEntry* palette : {static_cast<const KavoPaletteEntry*>(nullptr),
                                                static_cast<const KavoPaletteEntry*>(own),
                                                static_cast<const KavoPaletteEntry*>(moved)})
            for (bool flip : {false, true}) {
                const std::size_t size = std::size_t{shape.width} * shape.sx * shape.height * shape.sy;
                // Equal filler in both buffers makes a byte written by only one path stand out,
                // unless its value happens to be 0x5A.
                std::vector<std::uint8_t> fast(size, 0x5A), reference(size, 0x5A);
                // The offset is in bytes, two per word. The large shape needs the whole table; the
                // small ones start at word 40001 (0x9C41), where the top four bits are set, and
                // use at most 128 words.
                const std::uint8_t* first = words.data() + (shape.width == 256 ? 0 : 2 * 40001);
                kavo_display_frame_convert(first, fast.data(), shape.sx, shape.sy, 8, shape.width,
                                           shape.height, palette, flip);
                kavo_display_frame_convert_per_pixel(first, reference.data(), shape.sx, shape.sy, 8,
                                                     shape.width, shape.height, palette, flip);
                EXPECT_EQ(fast, reference) << shape.width << " x " << shape.height << " scale " << shape.sx << " x "
                                           << shape.sy << " palette " << (palette == own     ? "own"
                                                                          : palette == moved ? "moved"
                                                                                             : "none")
                                           << " flip " << flip;
            }
    kavo_display_colour_source_set(nullptr);
}

TEST(DisplayPalette, Rgb332Expand) {
    std::uint8_t r, g, b;
    kavo_rgb332_expand(0xFF, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 255);
    kavo_rgb332_expand(0x49, &r, &g, &b);  // 010 010 01
    // Each field is scaled in place against its own maximum, 224 for red and green and 192 for
    // blue, and the division truncates: red is 64 * 255 / 224 = 72, blue 64 * 255 / 192 = 85.
    EXPECT_EQ(r, 0x40 * 255 / 224);
    EXPECT_EQ(g, 2 * 32 * 255 / 224);
    EXPECT_EQ(b, 64 * 255 / 192);
}

}  // namespace
