/*
 * Keeps the loads of each loader in a map from loader to records instead of fetching anything. A
 * start checks the URL's scheme, appends a record and returns; the load then waits until
 * ht::Answer removes the record and hands its recipient a response built from the test's data. The
 * loader's listener hears of the first active load and, after a delivery, of the last one's end. A
 * content dispatcher with a preset result sits beside the loader and shares no state with it.
 */
#include "DocumentLoader.h"

#include <cstring>
#include <map>

#include "http_list.h"
#include "rzx_url_utils.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"

namespace {

// A load from its start until it is answered or dropped. A singly cancelled load keeps its record,
// and with it the request, until the loader is deleted or DropAll runs.
struct Record {
    RZ_Uint16 transactionId;
    RZ_HED_UrlRequest_t* request;  // owned
    RZ_Object_t* recipient;
    RZ_Word clientData;
    RZ_Uint32 state;  // running 1, dropped 2, cancelled by cancel-all 39
};
// The state of one loader. Answering or dropping loads shortens only the records; the started and
// cancelled lists keep growing for the loader's lifetime.
struct Loads {
    std::vector<Record> records;     // in start order
    std::vector<RZ_Uint16> cancelled;  // in cancel order
    std::vector<ht::TestLoad> started;  // every load, for the test client view
    // Any value other than success makes StartRequest return it before it looks at the URL.
    RZ_Status_t failStarts = RZ_STAT_SUCCESS;
};

// The map is built at first use. References to its entries stay valid while other loaders are
// added, as std::map does not move its elements.
std::map<RZ_HED_Loader_t*, Loads>& AllLoads() {
    static std::map<RZ_HED_Loader_t*, Loads> loads;
    return loads;
}

std::string Utf8(const RZ_Ucs2* text) {
    std::string out;
    for (const RZ_Ucs2* p = text; p && *p; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else if (*p < 0x800) {
            out += static_cast<char>(0xC0 | (*p >> 6));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        } else {
            // Three bytes from 0x800 up: 0x20AC gives 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, that is
            // E2 82 AC.
            out += static_cast<char>(0xE0 | (*p >> 12));
            out += static_cast<char>(0x80 | ((*p >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

// The reverse of Utf8 for sequences of one to three bytes: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char16_t>(c);
            i += 1;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            out += static_cast<char16_t>(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
            i += 2;
        } else if (i + 2 < utf8.size()) {
            out += static_cast<char16_t>(((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F));
            i += 3;
        } else {
            // A sequence cut off by the end of the string is dropped, and what was converted
            // before it is returned.
            break;
        }
    }
    return out;
}

// Counts the loads whose recipient is still to be called. Those hit by CancelAll count as well,
// because they still get an answer; singly cancelled ones do not. With one load running, one
// cancelled singly and one by CancelAll, the result is 2.
std::size_t Active(const Loads& loads) {
    std::size_t count = 0;
    for (const Record& r : loads.records)
        if (r.state != RZ_HED_LOADQ_CANCELLED) ++count;
    return count;
}

void Report(RZ_HED_Loader_t* loader, RZ_Uint8 busy) {
    if (loader->loaderListener)
        RZ_ClassOf<RZ_HED_ILoaderListener_Class_t>(loader->loaderListener)
            ->loaderStateChanged(loader->loaderListener, loader, busy);
}

// Hands one load to its recipient. The record comes by value because it has already left the
// loader's list, which the recipient may change during the call.
RZ_Status_t Deliver(RZ_HED_Loader_t* loader, Record record, RZ_Status_t status, RZ_HED_UrlResponse_t* response) {
    const RZ_Status_t result = RZ_ClassOf<RZ_HED_ILoadRecipient_Class_t>(record.recipient)
                                   ->processLoad(record.recipient, status, record.transactionId, response,
                                                 record.request, record.clientData);
    // On success the recipient has taken over both the response and the request. On any other
    // status they are still owned here and are deleted, so a recipient that refuses a load must
    // not keep either pointer.
    if (result != RZ_STAT_SUCCESS) {
        if (response) RZ_Object_Delete(response);
        RZ_Object_Delete(record.request);
    }
    // The loader is looked up afresh because the recipient may have deleted it; operator[] would
    // quietly create a new entry for the dead pointer. The idle report is left out when the
    // recipient started another load meanwhile, as the count is then 1 and not 0.
    auto it = AllLoads().find(loader);
    if (it != AllLoads().end() && Active(it->second) == 0) Report(loader, 0);
    return result;
}

RZ_Status_t Construct(RZ_Object_t* object, va_list*) {
    // The bare operator[] creates the empty entry. Deliver takes the presence of this entry as the
    // sign that the loader still exists.
    AllLoads()[reinterpret_cast<RZ_HED_Loader_t*>(object)];
    return RZ_STAT_SUCCESS;
}

void Destruct(RZ_Object_t* object) {
    auto it = AllLoads().find(reinterpret_cast<RZ_HED_Loader_t*>(object));
    if (it == AllLoads().end()) return;
    // Requests of cancelled loads are deleted here too, as their records are still in the list.
    // Recipients are not called.
    for (Record& r : it->second.records) RZ_Object_Delete(r.request);
    AllLoads().erase(it);
}

// ---- The content dispatcher ----

struct Dispatcher {
    // Must stay first: the functions below cast the base pointer straight to this struct.
    RZ_HED_ContentDispatcher_t super;
    RZ_Object_t* listener;
    RZ_Uint8 dispatching;
    RZ_Uint8 deleteWhenDone;
};
RZ_Status_t g_dispatchResult = RZ_STAT_NOT_DISPATCHED;

RZ_Status_t Dispatch(RZ_HED_ContentDispatcher_t* dispatcher, RZ_HED_UrlResponse_t* response) {
    if (!response) return RZ_STAT_NOT_DISPATCHED;
    RZ_HED_StandinDispatcher_Dispatched().push_back(Utf8(RZ_HED_UrlResponse_GetRawUrl(response)));
    // Only this result makes the dispatcher busy, and then RZ_HED_StandinDispatcher_Complete has
    // to end the dispatch.
    if (g_dispatchResult == RZ_STAT_DISPATCHED) reinterpret_cast<Dispatcher*>(dispatcher)->dispatching = 1;
    return g_dispatchResult;
}
RZ_Bool IsDispatching(RZ_HED_ContentDispatcher_t* dispatcher) {
    return reinterpret_cast<Dispatcher*>(dispatcher)->dispatching;
}
void DeleteWhenDone(RZ_HED_ContentDispatcher_t* dispatcher) {
    reinterpret_cast<Dispatcher*>(dispatcher)->deleteWhenDone = 1;
}
RZ_Status_t SetListener(RZ_HED_ContentDispatcher_t* dispatcher, RZ_Object_t* listener) {
    reinterpret_cast<Dispatcher*>(dispatcher)->listener = listener;
    return RZ_STAT_SUCCESS;
}

const RZ_HED_ContentDispatcher_Class_t kDispatcherClass = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr}, sizeof(Dispatcher), nullptr,
     nullptr},
    Dispatch,
    IsDispatching,
    DeleteWhenDone,
    SetListener};

}  // namespace

const RZ_HED_ILoadRecipient_Class_t RZ_HED_ILoadRecipient_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr};
const RZ_HED_ILoaderListener_Class_t RZ_HED_ILoaderListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr, nullptr};
const RZ_HED_IDispatchListener_Class_t RZ_HED_IDispatchListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr};

