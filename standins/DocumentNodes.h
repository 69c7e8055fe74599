// Stand-in for the document layer's node tree (the document layer comes
// later): the document node with its parent link and node slots, and the
// content handler with its slots, of which this stand-in implements what a
// page's style engine needs: the root above a node, the change report that
// travels up to the root, and the resolution of a URL against the handler's
// request URL.
#pragma once

#include "rz_object.h"
#include "rz_text.h"

struct RZ_LMgr_Box_t;
struct RZ_HED_UrlRequest_t;
struct RZ_HED_UrlResponse_t;

struct RZ_HED_DocumentNode_t {
    RZ_Object_Core_t core;
    RZ_HED_DocumentNode_t* parent;  // not owned; null for the document root
};

struct RZ_HED_DocumentNode_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*cancel)(RZ_HED_DocumentNode_t* node, RZ_Int32 cancelType);
    RZ_Status_t (*attachChild)(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child, RZ_Status_t loadStatus,
                               RZ_HED_UrlResponse_t* response, RZ_Word clientData);
    RZ_Status_t (*initialize)(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response);
    RZ_Status_t (*nodeChanged)(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* changed);
    RZ_Status_t (*getBoxTree)(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree);
    RZ_Bool (*handleEvent)(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t* box, void* event, RZ_Word context);
    RZ_Status_t (*handleError)(RZ_HED_DocumentNode_t* node, RZ_HED_UrlRequest_t* request, RZ_Uint16 errorClass,
                               RZ_Uint32 errorCode);
    RZ_Status_t (*suspend)(RZ_HED_DocumentNode_t* node);
    RZ_Status_t (*resume)(RZ_HED_DocumentNode_t* node);
    RZ_Status_t (*allLoadsComplete)(RZ_HED_DocumentNode_t* node);
    RZ_Status_t (*processingComplete)(RZ_HED_DocumentNode_t* node);
};
extern const RZ_HED_DocumentNode_Class_t RZ_HED_DocumentNode_Class;

// Construction argument: the parent node (null for none).
RZ_Status_t RZ_HED_DocumentNode_Construct(RZ_Object_t* object, va_list* args);
// The node at the top of the parent links (the node itself without parent).
RZ_HED_DocumentNode_t* RZ_HED_DocumentNode_GetRootNode(RZ_HED_DocumentNode_t* node);
// The base node-changed slot: reports this node to the parent's slot.
RZ_Status_t RZ_HED_DocumentNode_NodeChanged(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* changed);
// The base defaults of the other slots: success, not handled, nothing.
RZ_Status_t RZ_HED_DocumentNode_Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response);

struct RZ_HED_ContentHandler_t {
    RZ_HED_DocumentNode_t super;
    void* associatedHistoryEntry;  // not used by the stand-in
    RZ_LMgr_Box_t* boxTree;        // not used by the stand-in
    RZ_Uint8 embeddable;
    RZ_Ucs2* requestUrl;           // stand-in: the URL of the handler's request, owned
};

struct RZ_HED_ContentHandler_Class_t {
    RZ_HED_DocumentNode_Class_t node;
    RZ_Status_t (*loseFocus)(RZ_HED_ContentHandler_t* handler);
    RZ_Status_t (*gainFocus)(RZ_HED_ContentHandler_t* handler);
    RZ_Text_Abstract_t* (*getTitle)(RZ_HED_ContentHandler_t* handler);
    RZ_Text_Abstract_t* (*getUrl)(RZ_HED_ContentHandler_t* handler);
    RZ_Text_Abstract_t* (*resolveUrl)(RZ_HED_ContentHandler_t* handler, RZ_Text_Abstract_t* url);
    void* (*createHistoryEntry)(RZ_HED_ContentHandler_t* handler, RZ_HED_UrlRequest_t* request,
                                RZ_HED_UrlResponse_t* response);
    void* (*cloneHistoryEntry)(RZ_HED_ContentHandler_t* handler, RZ_Text_Abstract_t* requestUrl,
                               RZ_Text_Abstract_t* responseUrl);
    RZ_HED_UrlResponse_t* (*createHistoryResponse)(RZ_HED_ContentHandler_t* handler, RZ_HED_UrlResponse_t* response);
    RZ_Status_t (*createBoxTree)(RZ_HED_ContentHandler_t* handler, RZ_LMgr_Box_t** boxTree);
    RZ_Status_t (*handleRequest)(RZ_HED_ContentHandler_t* handler, RZ_HED_UrlRequest_t* request);
    RZ_Bool (*supportsFeature)(RZ_HED_ContentHandler_t* handler, RZ_Uint32 feature);
};
extern const RZ_HED_ContentHandler_Class_t RZ_HED_ContentHandler_Class;

RZ_Status_t RZ_HED_ContentHandler_Construct(RZ_Object_t* object, va_list* args);
void RZ_HED_ContentHandler_Destruct(RZ_Object_t* object);
// The resolve-URL slot: the URL itself when it is absolute; else a new text
// resolved against the request URL, the argument deleted; null when it
// cannot be resolved (the argument stays the caller's).
RZ_Text_Abstract_t* RZ_HED_ContentHandler_ResolveUrl(RZ_HED_ContentHandler_t* handler, RZ_Text_Abstract_t* url);
// Through the handler's slot.
inline RZ_Text_Abstract_t* RZ_HED_ContentHandler_CallResolveUrl(RZ_HED_ContentHandler_t* handler,
                                                                RZ_Text_Abstract_t* url) {
    return RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(handler)->resolveUrl(handler, url);
}
// Stand-in: sets the request URL (copied); success or out of memory.
RZ_Status_t RZ_HED_ContentHandler_SetRequestUrl(RZ_HED_ContentHandler_t* handler, const RZ_Ucs2* url);
