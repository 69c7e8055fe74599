// The layout manager on the phone's device context: a page of 1,000 text
// boxes of 60 characters formatted for the first time (the tree built
// anew, outside the timing), the same tree formatted again, and, in the
// same run, the same texts measured directly through the text layout
// engine, once each with the page's width, as the device context's fit
// does (the layout measures and fits each text several times: whole, for
// its split, for its white space, and each piece again). Read the formatting against the measuring as a ratio. The browser
// heap's budget is lifted: a page of this size is far beyond the phone's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_folder_fonts.h"
#include "rz_gdi_ujxdc.h"
#include "rz_mvc_view.h"
#include "browser_heap_lift.h"
#include "SimConfig.h"
#include "font.h"
#include "os_mem.h"
#include "rz_lmgr.h"
#include "rzx_mem_ujx.h"
#include "txl.h"

namespace {

constexpr int kTexts = 1000;
constexpr int kLength = 60;

using bench::LoadRunFolderFonts;

// Words of two to nine letters with spaces, 60 characters a text.
std::vector<std::u16string> Texts() {
    std::vector<std::u16string> texts;
    unsigned seed = 4711;
    for (int i = 0; i < kTexts; ++i) {
        std::u16string t;
        while (t.size() < kLength) {
            seed = seed * 1103515245u + 12345u;
            const std::size_t word = 2 + (seed >> 16) % 8;
            for (std::size_t k = 0; k < word && t.size() < kLength; ++k)
                t.push_back(static_cast<char16_t>(u'a' + (seed >> (k + 3)) % 26));
            if (t.size() < kLength) t.push_back(u' ');
        }
        texts.push_back(t);
    }
    return texts;
}

const std::vector<std::u16string>& TheTexts() {
    static const std::vector<std::u16string> texts = Texts();
    return texts;
}

using Lifted = bench::LiftedBrowserHeap;

RZ_LMgr_Box_t* TextBox(const std::u16string& s) {
    auto* chars = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((s.size() + 1) * sizeof(RZ_Ucs2)));
    if (!chars) std::abort();
    for (std::size_t i = 0; i < s.size(); ++i) chars[i] = s[i];
    chars[s.size()] = 0;
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(chars, static_cast<RZ_Text_Length_t>(s.size()), RZ_TEXT_TAKE_OWNERSHIP);
    RZ_LMgr_TextBox_t* box = text ? RZ_LMgr_TextBox_New(0, text) : nullptr;
    if (!box) std::abort();
    return &box->super.super.super;
}

// The page's width: three displays wide, so that its some 830 lines stay
// within the 16-bit document coordinates (on the display's own width they
// would be 2,500 lines, 32,000 pixels and more).
constexpr RZ_Int16 kPageWidth = 3 * 124;

// The browser's view (on the phone's device context) and the block flow of
// the texts that it shows.
struct PageView {
    RZ_MVC_View_t* view = nullptr;
    RZ_LMgr_Box_t* flow = nullptr;
};

PageView Page() {
    PageView page;
    page.view = static_cast<RZ_MVC_View_t*>(RZ_Object_New(&RZ_MVC_View_Class, RZ_Word{0}));
    RZ_GDI_UJXDeviceContext_t* dc = page.view ? RZ_GDI_UJXDeviceContext_New() : nullptr;
    RZ_LMgr_BidiFlowBox_t* flow = dc ? RZ_LMgr_BidiFlowBox_New(0) : nullptr;
    if (!flow) std::abort();
    RZ_MVC_View_SetDeviceContext(page.view, &dc->super);
    RZ_GDI_Rectangle_t area = *RZ_GDI_DeviceContext_GetDisplayBounds(&dc->super);
    area.width = kPageWidth;
    RZ_MVC_View_SetDisplayBounds(page.view, &area);
    page.flow = reinterpret_cast<RZ_LMgr_Box_t*>(flow);
    RZ_LMgr_Box_SetProperty(page.flow, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(RZ_CSS_KW_BLOCK));
    for (const std::u16string& t : TheTexts())
        RZ_LMgr_ContainerBox_AddChild(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(flow), TextBox(t));
    return page;
}