// Construct and Destruct tie the map entry to the object's life, so loaders have to be made and
// deleted through the object functions.
const RZ_Object_DynamicClass_t RZ_HED_Loader_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_HED_Loader_t),
    Construct,
    Destruct};

RZ_HED_Loader_t* RZ_HED_Loader_New() { return static_cast<RZ_HED_Loader_t*>(RZ_Object_New(&RZ_HED_Loader_Class)); }

void RZ_HED_Loader_SetLoaderListener(RZ_HED_Loader_t* loader, RZ_Object_t* listener) {
    loader->loaderListener = listener;
}

// On success the loader owns the request; on any failure it stays with the caller and nothing has
// been recorded. The recipient is never called from here, only later through ht::Answer.
RZ_Status_t RZ_HED_Loader_StartRequest(RZ_HED_Loader_t* loader, RZ_HED_UrlRequest_t* request,
                                       RZ_Object_t* loadRecipient, RZ_Word clientData, RZ_Uint16* transactionId) {
    RZ_ASSERT(loader && request && loadRecipient);
    if (AllLoads()[loader].failStarts != RZ_STAT_SUCCESS) return AllLoads()[loader].failStarts;
    const RZ_Ucs2* url = RZ_HED_UrlRequest_GetRawUrl(request);
    int scheme = 0;
    // A request without a raw URL is treated as a lack of memory.
    const RZ_Status_t found = url ? RZ_Url_GetScheme(url, &scheme) : RZ_STAT_OUT_OF_MEMORY;
    if (found != RZ_STAT_SUCCESS) return found;
    // Of the scheme numbers, 5 and 13 end as cancelled, 10 and 11 go on, and the rest are
    // unsupported. All these returns come before the transaction counter or the lists change.
    if (scheme == 5 || scheme == 13) return RZ_STAT_LOAD_CANCELLED;
    if (scheme != 10 && scheme != 11) return RZ_STAT_UNSUPPORTED_SCHEME;
    Loads& loads = AllLoads()[loader];
    // A top-level request restarts the numbering, so it gets id 1 and the next ordinary request id
    // 2. An id can therefore occur again in the records, which is why lookups pass over cancelled
    // ones.
    if (RZ_HED_UrlRequest_IsTopLevel(request)) loader->lastTransactionId = 0;
    const Record record{++loader->lastTransactionId, request, loadRecipient, clientData, RZ_HED_LOADQ_RUNNING};
    loads.records.push_back(record);
    // The client id is the list's size before the push plus one. Unlike the transaction id it does
    // not restart with a top-level request.
    loads.started.push_back({static_cast<RZ_Uint32>(loads.started.size() + 1), Utf8(url),
                             RZ_HED_UrlRequest_GetReason(request), RZ_HED_UrlRequest_GetMethod(request),
                             RZ_HED_UrlRequest_GetCacheMode(request), false});
    // The id is stored before the report below, so the caller's variable is already set when the
    // listener runs.
    if (transactionId) *transactionId = record.transactionId;
    // Reports busy only on the step from no active load to one; a second load started beside it
    // makes the count 2 and reports nothing. A load started inside a recipient's callback can
    // report busy again without an idle report between, since the answered record is already gone.
    if (Active(loads) == 1) Report(loader, 1);
    return RZ_STAT_SUCCESS;
}

