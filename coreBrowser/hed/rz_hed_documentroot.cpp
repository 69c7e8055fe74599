/*
 * Runs the top of the document tree: it starts loads, turns each finished one into a child node or
 * an error, and keeps the history and the contexts. StartRequest lists a load and gives it to the
 * loader; ProcessLoad takes it off the list and has the result dispatched to a handler, which the
 * owner attaches. Errors met while loads run or a processing step is open are held in errorClass
 * and errorCode until the loader goes idle or the step ends. The flags loading and cancelling and
 * the count processingDepth decide whether a request starts or waits and whether an error is held
 * or reported.
 */
#include "rz_hed_documentroot.h"

#include <cstddef>
#include <string>

#include "AppServices.h"
#include "rzx_evlog.h"
#include "SimDevice.h"
#include "SimTrace.h"
#include "rz_hed_mimetable.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"

namespace {

// The WSP content type of WMLScript as text (text/vnd.wap.wmlscript).
constexpr RZ_Uint16 kTextWmlScript = 0x09;

// A plain cast without a check, so the node must be a document root, and super must stay the first
// member of the struct.
RZ_HED_DocumentRoot_t* Of(RZ_HED_DocumentNode_t* node) { return reinterpret_cast<RZ_HED_DocumentRoot_t*>(node); }
// A secondary pointer points into the middle of the root, at the offset its class names, so a
// plain cast would give a wrong address; the primary has to be asked for.
RZ_HED_DocumentRoot_t* OfSecondary(RZ_Object_t* secondary) {
    return reinterpret_cast<RZ_HED_DocumentRoot_t*>(RZ_Object_GetPrimary(secondary));
}
const RZ_HED_DocumentNode_Class_t* NodeClass(RZ_HED_DocumentNode_t* node) {
    return RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node);
}
// The class is read straight from the listener pointer, so SetDocumentListener must be given the
// listener's own interface object and not the object that contains it.
const RZ_HED_IDocumentListener_Class_t* ListenerClass(RZ_Object_t* listener) {
    return RZ_ClassOf<RZ_HED_IDocumentListener_Class_t>(listener);
}
bool IsContentHandler(RZ_HED_DocumentNode_t* node) {
    return node && RZ_Object_IsInstanceOf(node, &RZ_HED_ContentHandler_Class);
}
// Null for a null node and for a node that is not a content handler. Callers test it before they
// use slots that the plain document node class does not have.
RZ_HED_ContentHandler_t* HandlerOf(RZ_HED_DocumentNode_t* node) {
    return IsContentHandler(node) ? reinterpret_cast<RZ_HED_ContentHandler_t*>(node) : nullptr;
}

// LoaderStateChanged and EndProcessing recognise "no error" by the code RZ_STAT_SUCCESS alone; the
// class plays no part in that test.
void ClearError(RZ_HED_DocumentRoot_t* root) {
    root->errorClass = RZ_HED_ERROR_NONE;
    root->errorCode = RZ_STAT_SUCCESS;
}

// There is room for one error: a later one replaces the one held before.
void HoldError(RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass, RZ_Uint32 errorCode) {
    root->errorClass = errorClass;
    root->errorCode = errorCode;
}

// A missing listener counts as success here, while ReportError answers failure: an error that
// nobody could be told of must not look reported.
RZ_Status_t LoadComplete(RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass, RZ_Uint32 errorCode) {
    if (!root->documentListener) return RZ_STAT_SUCCESS;
    return ListenerClass(root->documentListener)->loadComplete(root->documentListener, root, errorClass, errorCode);
}

// The callback is what should happen once the host has dealt with the error. LoadErrorAcknowledged
// ends the load with loadComplete, RestoreAfterError goes back to the page before, and null, as
// passed by HandleError outside loads and steps, asks for nothing more.
RZ_Status_t ReportError(RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass, RZ_Uint32 errorCode,
                        RZ_HED_ErrorCallback_f callback) {
    if (!root->documentListener) return RZ_STAT_FAILURE;
    return ListenerClass(root->documentListener)
        ->reportError(root->documentListener, root, errorClass, errorCode, callback);
}

void EventLog(RZ_HED_DocumentRoot_t* root, RZ_Uint8 record, const RZ_Ucs2* argument) {
    if (root->appServices && root->appServices->eventLog)
        RZ_EvLog_Log(root->appServices->eventLog, record, reinterpret_cast<RZ_Word>(argument));
}

// A request that no history entry owns: every embedded one, and a
// top-level one that is not a history load and was never recorded.
void DeleteUnlessHistoryLoad(RZ_HED_UrlRequest_t* request) {
    if (request && !RZ_HED_UrlRequest_IsHistoryLoad(request)) RZ_Object_Delete(request);
}

// Finds the entry by comparing addresses and does not read through the pointer. RZ_ADT_VECTOR_LAST
// stands for "not in the list", so a caller must test for it before using the result as an index.
RZ_ADT_Vector_Metric_t FindEntry(RZ_HED_DocumentRoot_t* root, RZ_HED_LoadListEntry_t* entry) {
    const RZ_ADT_Vector_Metric_t count = RZ_ADT_Vector_GetSize(root->loadList);
    for (RZ_ADT_Vector_Metric_t i = 0; i < count; ++i) {
        RZ_HED_LoadListEntry_t* at = nullptr;
        RZ_ADT_Vector_GetElementAt(root->loadList, i, &at);
        if (at == entry) return i;
    }
    return RZ_ADT_VECTOR_LAST;
}

// ---- Processing a finished load ----

// The placeholder is of the class the MIME table names (the image content
// handler, which shows the broken image).
RZ_Status_t AttachPlaceholder(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* owner, RZ_HED_UrlRequest_t* request,
                              RZ_Uint32 errorCode, RZ_Word clientData) {
    const RZ_HED_DocumentNode_Class_t* placeholderClass =
        root->mimeTable ? RZ_ClassOf<RZ_HED_MimeTable_Class_t>(root->mimeTable)->placeholderClass : nullptr;
    if (!placeholderClass) return RZ_STAT_NOT_FOUND;
    // The owner becomes the parent at construction, before it has agreed to take the node, so a
    // refused placeholder has to be deleted below.
    auto* placeholder = static_cast<RZ_HED_DocumentNode_t*>(RZ_Object_New(placeholderClass, owner, request));
    if (!placeholder) return RZ_STAT_OUT_OF_MEMORY;
    // The load's error travels as the load status, with no response beside it, so an owner's
    // attachChild must cope with a null response.
    const RZ_Status_t attached =
        NodeClass(owner)->attachChild(owner, placeholder, static_cast<RZ_Status_t>(errorCode), nullptr, clientData);
    if (attached == RZ_STAT_SUCCESS) return attached;
    // Refused: the owner did not take it. Its destructor may report through
    // the root.
    const RZ_Uint8 loading = root->loading;
    RZ_Object_Delete(placeholder);
    root->loading = loading;
    return attached;
}

