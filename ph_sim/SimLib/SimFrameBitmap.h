// The display frame bitmap: the last frame of the phone's display as the
// phone wrote it, converted into a 24-bit bottom-up colour image for the
// emulator window and into the compact copy that the UI process receives.
#pragma once

#include <cstddef>
#include <cstdint>

struct SimFrameBitmap;

// Depth 1 and 8: one byte per pixel; depth 12: one 16-bit little-endian word
// per pixel (4 bits each of red, green, blue). Null when memory is short.
SimFrameBitmap* SimFrameBitmapCreate(std::uint32_t width, std::uint32_t height, std::uint16_t depth);
void SimFrameBitmapDestroy(SimFrameBitmap* frame);
// 1 when the geometry matches and the raw bytes equal the stored frame.
int SimFrameBitmapEquals(const SimFrameBitmap* frame, std::uint32_t width, std::uint32_t height,
                         std::uint16_t depth, const void* raw);
// Copies the raw frame (RawSize bytes) and converts it (depth 12: when its
// image is next read).
void SimFrameBitmapStore(SimFrameBitmap* frame, const void* raw);

std::uint32_t SimFrameBitmapWidth(const SimFrameBitmap* frame);
std::uint32_t SimFrameBitmapHeight(const SimFrameBitmap* frame);
std::uint16_t SimFrameBitmapDepth(const SimFrameBitmap* frame);
const std::uint8_t* SimFrameBitmapRaw(const SimFrameBitmap* frame);
std::size_t SimFrameBitmapRawSize(const SimFrameBitmap* frame);
// width x height x 3 bytes: blue, green, red; rows bottom to top.
const std::uint8_t* SimFrameBitmapColourImage(const SimFrameBitmap* frame);
// The colour image behind its 32-byte image header.
const std::uint8_t* SimFrameBitmapImageBuffer(const SimFrameBitmap* frame);
// Depth 1: the raw frame; depth 8: the frame column by column; depth 12: the
// image header and the first bytes of the colour image.
const std::uint8_t* SimFrameBitmapCompact(const SimFrameBitmap* frame);
std::size_t SimFrameBitmapCompactSize(const SimFrameBitmap* frame);