// Builds the request itself and so also has to delete it when the start fails. Apart from lack of
// memory, every failure reaches the caller as RZ_STAT_UNEXPECTED_ERROR, so a cancelled or
// unsupported scheme cannot be told apart here.
RZ_Status_t RZ_HED_Loader_StartLoad(RZ_HED_Loader_t* loader, RZ_Text_Abstract_t* url, RZ_Uint8 reason,
                                    RZ_Object_t* loadRecipient, RZ_Word clientData, RZ_Uint16* transactionId) {
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, reason, 0);
    if (!request) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status = RZ_HED_Loader_StartRequest(loader, request, loadRecipient, clientData, transactionId);
    if (status == RZ_STAT_SUCCESS) return status;
    RZ_Object_Delete(request);
    return status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_UNEXPECTED_ERROR;
}

// Cancels one load without calling its recipient, and gives the client data back through the
// pointer instead. An unknown id, or one whose load is already cancelled, is a bad parameter. A
// load already hit by CancelAll can still be cancelled this way and then gets no answer.
RZ_Status_t RZ_HED_Loader_CancelRequest(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId, RZ_Word* clientData) {
    Loads& loads = AllLoads()[loader];
    for (Record& r : loads.records) {
        if (r.transactionId != transactionId || r.state == RZ_HED_LOADQ_CANCELLED) continue;
        r.state = RZ_HED_LOADQ_CANCELLED;
        if (clientData) *clientData = r.clientData;
        loads.cancelled.push_back(transactionId);
        return RZ_STAT_SUCCESS;
    }
    return RZ_STAT_BAD_INPUT_PARAM;
}

// Only marks the running loads. They stay active and keep their ids until ht::Answer delivers them
// with RZ_STAT_LOAD_CANCELLED, and they do not enter the list of singly cancelled loads.
RZ_Status_t RZ_HED_Loader_CancelAll(RZ_HED_Loader_t* loader) {
    for (Record& r : AllLoads()[loader].records)
        if (r.state == RZ_HED_LOADQ_RUNNING) r.state = RZ_HED_LOADQ_CANCELLED_ALL;
    return RZ_STAT_SUCCESS;
}

RZ_Uint16 RZ_HED_Loader_GetRequestCount(RZ_HED_Loader_t* loader) {
    return static_cast<RZ_Uint16>(Active(AllLoads()[loader]));
}

