// Stand-in for the document root (the real root comes later): the top node
// of a document tree, which holds the document's loader, its one content
// handler, the history stack, the variable context, the document
// listener (the view) that scrolls to fragments, the processing steps, and
// the requests that nodes start, which the handler may take over and which
// a test otherwise answers. A response attached to the root replaces the
// document and pushes its history entry (the phone's browser is told).
#pragma once

#include <string>
#include <vector>

#include "rz_hed_loader.h"
#include "rz_hed_compositecontenthandler.h"
#include "rz_hed_context.h"

struct RZ_HED_PendingRequest_t {
    RZ_HED_DocumentNode_t* node;   // the node that started it
    RZ_HED_UrlRequest_t* request;  // owned by the root until taken
    RZ_Word owner;
};

// The browser application's services that pages reach through the root
// (entries 16 script begin, 17 script end, 33 make call, 34 add phone book
// entry); the stand-in's record each call in `calls`.
struct RZ_HED_AppServices_t {
    void (*scriptBegin)(void* browserContext);                                 // 16
    void (*scriptEnd)(void* browserContext, const RZ_Ucs2* scriptUrl);          // 17
    RZ_Status_t (*makeCall)(RZ_Ucs2* number);                                   // 33, takes the number
    // 34, takes the number; name and e-mail may be null.
    RZ_Status_t (*addPhoneBookEntry)(RZ_Ucs2* number, const RZ_Ucs2* name, const RZ_Ucs2* email);
};
extern const RZ_HED_AppServices_t RZ_HED_RecordingAppServices;
// The calls the recording services got, as "16", "17 URL", "33 NUMBER",
// "34 NUMBER NAME EMAIL" (UTF-8); cleared by the test.
std::vector<std::string>& RZ_HED_AppServices_Calls();

// The document listener (the view): show-fragment scrolls the box tree to
// the box whose anchor-id equals the fragment: 1, or 20 when there is none.
struct RZ_LMgr_Box_t;
struct RZ_HED_DocumentListener_t {
    RZ_Status_t (*showFragment)(RZ_HED_DocumentListener_t* listener, RZ_LMgr_Box_t* boxTree,
                                RZ_Text_Abstract_t* fragment);
};
// The root's own listener finds the box and scrolls nowhere.
extern RZ_HED_DocumentListener_t RZ_HED_FindingDocumentListener;
// The first box of the tree, in pre-order, whose own anchor-id is the text.
RZ_LMgr_Box_t* RZ_HED_FindAnchor(RZ_LMgr_Box_t* boxTree, RZ_Text_Abstract_t* fragment);

struct RZ_HED_DocumentRoot_t {
    RZ_HED_DocumentNode_t super;
    RZ_HED_Loader_t* loader;                 // owned
    RZ_HED_ContentHandler_t* child;          // owned; null none
    RZ_HED_HistoryStack_t* historyStack;     // owned; the current entry is the page's
    RZ_HED_Context_t* variableContext;       // owned
    std::vector<RZ_HED_PendingRequest_t>* requests;  // in start order
    const RZ_HED_AppServices_t* appServices;         // the recording services
    RZ_HED_DocumentListener_t* documentListener;     // not owned; the finding one at first
    RZ_Uint32 processingDepth;               // processing steps entered and not left
    RZ_Uint32 contentShown;                  // steps left with success (each shows the content)
};
extern const RZ_HED_DocumentNode_Class_t RZ_HED_DocumentRoot_Class;

// A root with a loader of its own; null when out of memory.
RZ_HED_DocumentRoot_t* RZ_HED_DocumentRoot_New();
// The root's content handler (owned from now on; the one before deleted).
void RZ_HED_DocumentRoot_SetChild(RZ_HED_DocumentRoot_t* root, RZ_HED_ContentHandler_t* child);
// Replaces the current history entry (appends the first when the stack is
// empty) with one over the request and response (taken over), without
// telling the host; 1 or 10.
RZ_Status_t RZ_HED_DocumentRoot_SetCurrentEntry(RZ_HED_DocumentRoot_t* root, RZ_HED_UrlRequest_t* request,
                                                RZ_HED_UrlResponse_t* response);
// Offered to the content handler's handle-request slot first (1: it took
// the request); otherwise kept for the test with the node and owner. 1.
RZ_Status_t RZ_HED_DocumentRoot_StartRequest(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* node,
                                             RZ_HED_UrlRequest_t* request, RZ_Word owner);
// The context of an id (1: the variable context), null for others.
void* RZ_HED_DocumentRoot_GetContext(RZ_HED_DocumentRoot_t* root, RZ_Uint32 id);

// Enter and leave a processing step; leaving the outermost step shows the
// content. 1.
RZ_Status_t RZ_HED_DocumentRoot_BeginProcessing(RZ_HED_DocumentRoot_t* root);
RZ_Status_t RZ_HED_DocumentRoot_EndProcessing(RZ_HED_DocumentRoot_t* root);

// ---- Test hooks ----

// Back (-1) or forward (+1) in the history: the entry becomes the current
// one, its request gets reason 2 (back) or 3 (forward) and is offered to
// the content handler; when the handler does not take it, a copy is kept
// as a load for the test. 1, or 20 when there is no such entry.
RZ_Status_t RZ_HED_DocumentRoot_Step(RZ_HED_DocumentRoot_t* root, RZ_Int32 direction);

// The pending request at the index taken out of the list (the caller owns
// the request); false when there is none.
bool RZ_HED_DocumentRoot_TakeRequest(RZ_HED_DocumentRoot_t* root, std::size_t index, RZ_HED_PendingRequest_t* out);
