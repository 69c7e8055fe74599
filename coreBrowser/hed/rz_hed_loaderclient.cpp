/*
 * Turns browser URL requests into loads by an HTTP delegate and turns the delegate's answers into
 * URL responses for a callback. An abstract client keeps the list of open transactions and
 * dispatches through its class table; the HTTP client fills that table and is paired with a
 * phone-side object that receives the delegate's events. A load connects on first use, sends a
 * record, files the returned id, and the answer is later matched to that id. The two halves point
 * at each other, so whichever goes first must clear the other's link. Records, headers, bodies and
 * security blocks change owner on the way, and moved pointers are nulled.
 */
#include "rz_hed_loaderclient.h"

#include <cstring>
#include <string>

#include "SimBrowserInterface.h"
#include "SimPhoneServices.h"
#include "SimUrlLoading.h"
#include "http_mem.h"
#include "http_str.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"
#include "rzx_secinfo_ujx.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

// Copies the URL up to its end, or up to the first '#' when cutFragment is set, so "/a#b" yields
// "/a". A null url is treated as an empty one. The result is a block from RZ_Mem_Malloc that the
// caller must give back with RZ_Mem_Free, or null if that allocation fails.
char* RZ_HED_LoaderClient_NarrowUrl(const RZ_Ucs2* url, bool cutFragment) {
    std::u16string kept;
    for (const RZ_Ucs2* p = url; p && *p && !(cutFragment && *p == '#'); ++p) kept += static_cast<char16_t>(*p);
    // The same escaping as the simulation's own URLs.
    const std::string out = SimUcs2UrlToAscii(reinterpret_cast<const std::uint16_t*>(kept.c_str()));
    auto* text = static_cast<char*>(RZ_Mem_Malloc(static_cast<RZ_Uint32>(out.size() + 1)));
    if (text) std::memcpy(text, out.c_str(), out.size() + 1);
    return text;
}

// Plain ASCII URLs go straight to the scheme parser. One with a character above 0x7F is first
// escaped to ASCII and widened again, so the parser sees only the escaped form. The output is set
// to RZ_URL_SCHEME_NONE first, so it has a defined value even when the escaping runs out of
// memory.
RZ_Status_t RZ_HED_LoaderClient_GetScheme(const RZ_Ucs2* url, int* scheme) {
    *scheme = RZ_URL_SCHEME_NONE;
    bool wide = false;
    for (const RZ_Ucs2* p = url; p && *p; ++p) wide = wide || *p > 0x7F;
    if (!wide) return RZ_Url_GetScheme(url, scheme);
    char* narrow = RZ_HED_LoaderClient_NarrowUrl(url, false);
    if (!narrow) return RZ_STAT_OUT_OF_MEMORY;
    std::u16string escaped;
    for (const char* p = narrow; *p; ++p) escaped += static_cast<char16_t>(static_cast<unsigned char>(*p));
    RZ_Mem_Free(narrow);
    return RZ_Url_GetScheme(reinterpret_cast<const RZ_Ucs2*>(escaped.c_str()), scheme);
}

// Packs the hundreds digit into the high four bits and adds the last two digits: 200 gives 2*16+0
// = 0x20, and 404 gives 4*16+4 = 0x44. The 5xx class moves to 6, so 503 gives 6*16+3 = 0x63. A
// value below 100, such as the 9 used for a failed file load, passes through unchanged.
RZ_Uint8 RZ_HED_HttpStatusToWspStatus(RZ_Uint32 status) {
    RZ_Uint32 hundreds = (status / 100) % 10;
    if (hundreds == 5) hundreds = 6;
    return static_cast<RZ_Uint8>(status % 100 + 16 * hundreds);
}

// ---- The abstract client ----

namespace {

constexpr RZ_ADT_Vector_Metric_t kTxnCapacity = 10;
constexpr RZ_ADT_Vector_Metric_t kTxnIncrement = 5;
// One more than the starting capacity, so a list that stayed within its first ten entries is kept
// and not rebuilt.
constexpr RZ_Uint16 kTxnShrinkMark = 11;

RZ_ADT_ResizableVector_t* NewTxnList() {
    return RZ_ADT_ResizableVector_New(sizeof(RZ_HED_LoaderClient_Txn_t), kTxnCapacity, kTxnIncrement);
}

// An emptied list that grew large is made anew.
RZ_Status_t ShrinkWhenEmpty(RZ_HED_LoaderClient_t* client) {
    // Acts only when the list is empty and its peak reached the shrink mark. The new list is made
    // before the old one is deleted, so on failure the client still has a usable list, and the
    // unchanged peak lets the next removal try again.
    if (RZ_ADT_Vector_GetSize(client->openTxnIds) != 0 || client->openTxnHighWater < kTxnShrinkMark)
        return RZ_STAT_SUCCESS;
    RZ_ADT_ResizableVector_t* fresh = NewTxnList();
    if (!fresh) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Object_Delete(client->openTxnIds);
    client->openTxnIds = fresh;
    client->openTxnHighWater = 0;
    return RZ_STAT_SUCCESS;
}

// The result points at the list's own entry, so callers read the fields they need before they
// remove it.
RZ_HED_LoaderClient_Txn_t* TxnAt(RZ_HED_LoaderClient_t* client, RZ_ADT_Vector_Metric_t index) {
    return static_cast<RZ_HED_LoaderClient_Txn_t*>(RZ_ADT_Vector_ElementAt(client->openTxnIds, index));
}

// Looks up the class of the actual object, which lets the wrappers below reach a subclass's
// functions through a base pointer.
const RZ_HED_LoaderClient_Class_t* ClientClass(RZ_HED_LoaderClient_t* client) {
    return RZ_ClassOf<RZ_HED_LoaderClient_Class_t>(client);
}

}  // namespace

