// Stand-in for the document root (the document layer comes later): the top
// node of a document tree, which holds the document's loader, its one
// content handler, a history of one entry, the variable context, and the
// requests that nodes start, which the handler may take over and which a
// test otherwise answers.
#pragma once

#include <string>
#include <vector>

#include "DocumentLoader.h"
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
    void (*makeCall)(RZ_Ucs2* number);                                          // 33, takes the number
    void (*addPhoneBookEntry)(RZ_Ucs2* number, const RZ_Ucs2* name, const RZ_Ucs2* email);  // 34, takes the number
};
extern const RZ_HED_AppServices_t RZ_HED_RecordingAppServices;
// The calls the recording services got, as "16", "17 URL", "33 NUMBER",
// "34 NUMBER NAME EMAIL" (UTF-8); cleared by the test.
std::vector<std::string>& RZ_HED_AppServices_Calls();

struct RZ_HED_DocumentRoot_t {
    RZ_HED_DocumentNode_t super;
    RZ_HED_Loader_t* loader;                 // owned
    RZ_HED_ContentHandler_t* child;          // owned; null none
    RZ_HED_HistoryStack_t* historyStack;     // owned; the current entry is the page's
    RZ_HED_Context_t* variableContext;       // owned
    std::vector<RZ_HED_PendingRequest_t>* requests;  // in start order
    const RZ_HED_AppServices_t* appServices;         // the recording services
};
extern const RZ_HED_DocumentNode_Class_t RZ_HED_DocumentRoot_Class;

// A root with a loader of its own; null when out of memory.
RZ_HED_DocumentRoot_t* RZ_HED_DocumentRoot_New();
// The root's content handler (owned from now on; the one before deleted).
void RZ_HED_DocumentRoot_SetChild(RZ_HED_DocumentRoot_t* root, RZ_HED_ContentHandler_t* child);
// Appends a history entry over the request and response (taken over) and
// makes it current, without telling the host; 1 or 10.
RZ_Status_t RZ_HED_DocumentRoot_SetCurrentEntry(RZ_HED_DocumentRoot_t* root, RZ_HED_UrlRequest_t* request,
                                                RZ_HED_UrlResponse_t* response);
// Offered to the content handler's handle-request slot first (1: it took
// the request); otherwise kept for the test with the node and owner. 1.
RZ_Status_t RZ_HED_DocumentRoot_StartRequest(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* node,
                                             RZ_HED_UrlRequest_t* request, RZ_Word owner);
// The context of an id (1: the variable context), null for others.
void* RZ_HED_DocumentRoot_GetContext(RZ_HED_DocumentRoot_t* root, RZ_Uint32 id);


// ---- Test hooks ----

// The pending request at the index taken out of the list (the caller owns
// the request); false when there is none.
bool RZ_HED_DocumentRoot_TakeRequest(RZ_HED_DocumentRoot_t* root, std::size_t index, RZ_HED_PendingRequest_t* out);
