/*
 * Takes one input through the whole style path, from raw bytes to properties on boxes. A fixed
 * page is built once, and its elements serve every round. Each round makes a new root, owner and
 * processor for one encoding, loads the bytes as a sheet, answers the loads this starts, styles
 * the elements, compares the text and parsed forms of the stored rules, and last applies the bytes
 * as inline declarations. The rounds share the page, the DOM helper and the focus event, so the
 * document is released only after the last round.
 */
#include "rz_xhtml_entityset.h"
#include "css_fuzz.h"

#include <cstring>
#include <string>
#include <vector>

#include "root_test_support.h"
#include "rz_css_declaration.h"
#include "rz_css_defaultstyle.h"
#include "rz_css_matcher.h"
#include "rz_css_processor.h"
#include "rz_evt.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_htmlp_parser.h"
#include "rz_lmgr_container.h"
#include "rzx_mem_ujx.h"

namespace {

// Gives selectors of several shapes something to match: an id, single and double classes, a title
// attribute, a link, two input types, and lists and quotes nested in their own kind.
const char kPage[] =
    "<html><head><title>t</title></head><body><div id=\"a\" class=\"x y\"><p class=\"x\">"
    "<a href=\"u.html\">t</a><span title=\"T\">s</span></p><ul><li><ul><li>q</li></ul></li></ul>"
    "<input type=\"submit\"/><input type=\"checkbox\"/><q><q>z</q></q><h3>h</h3><img src=\"i.gif\"/>"
    "</div></body></html>";

// The answers carry the input itself, so a sheet that imports something can start a new load with
// each answer. This limit ends that chain.
constexpr int kMaxAnswers = 4;

// Collects in document order, a parent before its children. Nodes that are not elements are passed
// over together with whatever is below them. The pointers are borrowed from the tree and last only
// as long as it does.
void Elements(RZ_DOM_Node_t* node, std::vector<RZ_DOM_Node_t*>& out) {
    for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(node); child; child = RZ_DOM_Node_getNextSibling(child)) {
        if (RZ_DOM_Node_getNodeType(child) != RZ_DOM_ELEMENT_NODE) continue;
        out.push_back(child);
        Elements(child, out);
    }
}

// Asks for one byte when the size is zero, so that null can only mean a want of memory and an
// empty input is still loaded as a sheet.
RZ_Uint8* Copy(const std::uint8_t* data, std::size_t size) {
    auto* copy = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(size ? size : 1));
    if (copy && size) std::memcpy(copy, data, size);
    return copy;
}

void StyleAll(RZ_CSS_Processor_t* processor, const std::vector<RZ_DOM_Node_t*>& elements, RZ_HED_DomHelper_t* helper,
              void* event) {
    for (RZ_DOM_Node_t* element : elements) {
        RZ_LMgr_ContainerBox_t* parent = RZ_LMgr_ContainerBox_New(0);
        RZ_LMgr_ContainerBox_t* box = RZ_LMgr_ContainerBox_New(0);
        if (!parent || !box) {
            RZ_Object_Delete(parent);
            RZ_Object_Delete(box);
            continue;
        }
        // The box hangs under the parent from here on, which is why the loop ends by deleting the
        // parent alone.
        RZ_LMgr_ContainerBox_AddChild(parent, &box->super);
        RZ_CSS_Processor_ApplyStyles(processor, element, &box->super, event, helper);
        // Runs second, on a box that already holds what the input's rules have set.
        RZ_CSS_DefaultStyleSheet_ApplyStyles(&RZ_CSS_XhtmlDefaultStyleSheet, element, &box->super,
                                             &RZ_WBXML_XhtmlDictionary, event, processor->owner, helper);
        RZ_Object_Delete(parent);
    }
}

