// The pure steps of the Graphics natives, shared with their tests and the
// fuzz target: the composition rule, arc angles, the position of a rotated
// draw and the checks of pixel arrays.
#pragma once

#include <cstdint>

#include "gdi.h"

namespace eldric_ui {

// Java pixel formats of getPixels and drawPixels.
constexpr std::int32_t kFormat444 = 444;
constexpr std::int32_t kFormat4444 = 4444;

// The display type of a Java pixel format (0 for none).
std::uint8_t graphics_format_display_type(std::int32_t format);

// The composition rule of every shape: fixes the context's blend factor
// and mode for a target of the display type; false when nothing is to be
// drawn (blend factor 0 on a target without alpha).
bool graphics_compose(GDI_CONTEXT* ctx, std::uint8_t display_type);

// Arc angles as the shape natives hand them on: a negative arc turned
// round, one of a full turn or more 360, the start within 0..360.
void graphics_arc_normalise(std::int32_t* start, std::int32_t* arc);

// Where the first pixel of a w x h image lands for a draw at (x, y) with
// the rotation origin (ox, oy) and the rotation code.
void graphics_rotation_adjust(std::int32_t w, std::int32_t h, std::int32_t ox, std::int32_t oy, std::uint8_t code,
                              std::int32_t* x, std::int32_t* y);

// A rectangle of a pixel array of `length` elements read or written
// through getPixels / drawPixels: the array's display size and the
// rectangle's origin in it. False when the scan length is 0 or less, the
// size negative, or the rectangle (offset mod scan, offset / scan, w, h)
// does not lie inside the array.
struct PixelArrayRect {
    std::uint16_t width;   // the scan length
    std::uint16_t height;  // whole rows of the array (at most 32767)
    std::int16_t x;
    std::int16_t y;
};
bool graphics_pixel_rect(std::uint32_t length, std::int32_t offset, std::int32_t scan, std::int32_t w,
                         std::int32_t h, PixelArrayRect* out);

// What a pixel-array copy answers.
enum class PixelStatus { kOk, kIllegalArgument, kOutOfMemory };

// getPixels on plain memory: the rectangle (x, y, w, h) of the target into
// the array of `length` 16-bit pixels of the format at (offset mod scan,
// offset / scan), through a copy of the context (clipped by the array, not
// rotated).
PixelStatus graphics_get_pixels(const GDI_DISPLAY& target, GDI_CONTEXT ctx, std::uint8_t* array,
                                std::uint32_t length, std::int32_t offset, std::int32_t scan, std::int32_t x,
                                std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t format);
// drawPixels on plain memory: the array's rectangle onto the target at
// (x, y) moved by the rotation code of `manipulation`, through a copy of the
// context (clip and colours of the Graphics).
PixelStatus graphics_draw_pixels(GDI_DISPLAY* target, GDI_CONTEXT ctx, const std::uint8_t* array,
                                 std::uint32_t length, bool transparency, std::int32_t offset, std::int32_t scan,
                                 std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                 std::int32_t manipulation, std::int32_t format);

// A polygon's count against its two arrays: false when it reaches beyond
// either (a count of 0 or less draws nothing and is fine).
bool graphics_poly_count_ok(std::uint32_t xs_length, std::uint32_t ys_length, std::int32_t count);

}  // namespace eldric_ui
