// The image of the bitmap widgets: loaded from an encoded source (GIF and
// WBMP by the widgets' own converters into a frame with a 4-byte header,
// other formats by the image engine into a 16-bit bitmap) and advanced
// frame by frame.
#pragma once

#include <cstdint>

#include "font.h"
#include "gdi.h"
#include "gifconv.h"
#include "ui_types.h"

struct BitmapImage {
    std::uint8_t* buffer;         // owned; null: no image
    const std::uint8_t* source;   // not owned
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t loop_count;
    std::uint16_t frame_count;
    std::uint16_t frame_size;     // own formats: the frame's size in bytes
    std::uint8_t kind;            // BITMAP_FORMAT_*
    std::uint8_t own;             // 1: the buffer starts with the frame header
    GIF_RESUME gif_resume;        // GIF: kept by the load's decode for the next frames
};

// Frees the old image and loads the source of `encoded` bytes; false when
// the source is null, unrecognised or cannot be decoded (no image then).
bool bitmap_image_load(BitmapImage* image, const std::uint8_t* source, std::uint32_t encoded);
void bitmap_image_free(BitmapImage* image);
// The frame delay of the frame header in hundredths of a second.
std::uint16_t bitmap_image_delay(const BitmapImage* image);

// The next frame of an animation: frame + 1, wrapping to 0 after the last,
// where a loop count other than 0 ends the animation after that many loops.
// Decodes the frame (a failure drops the image) and answers true while the
// animation goes on.
bool bitmap_image_advance(BitmapImage* image, std::uint16_t* frame, std::uint16_t* loops_done,
                          std::uint16_t loop_count, std::uint16_t frame_count, std::uint32_t encoded);

// A value of the attribute lists replaces a decoded one only when it is
// not 0 (creators leave them 0 when they let the decoder tell).
template <class T>
void bitmap_take_if_set(OocWord value, T* field) {
    if (value != 0 && value != ATTR_MISSING) *field = static_cast<T>(value);
}

// The font of the fallback text: the FontSpec of 0x3007 when set, else of
// 0x3006; "velto_12" in "light" when it is missing or cannot be resolved.
const gdi_font_record* bitmap_text_font(OocWord first_spec, OocWord second_spec);

// The fallback text on one line through OutDev, cut with "...": measured
// in the rectangle, then drawn into the measured one. False without OutDev.
struct BITMAP_TEXT_LINE {
    const std::uint16_t* text;  // empty or null: one space
    std::uint32_t alignment;
    std::uint8_t cursor;
    GDI_CONTEXT* ctx;
    const gdi_font_record* font;
};
bool bitmap_text_line(const BITMAP_TEXT_LINE& line, const WIDGET_RECT& rect, WIDGET_RECT* measured);
