// The image of the bitmap widgets: loaded from an encoded source (GIF and
// WBMP by the widgets' own converters into a frame with a 4-byte header,
// other formats by the image engine into a 16-bit bitmap) and advanced
// frame by frame.
#pragma once

#include <cstdint>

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
