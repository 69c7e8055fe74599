// Stand-in for the document layer's content handlers (the content handler
// base and the composite content handler come later): the content handler
// with its slots, and the composite content handler that keeps the content
// handlers of embedded loads by their owner's key. This stand-in implements
// what a page needs: the resolution of a URL against the handler's request
// URL, the history entry's request and response, and the box tree made on
// demand and rebuilt when marked.
#pragma once

#include "rz_hed_documentnode.h"
#include "rz_hed_history.h"
#include "rz_lmgr_container.h"
#include "rz_object.h"
#include "rz_text.h"

struct RZ_HED_ContentHandler_t {
    RZ_HED_DocumentNode_t super;
    RZ_HED_HistoryEntry_t* associatedHistoryEntry;  // not owned (the root's)
    RZ_LMgr_Box_t* boxTree;        // owned; null until asked for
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
// The request and response of the associated history entry, null without.
RZ_HED_UrlRequest_t* RZ_HED_ContentHandler_GetUrlRequest(RZ_HED_ContentHandler_t* handler);
RZ_HED_UrlResponse_t* RZ_HED_ContentHandler_GetUrlResponse(RZ_HED_ContentHandler_t* handler);
RZ_Status_t RZ_HED_ContentHandler_SetAssociatedHistoryEntry(RZ_HED_ContentHandler_t* handler,
                                                            RZ_HED_HistoryEntry_t* entry);
// The get-box-tree default: the tree, made through create-box-tree when
// there is none.
RZ_Status_t RZ_HED_ContentHandler_GetBoxTree(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree);
// The suspend default: the tree released.
RZ_Status_t RZ_HED_ContentHandler_Suspend(RZ_HED_DocumentNode_t* node);

// ---- The composite content handler ----

// Children: a map from the owner's key (a machine word) to the child
// handler (owned), made on the first child.
struct RZ_ADT_Map_t;
struct RZ_HED_CompositeContentHandler_t {
    RZ_HED_ContentHandler_t super;
    RZ_ADT_Map_t* children;
    RZ_Uint8 rebuildBoxTree;  // the next get-box-tree builds anew
};
struct RZ_HED_CompositeContentHandler_Class_t {
    RZ_HED_ContentHandler_Class_t handler;
};
extern const RZ_HED_CompositeContentHandler_Class_t RZ_HED_CompositeContentHandler_Class;

RZ_Status_t RZ_HED_CompositeContentHandler_Construct(RZ_Object_t* object, va_list* args);
void RZ_HED_CompositeContentHandler_Destruct(RZ_Object_t* object);
// The attach-child slot: the child kept under the key, then initialized
// with the response.
RZ_Status_t RZ_HED_CompositeContentHandler_AttachChildSlot(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child,
                                                           RZ_Status_t loadStatus, RZ_HED_UrlResponse_t* response,
                                                           RZ_Word key);
// Adds the child under the key (replacing and deleting one there); 1 or 10.
RZ_Status_t RZ_HED_CompositeContentHandler_AttachChild(RZ_HED_CompositeContentHandler_t* handler,
                                                       RZ_HED_ContentHandler_t* child, RZ_Word key);
// The box trees of the children detached from their parents; 1.
RZ_Status_t RZ_HED_CompositeContentHandler_DetachChildBoxTrees(RZ_HED_CompositeContentHandler_t* handler);
// The get-box-tree slot: rebuilds when marked.
RZ_Status_t RZ_HED_CompositeContentHandler_GetBoxTree(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree);
// Suspends every child.
RZ_Status_t RZ_HED_CompositeContentHandler_SuspendChildren(RZ_HED_CompositeContentHandler_t* handler);
RZ_Status_t RZ_HED_CompositeContentHandler_ResumeChildren(RZ_HED_DocumentNode_t* node);
// Lose and gain focus: forwarded to the children, then the root box's
// blinking cleared or set.
RZ_Status_t RZ_HED_CompositeContentHandler_LoseFocus(RZ_HED_ContentHandler_t* handler);
RZ_Status_t RZ_HED_CompositeContentHandler_GainFocus(RZ_HED_ContentHandler_t* handler);
// The child stored under a key, null when none.
RZ_HED_DocumentNode_t* RZ_HED_CompositeNode_LookupChild(RZ_HED_CompositeContentHandler_t* handler, RZ_Word key);
RZ_Uint32 RZ_HED_CompositeContentHandler_ChildCount(RZ_HED_CompositeContentHandler_t* handler);

