// Helpers of tests that put a page under a document root without loading
// it: a root over the browser's MIME table and the recording services
// whose loader answers through the tests' loader client, a
// history entry pushed for the page, the page made the root's child, and
// the root's requests read and dropped.
#pragma once

#include <string>
#include <vector>

#include "AppServices.h"
#include "BrowserMimeTable.h"
#include "SimBrowserManager.h"
#include "rz_hed_documentroot.h"
#include "test_loader_client.h"
#include "rzx_mem_ujx.h"

namespace hr {

// The phone's browser, which the root tells of its history, is registered
// when there is none.
inline RZ_HED_DocumentRoot_t* NewRoot() {
    if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
    RZ_HED_DocumentRoot_t* root = RZ_HED_DocumentRoot_New(&RZ_Browser_MimeTable, &RZ_HED_RecordingAppServices, nullptr);
    if (root && !ht::UseTestLoaderClient(root->loader)) {
        RZ_Object_Delete(root);
        return nullptr;
    }
    return root;
}

// The request of a load of the root's loader that is not delivered or
// cancelled; null when there is none.
inline RZ_HED_UrlRequest_t* RequestOf(RZ_HED_DocumentRoot_t* root, RZ_Uint16 transactionId) {
    const RZ_ADT_Vector_Metric_t n = RZ_HED_Loader_LoadQueue ? RZ_ADT_Vector_GetSize(RZ_HED_Loader_LoadQueue) : 0;
    for (RZ_ADT_Vector_Metric_t k = 0; k < n; ++k) {
        auto* e = static_cast<RZ_HED_LoadQEntry_t*>(RZ_ADT_Vector_ElementAt(RZ_HED_Loader_LoadQueue, k));
        if (e->loader == root->loader && e->transactionId == transactionId && e->state != RZ_HED_LOADQ_CANCELLED)
            return e->context->request;
    }
    return nullptr;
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
        if (RZ_HED_UrlRequest_t* request = RequestOf(root, entry->transactionId))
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

// Forgets every load of the root (cancelled at the loader, so that their
// answers reach nobody) and the request that waits (the requests of
// history entries stay theirs).
inline void DropLoads(RZ_HED_DocumentRoot_t* root) {
    const std::vector<RZ_HED_UrlRequest_t*> kept = HistoryRequests(root);
    RZ_HED_DocumentRoot_CancelLoads(&root->super, &root->super);
    if (root->childNode) RZ_HED_DocumentRoot_CancelLoads(&root->super, root->childNode);
    for (RZ_ADT_Vector_Metric_t i = 0; i < RZ_ADT_Vector_GetSize(root->loadList); ++i) {
        RZ_HED_LoadListEntry_t* entry = nullptr;
        RZ_ADT_Vector_GetElementAt(root->loadList, i, &entry);
        RZ_HED_Loader_CancelRequest(root->loader, entry->transactionId, nullptr);
        RZ_Mem_Free(entry);
    }
    RZ_ADT_DynamicVector_Clear(root->loadList);
    root->cancelling = 0;
    root->loading = 0;
    // The cancelled loads answered at the client (with nothing), so that
    // the loader forgets them; the history's requests are not the loader's
    // to delete.
    if (ht::TestLoaderClient* client = ht::TestClientOf(root->loader)) {
        std::vector<RZ_Uint32> dropped;
        const RZ_ADT_Vector_Metric_t n = RZ_HED_Loader_LoadQueue ? RZ_ADT_Vector_GetSize(RZ_HED_Loader_LoadQueue) : 0;
        for (RZ_ADT_Vector_Metric_t k = 0; k < n; ++k) {
            auto* e = static_cast<RZ_HED_LoadQEntry_t*>(RZ_ADT_Vector_ElementAt(RZ_HED_Loader_LoadQueue, k));
            if (e->loader != root->loader || e->state != RZ_HED_LOADQ_CANCELLED) continue;
            for (RZ_HED_UrlRequest_t* k2 : kept)
                if (e->context->request == k2) e->context->request = nullptr;
            dropped.push_back(e->clientTransactionId);
        }
        ht::LoaderAnswer nothing;
        nothing.noResponse = true;
        for (RZ_Uint32 id : dropped) ht::AnswerClientLoad(client, id, nothing);
    }
    bool pendingKept = false;
    for (RZ_HED_UrlRequest_t* k : kept) pendingKept = pendingKept || k == root->pendingRequest;
    if (root->pendingRequest && !pendingKept) RZ_Object_Delete(root->pendingRequest);
    root->pendingRequest = nullptr;
    root->cancelling = 0;
    root->loading = 0;
}

}  // namespace hr