// Reads the client kind as the first extra argument given to RZ_Object_New. Subclass constructors
// must call this first, with the same argument list. It fails only when the transaction list
// cannot be made.
RZ_Status_t RZ_HED_LoaderClient_Construct(RZ_Object_t* object, va_list* args) {
    auto* client = reinterpret_cast<RZ_HED_LoaderClient_t*>(object);
    client->clientKind = static_cast<RZ_Uint32>(va_arg(*args, RZ_Word));
    client->connected = client->cancelPending = client->inUse = client->responseDuringLoad = 0;
    client->settingsId = 1;
    client->openTxnHighWater = 0;
    client->clientData = 0;
    client->responseCallback = nullptr;
    client->cancelDoneCallback = client->cacheClearedCallback = client->cookiesClearedCallback = nullptr;
    client->openTxnIds = NewTxnList();
    return client->openTxnIds ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void RZ_HED_LoaderClient_Destruct(RZ_Object_t* object) {
    auto* client = reinterpret_cast<RZ_HED_LoaderClient_t*>(object);
    RZ_Object_Delete(client->openTxnIds);
    client->openTxnIds = nullptr;
}

// The last six slots are the load operations, left null because this class is abstract. The
// wrappers call them without a check, so a client passed to those must belong to a class that
// fills them.
const RZ_HED_LoaderClient_Class_t RZ_HED_LoaderClient_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_LoaderClient_t),
     RZ_HED_LoaderClient_Construct,
     RZ_HED_LoaderClient_Destruct},
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

// The value is stored untouched and passed back as the last argument of each callback.
void RZ_HED_LoaderClient_SetClientData(RZ_HED_LoaderClient_t* client, RZ_Word clientData) {
    client->clientData = clientData;
}
// With no callback set, an arriving response is built and then deleted by the load-response
// handler.
void RZ_HED_LoaderClient_SetResponseCallback(RZ_HED_LoaderClient_t* client,
                                             RZ_HED_LoaderClient_ResponseCallback_f callback) {
    client->responseCallback = callback;
}
void RZ_HED_LoaderClient_SetCancelDoneCallback(RZ_HED_LoaderClient_t* client, RZ_HED_LoaderClient_Callback_f callback) {
    client->cancelDoneCallback = callback;
}
void RZ_HED_LoaderClient_SetCacheClearedCallback(RZ_HED_LoaderClient_t* client,
                                                 RZ_HED_LoaderClient_Callback_f callback) {
    client->cacheClearedCallback = callback;
}
void RZ_HED_LoaderClient_SetCookiesClearedCallback(RZ_HED_LoaderClient_t* client,
                                                   RZ_HED_LoaderClient_Callback_f callback) {
    client->cookiesClearedCallback = callback;
}

// This and the next five functions only dispatch; the meaning of the result, and whether a
// connection is needed, is up to the class.
RZ_Status_t RZ_HED_LoaderClient_Load(RZ_HED_LoaderClient_t* client, RZ_HED_UrlRequest_t* request,
                                     RZ_Uint32* clientTransactionId) {
    return ClientClass(client)->load(client, request, clientTransactionId);
}
RZ_Status_t RZ_HED_LoaderClient_Cancel(RZ_HED_LoaderClient_t* client, RZ_Uint32 clientTransactionId) {
    return ClientClass(client)->cancel(client, clientTransactionId);
}
RZ_Status_t RZ_HED_LoaderClient_CancelAll(RZ_HED_LoaderClient_t* client) {
    return ClientClass(client)->cancelAll(client);
}
RZ_Status_t RZ_HED_LoaderClient_ClearCache(RZ_HED_LoaderClient_t* client) {
    return ClientClass(client)->clearCache(client);
}
RZ_Status_t RZ_HED_LoaderClient_ClearCookies(RZ_HED_LoaderClient_t* client) {
    return ClientClass(client)->clearCookies(client);
}
RZ_Status_t RZ_HED_LoaderClient_SetSettingsId(RZ_HED_LoaderClient_t* client, RZ_Uint8 settingsId) {
    return ClientClass(client)->setSettingsId(client, settingsId);
}

// Files an open load at the end of the list. Id 0 stands for "no transaction" and is accepted
// without storing anything. Only the URL pointer is kept, so the text must stay valid until the
// entry is removed. Duplicate ids are not checked; removal takes the first match.
RZ_Status_t RZ_HED_LoaderClient_AddTransaction(RZ_HED_LoaderClient_t* client, RZ_Uint32 id, const RZ_Ucs2* url,
                                               RZ_Uint8 flag) {
    if (id == 0) return RZ_STAT_SUCCESS;
    const RZ_HED_LoaderClient_Txn_t txn{id, url, flag};
    if (!RZ_ADT_DynamicVector_InsertAt(client->openTxnIds, &txn, RZ_ADT_VECTOR_LAST)) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Uint16 count = RZ_ADT_Vector_GetSize(client->openTxnIds);
    // Records the peak size, not the current one: after eleven open loads it stays at 11 until the
    // list empties and is rebuilt.
    if (count > client->openTxnHighWater) client->openTxnHighWater = count;
    return RZ_STAT_SUCCESS;
}

