/*
 * Runs URL requests through a loader client and hands the answers to the recipients named at the
 * start. StartRequest gives a load to the client or parks it in the shared queue. The client
 * answers through ResponseCallback, which posts the response to the task's own queue;
 * ProcessMessage then passes it to ProcessResponse, which starts a waiting load and calls Deliver.
 * A live request is known twice, by its id in requestList and by its queue entry; one cancelled
 * alone while running leaves the list at once and the queue when its answer comes.
 */
#include "rz_hed_loader.h"

#include <cstddef>

#include "mtc.h"
#include "rz_hed_mailto.h"
#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg.h"
#include "rzx_url_utils.h"

namespace {

// ProcessMessage casts the message data to a Posted record only under this id, so a message with
// other data needs another id.
constexpr RZ_Uint16 kPostedMessageId = 1;
constexpr RZ_Uint16 kMessageType = 500;
constexpr RZ_Uint16 kLoaderGoneType = 502;
// Inputs to RZ_Msg_GetAddress, not addresses themselves; Destruct looks both up when it needs
// them.
constexpr RZ_Uint32 kLoaderGoneFrom = 6, kLoaderGoneTo = 5;
// Content types that make Deliver clear the page's secure flag, whatever connection they came
// over.
constexpr RZ_Uint16 kWmlc = 20, kWmlScriptc = 21, kWmlScript = 9;

// A response posted to the task's own queue. Every posted response is on
// one list, so that a loader that goes while its responses wait can leave
// them to be freed unseen.
struct Posted {
    // Freeing the record does not free the response: ProcessMessage passes it on to
    // ProcessResponse or deletes it.
    RZ_HED_UrlResponse_t* response;
    RZ_Uint32 clientTransactionId;
    RZ_HED_Loader_t* loader;  // none once the loader is gone
    Posted* next;
};
// Each thread has its own list, so a record can be found only on the thread that linked it.
thread_local Posted* g_posted = nullptr;

// Takes the record out of the list without freeing it. Walking the links rather than the records
// lets the head be removed like any other; a record that is not listed changes nothing.
void Unlink(Posted* record) {
    for (Posted** p = &g_posted; *p; p = &(*p)->next) {
        if (*p == record) {
            *p = record->next;
            return;
        }
    }
}

// Responses do not own their security information: whoever drops one
// frees it.
void DeleteResponse(RZ_HED_UrlResponse_t* response) {
    // A load can end without a response, so null is accepted here and the callers need no test.
    if (!response) return;
    RZ_HED_UjxLoaderClient_FreeSecurity(static_cast<RZ_SecInfo*>(RZ_HED_UrlResponse_GetSecurityInfo(response)));
    RZ_HED_UrlResponse_SetSecurityInfo(response, nullptr);
    RZ_Object_Delete(response);
}

// ---- The shared queue ----

RZ_ADT_Vector_Metric_t QueueSize() {
    // Gives 0 before the first enqueue and after the queue was deleted, so the loops below never
    // reach EntryAt without a queue.
    return RZ_HED_Loader_LoadQueue ? RZ_ADT_Vector_GetSize(RZ_HED_Loader_LoadQueue) : 0;
}

// The pointer leads into the queue's own storage. Do not keep it across an insert or a removal;
// ProcessResponse copies the entry or looks it up again for that reason.
RZ_HED_LoadQEntry_t* EntryAt(RZ_ADT_Vector_Metric_t index) {
    return static_cast<RZ_HED_LoadQEntry_t*>(RZ_ADT_Vector_ElementAt(RZ_HED_Loader_LoadQueue, index));
}

// Means "not found" for the index lookups below, so callers must compare with it before they use
// the result as an index.
constexpr RZ_ADT_Vector_Metric_t kNone = 0xFFFF;

// A load cancelled alone is no longer the loader's request: it waits only
// for its answer at the client, and its id may already name a load of a
// later top-level request.
RZ_ADT_Vector_Metric_t FindByTransaction(RZ_HED_Loader_t* loader, RZ_Uint16 id) {
    for (RZ_ADT_Vector_Metric_t i = 0; i < QueueSize(); ++i) {
        const RZ_HED_LoadQEntry_t* e = EntryAt(i);
        if (e->loader == loader && e->state != RZ_HED_LOADQ_CANCELLED && e->transactionId == id) return i;
    }
    return kNone;
}

// Finds the entry an answer belongs to. Queued entries are passed over because the client has not
// numbered them yet, while cancelled ones are matched on purpose: their answer is what removes
// them. The loader is compared too, since each loader has its own client and a client id says
// nothing without it.
RZ_ADT_Vector_Metric_t FindByClientTransaction(RZ_HED_Loader_t* loader, RZ_Uint32 clientId) {
    for (RZ_ADT_Vector_Metric_t i = 0; i < QueueSize(); ++i) {
        const RZ_HED_LoadQEntry_t* e = EntryAt(i);
        if (e->loader == loader && e->state != RZ_HED_LOADQ_QUEUED && e->clientTransactionId == clientId) return i;
    }
    return kNone;
}

// The context pointer stays the same while an entry's index shifts, so it identifies a load across
// calls that may change the queue.
RZ_ADT_Vector_Metric_t FindByContext(const RZ_HED_LoadContext_t* context) {
    for (RZ_ADT_Vector_Metric_t i = 0; i < QueueSize(); ++i)
        if (EntryAt(i)->context == context) return i;
    return kNone;
}

// Unlike requestList, this also counts loads that were cancelled alone and still await the
// client's answer.
bool HasEntries(RZ_HED_Loader_t* loader) {
    for (RZ_ADT_Vector_Metric_t i = 0; i < QueueSize(); ++i)
        if (EntryAt(i)->loader == loader) return true;
    return false;
}

// Appends at the end, so the queue stays in start order; ProcessResponse relies on that when it
// takes the first waiting load.
RZ_Status_t Enqueue(const RZ_HED_LoadQEntry_t& entry) {
    if (!RZ_HED_Loader_LoadQueue) {
        RZ_HED_Loader_LoadQueue = RZ_ADT_ResizableVector_New(sizeof(RZ_HED_LoadQEntry_t), 8, 4);
        if (!RZ_HED_Loader_LoadQueue) return RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_ADT_DynamicVector_InsertAt(RZ_HED_Loader_LoadQueue, &entry, RZ_ADT_VECTOR_LAST) ? RZ_STAT_SUCCESS
                                                                                           : RZ_STAT_OUT_OF_MEMORY;
}

// ---- The request list ----

RZ_ADT_Vector_Metric_t RequestIndex(RZ_HED_Loader_t* loader, RZ_Uint16 id) {
    // Ids are handed out from 1 upwards and the list is unsorted by number after a new page
    // restarts them, hence the plain scan.
    for (RZ_ADT_Vector_Metric_t i = 0; i < RZ_ADT_Vector_GetSize(loader->requestList); ++i) {
        RZ_Uint16 known = 0;
        RZ_ADT_Vector_GetElementAt(loader->requestList, i, &known);
        if (known == id) return i;
    }
    return kNone;
}

// Tells the listener only about a change. The new state is stored before the call, so a report
// made from within the listener is compared with the current state. It is stored without a
// listener too.
RZ_Status_t ReportState(RZ_HED_Loader_t* loader, RZ_Uint8 busy) {
    if (loader->busyReported == busy) return RZ_STAT_SUCCESS;
    loader->busyReported = busy;
    if (!loader->loaderListener) return RZ_STAT_SUCCESS;
    return RZ_ClassOf<RZ_HED_ILoaderListener_Class_t>(loader->loaderListener)
        ->loaderStateChanged(loader->loaderListener, loader, busy);
}

// Pass false when the request has another owner from here on: the caller of StartRequest after a
// failure, or the recipient in Deliver. With true the request goes together with the context.
void FreeContext(RZ_HED_LoadContext_t* context, bool withRequest) {
    if (!context) return;
    if (withRequest) RZ_Object_Delete(context->request);
    RZ_Mem_Free(context);
}

// A missing URL or one whose scheme cannot be read counts as no file, so such a page never gains
// the right to load host files.
bool IsFileUrl(RZ_HED_UrlRequest_t* request) {
    int scheme = RZ_URL_SCHEME_NONE;
    const RZ_Ucs2* url = RZ_HED_UrlRequest_GetRawUrl(request);
    return url && RZ_HED_LoaderClient_GetScheme(url, &scheme) == RZ_STAT_SUCCESS && scheme == RZ_URL_SCHEME_FILE;
}

// The client keeps the loader as a plain number that the callbacks cast back, so the loader must
// outlive its client.
void GiveClientCallbacks(RZ_HED_Loader_t* loader, RZ_HED_LoaderClient_t* client) {
    RZ_HED_LoaderClient_SetClientData(client, reinterpret_cast<RZ_Word>(loader));
    RZ_HED_LoaderClient_SetResponseCallback(client, RZ_HED_Loader_ResponseCallback);
    RZ_HED_LoaderClient_SetCacheClearedCallback(client, RZ_HED_Loader_CacheClearedCallback);
    RZ_HED_LoaderClient_SetCookiesClearedCallback(client, RZ_HED_Loader_CookiesClearedCallback);
}

// Ends a load whose queue entry the caller has already removed. It takes over the response and the
// context, settles the page's byte count and security state, and calls the recipient last. The
// loader must survive that call, since its request list is read afterwards.
RZ_Status_t Deliver(RZ_HED_Loader_t* loader, RZ_Status_t status, RZ_Uint16 id, RZ_HED_UrlResponse_t* response,
                    RZ_HED_LoadContext_t* context) {
    RZ_HED_UrlRequest_t* request = context->request;
    const RZ_ADT_Vector_Metric_t index = RequestIndex(loader, id);
    // An id that is no longer listed has nobody waiting for it, so the recipient is not called and
    // everything is freed.
    if (index == kNone) {
        DeleteResponse(response);
        FreeContext(context, true);
    } else {
        // The id goes before the recipient is called, so a recipient that starts or cancels loads
        // sees a list without this one.
        RZ_ADT_DynamicVector_RemoveAt(loader->requestList, index);
        const bool topLevel = RZ_HED_UrlRequest_IsTopLevel(request);
        // A new page starts from zero even when it failed or came without a body.
        if (topLevel) loader->byteCount = 0;
        RZ_Buffer* body = response ? RZ_HED_UrlResponse_GetBody(response) : nullptr;
        auto* security = response ? static_cast<RZ_SecInfo*>(RZ_HED_UrlResponse_GetSecurityInfo(response)) : nullptr;
        // Detached so that the information has one owner below: the loader when a top-level page
        // brings it, otherwise the free call that follows.
        if (response) RZ_HED_UrlResponse_SetSecurityInfo(response, nullptr);
        if (body && status != RZ_STAT_LOAD_CANCELLED) {
            if (topLevel) {
                // The body's capacity is counted, not the length of its content.
                loader->byteCount = body->capacity;
                RZ_HED_UjxLoaderClient_FreeSecurity(loader->securityInfo);
                loader->securityInfo = security;
                security = nullptr;
                // Sets the flag's starting value for the page. Embedded loads can only take it
                // away, so it becomes 1 again only through a later top-level page.
                RZ_SecInfo_SetSecure(loader->securityInfo, RZ_SecInfo_IsSecure(loader->securityInfo) ? 1 : 0);
            } else {
                // An embedded load leaves the page secure only if it is secure itself and its
                // information equals the page's. One plain image on a secure page is enough to
                // clear the flag.
                if (RZ_SecInfo_GetSecure(loader->securityInfo) &&
                    !(RZ_SecInfo_IsSecure(security) && RZ_SecInfo_Equal(loader->securityInfo, security)))
                    RZ_SecInfo_SetSecure(loader->securityInfo, 0);
                loader->byteCount += body->capacity;
            }
            const RZ_Uint16 type = RZ_HED_UrlResponse_GetContentType(response);
            if (type == kWmlc || type == kWmlScriptc || type == kWmlScript) RZ_SecInfo_SetSecure(loader->securityInfo, 0);
        }
        // Frees what was not taken over: the information of embedded loads, of cancelled ones and
        // of responses without a body.
        RZ_HED_UjxLoaderClient_FreeSecurity(security);
        // With a page of 30000 bytes and an image of 2000 the sum is 32000, within 32200, and the
        // image keeps its status. A further image of 500 makes 32500 and is delivered as out of
        // memory, though its response is still passed along.
        const RZ_Status_t delivered = loader->byteCount > RZ_HED_LOADER_MAX_PAGE_BYTES ? RZ_STAT_OUT_OF_MEMORY : status;
        // The page that host files may be loaded for.
        if (topLevel && delivered == RZ_STAT_SUCCESS) loader->filePage = IsFileUrl(request) ? 1 : 0;
        // Both values are read out before the context that holds them is freed.
        RZ_Object_t* recipient = context->loadRecipient;
        const RZ_Word clientData = context->clientData;
        FreeContext(context, false);
        const RZ_Status_t taken = RZ_ClassOf<RZ_HED_ILoadRecipient_Class_t>(recipient)->processLoad(
            recipient, delivered, id, response, request, clientData);
        // A recipient that refuses leaves both objects here. After success they are the
        // recipient's and must not be touched.
        if (taken != RZ_STAT_SUCCESS) {
            DeleteResponse(response);
            RZ_Object_Delete(request);
        }
    }
    // Tested after the recipient ran: if it started further loads the list is not empty and the
    // loader stays busy without an idle report in between.
    if (RZ_ADT_Vector_GetSize(loader->requestList) == 0) return ReportState(loader, 0);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t HandleMessageSlot(RZ_Object_t* listener, RZ_Msg_Message_t* message) {
    return RZ_HED_Loader_ProcessMessage(listener, message);
}

// The one listener of posted responses: the record names the loader.
const RZ_Msg_IMessageListener_Class_t kPostedListenerClass = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, HandleMessageSlot};
// A static object rather than the loader's own messageListener, because a posted message can be
// handled after its loader was destroyed.
RZ_Object_Core_t g_postedListener = {RZ_Class(&kPostedListenerClass)};

// The pointers are null before the first allocation, so a return on failure leaves none of them
// undefined.
RZ_Status_t Construct(RZ_Object_t* object, va_list*) {
    auto* loader = reinterpret_cast<RZ_HED_Loader_t*>(object);
    loader->loaderListener = nullptr;
    loader->clearClientData = 0;
    loader->byteCount = 0;
    loader->activeLoadCount = 0;
    loader->lastTransactionId = 0;
    loader->securityInfo = nullptr;
    loader->filePage = 0;
    loader->busyReported = 0;
    loader->pLoaderClient = nullptr;
    loader->requestList = RZ_ADT_ResizableVector_New(sizeof(RZ_Uint16), 8, 4);
    if (!loader->requestList) return RZ_STAT_OUT_OF_MEMORY;
    RZ_HED_HttpLoaderClient_t* client = RZ_HED_HttpLoaderClient_New(1);
    if (!client) return RZ_STAT_OUT_OF_MEMORY;
    loader->pLoaderClient = &client->super;
    GiveClientCallbacks(loader, loader->pLoaderClient);
    return RZ_STAT_SUCCESS;
}

void Destruct(RZ_Object_t* object) {
    auto* loader = reinterpret_cast<RZ_HED_Loader_t*>(object);
    // The client goes first, since it was given the requests that the queue entries below own.
    RZ_Object_Delete(loader->pLoaderClient);
    loader->pLoaderClient = nullptr;
    RZ_Object_Delete(loader->requestList);
    loader->requestList = nullptr;
    // Only this loader's entries go; the queue goes when it is empty.
    for (RZ_ADT_Vector_Metric_t i = QueueSize(); i > 0; --i) {
        // The index is one below the counter, and the walk runs from the end: a removal shifts
        // only entries already visited, and the unsigned counter stops at 0. Three entries are
        // visited as 2, 1, 0.
        RZ_HED_LoadQEntry_t* e = EntryAt(i - 1);
        if (e->loader != loader) continue;
        // The recipients get no call for these loads; their contexts and requests just go.
        FreeContext(e->context, true);
        RZ_ADT_DynamicVector_RemoveAt(RZ_HED_Loader_LoadQueue, i - 1);
    }
    if (RZ_HED_Loader_LoadQueue && QueueSize() == 0) {
        RZ_Object_Delete(RZ_HED_Loader_LoadQueue);
        // Null again, so that QueueSize gives 0 and the next Enqueue makes a new queue.
        RZ_HED_Loader_LoadQueue = nullptr;
    }
    RZ_HED_UjxLoaderClient_FreeSecurity(loader->securityInfo);
    loader->securityInfo = nullptr;
    // The records themselves must stay, as messages still waiting in the task's queue point to
    // them. With the loader blanked, ProcessMessage only deletes the response.
    for (Posted* p = g_posted; p; p = p->next)
        if (p->loader == loader) p->loader = nullptr;
    // The script runtime learns that the loader is gone.
    // (Without the browser's contexts no task runs the browser's messages.)
    RZ_Uint16 from = 0, to = 0;
    if (RZ_Ctx_HasTable() && RZ_Msg_GetAddress(kLoaderGoneFrom, &from) == RZ_STAT_SUCCESS &&
        RZ_Msg_GetAddress(kLoaderGoneTo, &to) == RZ_STAT_SUCCESS) {
        if (RZ_Msg_t* msg = RZ_Msg_New(0, from, to, kLoaderGoneType)) {
            // A message that was not sent is still ours to delete.
            if (RZ_Msg_Send(msg) != RZ_STAT_SUCCESS) RZ_Msg_Delete(msg);
        }
    }
}

const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&RZ_HED_Loader_IMessageListener_Class), nullptr};

}  // namespace

