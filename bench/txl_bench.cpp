// The text layout engine's rates, each beside gdi_text drawing the same
// characters in the same run (read them as ratios): characters formatted
// and drawn by a grouped number view and by a password view, labels of
// mixed scripts laid out and drawn by a static view, and caret steps
// through a mixed text in an editing view.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "SimConfig.h"
#include "gdi.h"
#include "os_mem.h"
#include "txl.h"

namespace {

// The static initializer runs on the first call only, so the block pools, the heap and the fonts
// are set up once per process however often a benchmark is run. Each benchmark here calls this
// before it makes a source or a view. The order inside matters too: memory first, then the two
// properties, then the font load, and the lookup by name last.
const gdi_font_record* Font() {
    static const gdi_font_record* font = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        SimConfigSetProperty("rundir", R740_RUN_DIR "/");
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        font_load_all();
        const gdi_font_record* f = nullptr;
        font_find_by_name("velto_12", "light", &f);
        return f;
    }();
    return font;
}

// The source is asked for four units more than the text holds, so the 11 digits of kNumber ask for
// 15. The characters go in one by one through the source's own operation. The caller owns the
// result and ends it with txl_source_destroy.
txl_source* Source(const std::u16string& text) {
    txl_source* s = txl_source_new(static_cast<std::int32_t>(text.size()) + 4);
    for (char16_t c : text) s->ops->insert_advance(s, c);
    return s;
}

// Works on a copy, so gdi_default_context keeps its values. The plain runs and the views that draw
// share these settings, which keeps their rates comparable.
GDI_CONTEXT Context() {
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = 0x0000;
    ctx.bg = 0x0FFF;
    ctx.mode = GDI_ATTRIB_TRANSPARENT;
    return ctx;
}

// The baseline: the characters drawn as one run by gdi_text.
void DrawPlain(benchmark::State& state, const std::vector<std::u16string>& texts, bool count_texts) {
    const gdi_font_record* font = Font();
    const GDI_CONTEXT ctx = Context();
    std::int64_t chars = 0;
    // Summed before the timed loop, so counting costs the measurement nothing.
    for (const auto& t : texts) chars += static_cast<std::int64_t>(t.size());
    for (auto _ : state) {
        for (const auto& t : texts) {
            // The run points into the string without copying, so texts must outlive the call. Its
            // length field has 16 bits; the longest text here has 500 units.
            const GDI_TEXT_STR run{font, reinterpret_cast<const std::uint16_t*>(t.data()), 0, 20, 0,
                                   static_cast<std::uint16_t>(t.size()), GDI_TEXT_FLOW_LEFT_TO_RIGHT, 0};
            benchmark::DoNotOptimize(gdi_text(&gdi_lcd_disp, &ctx, &run));
        }
    }
    // The unit has to match the view benchmark set beside it: an iteration over Labels() counts 20
    // texts, one over kNumber 11 characters.
    state.SetItemsProcessed(state.iterations() * (count_texts ? static_cast<std::int64_t>(texts.size()) : chars));
    state.SetLabel(count_texts ? "items = texts" : "items = characters");
}

const std::u16string kNumber = u"15557654321";
const std::u16string kSecret = u"secret password 1234";

void BM_GdiTextNumber(benchmark::State& state) { DrawPlain(state, {kNumber}, false); }
BENCHMARK(BM_GdiTextNumber);

void BM_NumberViewGrouped(benchmark::State& state) {
    const gdi_font_record* font = Font();
    txl_source* s = Source(kNumber);
    const txl_geometry g{3, 60, 0};
    txl_view* v = txl_view_new_number(font, 0, s, &g, 0);
    v->text->ops->control(v->text, 10, 1, nullptr);
    const GDI_CONTEXT ctx = Context();
    for (auto _ : state) {
        // Marks the text as changed from its start before each layout, since the same unchanged
        // number is laid out in every iteration and all its characters are counted as items.
        v->text->ops->set_changed_from(v->text, 0);
        txl_view_layout(v, 0);
        benchmark::DoNotOptimize(txl_view_draw(v, &gdi_lcd_disp, &ctx, 10, 10, 45));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kNumber.size()));
    state.SetLabel("items = characters");
    // The view goes before the source it was made over.
    txl_view_destroy(v);
    txl_source_destroy(s);
}
BENCHMARK(BM_NumberViewGrouped);

void BM_GdiTextPassword(benchmark::State& state) { DrawPlain(state, {kSecret}, false); }
BENCHMARK(BM_GdiTextPassword);

