// The colour display's picture for the PC side: a 256-entry palette per
// display type and the conversion of the phone's frame buffer (display type
// 8: 16-bit pixels, low byte first, 12-bit RGB 4:4:4) into one byte a pixel
// in RGB 3:3:2 form. The RGB 3:3:2 colours are the display interface's one
// table (uif.h).
#pragma once

#include <cstdint>

// A palette entry as the PC side reads it: 6 bytes.
struct KavoPaletteEntry {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t unused;  // never written
    std::uint16_t index;  // the entry's own index, host byte order
};
static_assert(sizeof(KavoPaletteEntry) == 6);
constexpr unsigned KAVO_PALETTE_ENTRIES = 256;
// The grey of the entries past a type's colours.
constexpr std::uint8_t KAVO_PALETTE_FILL_GREY = 200;
// The source format of the phone's frame buffer.
constexpr std::uint8_t KAVO_FRAME_FORMAT_RGB444 = 8;

// Bits a pixel of display type `type` (0 for a type the display does not
// know).
std::uint8_t kavo_display_type_bits(std::uint8_t type);

// The 8-bit red, green and blue of an RGB 3:3:2 colour byte.
void kavo_rgb332_expand(std::uint8_t colour, std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue);

// The graphics library's colours of the display types of up to 8 bits but
// RGB 3:3:2, installed at start-up (the graphics library lies above the
// display simulation). Without one those types' entries are all grey.
struct KavoDisplayColourSource {
    void (*to_rgb)(std::uint8_t type, std::uint32_t colour, std::uint8_t* red, std::uint8_t* green,
                   std::uint8_t* blue);
};
void kavo_display_colour_source_set(const KavoDisplayColourSource* source);

// Fills the 256 entries for display type `type`: a type of more than 8 bits a
// pixel gets the RGB 3:3:2 palette; entry i of the type's colours gets the
// colour and index i; the entries past them grey 200 and their own index.
void kavo_display_palette_build(std::uint8_t type, KavoPaletteEntry* palette);

// Converts a frame of `width` x `height` 16-bit pixels (format 8) into bytes
// of RGB 3:3:2 (through the palette's index when one is given), each pixel
// written as an sx x sy block into rows of width x sx bytes; `flip` turns the
// picture upside down. Other source formats are refused (nothing written).
void kavo_display_frame_convert(const void* source, std::uint8_t* destination, unsigned sx, unsigned sy,
                                std::uint8_t format, unsigned width, unsigned height, const KavoPaletteEntry* palette,
                                bool flip);
// The same conversion pixel by pixel, for every scale: the general path,
// which the conversion's row paths match byte for byte.
void kavo_display_frame_convert_per_pixel(const void* source, std::uint8_t* destination, unsigned sx, unsigned sy,
                                          std::uint8_t format, unsigned width, unsigned height,
                                          const KavoPaletteEntry* palette, bool flip);
