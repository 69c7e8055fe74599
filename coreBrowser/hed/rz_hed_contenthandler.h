// The content handler base: the document node that owns one loaded
// resource and makes a box tree of it. It holds a reference on the history
// entry that describes its document, builds its box tree on first demand,
// and gives every content-handler slot a working default except
// CreateBoxTree.
#pragma once

#include "rz_hed_documentnode.h"
#include "rz_hed_history.h"
#include "rz_text.h"

struct RZ_LMgr_Box_t;

struct RZ_HED_ContentHandler_t {
    RZ_HED_DocumentNode_t super;
    RZ_HED_HistoryEntry_t* associatedHistoryEntry;  // one reference held; null until associated
    RZ_LMgr_Box_t* boxTree;                         // owned; null until asked for and after Suspend
    RZ_Uint8 embeddable;                            // may be a child of a composite handler
};

struct RZ_HED_ContentHandler_Class_t {
    RZ_HED_DocumentNode_Class_t node;
    RZ_Status_t (*loseFocus)(RZ_HED_ContentHandler_t* handler);
    RZ_Status_t (*gainFocus)(RZ_HED_ContentHandler_t* handler);
    RZ_Text_Abstract_t* (*getTitle)(RZ_HED_ContentHandler_t* handler);
    RZ_Text_Abstract_t* (*getUrl)(RZ_HED_ContentHandler_t* handler);
    RZ_Text_Abstract_t* (*resolveUrl)(RZ_HED_ContentHandler_t* handler, RZ_Text_Abstract_t* url);
    RZ_HED_HistoryEntry_t* (*createHistoryEntry)(RZ_HED_ContentHandler_t* handler, RZ_HED_UrlRequest_t* request,
                                                 RZ_HED_UrlResponse_t* response);
    RZ_HED_HistoryEntry_t* (*cloneHistoryEntry)(RZ_HED_ContentHandler_t* handler, RZ_Text_Abstract_t* requestUrl,
                                                RZ_Text_Abstract_t* responseUrl);
    RZ_HED_UrlResponse_t* (*createHistoryResponse)(RZ_HED_ContentHandler_t* handler, RZ_HED_UrlResponse_t* response);
    RZ_Status_t (*createBoxTree)(RZ_HED_ContentHandler_t* handler, RZ_LMgr_Box_t** boxTree);
    RZ_Status_t (*handleRequest)(RZ_HED_ContentHandler_t* handler, RZ_HED_UrlRequest_t* request);
    RZ_Bool (*supportsFeature)(RZ_HED_ContentHandler_t* handler, RZ_Uint32 feature);
};
extern const RZ_HED_ContentHandler_Class_t RZ_HED_ContentHandler_Class;

// Construction argument: the parent node; subclasses read theirs after it.
RZ_Status_t RZ_HED_ContentHandler_Construct(RZ_Object_t* object, va_list* args);
// Releases the box tree and the history entry.
void RZ_HED_ContentHandler_Destruct(RZ_Object_t* object);

RZ_HED_UrlRequest_t* RZ_HED_ContentHandler_GetUrlRequest(RZ_HED_ContentHandler_t* handler);
RZ_HED_UrlResponse_t* RZ_HED_ContentHandler_GetUrlResponse(RZ_HED_ContentHandler_t* handler);
RZ_HED_HistoryEntry_t* RZ_HED_ContentHandler_GetAssociatedHistoryEntry(RZ_HED_ContentHandler_t* handler);
// Takes a reference on the entry and gives up the one on the entry before:
// 1, or the status of taking the reference (no entry then).
RZ_Status_t RZ_HED_ContentHandler_SetAssociatedHistoryEntry(RZ_HED_ContentHandler_t* handler,
                                                            RZ_HED_HistoryEntry_t* entry);
// Deletes the box tree, detaching it from the state of a root box above it.
void RZ_HED_ContentHandler_ReleaseBoxTree(RZ_HED_ContentHandler_t* handler);
// Asks the view above the tree to redraw it; nothing outside a root box.
void RZ_HED_ContentHandler_RefreshBoxTree(RZ_HED_ContentHandler_t* handler);

// The slot defaults, for subclasses that extend a slot.
RZ_Status_t RZ_HED_ContentHandler_GetBoxTree(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree);
RZ_Status_t RZ_HED_ContentHandler_Suspend(RZ_HED_DocumentNode_t* node);
RZ_Status_t RZ_HED_ContentHandler_AllLoadsComplete(RZ_HED_DocumentNode_t* node);
RZ_Status_t RZ_HED_ContentHandler_LoseFocus(RZ_HED_ContentHandler_t* handler);
RZ_Status_t RZ_HED_ContentHandler_GainFocus(RZ_HED_ContentHandler_t* handler);
RZ_Text_Abstract_t* RZ_HED_ContentHandler_GetUrl(RZ_HED_ContentHandler_t* handler);
// The URL itself when it is not relative; else a new text resolved against
// the request URL, the argument deleted; null when it cannot be resolved
// (the argument stays the caller's).
RZ_Text_Abstract_t* RZ_HED_ContentHandler_ResolveUrl(RZ_HED_ContentHandler_t* handler, RZ_Text_Abstract_t* url);
RZ_HED_HistoryEntry_t* RZ_HED_ContentHandler_CreateHistoryEntry(RZ_HED_ContentHandler_t* handler,
                                                                RZ_HED_UrlRequest_t* request,
                                                                RZ_HED_UrlResponse_t* response);
RZ_HED_HistoryEntry_t* RZ_HED_ContentHandler_CloneHistoryEntry(RZ_HED_ContentHandler_t* handler,
                                                               RZ_Text_Abstract_t* requestUrl,
                                                               RZ_Text_Abstract_t* responseUrl);
RZ_HED_UrlResponse_t* RZ_HED_ContentHandler_CreateHistoryResponse(RZ_HED_ContentHandler_t* handler,
                                                                  RZ_HED_UrlResponse_t* response);
RZ_Status_t RZ_HED_ContentHandler_HandleRequest(RZ_HED_ContentHandler_t* handler, RZ_HED_UrlRequest_t* request);
RZ_Bool RZ_HED_ContentHandler_SupportsFeature(RZ_HED_ContentHandler_t* handler, RZ_Uint32 feature);
// No title (null), and no box tree to make (0 with a null tree).
RZ_Text_Abstract_t* RZ_HED_ContentHandler_NoTitle(RZ_HED_ContentHandler_t* handler);
RZ_Status_t RZ_HED_ContentHandler_NoBoxTree(RZ_HED_ContentHandler_t* handler, RZ_LMgr_Box_t** boxTree);

// Through the handler's slot.
inline RZ_Text_Abstract_t* RZ_HED_ContentHandler_CallResolveUrl(RZ_HED_ContentHandler_t* handler,
                                                                RZ_Text_Abstract_t* url) {
    return RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(handler)->resolveUrl(handler, url);
}

// The document root's history stack, which the root provides.
RZ_HED_HistoryStack_t* RZ_HED_DocumentRoot_GetHistoryStack(RZ_HED_DocumentNode_t* root);
