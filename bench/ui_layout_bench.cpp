// Arranging a scrolling list: ListLayoutDyn over 50 rows of test widgets
// (measure, find the window, place the rows, append their border entries),
// beside the bare placement of the same 50 children one below the other in
// the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "SimConfig.h"
#include "border_api.h"
#include "layout.h"
#include "os_mem.h"
#include "test_widgets.h"
#include "uilayout.h"

namespace {

constexpr int kRows = 50;

struct List {
    UILAYOUT_ZONE grid{1, 0, 6, 1, 0, 0};  // six rows of one column
    UILAYOUT_RECORD record{260, 0, 0, 1, &grid};
    UILAYOUT_SET set{&record, 1, nullptr, 0};
    std::vector<void*> children;
    void* layout = nullptr;
    List() {
        os_block_init(os_block_set_table);
        os_heap_init();
        uilayout_set_install(&set);
        for (int i = 0; i < kRows; ++i) {
            auto* w = static_cast<TestWidget*>(test_widget_new(TestWidget_Class, static_cast<std::uint16_t>(i + 1), 0,
                                                               nullptr));
            w->reported_height = 16;
            children.push_back(w);
        }
        layout = ooc_new(&ListLayoutDyn_Class, nullptr, 1, 260);
    }
    ~List() {
        ooc_send0(layout, OOC_DELETE);
        for (void* w : children) ooc_send0(w, OOC_DELETE);
        uilayout_set_install(nullptr);
    }
};

List& TheList() {
    static List list;
    return list;
}

void BM_ListLayoutDyn(benchmark::State& state) {
    List& l = TheList();
    const LAYOUT_CHILDREN children{l.children.data(), static_cast<std::uint8_t>(l.children.size())};
    std::uint8_t focused = 0;
    for (auto _ : state) {
        BORDER_LIST borders{};
        LIST_SCROLL scroll{kRows - 1, 0, focused, 0, static_cast<std::uint8_t>(kRows)};
        const LAYOUT_ARRANGE_CONTEXT context{&borders, 0, &scroll};
        WIDGET_RECT area{0, 0, 128, 100};
        benchmark::DoNotOptimize(
            ooc_send(l.layout, LAYOUT_ARRANGE, ooc_ptr(&area), ooc_ptr(&context), ooc_ptr(&children)));
        border_list_clear(&borders);
        focused = static_cast<std::uint8_t>((focused + 7) % kRows);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = arranges of 50 rows");
}
BENCHMARK(BM_ListLayoutDyn);

// The baseline: each child placed once in its own row, no window search,
// no border entries.
void BM_BarePlacement(benchmark::State& state) {
    List& l = TheList();
    for (auto _ : state) {
        WIDGET_RECT row{0, 0, 128, 16};
        for (void* child : l.children) {
            WIDGET_RECT in = row, out = row;
            benchmark::DoNotOptimize(DrawableWidget_Place(child, &in, &out, 1, nullptr));
            row.y = static_cast<std::uint8_t>((row.y + 16) % 100);
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = 50 placements");
}
BENCHMARK(BM_BarePlacement);

}  // namespace

BENCHMARK_MAIN();
