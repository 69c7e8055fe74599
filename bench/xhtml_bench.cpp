// XHTML pages: a 20 KB XHTML body (headings, paragraphs with inline
// elements and style attributes, lists, a bordered table, a style element)
// from the response to its first rendered frame (conversion, DOM tree,
// initialize, box tree, formatting and rendering on the phone's device
// context), beside libxml2's htmlReadMemory of the same bytes in the same
// run. Read the pair as a ratio; the goal is a page under 20 ms. The
// page's teardown is timed apart (FirstFrameAndTeardown20K times both). The
// browser heap's budget is lifted: the page's boxes pass the phone's.
#include <benchmark/benchmark.h>


#include <cstdlib>
#include <cstring>
#include <string>

#include "run_folder_fonts.h"
#include "libxml2_html_peer.h"
#include "rz_gdi_ujxdc.h"
#include "rz_mvc_view.h"
#include "SimConfig.h"
#include "font.h"
#include "rz_xhtml_contenthandler.h"
#include "rzx_mem_ujx.h"
#include "xhtml_page_bench.h"

namespace {

using bench::LoadRunFolderFonts;

using Lifted = bench::LiftedXhtmlHeap;
std::string Body() {
    std::string page =
        "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Bench</title>"
        "<style>h2 { color: #800000 } .n { font-style: italic } td { border: 1px solid black }</style></head><body>";
    for (int s = 0; page.size() < 19000; ++s) {
        page += "<h2>Section " + std::to_string(s) + "</h2><p class=\"n\">Some text with <b>bold</b> and <i>italic</i> "
                "words, <span style=\"color: blue\">a coloured span</span> and more words to wrap.</p>"
                "<ul><li>first item</li><li>second item</li></ul>";
        if (s % 3 == 0)
            page += "<table><tr><td>a</td><td colspan=\"2\">b c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr>"
                    "</table>";
    }
    page += "</body></html>";
    return page;
}

const std::string& ThePage() {
    static const std::string page = Body();
    return page;
}

// One page from its bytes to its first frame; false when a step fails. The
// page is torn down after the frame, outside the timing when a state is
// given (the frame is what is measured), and the text measures remembered
// for it are forgotten.
bool FirstFrame(const std::string& bytes, benchmark::State* state = nullptr) {
    auto* view = static_cast<RZ_MVC_View_t*>(RZ_Object_New(&RZ_MVC_View_Class, RZ_Word{0}));
    RZ_GDI_UJXDeviceContext_t* dc = view ? RZ_GDI_UJXDeviceContext_New() : nullptr;
    if (!dc) std::abort();
    RZ_MVC_View_SetDeviceContext(view, &dc->super);
    const bench::XhtmlPage page = bench::XhtmlPageOpen(u"http://bench.test/page.html", bytes, 106);
    RZ_HED_DocumentRoot_t* root = page.root;
    RZ_HED_DocumentNode_t* node = page.node;
    bool ok = page.initialized;
    RZ_LMgr_Box_t* tree = nullptr;
    ok = ok && RZ_HED_DocumentNode_CallGetBoxTree(node, &tree) == RZ_STAT_SUCCESS && tree;
    ok = ok && RZ_MVC_View_SetBoxTree(view, tree) == RZ_STAT_SUCCESS;
    ok = ok && RZ_MVC_View_Draw(view) == RZ_STAT_SUCCESS;
    if (state) state->PauseTiming();
    RZ_MVC_View_SetBoxTree(view, nullptr);
    RZ_Object_Delete(view);
    RZ_Object_Delete(root);
    // Every page starts without the text measures of the one before.
    RZ_GDI_UJXText_ForgetMeasures();
    if (state) state->ResumeTiming();
    return ok;
}

// Teardown of the page outside the timing: bytes to first frame.
void BM_Xhtml_FirstFrame20K(benchmark::State& state) {
    LoadRunFolderFonts();
    Lifted lifted;
    const std::string& page = ThePage();
    for (auto _ : state) {
        if (!FirstFrame(page, &state)) {
            state.SkipWithError("the page does not reach its first frame");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_Xhtml_FirstFrame20K)->Unit(benchmark::kMillisecond);

// The same with the page's teardown inside the timing.
void BM_Xhtml_FirstFrameAndTeardown20K(benchmark::State& state) {
    LoadRunFolderFonts();
    Lifted lifted;
    const std::string& page = ThePage();
    for (auto _ : state) {
        if (!FirstFrame(page)) {
            state.SkipWithError("the page does not reach its first frame");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_Xhtml_FirstFrameAndTeardown20K)->Unit(benchmark::kMillisecond);

void BM_Libxml2HtmlReadMemory20K(benchmark::State& state) { bench::Libxml2HtmlReadMemory(state, ThePage()); }
BENCHMARK(BM_Libxml2HtmlReadMemory20K)->Unit(benchmark::kMillisecond);

}  // namespace
