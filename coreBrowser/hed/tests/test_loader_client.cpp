#include "test_loader_client.h"

#include <cstring>
#include <new>

#include "http_list.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"
#include "rzx_logger_ujx.h"

namespace ht {

namespace {

// The cast holds because super is the first member, so both pointers have the same address. The
// object must really be a TestLoaderClient; TestClientOf checks that before it casts.
TestLoaderClient* Of(RZ_HED_LoaderClient_t* client) { return reinterpret_cast<TestLoaderClient*>(client); }

std::string Utf8(const RZ_Ucs2* text) {
    std::string out;
    if (text) RZ_Logger_AppendUtf8(out, text);
    return out;
}

// The lead byte decides how many bytes are taken: one below 0x80, two for 110xxxxx, otherwise
// three.
std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char16_t>(c);
            i += 1;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            out += static_cast<char16_t>(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
            i += 2;
        } else if (i + 2 < utf8.size()) {
            // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
            out += static_cast<char16_t>(((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F));
            i += 3;
        } else {
            // A sequence cut off by the end of the text ends the conversion, and what was
            // converted before it is returned.
            break;
        }
    }
    return out;
}

// The base's status is held back until the added fields are set, so loads is a vector or null even
// when the base failed. Either failure is reported as out of memory.
RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_HED_LoaderClient_Construct(object, args);
    TestLoaderClient* client = Of(reinterpret_cast<RZ_HED_LoaderClient_t*>(object));
    client->loads = new (std::nothrow) std::vector<TestLoad>();
    client->nextId = 0;
    client->cancels = client->cacheClears = client->cookieClears = 0;
    client->refuse = RZ_STAT_SUCCESS;
    return status == RZ_STAT_SUCCESS && client->loads ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// The added vector goes first and the base last, the reverse of Construct.
void Destruct(RZ_Object_t* object) {
    TestLoaderClient* client = Of(reinterpret_cast<RZ_HED_LoaderClient_t*>(object));
    delete client->loads;
    client->loads = nullptr;
    RZ_HED_LoaderClient_Destruct(object);
}

RZ_Status_t Load(RZ_HED_LoaderClient_t* base, RZ_HED_UrlRequest_t* request, RZ_Uint32* id) {
    TestLoaderClient* client = Of(base);
    // A refusal comes before an id is taken, so a refused load leaves no record and no gap in the
    // ids.
    if (client->refuse != RZ_STAT_SUCCESS) return client->refuse;
    const RZ_Uint32 clientId = ++client->nextId;
    // The request's values are copied, not its pointer, so the record can be read after the
    // request is deleted.
    client->loads->push_back({clientId, Utf8(RZ_HED_UrlRequest_GetRawUrl(request)), RZ_HED_UrlRequest_GetReason(request),
                              RZ_HED_UrlRequest_GetMethod(request), RZ_HED_UrlRequest_GetCacheMode(request), false});
    if (id) *id = clientId;
    return RZ_STAT_SUCCESS;
}

// Only the call is counted. The load's record stays unanswered, so AnswerClientLoad can still
// answer a cancelled load, which DropLoads needs to make the loader forget it.
RZ_Status_t Cancel(RZ_HED_LoaderClient_t* base, RZ_Uint32) {
    ++Of(base)->cancels;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t CancelAll(RZ_HED_LoaderClient_t* base) {
    ++Of(base)->cancels;
    return RZ_STAT_SUCCESS;
}
// The callback runs inside this call, so the caller hears of the clearing before it gets the
// status.
RZ_Status_t ClearCache(RZ_HED_LoaderClient_t* base) {
    ++Of(base)->cacheClears;
    if (base->cacheClearedCallback) base->cacheClearedCallback(base, base->clientData);
    return RZ_STAT_SUCCESS;
}
RZ_Status_t ClearCookies(RZ_HED_LoaderClient_t* base) {
    ++Of(base)->cookieClears;
    if (base->cookiesClearedCallback) base->cookiesClearedCallback(base, base->clientData);
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetSettingsId(RZ_HED_LoaderClient_t* base, RZ_Uint8 id) {
    base->settingsId = id;
    return RZ_STAT_SUCCESS;
}

// Stands for a load's recipient while a test answers it, to learn what the
// recipient answered.
thread_local RZ_Object_t* g_realRecipient = nullptr;
// Stays at not found unless the proxy is reached, which is how Answer tells that nothing was
// delivered.
thread_local RZ_Status_t g_recipientResult = RZ_STAT_NOT_FOUND;

// The first argument is the proxy itself and is ignored; the real recipient is passed as its own
// object in its place. Its status goes back to the caller unchanged as well as to Answer.
RZ_Status_t ProxyProcessLoad(RZ_Object_t*, RZ_Status_t status, RZ_Uint16 id, RZ_HED_UrlResponse_t* response,
                             RZ_HED_UrlRequest_t* request, RZ_Word clientData) {
    RZ_Object_t* real = g_realRecipient;
    g_recipientResult = RZ_ClassOf<RZ_HED_ILoadRecipient_Class_t>(real)->processLoad(real, status, id, response,
                                                                                      request, clientData);
    return g_recipientResult;
}
const RZ_HED_ILoadRecipient_Class_t kProxyClass = {
    {{RZ_Class(&RZ_HED_ILoadRecipient_Class), RZ_Object_Core_QuerySecondary}, 0}, ProxyProcessLoad};
// Holds nothing but its class, so one object serves for each Answer; whom it stands for is in
// g_realRecipient.
RZ_Object_Core_t g_proxy = {RZ_Class(&kProxyClass)};

}  // namespace

// The size is that of the whole TestLoaderClient, since Construct writes the fields behind super.
// The functions must stand in the order of the base class's slots.
const RZ_HED_LoaderClient_Class_t kTestLoaderClientClass = {
    {{{RZ_Class(&RZ_HED_LoaderClient_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(TestLoaderClient),
     Construct,
     Destruct},
    Load,
    Cancel,
    CancelAll,
    ClearCache,
    ClearCookies,
    SetSettingsId};

TestLoaderClient* NewTestLoaderClient() {
    // The 1 reaches RZ_HED_LoaderClient_Construct through the argument list that Construct passes
    // on.
    return static_cast<TestLoaderClient*>(RZ_Object_New(&kTestLoaderClientClass, 1));
}

TestLoaderClient* UseTestLoaderClient(RZ_HED_Loader_t* loader) {
    TestLoaderClient* client = NewTestLoaderClient();
    if (!client) return nullptr;
    // The client is deleted here only when the loader did not accept it; after success the caller
    // must not delete it while the loader uses it.
    if (RZ_HED_Loader_SetLoaderClient(loader, &client->super) != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(client);
        return nullptr;
    }
    return client;
}

// Null for a null loader or one with another kind of client. Started then returns an empty list,
// FailStarts does nothing and Answer returns not found.
TestLoaderClient* TestClientOf(RZ_HED_Loader_t* loader) {
    if (!loader || !RZ_Object_IsInstanceOf(loader->pLoaderClient, &kTestLoaderClientClass)) return nullptr;
    return Of(loader->pLoaderClient);
}

RZ_HED_UrlResponse_t* NewResponse(const std::string& url, const LoaderAnswer& answer) {
    std::u16string wide = Utf16(answer.url.empty() ? url : answer.url);
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(wide.data(), static_cast<RZ_Text_Length_t>(wide.size()), 0);
    if (!text) return nullptr;
    RZ_HED_UrlResponse_t* response = RZ_HED_UrlResponse_New(text);
    RZ_Object_Delete(text);
    if (!response) return nullptr;
    RZ_HED_UrlResponse_SetCompletion(response, RZ_HED_COMPLETION_COMPLETE);
    RZ_HED_UrlResponse_SetStatusCode(response, answer.statusCode);
    RZ_HED_UrlResponse_SetLoadStatus(response, answer.loadStatus);
    // The numeric type is set from contentType alone, while the header below is made from
    // contentTypeText. A test that changes one has to change the other if they are to agree.
    RZ_HED_UrlResponse_SetContentType(response, answer.contentType);
    // An empty body still gets a buffer, of length 0; only noBody leaves the response without one.
    if (!answer.noBody) {
        RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(answer.body.size()));
        if (body && !answer.body.empty()) std::memcpy(body->data, answer.body.data(), answer.body.size());
        if (body) body->length = static_cast<RZ_Uint32>(answer.body.size());
        RZ_HED_UrlResponse_SetBody(response, body);
    }
    HTTP_Headers* list = HTTP_List_New();
    if (list) HTTP_Headers_AddField(list, "Content-Type", answer.contentTypeText.c_str(), nullptr);
    if (RZ_HED_HttpHeader_t* header = list ? RZ_HED_HttpHeader_New(list, 0, 0) : nullptr) {
        RZ_HED_UrlResponse_SetHeader(response, &header->super);
        // Charset and type string are read back from the header, so they follow contentTypeText.
        RZ_HED_UrlResponse_SetCharset(response, RZ_HED_Header_GetCharset(&header->super));
        if (char* type = RZ_HED_Header_GetContentTypeString(&header->super))
            RZ_HED_UrlResponse_SetContentTypeString(response, type);
    }
    return response;
}

RZ_Status_t AnswerClientLoad(TestLoaderClient* client, RZ_Uint32 clientId, const LoaderAnswer& answer) {
    for (TestLoad& load : *client->loads) {
        if (load.clientId != clientId || load.answered) continue;
        // Marked before the callback, so an answer to the same id from inside it finds nothing.
        // The callback may also start loads, which can move the vector's elements, so load is not
        // read after it and the loop is left at once.
        load.answered = true;
        RZ_HED_UrlResponse_t* response = answer.noResponse ? nullptr : NewResponse(load.url, answer);
        RZ_HED_LoaderClient_t* base = &client->super;
        if (base->responseCallback) {
            base->responseCallback(base, response, clientId, base->clientData);
        } else {
            RZ_Object_Delete(response);
        }
        // Tells that the load was found and answered, not what its recipient made of it.
        return RZ_STAT_SUCCESS;
    }
    return RZ_STAT_NOT_FOUND;
}

std::vector<LoaderLoad> Running(RZ_HED_Loader_t* loader) {
    std::vector<LoaderLoad> out;
    // The loader's request list gives the order, the shared queue the request and state; an id
    // without a queue entry is left out.
    for (RZ_Uint16 i = 0; i < RZ_HED_Loader_GetRequestCount(loader); ++i) {
        RZ_Uint16 id = 0;
        RZ_ADT_Vector_GetElementAt(loader->requestList, i, &id);
        const RZ_ADT_Vector_Metric_t n = RZ_HED_Loader_LoadQueue ? RZ_ADT_Vector_GetSize(RZ_HED_Loader_LoadQueue) : 0;
        for (RZ_ADT_Vector_Metric_t k = 0; k < n; ++k) {
            auto* e = static_cast<RZ_HED_LoadQEntry_t*>(RZ_ADT_Vector_ElementAt(RZ_HED_Loader_LoadQueue, k));
            if (e->loader != loader || e->transactionId != id) continue;
            RZ_HED_UrlRequest_t* request = e->context->request;
            out.push_back({id, Utf8(RZ_HED_UrlRequest_GetRawUrl(request)), RZ_HED_UrlRequest_GetReason(request),
                           e->state});
            break;
        }
    }
    return out;
}

std::vector<TestLoad> Started(RZ_HED_Loader_t* loader) {
    TestLoaderClient* client = TestClientOf(loader);
    // A copy, answered loads included, which later starts do not change.
    return client ? *client->loads : std::vector<TestLoad>{};
}

RZ_HED_UrlRequest_t* RequestOf(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId) {
    const RZ_ADT_Vector_Metric_t n = RZ_HED_Loader_LoadQueue ? RZ_ADT_Vector_GetSize(RZ_HED_Loader_LoadQueue) : 0;
    for (RZ_ADT_Vector_Metric_t k = 0; k < n; ++k) {
        auto* e = static_cast<RZ_HED_LoadQEntry_t*>(RZ_ADT_Vector_ElementAt(RZ_HED_Loader_LoadQueue, k));
        if (e->loader == loader && e->transactionId == transactionId && e->state != RZ_HED_LOADQ_CANCELLED)
            return e->context->request;
    }
    return nullptr;
}

void DropAll(RZ_HED_Loader_t* loader, const std::vector<RZ_HED_UrlRequest_t*>& kept) {
    // Goes from the end, so that a removal shifts only entries already visited: of three, index 2
    // goes first, then 1, then 0.
    for (RZ_ADT_Vector_Metric_t k = RZ_HED_Loader_LoadQueue ? RZ_ADT_Vector_GetSize(RZ_HED_Loader_LoadQueue) : 0; k > 0;
         --k) {
        auto* e = static_cast<RZ_HED_LoadQEntry_t*>(RZ_ADT_Vector_ElementAt(RZ_HED_Loader_LoadQueue, k - 1));
        if (e->loader != loader) continue;
        bool keep = false;
        for (RZ_HED_UrlRequest_t* r : kept) keep = keep || r == e->context->request;
        if (!keep) RZ_Object_Delete(e->context->request);
        // Request and context are released before RemoveAt, because both are reached through the
        // queue entry.
        RZ_Mem_Free(e->context);
        RZ_ADT_DynamicVector_RemoveAt(RZ_HED_Loader_LoadQueue, k - 1);
    }
    RZ_ADT_DynamicVector_Clear(loader->requestList);
    // The entries went without a delivery, so the loader's counters are reset by hand.
    loader->activeLoadCount = 0;
    loader->busyReported = 0;
}

void FailStarts(RZ_HED_Loader_t* loader, RZ_Status_t status) {
    if (TestLoaderClient* client = TestClientOf(loader)) client->refuse = status;
}

namespace {

TestDispatcher* AsTest(RZ_HED_ContentDispatcher_t* d) { return reinterpret_cast<TestDispatcher*>(d); }

// The result starts as not dispatched, so a test must set it to dispatched before a dispatch stays
// open.
RZ_Status_t DispatcherConstruct(RZ_Object_t* object, va_list*) {
    TestDispatcher* d = AsTest(reinterpret_cast<RZ_HED_ContentDispatcher_t*>(object));
    d->listener = nullptr;
    d->dispatching = d->deleteWhenDone = 0;
    d->result = RZ_STAT_NOT_DISPATCHED;
    d->dispatched = new (std::nothrow) std::vector<std::string>();
    return d->dispatched ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}
void DispatcherDestruct(RZ_Object_t* object) {
    TestDispatcher* d = AsTest(reinterpret_cast<RZ_HED_ContentDispatcher_t*>(object));
    delete d->dispatched;
    d->dispatched = nullptr;
}
RZ_Status_t TestDispatch(RZ_HED_ContentDispatcher_t* base, RZ_HED_UrlResponse_t* response) {
    TestDispatcher* d = AsTest(base);
    // A null response is turned down without a record; others are recorded whatever the result.
    if (!response) return RZ_STAT_NOT_DISPATCHED;
    d->dispatched->push_back(Utf8(RZ_HED_UrlResponse_GetRawUrl(response)));
    if (d->result == RZ_STAT_DISPATCHED) d->dispatching = 1;
    return d->result;
}
RZ_Bool TestIsDispatching(RZ_HED_ContentDispatcher_t* base) { return AsTest(base)->dispatching; }
// Deletes nothing yet: CompleteDispatch acts on the mark.
void TestDeleteWhenDone(RZ_HED_ContentDispatcher_t* base) { AsTest(base)->deleteWhenDone = 1; }
RZ_Status_t TestSetListener(RZ_HED_ContentDispatcher_t* base, RZ_Object_t* listener) {
    AsTest(base)->listener = listener;
    return RZ_STAT_SUCCESS;
}

}  // namespace

const RZ_HED_ContentDispatcher_Class_t kTestDispatcherClass = {
    {{{RZ_Class(&RZ_HED_ContentDispatcher_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(TestDispatcher),
     DispatcherConstruct,
     DispatcherDestruct},
    TestDispatch,
    TestIsDispatching,
    TestDeleteWhenDone,
    TestSetListener};

TestDispatcher* NewTestDispatcher() { return static_cast<TestDispatcher*>(RZ_Object_New(&kTestDispatcherClass)); }

TestDispatcher* UseTestDispatcher(RZ_HED_ContentDispatcher_t** slot, RZ_Object_t* listener) {
    // Made before the old one is deleted, so a failure leaves the slot as it was.
    TestDispatcher* d = NewTestDispatcher();
    if (!d) return nullptr;
    RZ_Object_Delete(*slot);
    *slot = &d->super;
    d->listener = listener;
    return d;
}

void CompleteDispatch(TestDispatcher* d, RZ_Uint16 errorClass, RZ_Uint32 errorCode) {
    // Cleared first, so a listener that asks during dispatchComplete finds the dispatcher idle.
    d->dispatching = 0;
    if (d->deleteWhenDone) {
        // The dispatcher is gone after this, so its listener can no longer be read, and the test
        // must drop its pointer too.
        RZ_Object_Delete(d);
        return;
    }
    if (d->listener)
        RZ_ClassOf<RZ_HED_IDispatchListener_Class_t>(d->listener)->dispatchComplete(d->listener, errorClass, errorCode);
}

RZ_Status_t Answer(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId, const LoaderAnswer& answer) {
    TestLoaderClient* client = TestClientOf(loader);
    if (!client) return RZ_STAT_NOT_FOUND;
    const RZ_ADT_Vector_Metric_t n = RZ_HED_Loader_LoadQueue ? RZ_ADT_Vector_GetSize(RZ_HED_Loader_LoadQueue) : 0;
    for (RZ_ADT_Vector_Metric_t k = 0; k < n; ++k) {
        auto* e = static_cast<RZ_HED_LoadQEntry_t*>(RZ_ADT_Vector_ElementAt(RZ_HED_Loader_LoadQueue, k));
        // A queued load is passed over, so Answer gives not found for it although Running lists
        // it.
        if (e->loader != loader || e->transactionId != transactionId || e->state != RZ_HED_LOADQ_RUNNING) continue;
        // Answered at once (no task to post to): the recipient's result.
        g_realRecipient = e->context->loadRecipient;
        e->context->loadRecipient = &g_proxy;
        // Reset so that a result from an earlier Answer is not returned when this one reaches no
        // recipient.
        g_recipientResult = RZ_STAT_NOT_FOUND;
        // Translates the loader's id into the client's. The delivery can change the queue, so the
        // entry is not read afterwards.
        AnswerClientLoad(client, e->clientTransactionId, answer);
        g_realRecipient = nullptr;
        return g_recipientResult;
    }
    return RZ_STAT_NOT_FOUND;
}

}  // namespace ht