// Shows (and so formats) the flow in the view.
RZ_Status_t Format(const PageView& page) { return RZ_MVC_View_SetBoxTree(page.view, page.flow); }

void Delete(PageView& page) {
    RZ_Object_Delete(page.view);  // gives the flow back
    RZ_Object_Delete(page.flow);
    page = PageView{};
}

void Report(benchmark::State& state, const PageView& page) {
    RZ_LMgr_Size_t size{};
    RZ_LMgr_RootBox_GetExtents(page.view->rootBox, &size);
    state.counters["page_height"] = size.height;
    // Text boxes and the pieces they were broken into.
    state.counters["boxes"] = RZ_LMgr_ContainerBox_GetChildCount(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(page.flow));
    state.SetItemsProcessed(state.iterations() * kTexts);
    state.SetLabel("items = text boxes");
}

void BM_Layout_FirstFormatting1000Texts(benchmark::State& state) {
    LoadRunFolderFonts();
    Lifted lifted;
    PageView last;
    for (auto _ : state) {
        state.PauseTiming();
        if (last.view) Delete(last);
        last = Page();
        state.ResumeTiming();
        if (Format(last) != RZ_STAT_SUCCESS) {
            state.SkipWithError("the page does not format");
            break;
        }
    }
    if (last.view) {
        Report(state, last);
        Delete(last);
    }
}
BENCHMARK(BM_Layout_FirstFormatting1000Texts)->Unit(benchmark::kMillisecond);

void BM_Layout_SecondFormatting1000Texts(benchmark::State& state) {
    LoadRunFolderFonts();
    Lifted lifted;
    PageView page = Page();
    if (Format(page) != RZ_STAT_SUCCESS) state.SkipWithError("the page does not format");
    for (auto _ : state) {
        if (Format(page) != RZ_STAT_SUCCESS) {
            state.SkipWithError("the page does not format again");
            break;
        }
    }
    Report(state, page);
    Delete(page);
}
BENCHMARK(BM_Layout_SecondFormatting1000Texts)->Unit(benchmark::kMillisecond);

// The baseline: each text laid out once by a view of the engine over it in
// the page's font, fitted to the page's width.
void BM_Txl_Measure1000Texts(benchmark::State& state) {
    LoadRunFolderFonts();
    const gdi_font_record* font = nullptr;
    if (font_find_by_name("velto_12", "light", &font) == FONT_NOT_FOUND) {
        state.SkipWithError("no font");
        return;
    }
    std::int64_t fitted = 0;
    for (auto _ : state) {
        for (const std::u16string& t : TheTexts()) {
            txl_source* model = txl_line_list_new(-static_cast<std::int32_t>(t.size()));
            for (std::size_t i = 0; i < t.size(); ++i) model->chars[i + 1] = t[i];
            model->chars[t.size() + 1] = 0;
            model->length = static_cast<std::uint16_t>(t.size());
            std::uint16_t value = 0;
            model->ops->position(model, TXL_SRC_POS_SET_CHANGED, &value);
            value = 1;
            model->ops->position(model, TXL_SRC_POS_SET, &value);
            txl_text* view = txl_view_new(font, 0, model, -1);
            txl_view_prepare(view);
            txl_line_fit fit{};
            txl_view_fit(view, kPageWidth, &fit);
            fitted += fit.count;
            txl_view_release(view);
            model->ops->destroy(model);
        }
    }
    benchmark::DoNotOptimize(fitted);
    state.SetItemsProcessed(state.iterations() * kTexts);
    state.SetLabel("items = texts");
}
BENCHMARK(BM_Txl_Measure1000Texts)->Unit(benchmark::kMillisecond);

}  // namespace
