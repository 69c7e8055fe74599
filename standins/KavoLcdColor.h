// Stand-in for the colour LCD simulation's frame conversion, which the
// graphics library's LCD flush calls. Calls are recorded for tests.
#pragma once

#include <cstdint>

// Converts the screen buffer (`source`, 128 x 128 pixels of 12 bits) into
// the refresh message's pixels from the origin to (width, height); only
// width and height are used. Returns 1.
int kavo_lcd_frame_render(const void* source, std::int32_t first_column, std::int32_t first_row, std::int32_t width,
                          std::int32_t height, std::int32_t target_column, std::int32_t target_row,
                          std::uint32_t flag);

// ---- Test view ----
struct KavoFrameRenderCall {
    const void* source;
    std::int32_t args[6];
    std::uint32_t flag;
};
unsigned long kavo_lcd_frame_render_count();
KavoFrameRenderCall kavo_lcd_frame_render_last();