// The listener is called before this function returns, so it must be ready for the callback at the
// time of the call.
RZ_Status_t RZ_HED_Loader_ClearCookies(RZ_HED_Loader_t* loader, RZ_Word clientValue) {
    loader->clearClientData = clientValue;
    if (loader->loaderListener)
        RZ_ClassOf<RZ_HED_ILoaderListener_Class_t>(loader->loaderListener)
            ->cookiesCleared(loader->loaderListener, clientValue);
    return RZ_STAT_SUCCESS;
}

RZ_SecInfo* RZ_HED_Loader_GetSecurityInfo(RZ_HED_Loader_t* loader) { return loader->securityInfo; }

std::vector<ht::TestLoad> RZ_HED_Loader_Started(RZ_HED_Loader_t* loader) { return AllLoads()[loader].started; }

RZ_HED_UrlRequest_t* RZ_HED_Loader_RequestOf(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId) {
    for (const Record& r : AllLoads()[loader].records)
        if (r.transactionId == transactionId && r.state != RZ_HED_LOADQ_CANCELLED) return r.request;
    return nullptr;
}

void RZ_HED_Loader_DropAll(RZ_HED_Loader_t* loader, const std::vector<RZ_HED_UrlRequest_t*>& kept) {
    Loads& loads = AllLoads()[loader];
    for (Record& r : loads.records) {
        // A request listed in kept has another owner, and deleting it here would leave that owner
        // with a dead pointer.
        bool owned = false;
        for (RZ_HED_UrlRequest_t* k : kept) owned = owned || k == r.request;
        if (!owned) RZ_Object_Delete(r.request);
    }
    // The records go at once, cancelled ones included, but the transaction counter and the started
    // and cancelled lists stay as they are.
    loads.records.clear();
}

void RZ_HED_Loader_FailStarts(RZ_HED_Loader_t* loader, RZ_Status_t status) { AllLoads()[loader].failStarts = status; }

std::vector<RZ_Uint16> RZ_HED_Loader_Cancelled(RZ_HED_Loader_t* loader) { return AllLoads()[loader].cancelled; }

// ---- The content dispatcher ----

const RZ_HED_ContentDispatcher_Class_t RZ_HED_ContentDispatcher_Class = kDispatcherClass;

RZ_HED_ContentDispatcher_t* RZ_HED_UJXContentDispatcher_New() {
    return static_cast<RZ_HED_ContentDispatcher_t*>(RZ_Object_New(&kDispatcherClass));
}
RZ_Status_t RZ_HED_ContentDispatcher_Dispatch(RZ_HED_ContentDispatcher_t* dispatcher, RZ_HED_UrlResponse_t* response) {
    return RZ_ClassOf<RZ_HED_ContentDispatcher_Class_t>(dispatcher)->dispatch(dispatcher, response);
}
RZ_Bool RZ_HED_ContentDispatcher_IsDispatching(RZ_HED_ContentDispatcher_t* dispatcher) {
    return RZ_ClassOf<RZ_HED_ContentDispatcher_Class_t>(dispatcher)->isDispatching(dispatcher);
}
void RZ_HED_ContentDispatcher_DeleteWhenDone(RZ_HED_ContentDispatcher_t* dispatcher) {
    RZ_ClassOf<RZ_HED_ContentDispatcher_Class_t>(dispatcher)->deleteWhenDone(dispatcher);
}
RZ_Status_t RZ_HED_ContentDispatcher_SetDispatchListener(RZ_HED_ContentDispatcher_t* dispatcher,
                                                         RZ_Object_t* listener) {
    return RZ_ClassOf<RZ_HED_ContentDispatcher_Class_t>(dispatcher)->setDispatchListener(dispatcher, listener);
}

void RZ_HED_StandinDispatcher_SetResult(RZ_Status_t status) { g_dispatchResult = status; }

std::vector<std::string>& RZ_HED_StandinDispatcher_Dispatched() {
    static std::vector<std::string> dispatched;
    return dispatched;
}

void RZ_HED_StandinDispatcher_Complete(RZ_HED_ContentDispatcher_t* dispatcher, RZ_Uint16 errorClass,
                                       RZ_Uint32 errorCode) {
    auto* d = reinterpret_cast<Dispatcher*>(dispatcher);
    d->dispatching = 0;
    // A pending delete takes the place of the listener's callback; the pointer is dead once this
    // returns.
    if (d->deleteWhenDone) {
        RZ_Object_Delete(dispatcher);
        return;
    }
    if (d->listener)
        RZ_ClassOf<RZ_HED_IDispatchListener_Class_t>(d->listener)->dispatchComplete(d->listener, errorClass, errorCode);
}

