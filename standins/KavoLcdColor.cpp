#include "KavoLcdColor.h"

#include <mutex>

namespace {
std::mutex g_lock;
unsigned long g_count = 0;
KavoFrameRenderCall g_last{};
}  // namespace

int kavo_lcd_frame_render(const void* source, std::int32_t first_column, std::int32_t first_row, std::int32_t width,
                          std::int32_t height, std::int32_t target_column, std::int32_t target_row,
                          std::uint32_t flag) {
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_count;
    g_last = KavoFrameRenderCall{source, {first_column, first_row, width, height, target_column, target_row}, flag};
    return 1;
}

unsigned long kavo_lcd_frame_render_count() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_count;
}

KavoFrameRenderCall kavo_lcd_frame_render_last() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_last;
}
