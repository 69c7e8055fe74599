// Helpers of tests that put a page under a document root without loading
// it: a root over the browser's MIME table and the recording services, a
// history entry pushed for the page, the page made the root's child, and
// the root's requests read and dropped.
#pragma once

#include <string>
#include <vector>

#include "AppServices.h"
#include "BrowserMimeTable.h"
#include "DocumentLoader.h"
#include "SimBrowserManager.h"
#include "rz_hed_documentroot.h"
#include "rzx_mem_ujx.h"

namespace hr {

// The phone's browser, which the root tells of its history, is registered
// when there is none.
inline RZ_HED_DocumentRoot_t* NewRoot() {
    if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
    return RZ_HED_DocumentRoot_New(&RZ_Browser_MimeTable, &RZ_HED_RecordingAppServices, nullptr);
}

// An entry over the request and the response (both taken over) pushed and
// made current: 1, or 10 (both deleted then).
inline RZ_Status_t PushEntry(RZ_HED_DocumentRoot_t* root, RZ_HED_UrlRequest_t* request,
                             RZ_HED_UrlResponse_t* response) {
    RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryEntry_New(request, response);
    if (!entry) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status = RZ_HED_HistoryStack_PushEntry(root->historyStack, entry);
    if (status != RZ_STAT_SUCCESS) {
        RZ_HED_HistoryEntry_Reserve(entry);
        RZ_HED_HistoryEntry_Release(entry);
    }
    return status;
}

// The handler (null: none) becomes the root's page with the current
// history entry; the page before is deleted.
inline void SetPage(RZ_HED_DocumentRoot_t* root, RZ_HED_ContentHandler_t* handler) {
    RZ_HED_DocumentRoot_SetChildNode(root, nullptr);
    if (!handler) return;
    if (RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntry(root->historyStack, RZ_HED_HISTORY_CURRENT))
        RZ_HED_ContentHandler_SetAssociatedHistoryEntry(handler, entry);
    root->childNode = &handler->super;
    handler->super.parent = &root->super;
}

// A load the root started and the loader runs.
struct RootLoad {
    RZ_HED_LoadListEntry_t* entry;
    RZ_HED_UrlRequest_t* request;  // the loader's
};
// In start order.
inline std::vector<RootLoad> Loads(RZ_HED_DocumentRoot_t* root) {
    std::vector<RootLoad> out;
    for (RZ_ADT_Vector_Metric_t i = 0; i < RZ_ADT_Vector_GetSize(root->loadList); ++i) {
        RZ_HED_LoadListEntry_t* entry = nullptr;
        RZ_ADT_Vector_GetElementAt(root->loadList, i, &entry);
        if (RZ_HED_UrlRequest_t* request = RZ_HED_Loader_RequestOf(root->loader, entry->transactionId))
            out.push_back({entry, request});
    }
    return out;
}

// The requests of the history's entries.
inline std::vector<RZ_HED_UrlRequest_t*> HistoryRequests(RZ_HED_DocumentRoot_t* root) {
    std::vector<RZ_HED_UrlRequest_t*> out;
    for (RZ_Uint32 i = 0; i < RZ_HED_HistoryStack_GetCount(root->historyStack); ++i)
        if (RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntryAt(root->historyStack, static_cast<RZ_Int32>(i)))
            out.push_back(entry->urlRequest);
    return out;
}

// Forgets every load of the root and the request that waits (the requests
// of history entries stay theirs).
inline void DropLoads(RZ_HED_DocumentRoot_t* root) {
    const std::vector<RZ_HED_UrlRequest_t*> kept = HistoryRequests(root);
    for (RZ_ADT_Vector_Metric_t i = 0; i < RZ_ADT_Vector_GetSize(root->loadList); ++i) {
        RZ_HED_LoadListEntry_t* entry = nullptr;
        RZ_ADT_Vector_GetElementAt(root->loadList, i, &entry);
        RZ_Mem_Free(entry);
    }
    RZ_ADT_DynamicVector_Clear(root->loadList);
    RZ_HED_Loader_DropAll(root->loader, kept);
    bool pendingKept = false;
    for (RZ_HED_UrlRequest_t* k : kept) pendingKept = pendingKept || k == root->pendingRequest;
    if (root->pendingRequest && !pendingKept) RZ_Object_Delete(root->pendingRequest);
    root->pendingRequest = nullptr;
    root->cancelling = 0;
    root->loading = 0;
}

}  // namespace hr