// Removes one entry and hands back its URL and flag, or with id 0 empties the whole list and
// leaves both outputs untouched. An unknown id gives RZ_STAT_FAILURE. Either output may be null.
RZ_Status_t RZ_HED_LoaderClient_RemoveTransaction(RZ_HED_LoaderClient_t* client, RZ_Uint32 id, const RZ_Ucs2** url,
                                                  RZ_Uint8* flag) {
    RZ_Status_t status = RZ_STAT_FAILURE;
    if (id == 0) {
        RZ_ADT_DynamicVector_Clear(client->openTxnIds);
        status = RZ_STAT_SUCCESS;
    } else {
        for (RZ_ADT_Vector_Metric_t i = 0; i < RZ_ADT_Vector_GetSize(client->openTxnIds); ++i) {
            RZ_HED_LoaderClient_Txn_t* txn = TxnAt(client, i);
            if (txn->id != id) continue;
            if (url) *url = txn->url;
            if (flag) *flag = txn->flag;
            RZ_ADT_DynamicVector_RemoveAt(client->openTxnIds, i);
            status = RZ_STAT_SUCCESS;
            break;
        }
    }
    // A failed rebuild replaces the result, so an out-of-memory status can be returned even though
    // the entry is already gone and the outputs are filled.
    const RZ_Status_t shrunk = ShrinkWhenEmpty(client);
    return shrunk == RZ_STAT_SUCCESS ? status : shrunk;
}

// Takes the newest entry, so repeated calls walk the list backwards until RZ_STAT_FAILURE reports
// it empty. Unlike RemoveTransaction, it does not rebuild a list that had grown large.
RZ_Status_t RZ_HED_LoaderClient_TakeLastTransaction(RZ_HED_LoaderClient_t* client, RZ_Uint32* id,
                                                    const RZ_Ucs2** url, RZ_Uint8* flag) {
    const RZ_ADT_Vector_Metric_t count = RZ_ADT_Vector_GetSize(client->openTxnIds);
    if (count == 0) return RZ_STAT_FAILURE;
    // Copied by value because the entry is removed before its fields are handed out.
    const RZ_HED_LoaderClient_Txn_t txn = *TxnAt(client, count - 1);
    RZ_ADT_DynamicVector_RemoveAt(client->openTxnIds, count - 1);
    if (id) *id = txn.id;
    if (url) *url = txn.url;
    if (flag) *flag = txn.flag;
    return RZ_STAT_SUCCESS;
}

// Gives an open load a new id and flag but keeps its URL. The entry is removed and added again, so
// it moves to the end and becomes the one TakeLastTransaction returns next. A newId of 0 just
// drops the entry, since AddTransaction stores nothing for it.
RZ_Status_t RZ_HED_LoaderClient_ReplaceTransaction(RZ_HED_LoaderClient_t* client, RZ_Uint32 oldId, RZ_Uint32 newId,
                                                   RZ_Uint8 newFlag) {
    const RZ_Ucs2* url = nullptr;
    for (RZ_ADT_Vector_Metric_t i = 0; i < RZ_ADT_Vector_GetSize(client->openTxnIds); ++i) {
        RZ_HED_LoaderClient_Txn_t* txn = TxnAt(client, i);
        if (txn->id != oldId) continue;
        url = txn->url;
        RZ_ADT_DynamicVector_RemoveAt(client->openTxnIds, i);
        // Returning here also matters for the loop, whose index no longer fits the list after the
        // removal.
        return RZ_HED_LoaderClient_AddTransaction(client, newId, url, newFlag);
    }
    return RZ_STAT_FAILURE;
}

RZ_Uint16 RZ_HED_LoaderClient_GetTransactionCount(RZ_HED_LoaderClient_t* client) {
    return RZ_ADT_Vector_GetSize(client->openTxnIds);
}

// ---- The phone HTTP loader client: browser half ----

namespace {

// Valid only for clients made from the HTTP class; the cast relies on the base struct being the
// first member.
RZ_HED_HttpLoaderClient_t* Http(RZ_HED_LoaderClient_t* client) {
    return reinterpret_cast<RZ_HED_HttpLoaderClient_t*>(client);
}

// Responses that arrived while a load was being sent, handed on once the
// load is recorded (a delegate whose settings exchange failed answers
// inside the call).
struct HeldResponse {
    HTTP_Delegate_Response* record;
    RZ_Uint32 status;
};
// The buffer is shared by the clients on a thread. Each Load notes the count before it sends and
// drains only down to that mark, so a nested Load leaves the outer one's entries alone. When four
// are held, a further response is freed on arrival.
constexpr int kHeldMax = 4;
thread_local HeldResponse g_held[kHeldMax];
thread_local int g_heldCount = 0;

RZ_Status_t HttpConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_HED_LoaderClient_Construct(object, args);
    // Set even when the base constructor failed, so the destructor can test the pointer.
    Http(reinterpret_cast<RZ_HED_LoaderClient_t*>(object))->phoneHalf = nullptr;
    return status;
}

// Cuts the links in both directions before asking the delegate to shut down. Answers that still
// arrive then find no browser client: load responses are freed and other callbacks are skipped.
// The phone half must outlive this object until the shutdown answer comes, so it is not deleted
// here.
void HttpDestruct(RZ_Object_t* object) {
    RZ_HED_HttpLoaderClient_t* client = Http(reinterpret_cast<RZ_HED_LoaderClient_t*>(object));
    if (client->super.connected && client->phoneHalf) {
        UjxLoaderClient* phone = client->phoneHalf;
        phone->browserClient = nullptr;
        client->phoneHalf = nullptr;
        // The phone half deletes itself once the delegate has shut down.
        if (phone->delegate) ooc_send0(phone->delegate, PM_HTTPDELEGATE_SHUTDOWN);
    }
    RZ_HED_LoaderClient_Destruct(object);
}