// Every rule of the sheet read once matches and applies as its text does:
// the text's reading is the oracle; a difference stops the run.
void CompareParsedForms(RZ_CSS_Processor_t* processor, const std::vector<RZ_DOM_Node_t*>& elements,
                        RZ_HED_DomHelper_t* helper, void* event) {
    RZ_ADT_ResizableVector_t* groups = processor->super.elementList;
    for (RZ_Uint16 g = 0; g < RZ_ADT_Vector_GetSize(groups); ++g) {
        const auto* group = static_cast<const RZ_CSS_ElementEntry_t*>(RZ_ADT_Vector_ElementAt(groups, g));
        for (RZ_Uint16 r = 0; r < RZ_ADT_Vector_GetSize(group->rules); ++r) {
            const auto* rule = static_cast<const RZ_CSS_Rule_t*>(RZ_ADT_Vector_ElementAt(group->rules, r));
            RZ_CSS_TextParser_t parser{};
            // Each rule names the buffer its text came from, so the parser is set up anew for
            // every rule. A rule whose buffer can't be opened is not compared.
            if (RZ_CSS_BufferList_InitParser(processor->super.bufferList, &parser, rule->bufferIndex) !=
                RZ_STAT_SUCCESS)
                continue;
            RZ_CSS_ParsedSelector_t* parsed =
                RZ_CSS_ParsedSelector_New(processor->super.dictionary, &parser, rule->selectorText);
            // One cache serves all elements of a rule and is cleared before the next rule is read.
            RZ_CSS_AttributeCache_t cache;
            RZ_CSS_AttributeCache_Init(&cache);
            // A selector that gave no parsed form has nothing to compare, so the loop then runs
            // over an empty list.
            for (RZ_DOM_Node_t* element : parsed ? elements : std::vector<RZ_DOM_Node_t*>{}) {
                const bool text = RZ_CSS_PatternMatcher_Match(&RZ_CSS_PatternMatcher, element,
                                                              processor->super.dictionary, &parser,
                                                              rule->selectorText, event, processor->owner, helper);
                if (RZ_CSS_ParsedSelector_Match(parsed, element, event, processor->owner, helper, &cache) != text)
                    __builtin_trap();
            }
            RZ_CSS_AttributeCache_Clear(&cache);
            RZ_Uint32 block = 0;
            if (parsed && RZ_CSS_ParsedSelector_GetBlockPosition(parsed, &block)) {
                RZ_LMgr_ContainerBox_t* byText = RZ_LMgr_ContainerBox_New(0);
                RZ_LMgr_ContainerBox_t* byParsed = RZ_LMgr_ContainerBox_New(0);
                // Matching by text has used the same reader, so it is put at the start of the
                // block before the declarations are read.
                RZ_CSS_Reader_SetPosition(&parser.reader, block);
                RZ_CSS_ParsedDeclarations_t* declarations = RZ_CSS_ParsedDeclarations_New(&parser);
                if (byText && byParsed && declarations) {
                    // Reading the parsed form has moved the reader through the block; it must go
                    // back, or the text form would start where that reading ended.
                    RZ_CSS_Reader_SetPosition(&parser.reader, block);
                    RZ_CSS_DeclarationListHandle_Apply(&RZ_CSS_DeclarationListHandle, &byText->super, &parser,
                                                       processor);
                    RZ_CSS_DeclarationListHandle_ApplyParsed(&RZ_CSS_DeclarationListHandle, &byParsed->super,
                                                             declarations, &parser, processor, nullptr);
                    for (RZ_Uint16 token = 0; token < 256; ++token) {
                        RZ_LMgr_PropertyValue_t a{}, b{};
                        const RZ_Status_t hasA = RZ_LMgr_Box_GetStoredProperty(&byText->super, token, &a);
                        const RZ_Status_t hasB = RZ_LMgr_Box_GetStoredProperty(&byParsed->super, token, &b);
                        // Presence and type must agree for each token. Values are compared by
                        // their bits except for objects, where each box has its own object and the
                        // pointers differ even when the content is the same.
                        if (hasA != hasB || a.type != b.type ||
                            (hasA == RZ_STAT_SUCCESS && !RZ_CSS_IsObjectType(a.type) && a.value.bits != b.value.bits))
                            __builtin_trap();
                    }
                }
                RZ_CSS_ParsedDeclarations_Delete(declarations);
                RZ_Object_Delete(byText);
                RZ_Object_Delete(byParsed);
            }
            RZ_CSS_ParsedSelector_Delete(parsed);
            RZ_Object_Terminate(&parser);
        }
    }
}

}  // namespace

