// The CSS engine: a page of 500 elements styled against 300 author rules
// (every element's box given the matching rules; each rule's selector and
// block are read once, at its first match, and matched and applied from
// that form afterwards), beside one parse of the same sheet into the rule
// list in the same run. Read the styling against the parse as a ratio; the
// goal is at most 20. The browser heap's budget is lifted: a page of this
// size is beyond the phone's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser_heap_lift.h"
#include "rz_css_processor.h"
#include "rz_htmlp_parser.h"
#include "rz_lmgr_container.h"
#include "rz_xhtml_entityset.h"
#include "rzx_mem_ujx.h"

namespace {

constexpr int kElements = 500;
constexpr int kRules = 300;

// The budget lifted, the browser's dictionaries registered.
struct Lifted : bench::LiftedBrowserHeap {
    Lifted() { RZ_WBXML_Dictionary_registerBrowserDictionaries(); }
};

// Sections of a heading, paragraphs with spans and links, and lists: 500
// elements with classes and ids from small sets.
std::string Page() {
    std::string page = "<html><body>";
    int elements = 2;
    for (int s = 0; elements < kElements; ++s) {
        page += "<div class=\"c" + std::to_string(s % 7) + "\" id=\"i" + std::to_string(s) + "\"><h2>h</h2>";
        elements += 2;
        for (int p = 0; p < 3 && elements < kElements; ++p) {
            page += "<p class=\"c" + std::to_string((s + p) % 5) + "\">t <span class=\"c" + std::to_string(p) +
                    "\">s</span> <a href=\"x\">a</a></p>";
            elements += 3;
        }
        page += "<ul>";
        ++elements;
        for (int l = 0; l < 3 && elements < kElements; ++l) {
            page += "<li><a href=\"y\" class=\"c" + std::to_string(l) + "\">l</a></li>";
            elements += 2;
        }
        page += "</ul></div>";
    }
    return page + "</body></html>";
}

std::string Sheet() {
    const char* const forms[] = {"p",           ".c%d",          "div.c%d p",       "#i%d",        "ul li a.c%d",
                                 "div p span.c%d", "h2",         "body div.c%d ul li", "a",        "div#i%d .c%d"};
    std::string sheet;
    for (int r = 0; r < kRules; ++r) {
        char selector[64];
        std::snprintf(selector, sizeof selector, forms[r % 10], r % 9, r % 4);
        sheet += std::string(selector) + " { color: #" + std::to_string(100 + r % 800) + "; margin-left: " +
                 std::to_string(r % 13) + "px }\n";
    }
    return sheet;
}

void Elements(RZ_DOM_Node_t* node, std::vector<RZ_DOM_Node_t*>& out) {
    for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(node); child; child = RZ_DOM_Node_getNextSibling(child)) {
        if (RZ_DOM_Node_getNodeType(child) != RZ_DOM_ELEMENT_NODE) continue;
        out.push_back(child);
        Elements(child, out);
    }
}

RZ_Uint8* Copy(const std::string& text) {
    auto* bytes = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(text.size()));
    if (!bytes) std::abort();
    std::memcpy(bytes, text.data(), text.size());
    return bytes;
}

void BM_StyleDocument(benchmark::State& state) {
    Lifted lifted;
    std::string page = Page();
    RZ_DOM_DocumentHandle handle{};
    RZ_DOM_Node_t* document = RZ_DOM_DocumentNode_BuildHtmlTree(
        &handle, reinterpret_cast<RZ_Uint8*>(page.data()), static_cast<RZ_Uint32>(page.size()), 0x37,
        RZ_HTMLP_XHTML_ELEMENT_COUNT, RZ_HTMLP_XhtmlElements, false);
    if (!document) {
        state.SkipWithError("the page did not parse");
        return;
    }
    std::vector<RZ_DOM_Node_t*> elements;
    Elements(document, elements);
    RZ_CSS_Processor_t* processor = RZ_CSS_Processor_New();
    processor->super.dictionary = &RZ_WBXML_XhtmlDictionary;
    const std::string sheet = Sheet();
    RZ_CSS_RuleList_ParseBuffer(&processor->super, Copy(sheet), static_cast<RZ_Uint32>(sheet.size()), 4, 0);
    RZ_HED_DomHelper_t helper{&RZ_XHTML_EntitySet, nullptr, 1};
    std::size_t properties = 0;
    for (auto _ : state) {
        for (RZ_DOM_Node_t* element : elements) {
            RZ_LMgr_ContainerBox_t* box = RZ_LMgr_ContainerBox_New(0);
            RZ_CSS_Processor_ApplyStyles(processor, element, &box->super, nullptr, &helper);
            RZ_LMgr_PropertyValue_t value{};
            if (RZ_LMgr_Box_GetStoredProperty(&box->super, RZ_CSS_PROP_COLOR, &value) == RZ_STAT_SUCCESS) ++properties;
            RZ_Object_Delete(box);
        }
    }
    benchmark::DoNotOptimize(properties);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * elements.size()));
    state.counters["elements"] = static_cast<double>(elements.size());
    RZ_Object_Delete(processor);
    RZ_DOM_DocumentNode_ReleaseHandle(&handle);
}
BENCHMARK(BM_StyleDocument)->Unit(benchmark::kMillisecond);

void BM_ParseSheet(benchmark::State& state) {
    Lifted lifted;
    const std::string sheet = Sheet();
    RZ_Uint8* bytes = Copy(sheet);
    for (auto _ : state) {
        RZ_CSS_RuleList_t* list = RZ_CSS_RuleList_New();
        list->dictionary = &RZ_WBXML_XhtmlDictionary;
        RZ_CSS_RuleList_ParseBuffer(list, bytes, static_cast<RZ_Uint32>(sheet.size()), 4, 1);
        RZ_Object_Delete(list);
    }
    RZ_Mem_Free(bytes);
    state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_ParseSheet)->Unit(benchmark::kMillisecond);

}  // namespace
