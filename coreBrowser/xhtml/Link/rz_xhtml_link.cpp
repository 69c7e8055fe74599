// Link elements: a linked style sheet for the screen or handheld media is
// loaded into the document's CSS processor; other links do nothing here.
#include "rz_xhtml_contenthandler.h"
#include "rz_xhtml_elementhandler.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

using namespace rz_xhtml;

// 1 with the string, 20 absent, 10.
RZ_Status_t ReadAttribute(RZ_XHTML_ContentHandler_t* handler, RZ_DOM_Node_t* node, RZ_Uint16 token, RZ_Ucs2** out) {
    return RZ_XHTML_ElementHandler_GetAttributeString(handler, node, token, out);
}

}  // namespace

// Checks type, rel and media in turn and goes on to the load when none of them rejects the link. A
// rejected link still returns success. Out of memory is the one status that makes the tree walk in
// RZ_XHTML_ContentHandler_Initialize stop.
RZ_Status_t RZ_XHTML_linkElementHandler_Initialize(const RZ_XHTML_ElementHandler_t*,
                                                   RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node) {
    RZ_Ucs2* value = nullptr;
    RZ_Status_t got = ReadAttribute(contentHandler, node, aType, &value);
    if (got == RZ_STAT_OUT_OF_MEMORY) return got;
    // A missing attribute passes; one that is present must match. A link without a type goes on to
    // the rel check, while type "text/plain" ends here with success.
    const bool wrongType = got == RZ_STAT_SUCCESS && RZ_Str_StricmpConst(value, "text/css") != 0;
    RZ_Mem_Free(value);
    if (wrongType) return RZ_STAT_SUCCESS;
    // The pointer still holds the address freed above. The read sets it to null first, so the free
    // after a failed read cannot release the old string a second time.
    got = ReadAttribute(contentHandler, node, aRel, &value);
    if (got == RZ_STAT_OUT_OF_MEMORY) return got;
    const bool wrongRel = got == RZ_STAT_SUCCESS && RZ_Str_StricmpConst(value, "stylesheet") != 0;
    RZ_Mem_Free(value);
    if (wrongRel) return RZ_STAT_SUCCESS;
    got = ReadAttribute(contentHandler, node, aMedia, &value);
    if (got == RZ_STAT_OUT_OF_MEMORY) return got;
    // A missing media attribute is passed as null, and the media check decides what that means.
    const bool accepted = RZ_XHTML_IsAcceptedMedia(got == RZ_STAT_SUCCESS ? value : nullptr);
    RZ_Mem_Free(value);
    if (!accepted) return RZ_STAT_SUCCESS;
    RZ_Text_Abstract_t* href = RZ_XHTML_ContentHandler_GetAttributeText(contentHandler, node, aHref, &got);
    if (!href) return got == RZ_STAT_OUT_OF_MEMORY ? got : RZ_STAT_SUCCESS;
    RZ_Text_Abstract_t* url = RZ_HED_ContentHandler_CallResolveUrl(&contentHandler->super.super, href);
    // On success url is either href itself or a new text made after href was deleted, so href must
    // not be touched again. On null, href is still owned here.
    if (!url) {
        RZ_Object_Delete(href);
        return RZ_STAT_SUCCESS;
    }
    RZ_Text_Abstract_t* charset = RZ_XHTML_ContentHandler_GetAttributeText(contentHandler, node, aCharset, nullptr);
    RZ_CSS_Processor_t* processor = RZ_XHTML_ContentHandler_GetProcessor(contentHandler);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (!processor) {
        if (charset) RZ_Object_Delete(charset);
        status = RZ_STAT_OUT_OF_MEMORY;
    } else if (RZ_CSS_Processor_LoadStyleSheet(processor, url, charset) == RZ_STAT_OUT_OF_MEMORY) {
        status = RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Object_Delete(url);
    return status;
}

const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_linkElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary},
    RZ_XHTML_linkElementHandler_Initialize, RZ_XHTML_ElementHandler_DefaultCreateBoxTree,
    RZ_XHTML_ElementHandler_DefaultProcessEvent};

namespace {

const RZ_XHTML_ElementHandler_t kLinkHandler = {{RZ_Class(&RZ_XHTML_linkElementHandler_Class)}};
const RZ_Markup_ModuleEntry_t kEntries[] = {{kLink, &kLinkHandler}};
// The 1 is the length of kEntries and has to change with it.
const RZ_Markup_WBXMLModule_Class_t kModuleClass = {{RZ_Class(&RZ_Markup_WBXMLModule_Class),
                                                     RZ_Object_Core_QuerySecondary},
                                                    RZ_Markup_WBXMLModule_getElementHandler, 1, kEntries};

}  // namespace

const RZ_Markup_WBXMLModule_t RZ_XHTML_LinkModule = {{RZ_Class(&kModuleClass)}};
