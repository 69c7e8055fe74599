// The bitmap widgets' image converters: GIF frames into 8-bit pixels
// (RGB 3-3-2), WBMP and 1-bit BMP pictures into vertical 1-bit pixmaps, other
// formats through the image engine into 16-bit display bitmaps, and the draw
// of a visible part of such a bitmap.
//
// Every decoder takes the length of its source and fails on a read past it.
#pragma once

#include <cstdint>

#include "bmpdefs.h"
#include "gdi.h"

// What a decode of a whole source keeps for the next decodes of the same
// source: that every image and block of it decoded (src null: nothing
// kept), its frame count and its loop count.
struct GIF_RESUME {
    const std::uint8_t* src;
    std::uint32_t size;
    std::uint16_t frames;
    std::uint16_t loop_count;
};

// Decodes the GIF and writes frame `wanted` (from 0) into out->pBitmap (the
// caller's block of the frame size, pre-filled with 0xFF). 1 on success.
// With `resume`, a decode of the source the record was kept for (the same
// bytes at the same address) reads only up to the wanted frame and skips
// the images before it; any other decode with a bitmap keeps the record
// when the whole source decoded. The frame, the record's fields and the
// answer are those of a decode without it.
int gif_decode(const std::uint8_t* src, std::uint32_t size, GIF_PUBLIC* out, std::uint16_t wanted,
               GIF_RESUME* resume = nullptr);
// The frame size of the GIF, or 0 when it cannot be decoded.
std::uint16_t gif_frame_size(const std::uint8_t* src, std::uint32_t size);

// The frame size of a WBMP: 0 for a type other than 0, a dimension of 0, a
// number beyond 16 bits or a frame beyond 16 bits.
std::uint16_t wbmp_size(const std::uint8_t* src, std::uint32_t size);
// Decodes a WBMP into out->pBitmap (a block of wbmp_size bytes). 1 on success.
int wbmp_decode(const std::uint8_t* src, std::uint32_t size, GIF_PUBLIC* out);
// 1 when the bytes after the WBMP header hold width * height / 8 bytes.
int wbmp_fits(const std::uint8_t* data, std::uint32_t length);

// Converts a 1-bit BMP file into the vertical 1-bit layout in `bitmap` (of
// `bitmap_size` bytes: width * ((height + 7) / 8) are needed). 1 on success.
int bmp_mono_decode(std::uint8_t* bitmap, std::uint32_t bitmap_size, const std::uint8_t* bmp, std::uint32_t size,
                    std::uint16_t* width, std::uint16_t* height);

// Detects the image through the image engine; rec->recognised 1 when it did.
void image_detect(IMAGE_DETECT_REC* rec, const std::uint8_t* src, std::uint32_t size);
// A width x height bitmap of pixmap type 8 (a phone memory block) that the
// image engine filled from the source, or null.
std::uint8_t* image_convert(const std::uint8_t* src, std::uint32_t size, std::uint16_t width, std::uint16_t height,
                            std::uint32_t detector_kind);

// Draws the visible part of a converted bitmap on the display.
void bitmap_draw(GDI_DISPLAY* disp, const BITMAP_DRAW_REC* rec);

// Frame `index` of an animation set, and a pixmap description of it (of
// pixmap type `type`).
std::uint8_t* anim_frame(const ANIM_SET* set, std::uint32_t index);
void anim_frame_pixmap(GDI_PIXMAP* pixmap, const ANIM_SET* set, std::uint32_t index, std::uint8_t type);