// The three sub-blocks are separate allocations and must go before the holder that points to them.
void FreeSecurityHolder(HTTP_Delegate_Security* security) {
    if (!security) return;
    HTTP_Mem_Free(reinterpret_cast<void**>(&security->subBlockFF06));
    HTTP_Mem_Free(reinterpret_cast<void**>(&security->subBlockFF08));
    HTTP_Mem_Free(reinterpret_cast<void**>(&security->subBlockFE01));
    HTTP_Mem_Free(reinterpret_cast<void**>(&security));
}

}  // namespace

// The entries are positional, so the six functions must stay in the order of the class struct's
// slots.
const RZ_HED_LoaderClient_Class_t RZ_HED_HttpLoaderClient_Class = {
    {{{RZ_Class(&RZ_HED_LoaderClient_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_HttpLoaderClient_t),
     HttpConstruct,
     HttpDestruct},
    RZ_HED_HttpLoaderClient_Load,
    RZ_HED_HttpLoaderClient_Cancel,
    RZ_HED_HttpLoaderClient_CancelAll,
    RZ_HED_HttpLoaderClient_ClearCache,
    RZ_HED_HttpLoaderClient_ClearCookies,
    RZ_HED_HttpLoaderClient_SetSettingsId};

RZ_HED_HttpLoaderClient_t* RZ_HED_HttpLoaderClient_New(RZ_Uint32 clientKind) {
    return static_cast<RZ_HED_HttpLoaderClient_t*>(RZ_Object_New(&RZ_HED_HttpLoaderClient_Class, clientKind));
}

// Creates the phone half, whose constructor stores itself in client->phoneHalf and tries to make
// the delegate. A phone half without a delegate is useless, so it is deleted and reported as out
// of memory. The connected flag is set only at the end, which lets a later Load try again after a
// failure.
RZ_Status_t RZ_HED_HttpLoaderClient_Connect(RZ_HED_HttpLoaderClient_t* client) {
    auto* phone = static_cast<UjxLoaderClient*>(
        ooc_new(&UjxLoaderClient_Class, nullptr, ooc_ptr(client), client->super.settingsId));
    if (!phone) return RZ_STAT_OUT_OF_MEMORY;
    if (!phone->delegate) {
        ooc_send0(phone, OOC_DELETE);
        client->phoneHalf = nullptr;
        return RZ_STAT_OUT_OF_MEMORY;
    }
    client->super.connected = 1;
    return RZ_STAT_SUCCESS;
}

// Also used on half-built records, which works because NewLoadRequest clears the record before
// filling it. The header list and body go back through the HTTP allocator's functions, while the
// URL and the record itself use RZ_Mem_Free.
void RZ_HED_HttpLoaderClient_FreeLoadRequest(HTTP_Delegate_LoadRecord* record) {
    if (!record) return;
    RZ_Mem_Free(record->url);
    HTTP_Headers_Delete(record->headers);
    HTTP_Mem_Free(reinterpret_cast<void**>(&record->body));
    RZ_Mem_Free(record);
}

// Builds the delegate's record from copies, leaving the request itself unchanged. The fragment is
// cut from the URL here and put back by MakeResponse. The result is null for a request with no URL
// or when a needed part cannot be allocated; Load reports both cases as out of memory.
HTTP_Delegate_LoadRecord* RZ_HED_HttpLoaderClient_NewLoadRequest(RZ_HED_UrlRequest_t* request) {
    const RZ_Ucs2* url = RZ_HED_UrlRequest_GetRawUrl(request);
    if (!url) return nullptr;
    auto* record = static_cast<HTTP_Delegate_LoadRecord*>(RZ_Mem_Malloc(sizeof(HTTP_Delegate_LoadRecord)));
    if (!record) return nullptr;
    *record = HTTP_Delegate_LoadRecord{};
    // The delegate frees the URL with the HTTP loader's own allocator: both
    // give back phone memory blocks.
    record->url = RZ_HED_LoaderClient_NarrowUrl(url, true);
    RZ_HED_Header_t* header = RZ_HED_UrlRequest_GetHeader(request);
    // The list is taken out of a clone because taking it from the request's own header would leave
    // the request without it. A request with no header gets an empty HTTP header, so a null list
    // below means a real failure.
    RZ_HED_Header_t* copy = header ? RZ_HED_Header_Clone(header)
                                   : reinterpret_cast<RZ_HED_Header_t*>(RZ_HED_HttpHeader_New(nullptr, 0, 0));
    HTTP_Headers* list = nullptr;
    if (copy) RZ_HED_Header_TakeHeaderList(copy, &list);
    RZ_Object_Delete(copy);
    record->headers = list;
    record->method = RZ_HED_UrlRequest_GetMethod(request);
    if (RZ_Buffer* body = RZ_HED_UrlRequest_GetBody(request); body && body->length > 0 && body->data) {
        // Allocated with HTTP_Mem_Alloc to pair with the HTTP_Mem_Free in FreeLoadRequest.
        record->body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(body->length));
        if (record->body) {
            std::memcpy(record->body, body->data, body->length);
            record->bodyLength = body->length;
        }
    }
    record->loadType = static_cast<std::uint8_t>(RZ_HED_UrlRequest_GetCacheMode(request) & 0xFF);
    record->secondByte = 0;
    // Tells a failed body copy from a request that has no body: a 20-byte body with a null
    // record->body is an error, while a null or zero-length body is fine.
    const bool bodyMissing = RZ_HED_UrlRequest_GetBody(request) && RZ_HED_UrlRequest_GetBody(request)->length > 0 &&
                             RZ_HED_UrlRequest_GetBody(request)->data && !record->body;
    if (!record->url || !record->headers || bodyMissing) {
        RZ_HED_HttpLoaderClient_FreeLoadRequest(record);
        return nullptr;
    }
    return record;
}

// Connects if needed, sends the record and files the id under which the answer will come. The
// request's raw URL is stored by pointer, so the request must live until the load is answered or
// removed. Responses held during the send are delivered before this returns, so the callback can
// run inside the call; the caller's id has been written by then.
RZ_Status_t RZ_HED_HttpLoaderClient_Load(RZ_HED_LoaderClient_t* base, RZ_HED_UrlRequest_t* request,
                                         RZ_Uint32* clientTransactionId) {
    RZ_HED_HttpLoaderClient_t* client = Http(base);
    RZ_ASSERT(base->inUse == 0);
    // While this is set, the response handler holds answers back, because their ids are not in the
    // transaction list yet.
    base->inUse = 1;
    RZ_Status_t result = RZ_STAT_SUCCESS;
    HTTP_Delegate_LoadRecord* record = nullptr;
    if (!base->connected) result = RZ_HED_HttpLoaderClient_Connect(client);
    if (result == RZ_STAT_SUCCESS) {
        record = RZ_HED_HttpLoaderClient_NewLoadRequest(request);
        if (!record) result = RZ_STAT_OUT_OF_MEMORY;
    }
    const int heldBefore = g_heldCount;
    if (result == RZ_STAT_SUCCESS) {
        base->responseDuringLoad = 0;
        // The delegate writes the new load's id here during the send; 0 left in place means it
        // refused.
        std::uint32_t id = 0;
        ooc_send(client->phoneHalf->delegate, PM_HTTPDELEGATE_LOAD, ooc_ptr(record), 0, ooc_ptr(&id));
        if (id == 0) {
            // Refused (out of memory in the delegate): no answer will come.
            result = RZ_STAT_FAILURE;
        } else {
            // If this fails the delegate still has the load, but its answer will match no entry
            // and be freed by the response handler.
            result = RZ_HED_LoaderClient_AddTransaction(base, id, RZ_HED_UrlRequest_GetRawUrl(request), 0);
            if (result == RZ_STAT_SUCCESS && clientTransactionId) *clientTransactionId = id;
        }
    }
    // Runs on success and failure alike, releasing whatever the record still holds; the record is
    // null if building it failed.
    RZ_HED_HttpLoaderClient_FreeLoadRequest(record);
    // Must be cleared before the loop below, or the handler would put each response straight back
    // into the held list and the loop would not end.
    base->inUse = 0;
    // What arrived during the call now goes the normal way.
    UjxLoaderClient* phone = client->phoneHalf;
    // Delivers in arrival order. With heldBefore 0 and two held, slot 0 is copied out, slot 1
    // moves down, the count becomes 1, and only then is the first delivered. Taking the entry out
    // beforehand lets the callback start another load, which sees a correct count and drains only
    // its own entries.
    while (g_heldCount > heldBefore) {
        const HeldResponse held = g_held[heldBefore];
        for (int i = heldBefore; i + 1 < g_heldCount; ++i) g_held[i] = g_held[i + 1];
        --g_heldCount;
        RZ_HED_UjxLoaderClient_LoadResp(phone, held.record, held.status);
    }
    return result;
}

// The id is ignored: cancelling one load cancels all loads of this client.
RZ_Status_t RZ_HED_HttpLoaderClient_Cancel(RZ_HED_LoaderClient_t* client, RZ_Uint32) {
    return RZ_HED_HttpLoaderClient_CancelAll(client);
}

// Asks the delegate to stop everything; completion is reported later through the cancel-done
// callback. Calls made while a cancel is pending succeed without sending again. The open
// transactions are not removed from the list here.
RZ_Status_t RZ_HED_HttpLoaderClient_CancelAll(RZ_HED_LoaderClient_t* base) {
    if (!base->connected) return RZ_STAT_FAILURE;
    if (base->cancelPending) return RZ_STAT_SUCCESS;
    // Set before the send, since an answer that came inside the call would clear the flag too
    // early and leave it stuck at 1.
    base->cancelPending = 1;
    ooc_send0(Http(base)->phoneHalf->delegate, PM_HTTPDELEGATE_CANCELALL);
    return RZ_STAT_SUCCESS;
}

// Needs an existing connection and fails without one, unlike ClearCookies, which makes one.
// Success only means the request was sent; the callback tells when it is done.
RZ_Status_t RZ_HED_HttpLoaderClient_ClearCache(RZ_HED_LoaderClient_t* base) {
    if (!base->connected) return RZ_STAT_FAILURE;
    ooc_send1(Http(base)->phoneHalf->delegate, PM_HTTPDELEGATE_CLEARCACHE, 1);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_HttpLoaderClient_ClearCookies(RZ_HED_LoaderClient_t* base) {
    if (!base->connected) {
        const RZ_Status_t status = RZ_HED_HttpLoaderClient_Connect(Http(base));
        if (status != RZ_STAT_SUCCESS) return status;
    }
    ooc_send1(Http(base)->phoneHalf->delegate, PM_HTTPDELEGATE_CLEARCOOKIE, 1);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_HttpLoaderClient_SetSettingsId(RZ_HED_LoaderClient_t* base, RZ_Uint8 settingsId) {
    // Read only when Connect creates the phone half, so a change made after that does not reach
    // the existing connection.
    base->settingsId = settingsId;
    return RZ_STAT_SUCCESS;
}

// ---- The phone half ----

RZ_Uint32 RZ_HED_UjxLoaderClient_MapFileResult(RZ_Uint32 result) {
    // The 9 is no HTTP status: it marks other failures and ends up as a load status of 9 with the
    // failed bit set.
    switch (result) {
        case SIM_LOAD_OK: return 200;
        case SIM_LOAD_NOT_FOUND: return 404;
        default: return 9;
    }
}

namespace {

RZ_HED_UrlResponse_t* NewResponseOver(const char* url) {
    std::u16string wide;
    // The step through unsigned char keeps high bytes from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9 where char is signed.
    for (const char* p = url; p && *p; ++p) wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    RZ_Text_Abstract_t* text =
        RZ_Text_UCS2_New(wide.data(), static_cast<RZ_Text_Length_t>(wide.size()), 0);
    if (!text) return nullptr;
    RZ_HED_UrlResponse_t* response = RZ_HED_UrlResponse_New(text);
    RZ_Object_Delete(text);
    return response;
}

// The HTTP-like status of a load that could not be made (as for a file
// that cannot be read).
constexpr RZ_Uint32 kNotLoaded = 9;

RZ_Uint32 LoadStatusOf(RZ_Uint32 httpStatus) {
    // Only 2xx counts as success. A 304 or 404 keeps its number with the failed bit added, so the
    // cause can still be read from the load status.
    return httpStatus >= 200 && httpStatus <= 299 ? RZ_STAT_SUCCESS : (httpStatus | RZ_HED_LOAD_FAILED_BIT);
}

}  // namespace

// Loads a file URL in one synchronous call and wraps the result as a response. Null means that
// memory ran out; a missing file still gives a response. For that case the result maps to 404, the
// status code becomes 0x44 and the load status is 404 with the failed bit, while completion is
// still marked complete.
RZ_HED_UrlResponse_t* RZ_HED_UjxLoaderClient_LoadFile(const RZ_Ucs2* url) {
    std::uint16_t length = 0;
    std::uint8_t* data = nullptr;
    std::uint8_t code = SIM_NO_CONTENT_CODE;
    char* mediaType = nullptr;
    std::uint16_t charset = RZ_HED_CHARSET_UNKNOWN;
    const std::uint8_t result = QLNSDK_LoadFile(reinterpret_cast<const std::uint16_t*>(url), &length, &data, &code,
                                                &mediaType, &charset);
    const RZ_Uint32 status = RZ_HED_UjxLoaderClient_MapFileResult(result);
    char* narrow = RZ_HED_LoaderClient_NarrowUrl(url, false);
    RZ_HED_UrlResponse_t* response = narrow ? NewResponseOver(narrow) : nullptr;
    RZ_Mem_Free(narrow);
    // Each object is made only if the one before it exists, so the single test of header below
    // covers response, body and header together.
    RZ_Buffer* body = response ? RZ_Buffer_New(0) : nullptr;
    RZ_HED_HttpHeader_t* header = body ? RZ_HED_HttpHeader_New(nullptr, 0, 0) : nullptr;
    char* typeText = nullptr;
    if (header && mediaType) {
        const std::size_t n = std::strlen(mediaType) + 1;
        // The media type is copied into an RZ_Mem block because the original belongs to the
        // runtime and is released with the runtime's own free function.
        typeText = static_cast<char*>(RZ_Mem_Malloc(n));
        if (typeText) std::memcpy(typeText, mediaType, n);
    }
    const auto free = SimPhone().uiEventBlockFree;
    // The body does not hold the file data yet, so data has to be freed separately here.
    if (!header || (mediaType && !typeText)) {
        RZ_Object_Delete(header);
        RZ_Buffer_Free(body);
        RZ_Object_Delete(response);
        if (data) free(data);
        if (mediaType) free(mediaType);
        return nullptr;
    }
    if (mediaType) free(mediaType);
    // The runtime's block and the buffer's come from the same phone memory.
    body->data = data;
    // A null data block forces the length to 0, whatever length the runtime reported.
    body->length = body->capacity = data ? length : 0;
    RZ_HED_UrlResponse_SetCompletion(response, RZ_HED_COMPLETION_COMPLETE);
    RZ_HED_UrlResponse_SetStatusCode(response, RZ_HED_HttpStatusToWspStatus(status));
    RZ_HED_UrlResponse_SetBody(response, body);
    RZ_HED_UrlResponse_SetHeader(response, &header->super);
    RZ_HED_UrlResponse_SetLoadStatus(response, status == 200 ? RZ_STAT_SUCCESS : (status | RZ_HED_LOAD_FAILED_BIT));
    RZ_HED_UrlResponse_SetContentType(response, code);
    if (typeText) RZ_HED_UrlResponse_SetContentTypeString(response, typeText);
    RZ_HED_UrlResponse_SetCharset(response, charset == RZ_HED_CHARSET_UNKNOWN ? 4 : charset);
    return response;
}

// Builds the response for one finished load. Parts it takes over are nulled in the record, so the
// caller can free the record afterwards whatever the outcome. For a file URL the delegate's status
// and record are ignored and the file is read directly. Null means the scheme could not be found
// or memory ran out.
RZ_HED_UrlResponse_t* RZ_HED_UjxLoaderClient_MakeResponse(RZ_Uint32 delegateStatus, HTTP_Delegate_Response* record,
                                                          const RZ_Ucs2* requestUrl) {
    int scheme = RZ_URL_SCHEME_NONE;
    if (RZ_HED_LoaderClient_GetScheme(requestUrl, &scheme) != RZ_STAT_SUCCESS) return nullptr;
    if (scheme == RZ_URL_SCHEME_FILE) return RZ_HED_UjxLoaderClient_LoadFile(requestUrl);

    // The final URL with the request's fragment.
    std::string url = record->finalUrl ? record->finalUrl : "";
    // The delegate was sent the URL without its fragment, so the final URL lacks it. A request for
    // "/a#part" that ended at "/b" gives "/b#part"; the '#' that NarrowUrl may keep is skipped so
    // that it is not doubled.
    if (const RZ_Ucs2* fragment = RZ_Str_Strchr(requestUrl, '#')) {
        char* narrow = RZ_HED_LoaderClient_NarrowUrl(fragment, false);
        if (!narrow) return nullptr;
        url.append("#").append(narrow[0] == '#' ? narrow + 1 : narrow);
        RZ_Mem_Free(narrow);
    }
    RZ_HED_UrlResponse_t* response = NewResponseOver(url.c_str());
    if (!response) return nullptr;
    RZ_HED_UrlResponse_SetStatusCode(response, RZ_HED_HttpStatusToWspStatus(record->httpStatus));
    switch (delegateStatus) {
        // The load has a full answer, which may still be an HTTP error: a 404 page is complete,
        // with its body and headers, but carries a failed load status.
        case 1: {
            RZ_Buffer* body = RZ_Buffer_New(0);
            RZ_HED_HttpHeader_t* header = body ? RZ_HED_HttpHeader_New(record->headers, 0, 0) : nullptr;
            // The record still owns its header list, body and security block at this point, so
            // only the new objects are deleted.
            if (!header) {
                RZ_Buffer_Free(body);
                RZ_Object_Delete(response);
                return nullptr;
            }
            record->headers = nullptr;  // the header has the list now
            RZ_SecInfo* security = RZ_SecInfo_New(record->security);
            // The header object owns the list by now and takes it along when deleted. The body and
            // security block are still in the record and are freed with it.
            if (!security) {
                RZ_Object_Delete(header);
                RZ_Buffer_Free(body);
                RZ_Object_Delete(response);
                return nullptr;
            }
            // Cleared only after the new object exists; clearing it earlier would lose the block
            // on failure.
            record->security = nullptr;
            body->data = record->body;
            body->length = body->capacity = record->body ? record->bodyLength : 0;
            record->body = nullptr;
            RZ_HED_UrlResponse_SetCompletion(response, RZ_HED_COMPLETION_COMPLETE);
            RZ_HED_UrlResponse_SetBody(response, body);
            RZ_HED_UrlResponse_SetHeader(response, &header->super);
            RZ_HED_UrlResponse_SetLoadStatus(response, LoadStatusOf(record->httpStatus));
            RZ_HED_UrlResponse_SetContentType(response, RZ_HED_Header_GetContentType(&header->super));
            if (char* text = RZ_HED_Header_GetContentTypeString(&header->super))
                RZ_HED_UrlResponse_SetContentTypeString(response, text);
            const RZ_Uint16 charset = RZ_HED_Header_GetCharset(&header->super);
            RZ_HED_UrlResponse_SetCharset(response, charset == RZ_HED_CHARSET_UNKNOWN ? 4 : charset);
            RZ_HED_UrlResponse_SetSecurityInfo(response, security);
            break;
        }
        case 0:
            // A failure before any response head (a connection or secure
            // handshake that failed) has no HTTP status: the failed bit
            // alone would read as "no error" and the load would end without
            // its error note. It fails as a load that could not be made.
            RZ_HED_UrlResponse_SetCompletion(response, RZ_HED_COMPLETION_FAILED);
            RZ_HED_UrlResponse_SetLoadStatus(
                response, (record->httpStatus != 0 ? record->httpStatus : kNotLoaded) | RZ_HED_LOAD_FAILED_BIT);
            break;
        // Gets a fixed load status instead of one built from the delegate's code or the HTTP
        // status.
        case 8:
            RZ_HED_UrlResponse_SetCompletion(response, RZ_HED_COMPLETION_FAILED);
            RZ_HED_UrlResponse_SetLoadStatus(response, 39);
            break;
        // Other codes are reported as they are, so a delegate status of 5 becomes 5 with the
        // failed bit.
        default:
            RZ_HED_UrlResponse_SetCompletion(response, RZ_HED_COMPLETION_FAILED);
            RZ_HED_UrlResponse_SetLoadStatus(response, delegateStatus | RZ_HED_LOAD_FAILED_BIT);
            break;
    }
    return response;
}

// The holder is detached before the RZ_SecInfo is deleted, so that it can be freed here, together
// with its sub-blocks, by the HTTP allocator.
void RZ_HED_UjxLoaderClient_FreeSecurity(RZ_SecInfo* security) {
    if (!security) return;
    HTTP_Delegate_Security* holder = security->sslInfo;
    security->sslInfo = nullptr;
    RZ_SecInfo_Delete(security);
    FreeSecurityHolder(holder);
}

// Takes ownership of the record: each path either holds it for later or frees it. An answer whose
// client is gone, or whose id is not in the list, is dropped without a callback.
OocWord RZ_HED_UjxLoaderClient_LoadResp(UjxLoaderClient* phone, HTTP_Delegate_Response* record, RZ_Uint32 status) {
    RZ_HED_HttpLoaderClient_t* client = phone ? phone->browserClient : nullptr;
    if (!client || !record) {
        http_delegate_response_free(record);
        return 0;
    }
    if (client->super.inUse) {
        // Kept and handed on once the load is recorded.
        if (g_heldCount < kHeldMax) {
            g_held[g_heldCount++] = {record, status};
        } else {
            http_delegate_response_free(record);
        }
        client->super.responseDuringLoad = 1;
        return 0;
    }
    const RZ_Ucs2* url = nullptr;
    // The entry is removed before the callback runs, so a callback that starts a new load or
    // counts the open ones sees this one as finished.
    if (RZ_HED_LoaderClient_RemoveTransaction(&client->super, record->loadId, &url, nullptr) != RZ_STAT_SUCCESS ||
        !url) {
        http_delegate_response_free(record);
        return 0;
    }
    RZ_HED_UrlResponse_t* response = RZ_HED_UjxLoaderClient_MakeResponse(status, record, url);
    if (client->super.responseCallback) {
        // The response may be null if it could not be built. It is not deleted on this path, so
        // the callback takes charge of it and its security info. Nothing after the call touches
        // the client.
        client->super.responseCallback(&client->super, response, record->loadId, client->super.clientData);
    } else if (response) {
        // With nobody to take the response, its security info has to be freed separately, before
        // the response that refers to it is deleted.
        RZ_HED_UjxLoaderClient_FreeSecurity(static_cast<RZ_SecInfo*>(RZ_HED_UrlResponse_GetSecurityInfo(response)));
        RZ_Object_Delete(response);
    }
    http_delegate_response_free(record);
    return 0;
}

namespace {

UjxLoaderClient* Phone(void* o) { return static_cast<UjxLoaderClient*>(o); }

// Links the two halves and creates the delegate with this object as its event receiver. The
// constructor does not report failure itself: when the settings or the delegate cannot be made,
// the delegate stays null and Connect checks for that.
OocWord PhoneConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&UjxLoaderClient_Class, o, id, a1, a2, a3);
    UjxLoaderClient* phone = Phone(o);
    phone->browserClient = ooc_as<RZ_HED_HttpLoaderClient_t>(a2);
    phone->delegate = nullptr;
    if (phone->browserClient) phone->browserClient->phoneHalf = phone;
    auto* settings =
        static_cast<HTTP_Delegate_ClientSettings*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_ClientSettings)));
    if (!settings) return 0;
    const auto kind = static_cast<std::uint16_t>(phone->browserClient ? phone->browserClient->super.clientKind : 1);
    *settings = HTTP_Delegate_ClientSettings{kind, 0, 255, 0, 0, 1, 0, 1, 0, 1, 4};
    phone->delegate = http_delegate_new(phone, settings);
    return 0;
}

