#include "DocumentNodes.h"

#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

namespace {

const RZ_HED_DocumentNode_Class_t* NodeClass(RZ_HED_DocumentNode_t* node) {
    return RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node);
}

RZ_Status_t Cancel(RZ_HED_DocumentNode_t*, RZ_Int32) { return RZ_STAT_SUCCESS; }
RZ_Status_t AttachChild(RZ_HED_DocumentNode_t*, RZ_HED_DocumentNode_t* child, RZ_Status_t,
                        RZ_HED_UrlResponse_t* response, RZ_Word) {
    return NodeClass(child)->initialize(child, response);
}
RZ_Status_t GetBoxTree(RZ_HED_DocumentNode_t*, RZ_LMgr_Box_t** boxTree) {
    *boxTree = nullptr;
    return RZ_STAT_FAILURE;
}
RZ_Bool HandleEvent(RZ_HED_DocumentNode_t*, RZ_LMgr_Box_t*, void*, RZ_Word) { return false; }
RZ_Status_t HandleError(RZ_HED_DocumentNode_t* node, RZ_HED_UrlRequest_t* request, RZ_Uint16 errorClass,
                        RZ_Uint32 errorCode) {
    if (!node->parent) return RZ_STAT_SUCCESS;
    return NodeClass(node->parent)->handleError(node->parent, request, errorClass, errorCode);
}
RZ_Status_t Nothing(RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }

RZ_Status_t HandlerNothing(RZ_HED_ContentHandler_t*) { return RZ_STAT_SUCCESS; }
RZ_Text_Abstract_t* NoText(RZ_HED_ContentHandler_t*) { return nullptr; }
void* NoEntry(RZ_HED_ContentHandler_t*, RZ_HED_UrlRequest_t*, RZ_HED_UrlResponse_t*) { return nullptr; }
void* NoClone(RZ_HED_ContentHandler_t*, RZ_Text_Abstract_t*, RZ_Text_Abstract_t*) { return nullptr; }
RZ_HED_UrlResponse_t* NoResponse(RZ_HED_ContentHandler_t*, RZ_HED_UrlResponse_t*) { return nullptr; }
RZ_Status_t NoBoxTree(RZ_HED_ContentHandler_t*, RZ_LMgr_Box_t** boxTree) {
    *boxTree = nullptr;
    return RZ_STAT_FAILURE;
}
RZ_Status_t NotHandled(RZ_HED_ContentHandler_t*, RZ_HED_UrlRequest_t*) { return RZ_STAT_FAILURE; }
RZ_Bool NoFeature(RZ_HED_ContentHandler_t*, RZ_Uint32) { return false; }

}  // namespace

RZ_Status_t RZ_HED_DocumentNode_Construct(RZ_Object_t* object, va_list* args) {
    auto* node = reinterpret_cast<RZ_HED_DocumentNode_t*>(object);
    node->parent = reinterpret_cast<RZ_HED_DocumentNode_t*>(va_arg(*args, RZ_Word));
    return RZ_STAT_SUCCESS;
}

RZ_HED_DocumentNode_t* RZ_HED_DocumentNode_GetRootNode(RZ_HED_DocumentNode_t* node) {
    RZ_ASSERT(node != nullptr);
    while (node->parent) node = node->parent;
    return node;
}

RZ_Status_t RZ_HED_DocumentNode_NodeChanged(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t*) {
    if (!node->parent) return RZ_STAT_SUCCESS;
    return NodeClass(node->parent)->nodeChanged(node->parent, node);
}

RZ_Status_t RZ_HED_DocumentNode_Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t*) {
    return NodeClass(node)->nodeChanged(node, node);
}

const RZ_HED_DocumentNode_Class_t RZ_HED_DocumentNode_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_DocumentNode_t),
     RZ_HED_DocumentNode_Construct,
     nullptr},
    Cancel,
    AttachChild,
    RZ_HED_DocumentNode_Initialize,
    RZ_HED_DocumentNode_NodeChanged,
    GetBoxTree,
    HandleEvent,
    HandleError,
    Nothing,
    Nothing,
    Nothing,
    Nothing};

RZ_Status_t RZ_HED_ContentHandler_Construct(RZ_Object_t* object, va_list* args) {
    return RZ_HED_DocumentNode_Construct(object, args);
}

void RZ_HED_ContentHandler_Destruct(RZ_Object_t* object) {
    auto* handler = reinterpret_cast<RZ_HED_ContentHandler_t*>(object);
    RZ_Str_Delete(handler->requestUrl);
    handler->requestUrl = nullptr;
}

RZ_Text_Abstract_t* RZ_HED_ContentHandler_ResolveUrl(RZ_HED_ContentHandler_t* handler, RZ_Text_Abstract_t* url) {
    if (!url) return nullptr;
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* characters = RZ_Text_Abstract_GetUCS2Buffer(url, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
    if (!characters) return nullptr;
    int scheme = 0;
    const RZ_Status_t schemeStatus = RZ_Url_GetScheme(characters, &scheme);
    RZ_Text_Abstract_t* result = nullptr;
    if (schemeStatus == RZ_STAT_SUCCESS && scheme != 0) {
        result = url;
    } else if (handler->requestUrl) {
        RZ_Ucs2* resolved = nullptr;
        if (RZ_Url_ResolveRelative(handler->requestUrl, characters, &resolved) == RZ_STAT_SUCCESS && resolved) {
            result = RZ_Text_UCS2_New(resolved, 0, RZ_TEXT_TAKE_OWNERSHIP);
            if (result) RZ_Object_Delete(url);
        }
    }
    if (mustFree) RZ_Mem_Free(characters);
    return result;
}

RZ_Status_t RZ_HED_ContentHandler_SetRequestUrl(RZ_HED_ContentHandler_t* handler, const RZ_Ucs2* url) {
    RZ_Ucs2* copy = url ? RZ_Str_Strdup(url) : nullptr;
    if (url && !copy) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Str_Delete(handler->requestUrl);
    handler->requestUrl = copy;
    return RZ_STAT_SUCCESS;
}

const RZ_HED_ContentHandler_Class_t RZ_HED_ContentHandler_Class = {
    {{{{RZ_Class(&RZ_HED_DocumentNode_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_HED_ContentHandler_t),
      RZ_HED_ContentHandler_Construct,
      RZ_HED_ContentHandler_Destruct},
     Cancel,
     AttachChild,
     RZ_HED_DocumentNode_Initialize,
     RZ_HED_DocumentNode_NodeChanged,
     GetBoxTree,
     HandleEvent,
     HandleError,
     Nothing,
     Nothing,
     Nothing,
     Nothing},
    HandlerNothing,
    HandlerNothing,
    NoText,
    NoText,
    RZ_HED_ContentHandler_ResolveUrl,
    NoEntry,
    NoClone,
    NoResponse,
    NoBoxTree,
    NotHandled,
    NoFeature};
