// Style elements: their text goes into the document's CSS processor as a
// sheet of its own; the element makes no boxes.
#include "rz_css_rulelist.h"
#include "rz_xhtml_contenthandler.h"
#include "rz_xhtml_elementhandler.h"
#include "rzx_string.h"

// The text is gathered from the first child on, and the encoding that GetText reports travels with
// it to the rule list parser, whose status becomes the element's own. An element without children
// succeeds before the processor is even asked for.
RZ_Status_t RZ_XHTML_styleElementHandler_Initialize(const RZ_XHTML_ElementHandler_t*,
                                                    RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node) {
    RZ_DOM_Node_t* first = RZ_DOM_Node_getFirstChild(node);
    if (!first) return RZ_STAT_SUCCESS;
    RZ_String_t text{};
    RZ_Uint32 encoding = 0;
    const RZ_Status_t got = RZ_HED_DomHelper_GetText(&contentHandler->domHelper, first, 0, &text, &encoding);
    if (got != RZ_STAT_SUCCESS) {
        RZ_String_deleteStorage(&text);
        return got;
    }
    // Until ParseBuffer is called the text still belongs to this function, which is why both error
    // returns delete its storage.
    RZ_CSS_Processor_t* processor = RZ_XHTML_ContentHandler_GetProcessor(contentHandler);
    if (!processor) {
        RZ_String_deleteStorage(&text);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // The bytes were made for this call: the rule list takes them.
    auto* bytes = reinterpret_cast<RZ_Uint8*>(text.storage);
    // The parser takes a count of bytes, not of characters: the text "p{}" is 3 units of 2 bytes,
    // so length is 6, and the terminating zero is left out.
    const RZ_Uint32 length = static_cast<RZ_Uint32>(RZ_Str_Strlen(reinterpret_cast<RZ_Ucs2*>(bytes))) * 2;
    return RZ_CSS_RuleList_ParseBuffer(&processor->super, bytes, length, encoding, 0);
}

// The element's own work sits in the initialize slot; the other two slots are shared functions.
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_styleElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary},
    RZ_XHTML_styleElementHandler_Initialize, RZ_XHTML_ElementHandler_NoBoxes,
    RZ_XHTML_ElementHandler_DefaultProcessEvent};

namespace {

const RZ_XHTML_ElementHandler_t kStyle = {{RZ_Class(&RZ_XHTML_styleElementHandler_Class)}};
const RZ_Markup_ModuleEntry_t kEntries[] = {{rz_xhtml::kStyle, &kStyle}};
const RZ_Markup_WBXMLModule_Class_t kModuleClass = {{RZ_Class(&RZ_Markup_WBXMLModule_Class),
                                                     RZ_Object_Core_QuerySecondary},
                                                    RZ_Markup_WBXMLModule_getElementHandler, 1, kEntries};

}  // namespace

const RZ_Markup_WBXMLModule_t RZ_XHTML_StyleModule = {{RZ_Class(&kModuleClass)}};
