// A windowed list of 1,000 items on the panel server of a phone task: focus
// moves down the list, each followed by a screen update cycle, beside update
// cycles alone (the list redrawn without a move) in the same run.
#include <benchmark/benchmark.h>

#include <atomic>

#include "bench_panel_task.h"
#include "pnl_list.h"
#include "test_widgets.h"
#include "uilayout.h"

namespace {

using bench::panel_task::kUi;
constexpr int kSteps = 50;  // moves (or bare updates) per iteration

// A panel with the list in zone 1 (the whole application area) on a grid of
// 8 rows; items are test widgets the list makes from its template.
constexpr std::uint16_t kPanelLayout = 400, kListLayout = 230;
const UILAYOUT_ZONE kZones[] = {{1, 1, 0, 0, 128, 128}};
const UILAYOUT_ZONE kGrid[] = {{1, 0, 8, 1, 0, 0}};
const UILAYOUT_RECORD kLayouts[] = {{kListLayout, 0, 0, 1, kGrid}, {kPanelLayout, 0, 0, 1, kZones}};
const UILAYOUT_SET kSet{kLayouts, 2, nullptr, 0};
const AttrWord kItemAttributes[] = {3, attr_short(ATTR_BORDER, 1), attr_short(ATTR_TRANSPARENT, 0)};
const PANEL_CHILD_ENTRY kItem{1, 0, &TestWidget_Class.base, 0, 0, kItemAttributes, nullptr, 0};
const AttrWord kListAttributes[] = {
    6, attr_long(LIST_ATTR_LAST_INDEX), 999, attr_short(LIST_ATTR_CACHE_SIZE, 2), attr_long(LIST_ATTR_TEMPLATE),
    reinterpret_cast<AttrWord>(&kItem)};
const PANEL_DEFINITION kListDefinition{nullptr, nullptr, kListLayout};
const PANEL_CHILD_ENTRY kChildren[] = {
    {1, 0, &ListPanel_Class.base, 1 | PANEL_ZONE_LAST, 0, kListAttributes, &kListDefinition, 0}};
const PANEL_DEFINITION kDefinition{kChildren, nullptr, kPanelLayout};

std::atomic<bool> g_moves{true};
host::Semaphore g_done(0, 1);
ListPanel* g_list = nullptr;

void UiTask() {
    auto* panel = bench::panel_task::Open(&kDefinition);
    g_list = static_cast<ListPanel*>(panel->children[0]);
    ooc_send(g_list, PM_PS_LIST_SHOWITEM, 0, 0, 0);  // the first window from the template
    bench::panel_task::Update();
    bench::panel_task::Serve(
        kSteps,
        [](int) {
            if (g_moves.load()) {
                // Down the list; back to the top at the end.
                if (g_list->focus >= g_list->last_index)
                    ooc_send(g_list, PM_PS_LIST_SHOWITEM, 0, 0, 0);
                else
                    ooc_send1(g_list, PM_PS_LIST_MOVE, 1);
            } else {
                CoreWidget_SetDirty(g_list, 1);
                PanelServer_relayout();
            }
        },
        g_done);
}

void StartOnce() { bench::panel_task::StartOnce(&kSet, UiTask); }

void Run(benchmark::State& state, bool moves) {
    StartOnce();
    g_moves.store(moves);
    for (auto _ : state) {
        bench::Request(kUi);
        g_done.wait();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.SetLabel(moves ? "items = moves, each with an update" : "items = update cycles");
}

void BM_ListMoveAndUpdate(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_ListMoveAndUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: update cycles of the same screen without a move.
void BM_ListUpdateOnly(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_ListUpdateOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
