// Typing: keys through the Latin letter method (key handler, case
// formatter, editor text model) and the editing view's layout and drawing,
// beside the bare baseline of the same characters inserted straight into
// the editor and drawn by the same view, in the same run. The ratio of the
// two rates is the cost of the method's key path. The whole way of a key on
// a running UI task, to the flush, is measured by text_entry_task_bench.
#include <benchmark/benchmark.h>

#include <cstring>

#include "SimConfig.h"
#include "font.h"
#include "gdi.h"
#include "im_roman.h"
#include "os_mem.h"
#include "panel.h"
#include "text.h"
#include "txl.h"
#include "wgt_editor.h"

namespace {

struct Editor {
    CoreWidget* panel = nullptr;
    CoreWidget* input = nullptr;
    VEWidget* editor = nullptr;
    AbstrIM* im = nullptr;
    std::uint16_t layout = 0;

    Editor() {
        static bool ready = [] {
            os_block_init(os_block_set_table);
            os_heap_init();
            SimConfigSetProperty("rundir", R740_RUN_DIR "/");
            SimConfigSetProperty("language_pack", "mos_data.ppm");
            font_load_all();
            text_current_language = 35;
            return true;
        }();
        (void)ready;
        panel = static_cast<CoreWidget*>(ooc_new(&CoreWidget_Class.base, nullptr, 1, 0));
        input = static_cast<CoreWidget*>(ooc_new(&CoreWidget_Class.base, nullptr, 2, 0));
        input->parent = panel;
        ooc_send2(panel, WGT_SET_ATTRIBUTE, ATTR_EDIT_MAXIMUM, 160);
        ooc_send2(panel, WGT_SET_ATTRIBUTE, ATTR_EDIT_MODE, 2);
        const PANEL_CHILD_ENTRY e{5, 0, &VEWidget_Class.base, 3, 0, nullptr, nullptr, 0};
        editor = static_cast<VEWidget*>(ooc_new(&VEWidget_Class.base, nullptr, ooc_ptr(&e), 0));
        editor->core.parent = panel;
        ooc_send0(editor, VE_LOAD_ATTRIBUTES);
        const PANEL_CHILD_ENTRY m{1, 0, &RomanIM_Class.base, 4, 0, nullptr, nullptr, ooc_ptr(&layout)};
        const PANEL_CREATION c{nullptr, input, 0, 0, 0};
        im = static_cast<AbstrIM*>(ooc_new(&RomanIM_Class.base, nullptr, ooc_ptr(&m), ooc_ptr(&c)));
        im->base.core.parent = input;
        ooc_send1(editor, VE_FORWARD, ooc_ptr(im));
        ooc_send0(im, IM_ACTIVATE);
    }
    ~Editor() {
        ooc_send0(im, OOC_DELETE);
        ooc_send0(editor, OOC_DELETE);
        ooc_send0(input, OOC_DELETE);
        ooc_send0(panel, OOC_DELETE);
    }
    void Key(std::uint16_t code, std::uint8_t type) {
        const IM_KEY_RECORD r{0, 0, code};
        ooc_send(im, WGT_KEY, ooc_ptr(&r), 0, type);
    }
};

const WIDGET_RECT kArea{0, 20, 128, 60};

void BM_KeysThroughTheMethod(benchmark::State& state) {
    Editor e;
    const char keys[] = "4433555";
    int typed = 0;
    for (auto _ : state) {
        const std::uint16_t k = static_cast<std::uint16_t>(keys[typed % 7]);
        e.Key(k, KEY_EV_PRESS);
        e.Key(k, KEY_EV_RELEASE);
        ooc_send1(e.im, IM_COMMAND, MT_TIMER_KEY);
        ooc_send1(e.im, WGT_DRAW, ooc_ptr(&kArea));
        if (++typed % 150 == 0) ooc_send0(e.im, IM_CLEAR);
    }
    state.SetItemsProcessed(typed);
}

void BM_BareInsertAndDraw(benchmark::State& state) {
    Editor e;
    const gdi_font_record* font = nullptr;
    font_find_by_name("velto_16", "norm", &font);
    const txl_geometry g{3, kArea.width, kArea.height};
    txl_view* view = txl_view_new_editing(font, 1, e.editor->buffer, &g, 8);
    const char16_t text[] = u"ghdjkll";
    int typed = 0;
    for (auto _ : state) {
        const txl_char c = text[typed % 7];
        ooc_send2(e.editor, VE_EDIT, VE_OP_INSERT, ooc_ptr(&c));
        txl_view_layout(view, 0);
        txl_view_draw(view, &gdi_lcd_disp, &gdi_default_context, kArea.x, kArea.y, kArea.height);
        if (++typed % 150 == 0) ooc_send0(e.editor, VE_CLEAR);
    }
    txl_view_destroy(view);
    state.SetItemsProcessed(typed);
}

BENCHMARK(BM_KeysThroughTheMethod);
BENCHMARK(BM_BareInsertAndDraw);

}  // namespace

BENCHMARK_MAIN();