// Finds the handler and attaches it to the owner; true when attached.
// `status` becomes the dispatcher's result or the owner's refusal.
bool DispatchResponse(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* owner, RZ_Status_t* status,
                      RZ_HED_UrlResponse_t* response, RZ_HED_UrlRequest_t* request, RZ_Word clientData) {
    const bool topLevel = RZ_HED_UrlRequest_IsTopLevel(request);
    RZ_HED_DocumentNode_t* handler = nullptr;
    if (response && root->mimeTable)
        handler = RZ_HED_MimeTable_GetContentHandler(root->mimeTable, owner, RZ_HED_UrlResponse_GetContentType(response),
                                                     request);
    // The entry has to exist before the handler is attached: the association below and TellPushed
    // in AttachChild both ask the stack for its current entry. Without a handler the entry is
    // still recorded, made from the request alone.
    if (topLevel) RZ_HED_DocumentRoot_RecordHistory(root, handler, request, response);
    // With no handler, a top-level response goes to the content dispatcher and its answer becomes
    // the status. If that is RZ_STAT_DISPATCHED, ProcessResponse still passes it to handleError,
    // and LoaderStateChanged later leaves it unreported. An embedded response is not offered to
    // the dispatcher and ends as a placeholder.
    if (!handler) {
        if (!topLevel) {
            *status = RZ_STAT_NOT_DISPATCHED;
        } else if (root->contentDispatcher) {
            *status = RZ_HED_ContentDispatcher_Dispatch(root->contentDispatcher, response);
        } else {
            *status = RZ_STAT_NOT_DISPATCHED;
        }
        return false;
    }
    if (topLevel && IsContentHandler(handler))
        RZ_HED_ContentHandler_SetAssociatedHistoryEntry(
            HandlerOf(handler), RZ_HED_HistoryStack_GetEntry(root->historyStack, RZ_HED_HISTORY_CURRENT));
    const RZ_Status_t attached = NodeClass(owner)->attachChild(owner, handler, *status, response, clientData);
    if (attached == RZ_STAT_SUCCESS) return true;
    // The handler's destructor may report through the root.
    const RZ_Uint8 loading = root->loading;
    // A refused handler still belongs to this function. For the top level, AttachChild has already
    // taken it out of childNode.
    RZ_Object_Delete(handler);
    // ProcessResponse calls handleError right after this for a top-level load. If the deletion had
    // left loading at 0, HandleError would report the refusal at once instead of holding it for
    // the loader's idle report.
    root->loading = loading;
    *status = attached;
    return false;
}

// Takes over the response, and the request too when it is embedded; a top-level request stays with
// its history entry. It answers success even for a failed load, because the failure has by then
// gone to handleError or into a placeholder.
RZ_Status_t ProcessResponse(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* owner, RZ_Status_t status,
                            RZ_HED_UrlResponse_t* response, RZ_HED_UrlRequest_t* request, RZ_Word clientData) {
    // WMLScript as text (text/vnd.wap.wmlscript): the phone runs compiled
    // units only. It fails with a status of its own, which the log and the
    // error note tell.
    if (status == RZ_STAT_SUCCESS && response && RZ_HED_UrlResponse_GetContentType(response) == kTextWmlScript) {
        std::string line = "Browser: a WMLScript unit that is not compiled: ";
        if (const RZ_Ucs2* url = RZ_HED_UrlRequest_GetRawUrl(request)) RZ_Logger_AppendUtf8(line, url);
        line += "\n";
        SimTraceWrite(line.c_str());
        status = RZ_STAT_SCRIPT_NOT_COMPILED;
    }
    // For the root itself this type turns the load into a cancelled one, so a top-level load takes
    // the cancelled branch below and nothing is dispatched. For another owner the status stays as
    // it was and dispatching goes on.
    if (response && RZ_HED_UrlResponse_GetContentType(response) == 0x15) {
        if (owner == &root->super)
            status = RZ_STAT_LOAD_CANCELLED;
        else
            RZ_HED_UrlRequest_SetReason(request, RZ_HED_REASON_EMBEDDED);
    }
    // Short of memory, the loads the current page still has running are given up. ProcessLoad took
    // this load's own entry off the list before calling, so the cancelling cannot free it.
    if (status == RZ_STAT_OUT_OF_MEMORY && root->childNode) RZ_HED_DocumentRoot_CancelLoads(&root->super, root->childNode);
    const bool topLevel = RZ_HED_UrlRequest_IsTopLevel(request);
    if (topLevel) {
        if (root->documentListener) ListenerClass(root->documentListener)->newDocument(root->documentListener, root);
        // A failed load gets an entry as well, unless it is a history load. RestoreAfterError
        // depends on that: it reads the reason from the current entry and steps away from it. A
        // successful load is recorded in DispatchResponse, where the handler is known.
        if (status != RZ_STAT_SUCCESS) RZ_HED_DocumentRoot_RecordHistory(root, nullptr, request, response);
        // A cancelled load ends here without a dispatch. The request is not deleted, as in the
        // other top-level paths.
        if (status == RZ_STAT_LOAD_CANCELLED) {
            NodeClass(owner)->handleError(owner, request, RZ_HED_ERROR_BROWSER, RZ_STAT_LOAD_CANCELLED);
            if (response) RZ_Object_Delete(response);
            return RZ_STAT_SUCCESS;
        }
        owner = &root->super;
    }
    RZ_Uint16 errorClass = RZ_HED_ERROR_BROWSER;
    RZ_Uint32 errorCode = static_cast<RZ_Uint32>(status);
    // An HTTP failure arrives as its status number with a marker bit. With the bit set, 404 gives
    // low 404, so the class becomes HTTP while errorCode keeps the bit; 302 stays in the browser
    // class under a code of its own; a plain status such as 10 leaves both values as they were set
    // above.
    const RZ_Uint32 low = errorCode & ~RZ_HED_HTTP_STATUS_BIT;
    if (low == 302)
        errorCode = RZ_STAT_HTTP_REDIRECT;
    else if (low >= 300)
        errorClass = RZ_HED_ERROR_HTTP;
    bool attached = false;
    if (status == RZ_STAT_SUCCESS) {
        attached = DispatchResponse(root, owner, &status, response, request, clientData);
        // Dispatching has replaced the status, so class and code are set again: a refusal or a
        // missing handler is the browser's error, not the server's.
        errorClass = RZ_HED_ERROR_BROWSER;
        errorCode = static_cast<RZ_Uint32>(status);
    }
    if (!attached) {
        // A failed top-level load is an error of the whole document, while a failed embedded one
        // leaves its page standing and puts a placeholder where the content would have been.
        if (topLevel)
            NodeClass(owner)->handleError(owner, request, errorClass, errorCode);
        else
            AttachPlaceholder(root, owner, request, errorCode, clientData);
    }
    // An embedded request has no history entry to own it. It is deleted this late because the
    // dispatch and the placeholder's construction both still use it.
    if (!topLevel) RZ_Object_Delete(request);
    if (response) RZ_Object_Delete(response);
    return RZ_STAT_SUCCESS;
}

// ---- History ----

struct Direction {
    // The step on the history stack, which for the two after-error rows differs from the direction
    // asked for.
    RZ_Int32 stackDirection;
    // Written into the entry's request, where RestoreAfterError reads it if this load fails in its
    // turn.
    RZ_Uint8 reason;
    RZ_Uint32 cacheMode;
    // What HistoryLoad answers when the stack has no entry in that direction, or the entry has no
    // request.
    RZ_Status_t withoutEntry;
};
// HistoryLoad uses its direction as the index, so the rows must keep the order of the direction
// values, and its range check must name the last row. The last two rows step like BACK and
// FORWARD, but with reasons of their own that mark a return after an error.
constexpr Direction kDirections[] = {
    {RZ_HED_HISTORY_BACK, RZ_HED_REASON_BACK, RZ_HED_CACHE_HISTORY, RZ_STAT_NO_BACK_ENTRY},
    {RZ_HED_HISTORY_CURRENT, RZ_HED_REASON_RELOAD, RZ_HED_CACHE_RELOAD, RZ_STAT_NO_CURRENT_ENTRY},
    {RZ_HED_HISTORY_FORWARD, RZ_HED_REASON_FORWARD, RZ_HED_CACHE_NORMAL, RZ_STAT_NO_FORWARD_ENTRY},
    {RZ_HED_HISTORY_BACK, RZ_HED_REASON_BACK_AFTER_ERROR, RZ_HED_CACHE_NORMAL, RZ_STAT_FAILURE},
    {RZ_HED_HISTORY_FORWARD, RZ_HED_REASON_FORWARD_AFTER_ERROR, RZ_HED_CACHE_NORMAL, RZ_STAT_FAILURE},
};

