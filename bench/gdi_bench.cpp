// The graphics library's rates: a full-screen fill beside a memset of the
// same 32,768 bytes, a full-screen pixmap beside a memcpy of them, glyphs
// drawn through gdi_text, and LCD flushes that reach the display port.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimDisplayPort.h"
#include "gdi.h"

namespace {

void FontsOnce() {
    static const bool loaded = [] {
        SimConfigSetProperty("rundir", R740_RUN_DIR "/");
        return font_load_all() > 0;
    }();
    (void)loaded;
}

void BM_FillRectFullScreen(benchmark::State& state) {
    GDI_CONTEXT ctx = gdi_default_context;
    std::uint16_t colour = 0;
    for (auto _ : state) {
        ctx.fg = ++colour & 0x0FFF;
        gdi_fillrect(&gdi_lcd_disp, &ctx, 0, 0, 128, 128);
        benchmark::DoNotOptimize(gdi_lcd_disp.pixels[GDI_LCD_BYTES - 1]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * GDI_LCD_BYTES));
}
BENCHMARK(BM_FillRectFullScreen);

// The baseline: the bytes of the screen buffer set by memset.
void BM_MemsetScreen(benchmark::State& state) {
    int value = 0;
    for (auto _ : state) {
        std::memset(gdi_lcd_disp.pixels, ++value & 0xFF, GDI_LCD_BYTES);
        benchmark::DoNotOptimize(gdi_lcd_disp.pixels[GDI_LCD_BYTES - 1]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * GDI_LCD_BYTES));
}
BENCHMARK(BM_MemsetScreen);

// A 128 x 128 RGB444 pixmap drawn over the whole screen, copied or with its
// background-coloured pixels left out (every eighth pixel is one).
void BM_PixmapFullScreen(benchmark::State& state) {
    std::vector<std::uint8_t> pixels(GDI_LCD_BYTES);
    for (std::size_t i = 0; i < pixels.size(); i += 2) {
        const std::uint32_t v = (i / 2) % 8 == 0 ? 0x0FFu : static_cast<std::uint32_t>(i * 7) & 0x0FFFu;
        pixels[i] = static_cast<std::uint8_t>(v);
        pixels[i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    const GDI_PIXMAP pixmap{GDI_TYPE_RGB444, 128, 128, pixels.data()};
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.mode = static_cast<std::uint16_t>(state.range(0));
    for (auto _ : state) {
        gdi_pixmap(&gdi_lcd_disp, &ctx, &pixmap, 0, 0);
        benchmark::DoNotOptimize(gdi_lcd_disp.pixels[GDI_LCD_BYTES - 1]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * GDI_LCD_BYTES));
}
BENCHMARK(BM_PixmapFullScreen)->Arg(GDI_ATTRIB_COPY)->Arg(GDI_ATTRIB_TRANSPARENT);

// The baseline of the pixmap: the same bytes copied into the screen buffer.
void BM_MemcpyScreen(benchmark::State& state) {
    std::vector<std::uint8_t> pixels(GDI_LCD_BYTES, 0x5A);
    for (auto _ : state) {
        std::memcpy(gdi_lcd_disp.pixels, pixels.data(), GDI_LCD_BYTES);
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(gdi_lcd_disp.pixels[GDI_LCD_BYTES - 1]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * GDI_LCD_BYTES));
}
BENCHMARK(BM_MemcpyScreen);

// Glyphs a second through gdi_text, with painted cells (copy) and ink only
// (transparent).
void BM_TextGlyphs(benchmark::State& state) {
    FontsOnce();
    const gdi_font_record* font = nullptr;
    font_find_by_name("velto_12", "light", &font);
    const std::u16string text = u"The quick brown fox 0123";
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = 0x0000;
    ctx.bg = 0x0FFF;
    ctx.mode = static_cast<std::uint16_t>(state.range(0));
    const GDI_TEXT_STR run{font, reinterpret_cast<const std::uint16_t*>(text.data()), 0, 20, 0,
                           static_cast<std::uint16_t>(text.size()), GDI_TEXT_FLOW_LEFT_TO_RIGHT, 0};
    for (auto _ : state) benchmark::DoNotOptimize(gdi_text(&gdi_lcd_disp, &ctx, &run));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextGlyphs)->Arg(GDI_ATTRIB_COPY)->Arg(GDI_ATTRIB_TRANSPARENT_BG);

// Full-screen flushes, each with a changed pixel so that the display port
// takes the frame.
void BM_Flush(benchmark::State& state) {
    SimDisplayPortResetForTest();
    const std::uint32_t init[3] = {SIM_DISPLAY_INIT, 128, 128};
    SimDisplayPortWrite(0, sizeof init, init);
    GDI_CONTEXT ctx = gdi_default_context;
    std::uint16_t colour = 0;
    for (auto _ : state) {
        ctx.fg = ++colour & 0x0FFF;
        gdi_pixel(&gdi_lcd_disp, &ctx, 5, 5);
        gdi_lcd_flush_area(&gdi_lcd_disp, 0, 0, 128, 128, nullptr);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    SimDisplayPortResetForTest();
}
BENCHMARK(BM_Flush);

}  // namespace

BENCHMARK_MAIN();
