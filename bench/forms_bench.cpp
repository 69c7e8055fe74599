// XHTML forms: a form of 1,000 text controls registered (the page's
// initialize), its boxes built (every control's initial value set), every
// value changed through the form liaison and the form submitted by GET,
// beside the same for a form of 100 controls in the same run. Read the pair
// as controls per second: the control set finds a control's value by a
// linear search of its nodes, and the ratio shows whether that matters at
// the sizes pages have.
//
// And a page of 100 form controls of every kind, one of them a list of 254
// options, from its bytes to its first frame on the phone's device context
// (initialize, the form boxes with their skins, formatting, drawing),
// beside the same page with the controls' labels as plain text and no
// controls. Read the pair as a ratio: what the form boxes cost a page.
//
// The browser heap's budget is lifted: the boxes of the large form pass the
// phone's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "run_folder_fonts.h"
#include "rz_gdi_ujxdc.h"
#include "rz_mvc_view.h"
#include "rz_xhtml_formliaison.h"
#include "rzx_mem_ujx.h"
#include "xhtml_page_bench.h"

namespace {

using Lifted = bench::LiftedXhtmlHeap;

std::string FormPage(int controls) {
    std::string page = "<html><body><form action=\"submit.cgi\">";
    for (int i = 0; i < controls; ++i)
        page += "<input type=\"text\" name=\"f" + std::to_string(i) + "\" value=\"v" + std::to_string(i) + "\"/>";
    return page + "<input type=\"submit\" name=\"go\" value=\"Go\"/></form></body></html>";
}

RZ_Text_Abstract_t* Text(const char16_t* s) {
    RZ_Text_Length_t n = 0;
    while (s[n]) ++n;
    return RZ_Text_UCS2_New(const_cast<char16_t*>(s), n, RZ_TEXT_COPY);
}

// Registers, builds, sets and submits the form once; false when a step fails.
bool OneForm(const std::string& bytes, int controls) {
    const bench::XhtmlPage page = bench::XhtmlPageOpen(u"http://bench.test/form.html", bytes, 4);
    RZ_HED_DocumentRoot_t* root = page.root;
    RZ_XHTML_ContentHandler_t* handler = page.handler;
    RZ_HED_DocumentNode_t* node = page.node;
    bool ok = page.initialized;
    RZ_LMgr_Box_t* tree = nullptr;
    ok = ok && RZ_HED_DocumentNode_CallGetBoxTree(node, &tree) == RZ_STAT_SUCCESS && tree && handler->controlSet;
    if (ok) {
        auto* set = reinterpret_cast<RZ_XHTML_ControlSet_t*>(handler->controlSet);
        RZ_DOM_Node_t* first = RZ_XHTML_ControlSet_GetNode(set, 0);
        auto* liaison = reinterpret_cast<RZ_FBox_FormLiaison_t*>(RZ_XHTML_ContentHandler_GetFormLiaison(handler, first));
        const RZ_FBox_FormLiaison_Class_t* slots = RZ_FBox_FormLiaison_ClassOf(liaison);
        for (int i = 0; ok && i < controls; ++i) {
            RZ_Text_Abstract_t* value = Text(u"changed value");
            ok = value && slots->setStringValue(liaison, RZ_XHTML_ControlSet_GetNode(set, static_cast<RZ_Uint16>(i)),
                                                value) == RZ_STAT_SUCCESS;
            if (!ok && value) RZ_Object_Delete(value);
        }
        ok = ok && slots->submit(liaison, RZ_XHTML_ControlSet_GetNode(set, static_cast<RZ_Uint16>(controls))) ==
                       RZ_STAT_SUCCESS;
        ok = ok && hr::Loads(root).size() + (root->pendingRequest ? 1 : 0) == 1;
    }
    RZ_Object_Delete(root);
    return ok;
}

void BM_Forms_RegisterSetSubmit(benchmark::State& state) {
    Lifted lifted;
    const int controls = static_cast<int>(state.range(0));
    const std::string page = FormPage(controls);
    for (auto _ : state) {
        if (!OneForm(page, controls)) {
            state.SkipWithError("the form does not reach its submission");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * controls);
    state.SetLabel("controls per second in items_per_second");
}
BENCHMARK(BM_Forms_RegisterSetSubmit)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A page of 100 controls (`controls`) or of their labels alone: 30 text
// fields, 10 password fields, 10 text areas, 20 check boxes, 20 radio
// buttons in five groups, 5 lists of three options, one of 254 options in
// groups of 32, and three buttons, one line each.
std::string ControlsPage(bool controls) {
    std::string page = "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Controls"
                       "</title></head><body><form action=\"sent.cgi\">";
    auto line = [&](const std::string& label, const std::string& control) {
        page += "<p>" + label + " " + (controls ? control : std::string()) + "</p>";
    };
    for (int i = 0; i < 30; ++i)
        line("Field " + std::to_string(i), "<input type=\"text\" name=\"t" + std::to_string(i) + "\" value=\"v" +
                                               std::to_string(i) + "\"/>");
    for (int i = 0; i < 10; ++i) line("PIN " + std::to_string(i), "<input type=\"password\" name=\"p" + std::to_string(i) + "\"/>");
    for (int i = 0; i < 10; ++i)
        line("Note " + std::to_string(i), "<textarea name=\"n" + std::to_string(i) + "\" rows=\"2\">a note</textarea>");
    for (int i = 0; i < 20; ++i)
        line("Tick " + std::to_string(i), "<input type=\"checkbox\" name=\"c" + std::to_string(i) + "\"/>");
    for (int i = 0; i < 20; ++i)
        line("Pick " + std::to_string(i),
             "<input type=\"radio\" name=\"r" + std::to_string(i / 4) + "\" value=\"" + std::to_string(i) + "\"/>");
    for (int i = 0; i < 5; ++i)
        line("List " + std::to_string(i), "<select name=\"s" + std::to_string(i) +
                                              "\"><option>one</option><option>two</option><option>three</option></select>");
    std::string big = "<select name=\"big\">";
    for (int i = 0; i < 254; ++i) {
        if (i % 32 == 0) big += (i ? "</optgroup>" : "") + std::string("<optgroup label=\"Group ") + std::to_string(i / 32) + "\">";
        big += "<option value=\"" + std::to_string(i) + "\">Option " + std::to_string(i) + "</option>";
    }
    line("Long list", big + "</optgroup></select>");
    line("Buttons", "<input type=\"submit\" value=\"Send\"/><input type=\"reset\"/><input type=\"button\" value=\"More\"/>");
    return page + "</form></body></html>";
}

// One page from its bytes to its first frame; false when a step fails.
bool FirstFrame(const std::string& bytes) {
    auto* view = static_cast<RZ_MVC_View_t*>(RZ_Object_New(&RZ_MVC_View_Class, RZ_Word{0}));
    RZ_GDI_UJXDeviceContext_t* dc = view ? RZ_GDI_UJXDeviceContext_New() : nullptr;
    if (!dc) std::abort();
    RZ_MVC_View_SetDeviceContext(view, &dc->super);
    const bench::XhtmlPage page = bench::XhtmlPageOpen(u"http://bench.test/controls.html", bytes, 106);
    bool ok = page.initialized;
    RZ_LMgr_Box_t* tree = nullptr;
    ok = ok && RZ_HED_DocumentNode_CallGetBoxTree(page.node, &tree) == RZ_STAT_SUCCESS && tree;
    ok = ok && RZ_MVC_View_SetBoxTree(view, tree) == RZ_STAT_SUCCESS;
    ok = ok && RZ_MVC_View_Draw(view) == RZ_STAT_SUCCESS;
    RZ_MVC_View_SetBoxTree(view, nullptr);
    RZ_Object_Delete(view);
    RZ_Object_Delete(page.root);
    return ok;
}

// Arg 1: the page of controls; arg 0: its labels alone.
void BM_Forms_ControlsFirstFrame(benchmark::State& state) {
    bench::LoadRunFolderFonts();
    Lifted lifted;
    const std::string page = ControlsPage(state.range(0) != 0);
    for (auto _ : state) {
        if (!FirstFrame(page)) {
            state.SkipWithError("the page does not reach its first frame");
            break;
        }
    }
    state.SetLabel(state.range(0) ? "100 controls, a list of 254 options" : "the labels without controls");
}
BENCHMARK(BM_Forms_ControlsFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