RZ_ADT_ResizableVector_t* RZ_HED_Loader_LoadQueue = nullptr;

const RZ_HED_ILoadRecipient_Class_t RZ_HED_ILoadRecipient_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr};

const RZ_HED_ILoaderListener_Class_t RZ_HED_ILoaderListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr, nullptr};

// Bound to the loader, unlike the two interfaces above: the offset is that of the messageListener
// field and follows it if the struct changes.
const RZ_Msg_IMessageListener_Class_t RZ_HED_Loader_IMessageListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, offsetof(RZ_HED_Loader_t, messageListener)},
    HandleMessageSlot};

const RZ_Object_DynamicClass_t RZ_HED_Loader_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, kInterfaces},
    sizeof(RZ_HED_Loader_t),
    Construct,
    Destruct};

RZ_HED_Loader_t* RZ_HED_Loader_New() { return static_cast<RZ_HED_Loader_t*>(RZ_Object_New(&RZ_HED_Loader_Class)); }

RZ_Status_t RZ_HED_Loader_SetLoaderClient(RZ_HED_Loader_t* loader, RZ_HED_LoaderClient_t* client) {
    RZ_ASSERT(loader && client);
    // Both tests are needed. After a running load is cancelled alone the list can be empty while
    // the old client still owes an answer. A refusal changes nothing, and the new client stays
    // with the caller.
    if (RZ_ADT_Vector_GetSize(loader->requestList) != 0 || HasEntries(loader)) return RZ_STAT_UNEXPECTED_ERROR;
    RZ_Object_Delete(loader->pLoaderClient);
    loader->pLoaderClient = client;
    GiveClientCallbacks(loader, client);
    return RZ_STAT_SUCCESS;
}