RZ_Status_t PushHistoryEntry(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* handler,
                             RZ_HED_UrlRequest_t* request, RZ_HED_UrlResponse_t* historyResponse) {
    const RZ_Ucs2* url = RZ_HED_UrlRequest_GetRawUrl(request);
    // A content handler makes the entry through its own slot and can so keep a kind of entry that
    // suits it; for any other node, or none, a plain entry is made.
    RZ_HED_ContentHandler_t* contentHandler = HandlerOf(handler);
    RZ_HED_HistoryEntry_t* entry =
        contentHandler ? RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(contentHandler)
                             ->createHistoryEntry(contentHandler, request, historyResponse)
                       : RZ_HED_HistoryEntry_New(request, historyResponse);
    if (!entry) return RZ_STAT_OUT_OF_MEMORY;
    // The host hears of the entry once its page landed (AttachChild).
    const RZ_Status_t status = RZ_HED_HistoryStack_PushEntryUntold(root->historyStack, entry);
    RZ_ASSERT(status == RZ_STAT_SUCCESS);
    if (status != RZ_STAT_SUCCESS) {
        // Nobody holds it: the entry goes with the request and the response.
        RZ_HED_HistoryEntry_Reserve(entry);
        RZ_HED_HistoryEntry_Release(entry);
        return status;
    }
    if (url) EventLog(root, RZ_HED_EVLOG_HISTORY_PUSH, url);
    return status;
}

// ---- Contexts ----

