// Typing on a running UI task, the way a key really goes: the keyboard
// server's indication, the panel server, the editor panel with the Latin
// letter method (sentence case, at most 160 characters), the editor widget
// and its editing view, and the panel server's flush to the display. Beside
// it, in the same run, bare update cycles of the same panel server: an
// event the UI task takes and an update cycle with nothing to draw.
//
// A batch of keys types two letters by multi-tap and deletes them again
// with the clear key (4 4 3 3 clear clear: "H", "He", then empty), so the
// text never fills; each batch waits until the display has been flushed
// with the text empty again after it held text. Every wait is bounded and
// event-driven: rounds through the UI task, then ticks of the phone's time.
// The input panels' key time-out and cursor blink run for a minute, so that
// no expiry comes between the keys of a batch and an idle cycle draws
// nothing.
//
// The phone runs in a child process (as the scenarios of the UI tests do)
// with the benchmarks inside its driving task; the whole run must end
// within the harness's time-out (90 s). Read the counter key_over_cycle:
// the time of a key (press and release) over that of a bare update cycle.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "dialog_harness.h"
#include "im_modes.h"
#include "im_multitap.h"
#include "kbd_server.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "tasks.h"
#include "text.h"
#include "text_entry_app.h"

namespace {

constexpr std::uint16_t kClear = 0xE004;
constexpr std::uint16_t kBatch[] = {'4', '4', '3', '3', kClear, kClear};
constexpr int kKeysPerBatch = static_cast<int>(std::size(kBatch));
// Bare update cycles per round of the baseline: as many as a batch has keys.
constexpr int kCyclesPerRound = kKeysPerBatch;

// ---- Seen in the UI task after each flush ----

// Flushes with the editor empty that followed one with text in it: each is
// a batch typed, drawn and deleted again.
std::atomic<unsigned long> g_emptied{0};
bool g_had_text = false;  // UI task only

void OnFlush(int, int, int, int) {
    if (text_entry::Length() != 0) {
        g_had_text = true;
    } else if (g_had_text) {
        g_had_text = false;
        g_emptied.fetch_add(1);
    }
}

// ---- The driving task ----

// One batch of keys from the keyboard server, then the wait for its last
// flush; false when it never came.
bool TypeBatch() {
    const unsigned long before = g_emptied.load();
    for (std::uint16_t key : kBatch) {
        kbd_server_key_event(key, 1);
        kbd_server_key_event(key, 0);
    }
    return dialog_test::SettleUntil([before] { return g_emptied.load() > before; }, 1);
}

// Bare update cycles: events the UI task takes and drops, each followed by
// its idle update; false when they never all ran.
bool BareCycles() {
    const unsigned long before = PanelServer_cycle_count();
    for (int i = 0; i < kCyclesPerRound; ++i) {
        if (ui_event_post(UI_EVENT_IGNORED) != 1) return false;
    }
    return dialog_test::SettleUntil(
        [before] { return PanelServer_cycle_count() >= before + static_cast<unsigned long>(kCyclesPerRound); }, 1);
}

// What the application and the service probe keep grows with each key:
// dropped between measured spans.
void Forget() {
    text_entry::ClearNotes();
    service_recorder::reset();
}

template <class F>
double SecondsOf(F work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Keys to the flush and bare update cycles, alternating in each iteration.
void BM_KeysBesideBareCycles(benchmark::State& state) {
    double keys = 0, cycles = 0;
    for (auto _ : state) {
        bool typed = false, cycled = false;
        keys += SecondsOf([&] { typed = TypeBatch(); });
        cycles += SecondsOf([&] { cycled = BareCycles(); });
        if (!typed || !cycled) {
            state.SkipWithError(typed ? "the update cycles did not run" : "a batch never came back to empty");
            return;
        }
        state.PauseTiming();
        Forget();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["keys_per_s"] = n * kKeysPerBatch / keys;
    state.counters["cycles_per_s"] = n * kCyclesPerRound / cycles;
    state.counters["key_over_cycle"] = (keys / kKeysPerBatch) / (cycles / kCyclesPerRound);
    state.SetItemsProcessed(state.iterations() * kKeysPerBatch);
    state.SetLabel("items = keys");
}
BENCHMARK(BM_KeysBesideBareCycles)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Each side alone, for its own rate.
void BM_KeysToTheFlush(benchmark::State& state) {
    for (auto _ : state) {
        if (!TypeBatch()) {
            state.SkipWithError("a batch never came back to empty");
            return;
        }
        state.PauseTiming();
        Forget();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeysPerBatch);
    state.SetLabel("items = keys");
}
BENCHMARK(BM_KeysToTheFlush)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareUpdateCycles(benchmark::State& state) {
    for (auto _ : state) {
        if (!BareCycles()) {
            state.SkipWithError("the update cycles did not run");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCyclesPerRound);
    state.SetLabel("items = update cycles");
}
BENCHMARK(BM_BareUpdateCycles)->Unit(benchmark::kMicrosecond)->UseRealTime();

// In the driving task: the editor panel opened as the typing tests open it
// (editor type 1, user interface language 35, case mode 2, maximum 160),
// one batch to check the path, the benchmarks, then the panel closed.
void Benchmarks() {
    dialog_test::InUi([] { text_current_language = 35; });
    text_entry::Open({{0xC049, 1}, {0xC04A, 160}, {0xC04D, 2}});
    if (::testing::Test::HasFatalFailure()) return;
    dialog_test::InUi([] {
        g_had_text = false;
        PanelServer_flush_hook_set(OnFlush);
    });
    if (!TypeBatch()) {
        std::fprintf(stderr, "text_entry_task_bench: the first batch never came back to empty\n");
        ADD_FAILURE() << "no batch typed";
    } else {
        Forget();
        benchmark::RunSpecifiedBenchmarks();
    }
    dialog_test::InUi([] { PanelServer_flush_hook_set(nullptr); });
    text_entry::Close();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (std::uint16_t t : {MT_TIMER_KEY, MT_TIMER_CLEAR, MT_TIMER_HASH, MT_TIMER_BLINK, MT_TIMER_REPEAT, MT_TIMER_ACCEL})
        im_modes_set_timer_period(t, 60000);
    service_recorder::reset();
    dialog_test::Run(Benchmarks);
    benchmark::Shutdown();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}