void RZ_HED_Loader_SetLoaderListener(RZ_HED_Loader_t* loader, RZ_Object_t* listener) {
    RZ_ASSERT(!listener || RZ_Object_IsInstanceOf(listener, &RZ_HED_ILoaderListener_Class));
    // Setting a listener reports nothing. One set while the loader is busy first hears of the idle
    // state.
    loader->loaderListener = listener;
}

RZ_Status_t RZ_HED_Loader_StartRequest(RZ_HED_Loader_t* loader, RZ_HED_UrlRequest_t* request,
                                       RZ_Object_t* loadRecipient, RZ_Word clientData, RZ_Uint16* transactionId) {
    RZ_ASSERT(loader && request && loadRecipient);
    const RZ_Ucs2* url = RZ_HED_UrlRequest_GetRawUrl(request);
    if (!url) return RZ_STAT_OUT_OF_MEMORY;
    int scheme = RZ_URL_SCHEME_NONE;
    const RZ_Status_t found = RZ_HED_LoaderClient_GetScheme(url, &scheme);
    if (found != RZ_STAT_SUCCESS) return found;
    switch (scheme) {
        // The dispatcher's status is the result. No context, id or queue entry is made, so the
        // request stays with the caller.
        case RZ_URL_SCHEME_MAILTO: return RZ_HED_UJXMailtoDispatcher_Dispatch(&RZ_HED_UJXMailtoDispatcher, url);
        case RZ_URL_SCHEME_WTAI: return RZ_HED_UJXWtaiDispatcher_Dispatch(&RZ_HED_UJXWtaiDispatcher, url);
        case RZ_URL_SCHEME_FILE:
            // Host files only for the user, the history, or a page that is
            // itself a host file: a network page gets none of them.
            if (RZ_HED_UrlRequest_GetReason(request) != RZ_HED_REASON_USER &&
                !RZ_HED_UrlRequest_IsHistoryLoad(request) && !loader->filePage)
                return RZ_STAT_UNSUPPORTED_SCHEME;
            break;
        // https goes the way of http: the HTTP loader secures the connection.
        case RZ_URL_SCHEME_HTTP:
        case RZ_URL_SCHEME_HTTPS: break;
        default: return RZ_STAT_UNSUPPORTED_SCHEME;
    }

    auto* context = static_cast<RZ_HED_LoadContext_t*>(RZ_Mem_Malloc(sizeof(RZ_HED_LoadContext_t)));
    if (!context) return RZ_STAT_OUT_OF_MEMORY;
    *context = RZ_HED_LoadContext_t{request, loadRecipient, clientData};
    // Numbering restarts with each page: the top-level request gets 1, its embedded loads 2, 3 and
    // so on. An id therefore names a load only within its page.
    if (RZ_HED_UrlRequest_IsTopLevel(request)) loader->lastTransactionId = 0;

    RZ_HED_LoadQEntry_t entry{context, 0, 0, RZ_HED_LOADQ_QUEUED, loader};
    // With 12 loads at the client the request is only queued; its entry keeps client id 0 until
    // ProcessResponse starts it.
    if (loader->activeLoadCount < RZ_HED_LOADER_MAX_ACTIVE) {
        // Tried before anything is listed, so after a refusal only the context has to be undone.
        const RZ_Status_t loaded = RZ_HED_LoaderClient_Load(loader->pLoaderClient, request, &entry.clientTransactionId);
        if (loaded != RZ_STAT_SUCCESS) {
            FreeContext(context, false);
            return loaded;
        }
        entry.state = RZ_HED_LOADQ_RUNNING;
        ++loader->activeLoadCount;
    }
    entry.transactionId = ++loader->lastTransactionId;
    const RZ_Status_t queued = Enqueue(entry);
    if (queued != RZ_STAT_SUCCESS) {
        // A running load's answer finds no entry and is dropped.
        FreeContext(context, false);
        return queued;
    }
    if (!RZ_ADT_DynamicVector_InsertAt(loader->requestList, &entry.transactionId, RZ_ADT_VECTOR_LAST)) {
        // Nothing was added since Enqueue, so the last entry is the one just made.
        RZ_ADT_DynamicVector_RemoveAt(RZ_HED_Loader_LoadQueue, QueueSize() - 1);
        FreeContext(context, false);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    if (transactionId) *transactionId = entry.transactionId;
    // A length of 1 means the list was empty before. ReportState still stays silent if cancelling
    // had emptied the list without an idle report, as the listener then already believes the
    // loader busy.
    if (RZ_ADT_Vector_GetSize(loader->requestList) == 1) {
        const RZ_Status_t reported = ReportState(loader, 1);
        if (reported != RZ_STAT_SUCCESS) return reported;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_Loader_StartLoad(RZ_HED_Loader_t* loader, RZ_Text_Abstract_t* url, RZ_Uint8 reason,
                                    RZ_Object_t* loadRecipient, RZ_Word clientData, RZ_Uint16* transactionId) {
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, reason, 0);
    if (!request) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status = RZ_HED_Loader_StartRequest(loader, request, loadRecipient, clientData, transactionId);
    if (status == RZ_STAT_SUCCESS) return status;
    RZ_Object_Delete(request);
    return status == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_UNEXPECTED_ERROR;
}

RZ_Status_t RZ_HED_Loader_CancelRequest(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId, RZ_Word* clientData) {
    const RZ_ADT_Vector_Metric_t index = RequestIndex(loader, transactionId);
    if (index == kNone) return RZ_STAT_BAD_INPUT_PARAM;
    // The lookup skips entries cancelled alone, so an old load that shares the number is not
    // mistaken for this one.
    const RZ_ADT_Vector_Metric_t at = FindByTransaction(loader, transactionId);
    if (at == kNone) return RZ_STAT_NOT_FOUND;
    RZ_ADT_DynamicVector_RemoveAt(loader->requestList, index);
    RZ_HED_LoadQEntry_t* e = EntryAt(at);
    // Read before the switch, which may free the context. The recipient is not called for this
    // load, so this is how the caller gets its value back.
    if (clientData) *clientData = e->context->clientData;
    // A running load keeps its slot until the client answers: with 12 running and one cancelled,
    // activeLoadCount stays 12 and a new request is still queued.
    switch (e->state) {
        case RZ_HED_LOADQ_RUNNING:
        case RZ_HED_LOADQ_CANCELLED_ALL:
            // Its answer is dropped when it comes; the client cancels only
            // all its loads, so the loads beside it run on.
            e->state = RZ_HED_LOADQ_CANCELLED;
            break;
        case RZ_HED_LOADQ_QUEUED:
            // The client never saw a queued load, so no answer will come and everything can go at
            // once.
            FreeContext(e->context, true);
            RZ_ADT_DynamicVector_RemoveAt(RZ_HED_Loader_LoadQueue, at);
            break;
        default: RZ_ASSERT(!"a cancelled load is still listed"); break;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_Loader_CancelAll(RZ_HED_Loader_t* loader) {
    RZ_ADT_Vector_Metric_t i = 0;
    // The index moves on only when the id at it stays listed. With 1 running, 2 queued and 3
    // running, 1 stays, 2 is delivered and leaves the list, and the same index then meets 3. The
    // length is read anew each time, so a request that a recipient starts meanwhile is cancelled
    // too.
    while (i < RZ_ADT_Vector_GetSize(loader->requestList)) {
        RZ_Uint16 id = 0;
        RZ_ADT_Vector_GetElementAt(loader->requestList, i, &id);
        const RZ_ADT_Vector_Metric_t at = FindByTransaction(loader, id);
        if (at == kNone) {
            RZ_ADT_DynamicVector_RemoveAt(loader->requestList, i);
            continue;
        }
        RZ_HED_LoadQEntry_t* e = EntryAt(at);
        switch (e->state) {
            case RZ_HED_LOADQ_RUNNING:
                // Set before the client is told: should an answer be processed at once, it must
                // already count as cancelled.
                e->state = RZ_HED_LOADQ_CANCELLED_ALL;
                RZ_HED_LoaderClient_Cancel(loader->pLoaderClient, e->clientTransactionId);
                ++i;
                break;
            case RZ_HED_LOADQ_QUEUED: {
                RZ_HED_LoadContext_t* context = e->context;
                // Removed before the delivery, because the recipient may change the queue and make
                // the index wrong.
                RZ_ADT_DynamicVector_RemoveAt(RZ_HED_Loader_LoadQueue, at);
                Deliver(loader, RZ_STAT_LOAD_CANCELLED, id, nullptr, context);
                break;
            }
            // Cancelled by an earlier call; the client is not asked again and the answer is still
            // awaited.
            case RZ_HED_LOADQ_CANCELLED_ALL: ++i; break;
            default:
                RZ_ASSERT(!"a cancelled load is still listed");
                ++i;
                break;
        }
    }
    return RZ_STAT_SUCCESS;
}

RZ_Uint16 RZ_HED_Loader_GetRequestCount(RZ_HED_Loader_t* loader) { return RZ_ADT_Vector_GetSize(loader->requestList); }

RZ_Status_t RZ_HED_Loader_ClearCookies(RZ_HED_Loader_t* loader, RZ_Word clientValue) {
    // Stored before the call, since the callbacks that end in the listener may run within it.
    // There is one value per loader, so a second clearing replaces that of the first.
    loader->clearClientData = clientValue;
    return RZ_HED_LoaderClient_ClearCookies(loader->pLoaderClient);
}

RZ_SecInfo* RZ_HED_Loader_GetSecurityInfo(RZ_HED_Loader_t* loader) { return loader->securityInfo; }

void RZ_HED_Loader_CookiesClearedCallback(RZ_HED_LoaderClient_t* client, RZ_Word) {
    RZ_HED_LoaderClient_ClearCache(client);
}

void RZ_HED_Loader_CacheClearedCallback(RZ_HED_LoaderClient_t*, RZ_Word clientData) {
    auto* loader = reinterpret_cast<RZ_HED_Loader_t*>(clientData);
    if (loader->loaderListener)
        RZ_ClassOf<RZ_HED_ILoaderListener_Class_t>(loader->loaderListener)
            ->cookiesCleared(loader->loaderListener, loader->clearClientData);
}

// Posts the answer instead of processing it, so that a client answering from within its load call
// does not reach ProcessResponse before StartRequest has queued the entry.
RZ_Status_t RZ_HED_Loader_ResponseCallback(RZ_HED_LoaderClient_t*, RZ_HED_UrlResponse_t* response,
                                           RZ_Uint32 clientTransactionId, RZ_Word clientData) {
    auto* loader = reinterpret_cast<RZ_HED_Loader_t*>(clientData);
    // Stands for a failed allocation of any of the three objects; the other failures replace it
    // below.
    RZ_Status_t failure = RZ_STAT_OUT_OF_MEMORY;
    auto* record = static_cast<Posted*>(RZ_Mem_Malloc(sizeof(Posted)));
    RZ_Msg_Message_t* message =
        record ? RZ_Msg_Message_New(kPostedMessageId, reinterpret_cast<RZ_Object_t*>(record), false) : nullptr;
    RZ_Uint16 address = 0;
    RZ_Msg_t* msg = nullptr;
    if (message) {
        if (!RZ_Ctx_HasTable() || RZ_Msg_GetThisAddress(&address) != RZ_STAT_SUCCESS) {
            failure = RZ_STAT_UNEXPECTED_ERROR;
        } else {
            // Sender and receiver are the same address: the task writes to itself.
            msg = RZ_Msg_New(0, address, address, kMessageType);
        }
    }
    if (msg) {
        *record = Posted{response, clientTransactionId, loader, g_posted};
        // Listed before sending, so that Destruct can find the record as soon as the message may
        // be waiting.
        g_posted = record;
        msg->data = message;
        message->listener = &g_postedListener;
        const RZ_Status_t sent = RZ_Msg_SendNoDelete(msg);
        if (sent == RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
        // The record is freed below, so it must leave the list first.
        Unlink(record);
        failure = sent == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_UNEXPECTED_ERROR;
        RZ_Msg_Delete(msg);
    }
    RZ_Object_Delete(message);
    RZ_Mem_Free(record);
    // Not posted: processed at once.
    RZ_HED_Loader_ProcessResponse(response, clientTransactionId, loader);
    // The response is consumed in this case as well; the status says only that it could not be
    // posted.
    return failure;
}

RZ_Status_t RZ_HED_Loader_ProcessMessage(RZ_Object_t*, RZ_Msg_Message_t* message) {
    if (message->messageId == kPostedMessageId && message->data) {
        auto* record = reinterpret_cast<Posted*>(message->data);
        // Taken out before processing: a recipient may start a nested run over the list, and this
        // record is already being handled.
        Unlink(record);
        mtc_idle_task_alive_set();
        if (record->loader) {
            RZ_HED_Loader_ProcessResponse(record->response, record->clientTransactionId, record->loader);
        } else {
            DeleteResponse(record->response);
        }
        RZ_Mem_Free(record);
        // The record is freed, so the message must not carry its address into its own deletion.
        message->data = nullptr;
    }
    RZ_Object_Delete(message);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_Loader_ProcessResponse(RZ_HED_UrlResponse_t* response, RZ_Uint32 clientTransactionId,
                                          RZ_HED_Loader_t* loader) {
    // Done for answers without an entry too, as their load held a slot. The test keeps the
    // unsigned count from wrapping from 0 to 65535.
    if (loader->activeLoadCount > 0) --loader->activeLoadCount;
    const RZ_ADT_Vector_Metric_t at = FindByClientTransaction(loader, clientTransactionId);
    if (at == kNone) {
        DeleteResponse(response);
        return RZ_STAT_SUCCESS;
    }
    // A copy, because the entry leaves the queue here while its context and ids are needed until
    // the delivery.
    const RZ_HED_LoadQEntry_t entry = *EntryAt(at);
    RZ_ADT_DynamicVector_RemoveAt(RZ_HED_Loader_LoadQueue, at);
    if (entry.state == RZ_HED_LOADQ_CANCELLED) {
        DeleteResponse(response);
        FreeContext(entry.context, true);
        // A cancel that emptied the request list ends the busy time here.
        if (RZ_ADT_Vector_GetSize(loader->requestList) == 0) return ReportState(loader, 0);
        return RZ_STAT_SUCCESS;
    }
    RZ_Status_t status = response ? RZ_HED_UrlResponse_GetLoadStatus(response) : RZ_STAT_FAILURE;
    // Overrides the client's status: a load that finished before the cancel took effect is still
    // delivered as cancelled.
    if (entry.state == RZ_HED_LOADQ_CANCELLED_ALL) status = RZ_STAT_LOAD_CANCELLED;

    // The first load this loader queued takes the free slot before the
    // answer is delivered.
    RZ_Status_t result = RZ_STAT_SUCCESS;
    // Were the delivery first, a recipient starting new loads could take the slot ahead of those
    // waiting. With 12 running and two queued, the answer brings the count to 11, the first queued
    // load makes it 12 again, and then the recipient is called.
    if (loader->activeLoadCount < RZ_HED_LOADER_MAX_ACTIVE) {
        for (RZ_ADT_Vector_Metric_t i = 0; i < QueueSize(); ++i) {
            RZ_HED_LoadQEntry_t* q = EntryAt(i);
            // The queue is shared, but the slots are counted per loader, so entries of other
            // loaders are left alone.
            if (q->loader != loader || q->state != RZ_HED_LOADQ_QUEUED) continue;
            RZ_Uint32 clientId = 0;
            const RZ_HED_LoadContext_t* context = q->context;
            const RZ_Status_t loaded = RZ_HED_LoaderClient_Load(loader->pLoaderClient, context->request, &clientId);
            // The client may have answered other loads meanwhile: find it again.
            const RZ_ADT_Vector_Metric_t again = FindByContext(context);
            if (loaded == RZ_STAT_SUCCESS && again != kNone) {
                RZ_HED_LoadQEntry_t* started = EntryAt(again);
                started->clientTransactionId = clientId;
                started->state = RZ_HED_LOADQ_RUNNING;
                ++loader->activeLoadCount;
            } else if (loaded != RZ_STAT_SUCCESS) {
                result = loaded == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_UNEXPECTED_ERROR;
            }
            // One answer frees one slot, so one start is tried, whether it succeeds or not.
            break;
        }
    }
    const RZ_Status_t delivered = Deliver(loader, status, entry.transactionId, response, entry.context);
    // A failed start does not hold back the delivery, but its status takes precedence in the
    // result.
    return result != RZ_STAT_SUCCESS ? result : delivered;
}