void BM_PasswordView(benchmark::State& state) {
    const gdi_font_record* font = Font();
    txl_source* s = Source(kSecret);
    const txl_geometry g{2, 100, 0};
    txl_view* v = txl_view_new_password(font, 0, s, &g, 0);
    const GDI_CONTEXT ctx = Context();
    for (auto _ : state) {
        v->text->ops->set_changed_from(v->text, 0);
        txl_view_layout(v, 0);
        benchmark::DoNotOptimize(txl_view_draw(v, &gdi_lcd_disp, &ctx, 10, 10, 30));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSecret.size()));
    state.SetLabel("items = characters");
    txl_view_destroy(v);
    txl_source_destroy(s);
}
BENCHMARK(BM_PasswordView);

std::vector<std::u16string> Labels() {
    const std::u16string words[] = {u"Menu",       u"\u05E9\u05DC\u05D5\u05DD", u"Options 2",
                                    u"\u0628\u064A\u062A 12", u"\u0E01\u0E32\u0E23",   u"Back",
                                    u"Call 555",   u"\u05D0\u05D1 ab",        u"Select"};
    std::vector<std::u16string> out;
    // Odd entries join two words: i = 1 gives the word at 1, a space and "Back" from (1 + 4) % 9 =
    // 5. Entries 18 and 19 repeat 0 and 1, so 18 of the 20 labels differ.
    for (int i = 0; i < 20; ++i) out.push_back(words[i % 9] + (i % 2 ? u" " + words[(i + 4) % 9] : u""));
    return out;
}

void BM_GdiTextLabels(benchmark::State& state) { DrawPlain(state, Labels(), true); }
BENCHMARK(BM_GdiTextLabels);

void BM_StaticViewLabels(benchmark::State& state) {
    const gdi_font_record* font = Font();
    std::vector<txl_source*> sources;
    for (const auto& l : Labels()) sources.push_back(Source(l));
    const txl_geometry g{0, 100, 14};
    // Made without a source; the loop hands this one view each label's source in turn, so creating
    // views is not timed.
    txl_view* v = txl_view_new_static(font, 0, nullptr, &g, 3);
    txl_view_control(v, 16, 1, const_cast<char16_t*>(u"..."));
    const GDI_CONTEXT ctx = Context();
    for (auto _ : state) {
        for (txl_source* s : sources) {
            txl_view_control(v, 7, 0, s);
            txl_view_layout(v, 0);
            benchmark::DoNotOptimize(txl_view_draw(v, &gdi_lcd_disp, &ctx, 10, 10, 14));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sources.size()));
    state.SetLabel("items = texts");
    txl_view_destroy(v);
    for (txl_source* s : sources) txl_source_destroy(s);
}
BENCHMARK(BM_StaticViewLabels);

std::u16string MixedText() {
    const std::u16string part = u"abc \u05D0\u05D1\u05D2 12 \u0628\u064A\u062A def, ";
    std::u16string text;
    while (text.size() < 500) text += part;
    text.resize(500);
    return text;
}

void BM_GdiTextMixed(benchmark::State& state) { DrawPlain(state, {MixedText()}, false); }
BENCHMARK(BM_GdiTextMixed);

void BM_EditingCaretSteps(benchmark::State& state) {
    const gdi_font_record* font = Font();
    const std::u16string text = MixedText();
    txl_source* s = Source(text);
    const txl_geometry g{0, 110, 60};
    txl_view* v = txl_view_new_editing(font, 0, s, &g, 0);
    txl_text* t = v->text;
    t->ops->seek(t, 0);
    txl_view_layout(v, 0);
    std::int64_t steps = 0;
    for (auto _ : state) {
        // A result of 0 sends the caret back to the start, so the loop can run for any number of
        // iterations. Such a pass still counts as one step, and nothing is drawn in this loop.
        if (txl_view_control(v, 21, 43, nullptr) == 0) {
            t->ops->seek(t, 0);
        }
        txl_view_layout(v, 0);
        ++steps;
    }
    state.SetItemsProcessed(steps);
    state.SetLabel("items = caret steps");
    txl_view_destroy(v);
    txl_source_destroy(s);
}
BENCHMARK(BM_EditingCaretSteps);

}  // namespace

// Stands outside the unnamed namespace because it defines main. Benchmarks run in the order
// registered, so each gdi_text baseline comes just before its view.
BENCHMARK_MAIN();