// Deletes the delegate while this object is still whole, then clears the browser client's pointer
// so that it does not dangle. The superclass finalizer must come last.
OocWord PhoneFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    UjxLoaderClient* phone = Phone(o);
    if (phone->delegate) ooc_send0(phone->delegate, OOC_DELETE);
    phone->delegate = nullptr;
    if (phone->browserClient) phone->browserClient->phoneHalf = nullptr;
    return ooc_send_super(&UjxLoaderClient_Class, o, id, a1, a2, a3);
}

// Receives the delegate's events. For a load response a1 carries the record and a3 the delegate
// status. The browser client may already be gone, so each case that uses it checks for null.
OocWord PhoneEvent(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord a3) {
    UjxLoaderClient* phone = Phone(o);
    RZ_HED_HttpLoaderClient_t* client = phone->browserClient;
    switch (id) {
        // Last step of the teardown begun in HttpDestruct. The object is gone after this, so
        // nothing below may use it.
        case PM_HTTPDELEGATE_SHUTDOWN_RESP: ooc_send0(o, OOC_DELETE); break;
        case PM_HTTPDELEGATE_LOAD_RESP:
            RZ_HED_UjxLoaderClient_LoadResp(phone, ooc_as<HTTP_Delegate_Response>(a1), static_cast<RZ_Uint32>(a3));
            break;
        case PM_HTTPDELEGATE_CANCELALL_RESP:
            if (client) {
                // Cleared before the callback, so a new CancelAll made from inside it is really
                // sent and not taken as already pending.
                client->super.cancelPending = 0;
                if (client->super.cancelDoneCallback)
                    client->super.cancelDoneCallback(&client->super, client->super.clientData);
            }
            break;
        case PM_HTTPDELEGATE_CLEARCACHE_RESP:
            if (client && client->super.cacheClearedCallback)
                client->super.cacheClearedCallback(&client->super, client->super.clientData);
            break;
        case PM_HTTPDELEGATE_CLEARCOOKIE_RESP:
            if (client && client->super.cookiesClearedCallback)
                client->super.cookiesClearedCallback(&client->super, client->super.clientData);
            break;
        default: break;  // the load acknowledgement and the bearer status
    }
    return 0;
}

