// The Java display: frames per second of a MIDlet whose canvas fills its
// zone and asks for the next frame at once (every frame through the Graphics
// natives, the repaint notification and the display bridge's copy and
// flush, the speed delay 0) beside bare gdi_fillrect and gdi_lcd_flush_area
// of the same rectangle; and MIDP drawString of 20 characters per second
// beside gdi_text of the same text in the same font. The MIDlets run as
// suites of the application manager in the Java task's loop, as the Java
// server runs them; the bare calls run on the same task.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "font.h"
#include "gdi.h"
#include "java_bench_support.h"
#include "java_display.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFramesPerIteration = 20;
constexpr int kStringsPerFrame = 50;
constexpr int kBareRounds = 200;
constexpr const char* kText = "Twenty characters ok";  // 20 characters

// Mode "fill": each frame fills the canvas in another colour; "text": each
// frame draws the text kStringsPerFrame times. Each paint asks for the next.
const char kMidlet[] = R"(
import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;

public class DisplayBench extends MIDlet {
    protected void startApp() {
        Display.getDisplay(this).setCurrent(new BenchCanvas("text".equals(getAppProperty("Mode"))));
    }
    protected void pauseApp() {
    }
    protected void destroyApp(boolean unconditional) {
    }
}

class BenchCanvas extends Canvas {
    private final boolean text;
    private int frame;

    BenchCanvas(boolean text) {
        this.text = text;
    }

    protected void paint(Graphics g) {
        frame++;
        if (text) {
            g.setColor(0x000000);
            for (int i = 0; i < 50; i++) {
                g.drawString("Twenty characters ok", 0, (i * 7) % 100, Graphics.TOP | Graphics.LEFT);
            }
        } else {
            g.setColor((frame & 1) != 0 ? 0xFF0000 : 0x0000FF);
            g.fillRect(0, 0, getWidth(), getHeight());
        }
        repaint();
    }
}
)";

std::string g_error;
double g_bare_seconds = 0;

// The bare calls on the canvas's rectangle, timed on this task.
void BareCalls(bool text) {
    GDI_DISPLAY* canvas = nullptr;
    java_display_canvas_get(JAVA_DISPLAY_HANDLE, &canvas);
    const gdi_font_record* font = nullptr;
    font_find_by_name("velto_16", "norm", &font);
    if (!canvas || !font) {
        g_error = "no canvas or font";
        return;
    }
    GDI_CONTEXT ctx = gdi_default_context;
    std::vector<std::uint16_t> chars(kText, kText + std::strlen(kText));
    const auto start = Clock::now();
    for (int i = 0; i < kBareRounds; ++i) {
        if (text) {
            ctx.mode = GDI_ATTRIB_TRANSPARENT_BG;
            const GDI_TEXT_STR run{font, chars.data(), 0, static_cast<std::int16_t>(13 + (i * 7) % 100), 0,
                                   static_cast<std::uint16_t>(chars.size()), GDI_TEXT_FLOW_LEFT_TO_RIGHT, 0};
            gdi_text(canvas, &ctx, &run);
        } else {
            ctx.fg = static_cast<std::uint16_t>((i & 1) ? 0xF00 : 0x00F);
            gdi_fillrect(canvas, &ctx, 0, 0, 128, 128);
            gdi_lcd_flush_area(&gdi_lcd_disp, 0, 0, 128, 128, nullptr);
        }
    }
    g_bare_seconds = std::chrono::duration<double>(Clock::now() - start).count();
}

void Configure() {
    static const bool once = [] {
        bench::java::Configure({JAVA_DISPLAY_BENCH_DATA, "DisplayBench", {}, java_display_repaint_count, {},
                                [] { return bench::java::BuildSuite(kMidlet); }});
        return true;
    }();
    (void)once;
}

void Midlet(benchmark::State& state, bool text) {
    Configure();
    std::uint64_t done = 0;
    if (!bench::java::MeasureMidlet(state, text ? "text" : "fill", kFramesPerIteration, "the MIDlet shows no frame",
                                    "the MIDlet stopped showing frames", &done))
        return;
    // The frames shown, at least the ones waited for.
    const double frames = static_cast<double>(done);
    if (text) {
        state.SetItemsProcessed(static_cast<std::int64_t>(frames * kStringsPerFrame));
        state.SetLabel("items = drawString of 20 characters, 50 a frame, each frame refreshed");
    } else {
        state.SetItemsProcessed(static_cast<std::int64_t>(frames));
        state.SetLabel("items = frames: fillRect of the 128 x 128 zone and refresh");
    }
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

void Bare(benchmark::State& state, bool text) {
    Configure();
    bench::java::StartKernelOnce();
    for (auto _ : state) {
        g_error.clear();
        if (!bench::java::RunOnJavaTask([text] { BareCalls(text); }) || !g_error.empty()) {
            state.SkipWithError(g_error.empty() ? "the Java task does not answer" : g_error.c_str());
            return;
        }
        state.SetIterationTime(g_bare_seconds);
    }
    state.SetItemsProcessed(state.iterations() * kBareRounds);
    state.SetLabel(text ? "items = gdi_text of the same 20 characters" : "items = gdi_fillrect and gdi_lcd_flush_area of 128 x 128");
}

void BM_BareFillAndFlush(benchmark::State& state) { Bare(state, false); }
void BM_MidletFillAndRefresh(benchmark::State& state) { Midlet(state, false); }
void BM_BareText(benchmark::State& state) { Bare(state, true); }
void BM_MidletDrawString(benchmark::State& state) { Midlet(state, true); }
BENCHMARK(BM_BareFillAndFlush)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MidletFillAndRefresh)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareText)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MidletDrawString)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
