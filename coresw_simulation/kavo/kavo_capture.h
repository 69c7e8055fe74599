// Test aids on the phone's display: a frame bitmap written as a 24-bit BMP
// file, and the regression test log ("ART Log") that captures the display
// into numbered pictures, compares each with a reference picture and
// writes a text log and an HTML report.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A frame bitmap: pixel formats 0 (1 bit, bytes of eight pixels stacked
// down a column), 1 (2 bits, four pixels down a column), 3 (8 bits, RGB
// 3-3-2), 6 (12 bits in pairs of three bytes, even width) and 8 (16-bit
// little-endian words, RGB 4-4-4).
struct KavoFrameBitmap {
    const std::uint8_t* pixels;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t format;
};

// Writes the bitmap to `file` (replaced): false when the file cannot be
// opened or the format (or an odd width in format 6) cannot be read.
bool kavo_lcd_bmp_write(const KavoFrameBitmap* bitmap, const char* file);
// The display's frame bitmap of the graphics library.
KavoFrameBitmap kavo_display_bitmap();

// Log commands.
constexpr std::uint8_t KAVO_ART_START = 0;
constexpr std::uint8_t KAVO_ART_STOP = 1;
constexpr std::uint8_t KAVO_ART_CAPTURE = 3;
constexpr std::uint8_t KAVO_ART_GROUP = 4;
constexpr std::uint8_t KAVO_ART_CASE = 5;
constexpr std::uint8_t KAVO_ART_COMMENT = 6;
constexpr unsigned KAVO_ART_ERRORS_LISTED = 200;

void kavo_art_log(std::uint8_t command);
void kavo_art_macro_copy(std::FILE* macro, std::FILE* html);
// A picture's checksum: the CRC-32 of the whole file, -1 for a file that
// cannot be read.
std::int64_t kavo_art_checksum(const char* file);
// Test hook: the log back to its state at load (closed, never started).
void kavo_art_reset_for_test();

// The test buttons' capture and log commands on the display.
void kavo_capture_buttons_install();