void css_fuzz_one(const std::uint8_t* data, std::size_t size) {
    RZ_WBXML_Dictionary_registerBrowserDictionaries();
    // The tree builder takes a pointer to writable bytes, so it gets a copy and the constant page
    // stays as it is.
    std::string page = kPage;
    RZ_DOM_DocumentHandle handle{};
    RZ_DOM_Node_t* document = RZ_DOM_DocumentNode_BuildHtmlTree(
        &handle, reinterpret_cast<RZ_Uint8*>(page.data()), static_cast<RZ_Uint32>(page.size()), 0x37,
        RZ_HTMLP_XHTML_ELEMENT_COUNT, RZ_HTMLP_XhtmlElements, false);
    std::vector<RZ_DOM_Node_t*> elements;
    if (document) Elements(document, elements);
    RZ_HED_DomHelper_t helper{&RZ_XHTML_EntitySet, nullptr, 1};
    RZ_Evt_FocusEvent_t focus{};
    RZ_Evt_FocusEvent_Initialize(&focus, 1);

    static const RZ_Uint32 kEncodings[] = {3, 4, 106, 1000};
    for (RZ_Uint32 encoding : kEncodings) {
        // Each step needs the one before it: without a root there is no owner, and without an
        // owner no processor. A failed step leads straight to the deletes at the end of the round.
        RZ_HED_DocumentRoot_t* root = hr::NewRoot();
        auto* owner = root ? static_cast<RZ_HED_ContentHandler_t*>(RZ_Object_New(&RZ_HED_ContentHandler_Class,
                                                                                 &root->super))
                           : nullptr;
        RZ_CSS_Processor_t* processor = owner ? RZ_CSS_Processor_New() : nullptr;
        if (processor) {
            RZ_Text_Abstract_t* url = RZ_Text_UCS2_New(
                const_cast<RZ_Ucs2*>(reinterpret_cast<const RZ_Ucs2*>(u"http://fuzz.test/a/b.html")), 0, RZ_TEXT_COPY);
            // The entry has to be on the history stack before the owner can be tied to it below.
            hr::PushEntry(root, RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, 1, 0), RZ_HED_UrlResponse_New(url));
            RZ_Object_Delete(url);
            RZ_HED_ContentHandler_SetAssociatedHistoryEntry(owner, RZ_HED_HistoryStack_GetEntry(root->historyStack, 1));
            processor->owner = owner;
            processor->super.dictionary = &RZ_WBXML_XhtmlDictionary;
            // Makes the buffer entry that the loaded sheet belongs to. It is the last in the list,
            // so its index is the size less one.
            if (RZ_CSS_BufferList_Append(processor->super.bufferList, nullptr, 0, 0, 0) == RZ_STAT_SUCCESS) {
                if (RZ_Uint8* copy = Copy(data, size))
                    RZ_CSS_Processor_SheetLoaded(processor, copy, static_cast<RZ_Uint32>(size), encoding,
                                                 RZ_CSS_BufferList_GetSize(processor->super.bufferList) - 1);
            }
            for (int i = 0; i < kMaxAnswers; ++i) {
                // The list is fetched again on every turn, because the answer just given may have
                // ended one load and started others.
                const std::vector<ht::LoaderLoad> running = ht::Running(root->loader);
                if (running.empty()) break;
                ht::LoaderAnswer answer;
                answer.body.assign(reinterpret_cast<const char*>(data), size);
                if (ht::Answer(root->loader, running.front().transactionId, answer) != RZ_STAT_SUCCESS) break;
            }
            // Only the round with encoding 106 passes the focus event; the others match with no
            // event at all.
            StyleAll(processor, elements, &helper, encoding == 106 ? &focus.super : nullptr);
            CompareParsedForms(processor, elements, &helper, encoding == 106 ? &focus.super : nullptr);
            // The bytes as a style attribute: UCS-2 with its terminator.
            std::vector<RZ_Ucs2> units(size / 2 + 1, 0);
            // Whole units only: an input of 5 bytes gives 3 units, of which 2 are filled from 4
            // bytes, the odd byte is dropped and the last unit stays zero as the terminator.
            if (size >= 2) std::memcpy(units.data(), data, (size / 2) * 2);
            RZ_CSS_TextParser_t parser{};
            RZ_LMgr_ContainerBox_t* box = RZ_LMgr_ContainerBox_New(0);
            if (box && RZ_CSS_TextParser_Initialize(&parser, reinterpret_cast<RZ_Uint8*>(units.data()),
                                                    static_cast<RZ_Uint32>(units.size() * 2), 1000) ==
                           RZ_STAT_SUCCESS) {
                RZ_CSS_DeclarationListHandle_Apply(&RZ_CSS_DeclarationListHandle, &box->super, &parser, processor);
                RZ_Object_Terminate(&parser);
            }
            RZ_Object_Delete(box);
        }
        // Deleted in the reverse order of making, since the processor points to the owner and the
        // owner was made with the root.
        RZ_Object_Delete(processor);
        RZ_Object_Delete(owner);
        RZ_Object_Delete(root);
    }
    RZ_DOM_DocumentNode_ReleaseHandle(&handle);
}
