// The panel server's screen update cycles a second on a phone task: a full
// update (relayout of a panel of 20 framed widgets, every border drawn, the
// flush one cycle later) and a partial one (one dirty widget redrawn and
// flushed), beside a bare flush of the whole display in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench_panel_task.h"
#include "colorscheme.h"
#include "test_widgets.h"
#include "uilayout.h"

namespace {

using bench::panel_task::kUi;
constexpr int kUpdates = 50;  // updates per iteration

// Twenty zones of 32 by 25 pixels, five rows of four.
struct Screen {
    UILAYOUT_ZONE zones[20];
    UILAYOUT_RECORD layout;
    UILAYOUT_SET set;
    PANEL_CHILD_ENTRY children[20];
    PANEL_DEFINITION definition;
    Screen() {
        for (int i = 0; i < 20; ++i) {
            zones[i] = UILAYOUT_ZONE{static_cast<std::uint16_t>(i + 1), 1, static_cast<std::uint8_t>(i % 4 * 32),
                                     static_cast<std::uint8_t>(i / 4 * 25), 25, 32};
            children[i] = PANEL_CHILD_ENTRY{static_cast<std::uint16_t>(i + 1), 0, &TestWidget_Class.base,
                                            static_cast<std::uint16_t>((i + 1) | (i == 19 ? PANEL_ZONE_LAST : 0)), 0,
                                            kFramed, nullptr, 0};
        }
        layout = UILAYOUT_RECORD{400, 0, 0, 20, zones};
        set = UILAYOUT_SET{&layout, 1, nullptr, 0};
        definition = PANEL_DEFINITION{children, nullptr, 400};
    }
    static constexpr AttrWord kFramed[] = {3, attr_short(ATTR_BORDER, 1), attr_short(ATTR_TRANSPARENT, 0)};
};
Screen g_screen;

std::atomic<bool> g_full{true};
host::Semaphore g_done(0, 1);
Panel* g_panel = nullptr;

void UiTask() {
    g_panel = bench::panel_task::Open(&g_screen.definition);
    MessageParser* s = PanelServer_get();
    bench::panel_task::Serve(
        kUpdates,
        [s](int i) {
            if (g_full.load()) {
                s->update_flags |= PS_UPDATE_RELAYOUT;
                s->relayout = 1;
            } else {
                CoreWidget_SetDirty(g_panel->children[i % 20], 1);
            }
        },
        g_done);
}

void StartOnce() { bench::panel_task::StartOnce(&g_screen.set, UiTask); }

void Run(benchmark::State& state, bool full) {
    StartOnce();
    g_full.store(full);
    for (auto _ : state) {
        bench::Request(kUi);
        g_done.wait();
    }
    state.SetItemsProcessed(state.iterations() * kUpdates);
    state.SetLabel("items = screen updates");
}

void BM_FullUpdate(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_FullUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PartialUpdate(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_PartialUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: a flush of the whole display alone.
void BM_BareFlush(benchmark::State& state) {
    StartOnce();
    for (auto _ : state) gdi_lcd_flush_area(&gdi_lcd_disp, 0, 0, 128, 128, nullptr);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = flushes");
}
BENCHMARK(BM_BareFlush);

}  // namespace