// Ends with a zero entry. The load acknowledgement and bearer status are routed to PhoneEvent too,
// where they are ignored.
const OocEvent kPhoneEvents[] = {{OOC_CONSTRUCT, PhoneConstruct},
                                 {OOC_FINALIZE, PhoneFinalize},
                                 {PM_HTTPDELEGATE_SHUTDOWN_RESP, PhoneEvent},
                                 {PM_HTTPDELEGATE_LOAD_ACK, PhoneEvent},
                                 {PM_HTTPDELEGATE_LOAD_RESP, PhoneEvent},
                                 {PM_HTTPDELEGATE_BEARER_STATUS, PhoneEvent},
                                 {PM_HTTPDELEGATE_CANCELALL_RESP, PhoneEvent},
                                 {PM_HTTPDELEGATE_CLEARCACHE_RESP, PhoneEvent},
                                 {PM_HTTPDELEGATE_CLEARCOOKIE_RESP, PhoneEvent},
                                 {0, nullptr}};

}  // namespace

// The 9 equals the number of entries in kPhoneEvents before the terminator, so adding or removing
// an event means changing both.
const OocClass UjxLoaderClient_Class = {&UjxLoaderClient_Class, &Object_Class,          kPhoneEvents, 9,
                                        sizeof(UjxLoaderClient),  "UjxLoaderClient"};