RZ_Status_t CreateContexts(RZ_HED_DocumentRoot_t* root) {
    // Maps a one-byte id to a context pointer. The map knows nothing of the objects behind the
    // pointers, which is why DeleteContexts deletes them one by one.
    root->contexts = RZ_ADT_ResizableMap_New(sizeof(RZ_Uint8), sizeof(void*), 2, 1);
    RZ_HED_Context_t* variables = root->contexts ? RZ_HED_Context_New() : nullptr;
    const RZ_Uint8 id = RZ_HED_CONTEXT_VARIABLES;
    if (variables && RZ_ADT_Map_Set(root->contexts, &id, &variables) == RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    // Reached with variables set when the map refused the entry. The map does not hold the context
    // then, so it is deleted separately.
    if (variables) RZ_Object_Delete(variables);
    if (root->contexts) RZ_Object_Delete(root->contexts);
    root->contexts = nullptr;
    return RZ_STAT_FAILURE;
}

void DeleteContexts(RZ_HED_DocumentRoot_t* root) {
    if (!root->contexts) return;
    // The objects are deleted while the map still lists them, and the map goes last, since it is
    // the one record of which contexts exist.
    RZ_ADT_MapIterator_t* keys = RZ_ADT_MapIterator_New(root->contexts);
    while (keys && RZ_ADT_Iterator_HasMoreElements(keys)) {
        RZ_Uint8 id = 0;
        if (RZ_ADT_Iterator_GetNextElement(keys, &id) != RZ_STAT_SUCCESS) break;
        void* context = nullptr;
        if (RZ_ADT_Map_Get(root->contexts, &id, &context) == RZ_STAT_SUCCESS && context) RZ_Object_Delete(context);
    }
    SimBrowserContextVarsCleared();
    if (keys) RZ_Object_Delete(keys);
    RZ_Object_Delete(root->contexts);
    root->contexts = nullptr;
}

// A history load still at the loader runs on its entry's request: the
// entry deletes it with the history, so the loader, which frees what it
// still holds when it goes, must not as well.
void LendNoHistoryRequests(RZ_HED_DocumentRoot_t* root) {
    if (!root->loader || !root->historyStack || !RZ_HED_Loader_LoadQueue) return;
    const RZ_Uint32 entries = RZ_HED_HistoryStack_GetCount(root->historyStack);
    for (RZ_ADT_Vector_Metric_t k = 0; k < RZ_ADT_Vector_GetSize(RZ_HED_Loader_LoadQueue); ++k) {
        auto* queued = static_cast<RZ_HED_LoadQEntry_t*>(RZ_ADT_Vector_ElementAt(RZ_HED_Loader_LoadQueue, k));
        // The queue is shared between loaders, so entries of another document's loader are passed
        // over.
        if (queued->loader != root->loader || !queued->context) continue;
        for (RZ_Uint32 i = 0; i < entries; ++i) {
            RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntryAt(root->historyStack, static_cast<RZ_Int32>(i));
            if (entry && entry->urlRequest == queued->context->request) queued->context->request = nullptr;
        }
    }
}

// ---- Construction ----

void DeleteParts(RZ_HED_DocumentRoot_t* root) {
    // Used when construction fails. No load has started by then, so the load list has no entries
    // to free. Each pointer is set to null after its deletion, so a later teardown finds nothing
    // to delete twice.
    DeleteContexts(root);
    if (root->contentDispatcher) RZ_Object_Delete(root->contentDispatcher);
    root->contentDispatcher = nullptr;
    if (root->historyStack) RZ_Object_Delete(root->historyStack);
    root->historyStack = nullptr;
    if (root->loader) RZ_Object_Delete(root->loader);
    root->loader = nullptr;
    if (root->loadList) RZ_Object_Delete(root->loadList);
    root->loadList = nullptr;
}

// ---- Secondaries ----

RZ_Status_t RemoveChildSlot(RZ_Object_t* composite, RZ_HED_DocumentNode_t* child) {
    RZ_HED_DocumentRoot_t* root = OfSecondary(composite);
    // A node that is not the current child is refused, so a page that has already been replaced
    // cannot unlink its successor when it is deleted.
    if (!child || child != root->childNode) return RZ_STAT_NOT_FOUND;
    // Unlinks in both directions and deletes nothing: the child belongs to the caller afterwards.
    root->childNode = nullptr;
    child->parent = nullptr;
    return RZ_STAT_SUCCESS;
}

// The root has at most one child, so the iterator runs over that single pointer. On failure
// *iterator is left untouched, and the caller must go by the status.
RZ_Status_t GetChildrenSlot(RZ_Object_t* composite, RZ_ADT_Iterator_t** iterator) {
    RZ_HED_DocumentRoot_t* root = OfSecondary(composite);
    // Without a child there is nothing to walk: a leaf.
    if (!root->childNode) return RZ_STAT_NOT_FOUND;
    RZ_ADT_SingleIterator_t* single = RZ_ADT_SingleIterator_New(&root->childNode, sizeof(RZ_HED_DocumentNode_t*));
    if (!single) return RZ_STAT_OUT_OF_MEMORY;
    *iterator = &single->super;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t NodeChangedSlot(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t*) {
    RZ_HED_DocumentRoot_t* root = Of(node);
    if (!root->documentListener) return RZ_STAT_SUCCESS;
    return ListenerClass(root->documentListener)->documentChanged(root->documentListener, root);
}

// The page's box tree serves as the root's own. Without a page the caller gets null together with
// a failure.
RZ_Status_t GetBoxTreeSlot(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree) {
    RZ_HED_DocumentRoot_t* root = Of(node);
    if (!root->childNode) {
        *boxTree = nullptr;
        return RZ_STAT_FAILURE;
    }
    return NodeClass(root->childNode)->getBoxTree(root->childNode, boxTree);
}

// Suspend, resume and the all-loads-complete notice are passed to the page; with no page there is
// nothing to do, which counts as success.
RZ_Status_t SuspendSlot(RZ_HED_DocumentNode_t* node) {
    RZ_HED_DocumentNode_t* child = Of(node)->childNode;
    return child ? NodeClass(child)->suspend(child) : RZ_STAT_SUCCESS;
}
RZ_Status_t ResumeSlot(RZ_HED_DocumentNode_t* node) {
    RZ_HED_DocumentNode_t* child = Of(node)->childNode;
    return child ? NodeClass(child)->resume(child) : RZ_STAT_SUCCESS;
}
RZ_Status_t AllLoadsCompleteSlot(RZ_HED_DocumentNode_t* node) {
    RZ_HED_DocumentNode_t* child = Of(node)->childNode;
    return child ? NodeClass(child)->allLoadsComplete(child) : RZ_STAT_SUCCESS;
}

RZ_Status_t CookiesClearedSlot(RZ_Object_t* listener, RZ_Word clientData) {
    return RZ_HED_DocumentRoot_CookiesCleared(listener, clientData);
}

// The offset tells RZ_Object_GetPrimary how far the loaderListener field lies inside the root, so
// it must name the very field whose address is given to the loader.
const RZ_HED_ILoaderListener_Class_t kLoaderListener = {
    {{RZ_Class(&RZ_HED_ILoaderListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_HED_DocumentRoot_t, loaderListener)},
    RZ_HED_DocumentRoot_LoaderStateChanged,
    CookiesClearedSlot};

const RZ_HED_IDispatchListener_Class_t kDispatchListener = {
    {{RZ_Class(&RZ_HED_IDispatchListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_HED_DocumentRoot_t, dispatchListener)},
    RZ_HED_DocumentRoot_DispatchComplete};

}  // namespace

// Stands for the interface itself, with empty slots; the slots that get called come from the
// listener's own class.
const RZ_HED_IDocumentListener_Class_t RZ_HED_IDocumentListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr};

const RZ_HED_ICompositeNode_Class_t RZ_HED_DocumentRoot_ICompositeNode_Class = {
    {{RZ_Class(&RZ_HED_ICompositeNode_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_HED_DocumentRoot_t, compositeNode)},
    RemoveChildSlot,
    GetChildrenSlot};

const RZ_HED_ILoadRecipient_Class_t RZ_HED_DocumentRoot_ILoadRecipient_Class = {
    {{RZ_Class(&RZ_HED_ILoadRecipient_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_HED_DocumentRoot_t, loadRecipient)},
    RZ_HED_DocumentRoot_ProcessLoad};

namespace {
// The null ends the list. Each class named here gives, through its offset, the field of the root
// that acts as the object of that interface, so a new interface needs a field, a class and a place
// in this list.
const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&RZ_HED_DocumentRoot_ICompositeNode_Class),
                                                RZ_Class(&RZ_HED_DocumentRoot_ILoadRecipient_Class),
                                                RZ_Class(&kLoaderListener), RZ_Class(&kDispatchListener), nullptr};
}  // namespace

// The slots are filled by position and must follow the order of the class structs. Initialize,
// handleEvent and processingComplete stay with the base node; the others are the root's own.
const RZ_HED_DocumentRoot_Class_t RZ_HED_DocumentRoot_Class = {
    {{{{&RZ_HED_DocumentNode_Class.dynamic.base.core, RZ_Object_Core_QuerySecondary}, kInterfaces},
      sizeof(RZ_HED_DocumentRoot_t),
      RZ_HED_DocumentRoot_Construct,
      RZ_HED_DocumentRoot_Destruct},
     RZ_HED_DocumentRoot_Cancel,
     RZ_HED_DocumentRoot_AttachChild,
     RZ_HED_DocumentNode_Initialize,
     NodeChangedSlot,
     GetBoxTreeSlot,
     RZ_HED_DocumentNode_HandleEvent,
     RZ_HED_DocumentRoot_HandleError,
     SuspendSlot,
     ResumeSlot,
     AllLoadsCompleteSlot,
     RZ_HED_DocumentNode_ProcessingComplete},
    RZ_HED_DocumentRoot_LoseFocus,
    RZ_HED_DocumentRoot_GainFocus};

// ---- Creation ----

RZ_HED_DocumentRoot_t* RZ_HED_DocumentRoot_New(const RZ_Object_t* mimeTable, const RZ_HED_AppServices_t* appServices,
                                               void* appContext) {
    // These travel as variable arguments in the order Construct reads them: first the parent, null
    // for a root, which the base constructor consumes, then the table, the services and the
    // context. A change here needs the same change there.
    return static_cast<RZ_HED_DocumentRoot_t*>(RZ_Object_New(&RZ_HED_DocumentRoot_Class,
                                                             static_cast<RZ_HED_DocumentNode_t*>(nullptr), mimeTable,
                                                             appServices, appContext));
}

RZ_Status_t RZ_HED_DocumentRoot_Construct(RZ_Object_t* object, va_list* args) {
    // The base constructor takes the parent from the same argument list, so it has to run before
    // the three reads below.
    const RZ_Status_t status = RZ_HED_DocumentNode_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_HED_DocumentRoot_t* root = Of(reinterpret_cast<RZ_HED_DocumentNode_t*>(object));
    root->mimeTable = reinterpret_cast<const RZ_Object_t*>(va_arg(*args, RZ_Word));
    root->appServices = reinterpret_cast<const RZ_HED_AppServices_t*>(va_arg(*args, RZ_Word));
    root->appContext = reinterpret_cast<void*>(va_arg(*args, RZ_Word));
    ClearError(root);
    // Tested before the first part is made, so this return has nothing to undo.
    if (!root->mimeTable || !root->appServices) return RZ_STAT_UNEXPECTED_ERROR;
    // Each part is made only if the one before it was, so the part pointers must be null when
    // construction starts. A failure at any step leaves contentDispatcher null, and the single
    // test below catches them all.
    root->loadList = RZ_ADT_ResizableVector_New(sizeof(RZ_HED_LoadListEntry_t*), 4, 1);
    if (root->loadList) root->loader = RZ_HED_Loader_New();
    if (root->loader) {
        RZ_HED_Loader_SetLoaderListener(root->loader, &root->loaderListener);
        root->historyStack = RZ_HED_HistoryStack_New();
    }
    if (root->historyStack) root->contentDispatcher = RZ_HED_UJXContentDispatcher_New();
    if (!root->contentDispatcher) {
        DeleteParts(root);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_HED_ContentDispatcher_SetDispatchListener(root->contentDispatcher, &root->dispatchListener);
    if (CreateContexts(root) != RZ_STAT_SUCCESS) {
        DeleteParts(root);
        return RZ_STAT_UNEXPECTED_ERROR;
    }
    root->cancelling = 0;
    return RZ_STAT_SUCCESS;
}

void RZ_HED_DocumentRoot_Destruct(RZ_Object_t* object) {
    RZ_HED_DocumentRoot_t* root = Of(reinterpret_cast<RZ_HED_DocumentNode_t*>(object));
    // Has to come first: it compares the loader's queue with the history entries, and both are
    // deleted further down.
    LendNoHistoryRequests(root);
    if (root->contentDispatcher) {
        if (RZ_HED_ContentDispatcher_IsDispatching(root->contentDispatcher))
            RZ_HED_ContentDispatcher_DeleteWhenDone(root->contentDispatcher);
        else
            RZ_Object_Delete(root->contentDispatcher);
        root->contentDispatcher = nullptr;
    }
    if (root->historyStack) RZ_Object_Delete(root->historyStack);
    root->historyStack = nullptr;
    // The page goes before the loader and the load list, because a node's destructor cancels its
    // loads at the root, and CancelLoads works on both.
    if (root->childNode) RZ_Object_Delete(root->childNode);
    root->childNode = nullptr;
    if (root->pendingRequest) DeleteUnlessHistoryLoad(root->pendingRequest);
    root->pendingRequest = nullptr;
    if (root->loader) RZ_Object_Delete(root->loader);
    root->loader = nullptr;
    if (root->loadList) {
        // Loads still running when the loader went: their entries are ours.
        for (RZ_ADT_Vector_Metric_t i = 0; i < RZ_ADT_Vector_GetSize(root->loadList); ++i) {
            RZ_HED_LoadListEntry_t* entry = nullptr;
            RZ_ADT_Vector_GetElementAt(root->loadList, i, &entry);
            RZ_Mem_Free(entry);
        }
        RZ_Object_Delete(root->loadList);
    }
    root->loadList = nullptr;
    DeleteContexts(root);
}

RZ_Status_t RZ_HED_DocumentRoot_SetDocumentListener(RZ_HED_DocumentRoot_t* root, RZ_Object_t* listener) {
    // The root keeps the bare pointer and does not delete it. Null is allowed and switches the
    // notices off.
    root->documentListener = listener;
    return RZ_STAT_SUCCESS;
}

bool RZ_HED_DocumentRoot_IsRoot(RZ_HED_DocumentNode_t* node) {
    return RZ_Object_IsInstanceOf(node, &RZ_HED_DocumentRoot_Class);
}

RZ_HED_HistoryStack_t* RZ_HED_DocumentRoot_GetHistoryStack(RZ_HED_DocumentNode_t* root) {
    // Accepts any node and answers null for one that is not a document root, so a caller can pass
    // the top of whatever tree it is in.
    return RZ_HED_DocumentRoot_IsRoot(root) ? Of(root)->historyStack : nullptr;
}

// ---- Loading ----

RZ_Status_t RZ_HED_DocumentRoot_StartRequest(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* owner,
                                             RZ_HED_UrlRequest_t* request, RZ_Word clientData) {
    // On success the request is no longer the caller's, even if it was parked or dropped; on
    // failure it still is, and StartLoad and LoaderStateChanged delete it accordingly.
    RZ_ASSERT(root && owner && request);
    const bool topLevel = RZ_HED_UrlRequest_IsTopLevel(request);
    // A new page replaces whatever is still loading. If the loader goes idle within this call,
    // LoaderStateChanged has already cleared cancelling and the request starts below; otherwise it
    // waits in pendingRequest.
    if (topLevel) RZ_HED_DocumentRoot_Cancel(&root->super, RZ_HED_CANCEL_REPLACED);
    if (root->cancelling) {
        if (topLevel) {
            // One request can wait, and the newest wins: if A waits when B arrives, A is deleted,
            // unless it is a history load, and B takes its place. The comparison keeps a request
            // that is handed in twice from being deleted as its own predecessor.
            if (root->pendingRequest != request) {
                if (root->pendingRequest) DeleteUnlessHistoryLoad(root->pendingRequest);
                root->pendingRequest = request;
            }
        } else {
            // An embedded load belongs to a page that is being cancelled, so it is dropped, and
            // success tells the caller that the request is gone.
            RZ_Object_Delete(request);
        }
        return RZ_STAT_SUCCESS;
    }
    // The current page is offered the request first, embedded or not. When its slot answers
    // success the page has taken it: no list entry is made and the loader does not hear of it.
    if (RZ_HED_ContentHandler_t* child = HandlerOf(root->childNode))
        if (RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(child)->handleRequest(child, request) == RZ_STAT_SUCCESS)
            return RZ_STAT_SUCCESS;
    // The list stores pointers to entries, so an entry keeps its address while the list grows. The
    // loader relies on that: it holds the address as its client data and writes the transaction id
    // into the entry.
    auto* entry = static_cast<RZ_HED_LoadListEntry_t*>(RZ_Mem_Malloc(sizeof(RZ_HED_LoadListEntry_t)));
    if (!entry) return RZ_STAT_OUT_OF_MEMORY;
    entry->owner = owner;
    entry->clientData = clientData;
    entry->transactionId = 0;
    // The list takes the entry first: the loader's busy report and a
    // queued load cancelled at once may come from within the start.
    if (!RZ_ADT_DynamicVector_InsertAt(root->loadList, &entry, RZ_ADT_VECTOR_LAST)) {
        RZ_Mem_Free(entry);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    const RZ_Status_t status =
        RZ_HED_Loader_StartRequest(root->loader, request, &root->loadRecipient,
                                   reinterpret_cast<RZ_Word>(entry), &entry->transactionId);
    if (status == RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    // The index is looked up afresh because calls from within the start may have changed the list.
    const RZ_ADT_Vector_Metric_t at = FindEntry(root, entry);
    if (at != RZ_ADT_VECTOR_LAST) RZ_ADT_DynamicVector_RemoveAt(root->loadList, at);
    RZ_Mem_Free(entry);
    return status;
}

RZ_Status_t RZ_HED_DocumentRoot_StartLoad(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* owner,
                                          RZ_Text_Abstract_t* url, RZ_Uint8 reason, RZ_Word clientData) {
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, reason, 0);
    if (!request) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status = RZ_HED_DocumentRoot_StartRequest(root, owner, request, clientData);
    if (status == RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    // The failed start left the request with this function, which made it.
    RZ_Object_Delete(request);
    return status == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_UNEXPECTED_ERROR;
}

RZ_Status_t RZ_HED_DocumentRoot_CancelLoads(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* owner) {
    RZ_HED_DocumentRoot_t* root = Of(node);
    if (!root->loadList) return RZ_STAT_SUCCESS;
    // Runs from the back because a removal moves up the entries behind it. With three entries the
    // indexes are 2, 1, 0: removing index 1 shifts just the one that was at 2, which has been
    // looked at already.
    for (RZ_ADT_Vector_Metric_t i = RZ_ADT_Vector_GetSize(root->loadList); i > 0; --i) {
        RZ_HED_LoadListEntry_t* entry = nullptr;
        RZ_ADT_Vector_GetElementAt(root->loadList, i - 1, &entry);
        if (!entry || entry->owner != owner) continue;
        if (root->loader) RZ_HED_Loader_CancelRequest(root->loader, entry->transactionId, nullptr);
        RZ_ADT_DynamicVector_RemoveAt(root->loadList, i - 1);
        RZ_Mem_Free(entry);
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_DocumentRoot_Cancel(RZ_HED_DocumentNode_t* node, RZ_Int32 cancelType) {
    RZ_HED_DocumentRoot_t* root = Of(node);
    // The flag is set before CancelAll, since the loader may answer from within it, and
    // ProcessLoad and StartRequest read the flag. With no request running it stays 0, because no
    // idle report would follow to clear it.
    if (!root->cancelling && root->loader && RZ_HED_Loader_GetRequestCount(root->loader) > 0) {
        root->cancelling = 1;
        RZ_HED_Loader_CancelAll(root->loader);
    }
    // The page is told in either case, as it may have work of its own to stop even when the loader
    // has none.
    if (root->childNode) return NodeClass(root->childNode)->cancel(root->childNode, cancelType);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_DocumentRoot_LoaderStateChanged(RZ_Object_t* listener, RZ_HED_Loader_t*, RZ_Uint8 busy) {
    RZ_HED_DocumentRoot_t* root = OfSecondary(listener);
    if (!root->documentListener) return RZ_STAT_SUCCESS;
    if (busy) {
        // The loader may report the same state repeatedly; loading lets a change through once, so
        // the host sees busy and idle in turn.
        if (root->loading) return RZ_STAT_SUCCESS;
        ListenerClass(root->documentListener)->loadingStateChanged(root->documentListener, root, 1);
        root->loading = 1;
        ClearError(root);
        return RZ_STAT_SUCCESS;
    }
    if (!root->loading) return RZ_STAT_SUCCESS;
    ListenerClass(root->documentListener)->loadingStateChanged(root->documentListener, root, 0);
    root->loading = 0;
    const bool wasCancelling = root->cancelling != 0;
    // Cleared before the waiting request is started below: with the flag still set, StartRequest
    // would park that request again and it would not run.
    root->cancelling = 0;
    // The error is copied and cleared before any call out, because the page or the host may start
    // a new load from there, which may hold an error of its own.
    const RZ_Uint16 errorClass = root->errorClass;
    const RZ_Uint32 errorCode = root->errorCode;
    ClearError(root);
    if (root->processingDepth > 0) {
        // The open step ends with the cycle's error as its own.
        HoldError(root, errorClass, errorCode);
        // For example, BeginProcessing sets the depth to 1, a load in that step fails and
        // HandleError holds its error. When the loader goes idle, EndProcessing brings the depth
        // to 0 and reports the error with RestoreAfterError instead of LoadErrorAcknowledged.
        RZ_HED_DocumentRoot_EndProcessing(root);
    } else if (errorCode == RZ_STAT_SUCCESS) {
        if (root->childNode) NodeClass(root->childNode)->allLoadsComplete(root->childNode);
    } else if (!(errorClass == RZ_HED_ERROR_BROWSER && errorCode == RZ_STAT_DISPATCHED)) {
        // A response handed to the content dispatcher is left out by the condition above, since it
        // is no failure: DispatchComplete tells the host how it ended.
        const RZ_Status_t status =
            ReportError(root, errorClass, errorCode, RZ_HED_DocumentRoot_LoadErrorAcknowledged);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    if (wasCancelling && root->pendingRequest) {
        RZ_HED_UrlRequest_t* pending = root->pendingRequest;
        // Emptied before the start, so that a request parked from within it does not meet this one
        // and delete it as replaced.
        root->pendingRequest = nullptr;
        const RZ_Status_t status = RZ_HED_DocumentRoot_StartRequest(root, &root->super, pending, 0);
        if (status != RZ_STAT_SUCCESS) DeleteUnlessHistoryLoad(pending);
        return status;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_DocumentRoot_LoadErrorAcknowledged(RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass,
                                                      RZ_Uint32 errorCode) {
    // With this the host hears of the end of a failed load after it has acknowledged the error.
    return LoadComplete(root, errorClass, errorCode);
}

RZ_Status_t RZ_HED_DocumentRoot_ProcessLoad(RZ_Object_t* recipient, RZ_Status_t loadStatus, RZ_Uint16,
                                            RZ_HED_UrlResponse_t* response, RZ_HED_UrlRequest_t* request,
                                            RZ_Word clientData) {
    RZ_HED_DocumentRoot_t* root = OfSecondary(recipient);
    auto* entry = reinterpret_cast<RZ_HED_LoadListEntry_t*>(clientData);
    // A load that still succeeded after the cancelling began must not put its page up. A load that
    // failed keeps its own status.
    if (root->cancelling && loadStatus == RZ_STAT_SUCCESS) loadStatus = RZ_STAT_LOAD_CANCELLED;
    const RZ_ADT_Vector_Metric_t at = FindEntry(root, entry);
    if (at == RZ_ADT_VECTOR_LAST) {
        RZ_Mem_Free(entry);
        return RZ_STAT_FAILURE;
    }
    // Removed before processing, because processing may delete the node that asked for the load.
    // That node's destructor runs CancelLoads, which would free a listed entry while it is still
    // needed here.
    RZ_ADT_DynamicVector_RemoveAt(root->loadList, at);
    const RZ_Status_t status = ProcessResponse(root, entry->owner, loadStatus, response, request, entry->clientData);
    RZ_Mem_Free(entry);
    return status;
}

RZ_Status_t RZ_HED_DocumentRoot_AttachChild(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child, RZ_Status_t,
                                            RZ_HED_UrlResponse_t* response, RZ_Word) {
    RZ_HED_DocumentRoot_t* root = Of(node);
    // Attaching the node that is already the child must not delete it.
    if (root->childNode && root->childNode != child) {
        RZ_HED_DocumentNode_t* old = root->childNode;
        // Cleared before the deletion, so that calls arriving while the old page goes do not reach
        // it through the root.
        root->childNode = nullptr;
        RZ_Object_Delete(old);
    }
    root->childNode = child;
    // Both links are set before initialize runs, so the child can already find the root and its
    // parts from there.
    child->parent = &root->super;
    const RZ_Status_t status = NodeClass(child)->initialize(child, response);
    if (status != RZ_STAT_SUCCESS) {
        // The caller still owns a refused child and deletes it, so no pointer to it may stay here.
        // The page before it is gone already, and the root is left without a child.
        root->childNode = nullptr;
        return status;
    }
    // The page landed: now the host hears of its entry (a load that failed,
    // or whose page was refused, is never told).
    RZ_HED_HistoryStack_TellPushed(root->historyStack,
                                   RZ_HED_HistoryStack_GetEntry(root->historyStack, RZ_HED_HISTORY_CURRENT));
    return LoadComplete(root, RZ_HED_ERROR_BROWSER, RZ_STAT_SUCCESS);
}

RZ_Status_t RZ_HED_DocumentRoot_HandleError(RZ_HED_DocumentNode_t* node, RZ_HED_UrlRequest_t*, RZ_Uint16 errorClass,
                                            RZ_Uint32 errorCode) {
    RZ_HED_DocumentRoot_t* root = Of(node);
    // While loads run or a step is open, the error is held and the rest is cancelled.
    // LoaderStateChanged or EndProcessing reports it later, so one broken page does not bring a
    // series of reports.
    if (root->loading || root->processingDepth > 0) {
        HoldError(root, errorClass, errorCode);
        RZ_HED_DocumentRoot_Cancel(node, RZ_HED_CANCEL_ERROR);
        return RZ_STAT_SUCCESS;
    }
    return ReportError(root, errorClass, errorCode, nullptr);
}

RZ_Status_t RZ_HED_DocumentRoot_BeginProcessing(RZ_HED_DocumentRoot_t* root) {
    // Drops an error left from before, so that what EndProcessing finds was held after this point.
    ClearError(root);
    ++root->processingDepth;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_DocumentRoot_EndProcessing(RZ_HED_DocumentRoot_t* root) {
    --root->processingDepth;
    const RZ_Uint16 errorClass = root->errorClass;
    const RZ_Uint32 errorCode = root->errorCode;
    // Cleared before the page or the host is called, so the error cannot be reported a second time
    // by a later step.
    ClearError(root);
    if (errorCode == RZ_STAT_SUCCESS) {
        if (root->childNode) return NodeClass(root->childNode)->processingComplete(root->childNode);
        return RZ_STAT_SUCCESS;
    }
    return ReportError(root, errorClass, errorCode, RZ_HED_DocumentRoot_RestoreAfterError);
}

RZ_Status_t RZ_HED_DocumentRoot_DispatchComplete(RZ_Object_t* listener, RZ_Uint16 errorClass, RZ_Uint32 errorCode) {
    RZ_HED_DocumentRoot_t* root = OfSecondary(listener);
    // A response the dispatcher has finished with completes as RZ_STAT_DISPATCHED, while a page
    // that landed completes as RZ_STAT_SUCCESS in AttachChild. That is how the host tells the two
    // apart.
    if (errorClass == RZ_HED_ERROR_BROWSER && errorCode == RZ_STAT_SUCCESS)
        return LoadComplete(root, RZ_HED_ERROR_BROWSER, RZ_STAT_DISPATCHED);
    return ReportError(root, errorClass, errorCode, RZ_HED_DocumentRoot_LoadErrorAcknowledged);
}

RZ_Status_t RZ_HED_DocumentRoot_LoseFocus(RZ_HED_DocumentNode_t* node) {
    // Focus slots exist on content handlers alone; any other child, or none, counts as success.
    RZ_HED_ContentHandler_t* child = HandlerOf(Of(node)->childNode);
    return child ? RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(child)->loseFocus(child) : RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_DocumentRoot_GainFocus(RZ_HED_DocumentNode_t* node) {
    RZ_HED_ContentHandler_t* child = HandlerOf(Of(node)->childNode);
    return child ? RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(child)->gainFocus(child) : RZ_STAT_SUCCESS;
}

// ---- History ----

RZ_Status_t RZ_HED_DocumentRoot_RecordHistory(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* handler,
                                              RZ_HED_UrlRequest_t* request, RZ_HED_UrlResponse_t* response) {
    RZ_HED_UrlResponse_t* temporary = nullptr;
    if (!response) {
        temporary = RZ_HED_UrlResponse_New(RZ_HED_UrlRequest_GetUrl(request));
        if (!temporary) return RZ_STAT_FAILURE;
        response = temporary;
    }
    RZ_HED_ContentHandler_t* contentHandler = HandlerOf(handler);
    RZ_HED_UrlResponse_t* historyResponse =
        contentHandler
            ? RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(contentHandler)->createHistoryResponse(contentHandler, response)
            : RZ_HED_UrlResponse_New(RZ_HED_UrlRequest_GetUrl(request));
    bool ok = historyResponse != nullptr;
    // An override URL in the response is carried over, so the entry records that address in place
    // of the requested one. It is read before the temporary response is deleted.
    if (ok) {
        if (const RZ_Ucs2* second = RZ_HED_UrlResponse_GetOverrideUrl(response))
            ok = RZ_HED_UrlResponse_SetRawUrl(historyResponse, second) == RZ_STAT_SUCCESS;
    }
    if (temporary) RZ_Object_Delete(temporary);
    if (!ok) {
        if (historyResponse) RZ_Object_Delete(historyResponse);
        return RZ_STAT_FAILURE;
    }
    // A history load runs on the request of an entry that is already in the stack, so a second
    // entry would double the page; the new history response is thrown away.
    if (RZ_HED_UrlRequest_IsHistoryLoad(request)) {
        RZ_Object_Delete(historyResponse);
        return RZ_STAT_SUCCESS;
    }
    return PushHistoryEntry(root, handler, request, historyResponse) == RZ_STAT_SUCCESS ? RZ_STAT_SUCCESS
                                                                                        : RZ_STAT_FAILURE;
}

RZ_Status_t RZ_HED_DocumentRoot_HistoryLoad(RZ_HED_DocumentRoot_t* root, RZ_Int32 direction) {
    // Guards the table index below, so the upper bound must be the direction of the table's last
    // row.
    if (direction < 0 || direction > RZ_HED_HISTORY_FORWARD_AFTER_ERROR) return RZ_STAT_BAD_INPUT_PARAM;
    const Direction& d = kDirections[direction];
    RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntry(root->historyStack, d.stackDirection);
    if (!entry) return d.withoutEntry;
    RZ_HED_UrlRequest_t* request = entry->urlRequest;
    RZ_ASSERT(request != nullptr);
    if (!request) return d.withoutEntry;
    // The request is the entry's own and is used again, so reason and cache mode must be set anew
    // each time; they still hold the values of the load before.
    RZ_HED_UrlRequest_SetReason(request, d.reason);
    RZ_HED_UrlRequest_SetCacheMode(request, d.cacheMode);
    // Taken before SetCurrent moves the index, because TellMovedBack needs the place the step
    // started from.
    const RZ_Int32 from = root->historyStack->currentIndex;
    RZ_HED_HistoryStack_SetCurrent(root->historyStack, d.stackDirection);
    const RZ_Status_t status = RZ_HED_DocumentRoot_StartRequest(root, &root->super, request, 0);
    if (status == RZ_STAT_SUCCESS) {
        // The direction asked for is compared, not the stack's, so a return after an error is
        // neither logged nor told as a step by the user.
        if (direction == RZ_HED_HISTORY_BACK) {
            EventLog(root, RZ_HED_EVLOG_BACK, nullptr);
            // Back over the entry of a failed load the host never heard of
            // is no step of its mirror.
            RZ_HED_HistoryStack_TellMovedBack(root->historyStack, from);
        } else if (direction == RZ_HED_HISTORY_FORWARD) {
            EventLog(root, RZ_HED_EVLOG_FORWARD, nullptr);
        }
    }
    return status;
}

RZ_Status_t RZ_HED_DocumentRoot_RestoreAfterError(RZ_HED_DocumentRoot_t* root, RZ_Uint16, RZ_Uint32) {
    RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntry(root->historyStack, RZ_HED_HISTORY_CURRENT);
    if (!entry || !entry->urlRequest) return RZ_STAT_FAILURE;
    RZ_Int32 direction = 0;
    // The way back is the opposite of how the failed page was reached. If the user goes from A to
    // B and B fails, the current entry B has reason USER, so the step is back to A. If going back
    // from B to A fails, A has reason BACK, and the step is forward to B.
    switch (RZ_HED_UrlRequest_GetReason(entry->urlRequest)) {
        case RZ_HED_REASON_USER:
        case RZ_HED_REASON_FORWARD:
        case RZ_HED_REASON_NAVIGATION:
            direction = RZ_HED_HISTORY_BACK_AFTER_ERROR;
            break;
        case RZ_HED_REASON_BACK:
        case RZ_HED_REASON_WML_PREV:
            direction = RZ_HED_HISTORY_FORWARD_AFTER_ERROR;
            break;
        // Reloads have no other page to return to. The two after-error reasons end here as well,
        // so a restore that fails does not set off another one and bounce between two pages.
        default:
            return RZ_STAT_FAILURE;
    }
    RZ_HED_DocumentRoot_HistoryLoad(root, direction);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_DocumentRoot_SelectHistoryEntry(RZ_HED_DocumentRoot_t* root, RZ_HED_HistoryEntry_t* entry) {
    if (!entry) return RZ_STAT_FAILURE;
    // An entry the stack still holds is made current where it is; one it no longer holds is put in
    // at the front.
    if (RZ_HED_HistoryStack_SetCurrentEntry(root->historyStack, entry) == RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    return RZ_HED_HistoryStack_InsertEntry(root->historyStack, entry, RZ_HED_HISTORY_FRONT);
}

// ---- Contexts ----

RZ_Status_t RZ_HED_DocumentRoot_SetContext(RZ_HED_DocumentRoot_t* root, void* context, RZ_Uint8* id) {
    if (!root->contexts) return RZ_STAT_FAILURE;
    // An id of 0 asks for a free one, which is handed back through the pointer. With another id a
    // context already stored there is replaced, and this function does not delete the former one.
    if (*id == 0) {
        // Tries the ids upwards from RZ_HED_CONTEXT_FIRST_FREE: with the first two in use it
        // settles on the third. Stopping at 0xFF keeps the byte from wrapping round to 0.
        RZ_Uint8 free = RZ_HED_CONTEXT_FIRST_FREE;
        while (RZ_ADT_Map_GetUnsafe(root->contexts, &free) && free < 0xFF) ++free;
        // The loop also stops at 0xFF when that id is taken, so the last id has to be tested once
        // more before it is given out.
        if (RZ_ADT_Map_GetUnsafe(root->contexts, &free)) return RZ_STAT_FAILURE;
        *id = free;
    }
    return RZ_ADT_Map_Set(root->contexts, id, &context);
}

void* RZ_HED_DocumentRoot_GetContext(RZ_HED_DocumentRoot_t* root, RZ_Uint8 id) {
    void* context = nullptr;
    // Null means that the map does not exist, that the id is unknown, or that null was stored
    // under it.
    if (!root->contexts || RZ_ADT_Map_Get(root->contexts, &id, &context) != RZ_STAT_SUCCESS) return nullptr;
    return context;
}

RZ_Status_t RZ_HED_DocumentRoot_RemoveContext(RZ_HED_DocumentRoot_t* root, RZ_Uint8 id) {
    if (!root->contexts) return RZ_STAT_NOT_FOUND;
    // Takes the id out without deleting the context. DeleteContexts no longer reaches it
    // afterwards, so the caller must have hold of it.
    return RZ_ADT_Map_Remove(root->contexts, &id);
}

// ---- The shell's operations ----

RZ_HED_DocumentNode_t* RZ_HED_DocumentRoot_DetachChildNode(RZ_HED_DocumentRoot_t* root) {
    // Suspended first, since the slot finds the page through childNode. The page then belongs to
    // the caller, and SetChildNode resumes it if it is handed back.
    SuspendSlot(&root->super);
    RZ_HED_DocumentNode_t* child = root->childNode;
    root->childNode = nullptr;
    return child;
}

RZ_Status_t RZ_HED_DocumentRoot_SetChildNode(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* node) {
    // The page already in place is left alone: no resume and no notice to the host. A page taken
    // out by DetachChildNode does not match, as childNode is null then.
    if (node == root->childNode) return RZ_STAT_SUCCESS;
    RZ_HED_DocumentNode_t* old = root->childNode;
    root->childNode = nullptr;
    if (old) RZ_Object_Delete(old);
    root->childNode = node;
    if (node) {
        node->parent = &root->super;
        // The history is moved to the entry of the page being shown before the page resumes, so
        // that back and forward count from it.
        if (RZ_HED_ContentHandler_t* handler = HandlerOf(node))
            RZ_HED_DocumentRoot_SelectHistoryEntry(root, RZ_HED_ContentHandler_GetAssociatedHistoryEntry(handler));
        ResumeSlot(&root->super);
    }
    if (root->documentListener) ListenerClass(root->documentListener)->documentChanged(root->documentListener, root);
    return RZ_STAT_SUCCESS;
}

RZ_Text_Abstract_t* RZ_HED_DocumentRoot_GetTitle(RZ_HED_DocumentRoot_t* root) {
    // Title, URL and request come from the page, so each is null while there is no content handler
    // as child.
    RZ_HED_ContentHandler_t* child = HandlerOf(root->childNode);
    return child ? RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(child)->getTitle(child) : nullptr;
}

RZ_Text_Abstract_t* RZ_HED_DocumentRoot_GetUrl(RZ_HED_DocumentRoot_t* root) {
    RZ_HED_ContentHandler_t* child = HandlerOf(root->childNode);
    return child ? RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(child)->getUrl(child) : nullptr;
}

RZ_HED_UrlRequest_t* RZ_HED_DocumentRoot_GetUrlRequest(RZ_HED_DocumentRoot_t* root) {
    RZ_HED_ContentHandler_t* child = HandlerOf(root->childNode);
    return child ? RZ_HED_ContentHandler_GetUrlRequest(child) : nullptr;
}

RZ_Status_t RZ_HED_DocumentRoot_ClearCookies(RZ_HED_DocumentRoot_t* root, RZ_Word clientData) {
    // The loader reports the end through its listener; CookiesCleared then passes the client data
    // it gets on to the document listener.
    return RZ_HED_Loader_ClearCookies(root->loader, clientData);
}

RZ_Status_t RZ_HED_DocumentRoot_CookiesCleared(RZ_Object_t* listener, RZ_Word clientData) {
    RZ_HED_DocumentRoot_t* root = OfSecondary(listener);
    if (!root->documentListener) return RZ_STAT_SUCCESS;
    return ListenerClass(root->documentListener)->cookiesCleared(root->documentListener, clientData);
}

RZ_SecInfo* RZ_HED_DocumentRoot_GetSecurityInfo(RZ_HED_DocumentRoot_t* root) {
    return RZ_HED_Loader_GetSecurityInfo(root->loader);
}

RZ_Status_t RZ_HED_DocumentRoot_CollectNumbers(RZ_HED_DocumentNode_t* node, RZ_ADT_DynamicVector_t* numbers) {
    // The visitor lives on the stack, zeroed and aligned for its type, so the walk needs no
    // allocation for the visitor itself. It must be ended with RZ_Object_Terminate and not
    // deleted.
    alignas(RZ_HED_TreeVisitor_t) unsigned char memory[sizeof(RZ_HED_TreeVisitor_t)] = {};
    auto* visitor = reinterpret_cast<RZ_HED_TreeVisitor_t*>(memory);
    const RZ_Status_t started = RZ_HED_TreeVisitor_Initialize(visitor, node);
    if (started != RZ_STAT_SUCCESS) return RZ_Status_Fold(started);
    RZ_Status_t result = RZ_STAT_SUCCESS;
    while (RZ_HED_TreeVisitor_HasMore(visitor)) {
        RZ_HED_DocumentNode_t* at = nullptr;
        RZ_HED_TreeVisitor_Next(visitor, &at);
        if (!at) continue;
        // A node without the interface is passed over, but the walk still goes on to the nodes
        // below it.
        RZ_Object_t* collector = RZ_Object_QuerySecondary(at, &RZ_HED_INumberCollector_Class);
        if (!collector) continue;
        const RZ_Status_t status =
            RZ_ClassOf<RZ_HED_INumberCollector_Class_t>(collector)->collect(collector, numbers);
        if (status != RZ_STAT_SUCCESS) {
            result = RZ_Status_Fold(status);
            // The first failure ends the walk, and what was collected until then stays in numbers.
            // Leaving by break instead of return lets the visitor be terminated below.
            break;
        }
    }
    RZ_Object_Terminate(visitor);
    return result;
}
