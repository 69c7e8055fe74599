// XHTML forms: a form of 1,000 text controls registered (the page's
// initialize), its boxes built (every control's initial value set), every
// value changed through the form liaison and the form submitted by GET,
// beside the same for a form of 100 controls in the same run. Read the pair
// as controls per second: the control set finds a control's value by a
// linear search of its nodes, and the ratio shows whether that matters at
// the sizes pages have. The browser heap's budget is lifted: the boxes of
// the large form pass the phone's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "FormBoxes.h"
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

}  // namespace
