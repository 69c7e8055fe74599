#include "WmlScriptContentHandler.h"

#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

RZ_WmlScript_ContentHandler_t* Of(void* node) { return static_cast<RZ_WmlScript_ContentHandler_t*>(node); }

// A script runs inside its page: the page keeps it as a child.
RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_HED_ContentHandler_Construct(object, args);
    Of(object)->super.embeddable = 1;
    return status;
}

void Destruct(RZ_Object_t* object) {
    RZ_Str_Delete(Of(object)->url);
    Of(object)->url = nullptr;
}

RZ_Object_t* Listener(RZ_WmlScript_ContentHandler_t* handler) {
    RZ_HED_DocumentNode_t* parent = handler->super.super.parent;
    return parent ? RZ_Object_QuerySecondary(parent, &IWmlScriptListener_Class) : nullptr;
}

// The response's URL kept; the page told that the script begins.
RZ_Status_t Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response) {
    RZ_WmlScript_ContentHandler_t* handler = Of(node);
    const RZ_Ucs2* url = response ? RZ_HED_UrlResponse_GetRawUrl(response) : nullptr;
    if (url && !handler->url) {
        handler->url = RZ_Str_Strdup(url);
        if (!handler->url) return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Object_t* listener = Listener(handler);
    if (!listener) return RZ_STAT_SUCCESS;
    return RZ_ClassOf<IWmlScriptListener_Class_t>(listener)->begin(listener, 0);
}

RZ_Status_t NoBoxTree(RZ_HED_ContentHandler_t*, RZ_LMgr_Box_t** boxTree) {
    *boxTree = nullptr;
    return RZ_STAT_SUCCESS;
}

}  // namespace

const IWmlBrowserLib_Class_t IWmlBrowserLib_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr};

const IWmlScriptListener_Class_t IWmlScriptListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr, nullptr};

const RZ_HED_ContentHandler_Class_t RZ_WmlScript_ContentHandler_Class = [] {
    RZ_HED_ContentHandler_Class_t cls = RZ_HED_ContentHandler_Class;
    cls.node.dynamic.base.core.superclass = RZ_Class(&RZ_HED_ContentHandler_Class);
    cls.node.dynamic.instanceSize = sizeof(RZ_WmlScript_ContentHandler_t);
    cls.node.dynamic.construct = Construct;
    cls.node.dynamic.destruct = Destruct;
    cls.node.initialize = Initialize;
    cls.createBoxTree = NoBoxTree;
    return cls;
}();

RZ_WmlScript_ContentHandler_t* RZ_WmlScript_ContentHandler_New(RZ_HED_DocumentNode_t* parent) {
    return static_cast<RZ_WmlScript_ContentHandler_t*>(RZ_Object_New(&RZ_WmlScript_ContentHandler_Class, parent));
}

const RZ_Ucs2* RZ_WmlScript_ContentHandler_GetUrl(RZ_WmlScript_ContentHandler_t* handler) { return handler->url; }

RZ_Object_t* RZ_WmlScript_ContentHandler_BrowserLib(RZ_WmlScript_ContentHandler_t* handler) {
    RZ_HED_DocumentNode_t* parent = handler->super.super.parent;
    return parent ? RZ_Object_QuerySecondary(parent, &IWmlBrowserLib_Class) : nullptr;
}

RZ_Status_t RZ_WmlScript_ContentHandler_End(RZ_WmlScript_ContentHandler_t* handler) {
    RZ_Object_t* listener = Listener(handler);
    if (!listener) return RZ_STAT_FAILURE;
    return RZ_ClassOf<IWmlScriptListener_Class_t>(listener)->end(listener, 0, 0);
}