// ---- The tests' loader client helpers ----

namespace ht {

// There is no client object for any loader; the helpers below work directly on the loader's
// records.
TestLoaderClient* UseTestLoaderClient(RZ_HED_Loader_t*) { return nullptr; }
TestLoaderClient* TestClientOf(RZ_HED_Loader_t*) { return nullptr; }

// Builds the response a recipient will get; the caller owns it. Null comes back only when the text
// or the response could not be made, while a failure in the later steps is caught by the
// assertions.
RZ_HED_UrlResponse_t* NewResponse(const std::string& url, const LoaderAnswer& answer) {
    std::u16string wide = Utf16(url);
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(wide.data(), static_cast<RZ_Text_Length_t>(wide.size()), RZ_TEXT_COPY);
    RZ_HED_UrlResponse_t* response = text ? RZ_HED_UrlResponse_New(text) : nullptr;
    // The text is deleted whether or not the response was made, so neither path leaks it.
    if (text) RZ_Object_Delete(text);
    if (!response) return nullptr;
    RZ_HED_UrlResponse_SetStatusCode(response, answer.statusCode);
    RZ_HED_UrlResponse_SetLoadStatus(response, answer.loadStatus);
    RZ_HED_UrlResponse_SetContentType(response, answer.contentType);
    // An empty body and no body are different cases: the first attaches a buffer of length 0, the
    // second attaches none.
    if (!answer.noBody) {
        RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(answer.body.size()));
        RZ_ASSERT(body != nullptr);
        if (!answer.body.empty()) std::memcpy(body->data, answer.body.data(), answer.body.size());
        body->length = static_cast<RZ_Uint32>(answer.body.size());
        RZ_HED_UrlResponse_SetBody(response, body);
    }
    HTTP_Headers* list = HTTP_List_New();
    RZ_ASSERT(list != nullptr);
    HTTP_Headers_AddField(list, "Content-Type", answer.contentTypeText.c_str(), nullptr);
    RZ_HED_HttpHeader_t* header = RZ_HED_HttpHeader_New(list, 0, 0);
    RZ_ASSERT(header != nullptr);
    RZ_HED_UrlResponse_SetHeader(response, &header->super);
    // The charset is taken from the header object, so the Content-Type field has to be in the list
    // before this point.
    RZ_HED_UrlResponse_SetCharset(response, RZ_HED_Header_GetCharset(&header->super));
    return response;
}

// Lists what can still be answered, in start order. Loads hit by CancelAll appear too, with
// running as their state.
std::vector<LoaderLoad> Running(RZ_HED_Loader_t* loader) {
    std::vector<LoaderLoad> out;
    for (const Record& r : AllLoads()[loader].records)
        if (r.state != RZ_HED_LOADQ_CANCELLED)
            out.push_back({r.transactionId, Utf8(RZ_HED_UrlRequest_GetRawUrl(r.request)),
                           RZ_HED_UrlRequest_GetReason(r.request), RZ_HED_LOADQ_RUNNING});
    return out;
}

// Answers the first load with this id that is not singly cancelled, and returns the recipient's
// status, or RZ_STAT_NOT_FOUND when there is none.
RZ_Status_t Answer(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId, const LoaderAnswer& answer) {
    Loads& loads = AllLoads()[loader];
    for (auto it = loads.records.begin(); it != loads.records.end(); ++it) {
        if (it->transactionId != transactionId || it->state == RZ_HED_LOADQ_CANCELLED) continue;
        // The record is copied and erased before delivery. The recipient may start loads, and
        // their push_back would invalidate the iterator; the activity count must also no longer
        // include this load when Deliver checks it.
        const Record record = *it;
        loads.records.erase(it);
        const std::string url = answer.url.empty() ? Utf8(RZ_HED_UrlRequest_GetRawUrl(record.request)) : answer.url;
        RZ_HED_UrlResponse_t* response = answer.noResponse ? nullptr : NewResponse(url, answer);
        // After CancelAll the recipient is told of the cancellation whatever status the answer
        // holds, though it still gets the response if there is one.
        const RZ_Status_t status =
            record.state == RZ_HED_LOADQ_CANCELLED_ALL ? RZ_STAT_LOAD_CANCELLED : answer.loadStatus;
        return Deliver(loader, record, status, response);
    }
    return RZ_STAT_NOT_FOUND;
}

}  // namespace ht
