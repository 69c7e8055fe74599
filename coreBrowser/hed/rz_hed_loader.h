// The loader: the document root's gateway to the network. It takes URL
// requests, routes them by scheme (mailto and wtai to their dispatchers,
// file and http to its HTTP loader client, every other scheme refused), lets
// at most 12 loads run at the loader client and queues the rest in one
// queue that every loader shares, numbers the requests of a page with
// 16-bit transaction ids, cancels them singly or all together, and hands
// each finished response, posted to its own task first, to the load
// recipient named with the request. It keeps the byte count and the security
// state of the current page and tells its listener when it becomes busy and
// idle.
#pragma once

#include "rz_adt_vector.h"
#include "rz_hed_loaderclient.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_msg_dispatcher.h"
#include "rzx_secinfo_ujx.h"

// Statuses of loads and hand-overs.
constexpr RZ_Status_t RZ_STAT_LOAD_CANCELLED = 39;   // cancelled, or handed to another application
constexpr RZ_Status_t RZ_STAT_NOT_DISPATCHED = 147;  // no handler and no application took it
constexpr RZ_Status_t RZ_STAT_SCRIPT_NOT_COMPILED = 146;  // WMLScript as text: only compiled units run
constexpr RZ_Status_t RZ_STAT_DISPATCHED = 205;      // handed to another phone application
constexpr RZ_Status_t RZ_STAT_LOAD_QUEUED = 206;     // a queue state only

// Loads that may run at the loader client at once.
constexpr RZ_Uint16 RZ_HED_LOADER_MAX_ACTIVE = 12;
// Body bytes a page (with its embedded loads) may have; past it every later
// load of the page is delivered with 10.
constexpr RZ_Uint32 RZ_HED_LOADER_MAX_PAGE_BYTES = 32200;

// Queue states of a load.
enum : RZ_Uint32 {
    RZ_HED_LOADQ_RUNNING = 1,
    RZ_HED_LOADQ_CANCELLED = 2,      // by the caller while running: its response is dropped
    RZ_HED_LOADQ_CANCELLED_ALL = 39, // by cancel-all while running: delivered with 39
    RZ_HED_LOADQ_QUEUED = 206,       // waiting for a free slot
};

// The load recipient: its one operation gets the load's status (1, 39, a
// failure, or an HTTP status with bit 31 set), the transaction id, the
// response (may be none), the request and the client data given at the
// start. A recipient that returns 1 has taken the response and the request.
struct RZ_HED_ILoadRecipient_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Status_t (*processLoad)(RZ_Object_t* recipient, RZ_Status_t status, RZ_Uint16 transactionId,
                               RZ_HED_UrlResponse_t* response, RZ_HED_UrlRequest_t* request, RZ_Word clientData);
};
extern const RZ_HED_ILoadRecipient_Class_t RZ_HED_ILoadRecipient_Class;

// The loader's listener (the document root): busy 1 when the loader gets its
// first request, 0 when it is idle again; and the end of a cookie clearing
// with the value given to RZ_HED_Loader_ClearCookies.
struct RZ_HED_Loader_t;
struct RZ_HED_ILoaderListener_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Status_t (*loaderStateChanged)(RZ_Object_t* listener, RZ_HED_Loader_t* loader, RZ_Uint8 busy);
    RZ_Status_t (*cookiesCleared)(RZ_Object_t* listener, RZ_Word clientValue);
};
extern const RZ_HED_ILoaderListener_Class_t RZ_HED_ILoaderListener_Class;

// One accepted file or http request.
struct RZ_HED_LoadContext_t {
    RZ_HED_UrlRequest_t* request;  // owned
    RZ_Object_t* loadRecipient;    // an RZ_HED_ILoadRecipient_Class secondary
    RZ_Word clientData;
};

// An entry of the shared load queue.
struct RZ_HED_LoadQEntry_t {
    RZ_HED_LoadContext_t* context;  // owned
    RZ_Uint32 clientTransactionId;  // the loader client's; 0 while queued
    RZ_Uint16 transactionId;        // the loader's
    RZ_Uint32 state;                // RZ_HED_LOADQ_*
    RZ_HED_Loader_t* loader;        // the loader that accepted it
};

struct RZ_HED_Loader_t {
    RZ_Object_Core_t core;
    RZ_Object_Core_t messageListener;     // the RZ_HED_Loader_IMessageListener_Class secondary
    RZ_Object_t* loaderListener;          // an RZ_HED_ILoaderListener_Class secondary; may be none
    RZ_ADT_ResizableVector_t* requestList; // 16-bit ids not delivered or cancelled, in start order
    RZ_HED_LoaderClient_t* pLoaderClient; // owned
    RZ_Word clearClientData;              // of the last cookie clearing
    RZ_Uint32 byteCount;                  // body bytes of the current page and its embedded loads
    RZ_Uint16 activeLoadCount;            // started at the client and not yet answered
    RZ_Uint16 lastTransactionId;
    RZ_SecInfo* securityInfo;             // of the current top-level page; owned
    // The last top-level request delivered with status 1 was a file: page
    // (host files may be loaded on its behalf).
    RZ_Uint8 filePage;
    // The last busy state reported to the listener (each edge is reported
    // once).
    RZ_Uint8 busyReported;
};
extern const RZ_Object_DynamicClass_t RZ_HED_Loader_Class;
extern const RZ_Msg_IMessageListener_Class_t RZ_HED_Loader_IMessageListener_Class;

// The queue every loader shares (of RZ_HED_LoadQEntry_t), made by the first
// enqueue and deleted when a loader is destroyed with the queue empty.
extern RZ_ADT_ResizableVector_t* RZ_HED_Loader_LoadQueue;

// A loader with its own HTTP loader client (construction word 1); null when
// out of memory.
RZ_HED_Loader_t* RZ_HED_Loader_New();
// Replaces the loader's client (taken over; the one before is deleted) and
// gives it the loader's client data and callbacks. Only while nothing runs
// (1; 11 while the loader has requests). Tests answer loads with a client
// of their own.
RZ_Status_t RZ_HED_Loader_SetLoaderClient(RZ_HED_Loader_t* loader, RZ_HED_LoaderClient_t* client);
// The listener (an RZ_HED_ILoaderListener_Class secondary, or none).
void RZ_HED_Loader_SetLoaderListener(RZ_HED_Loader_t* loader, RZ_Object_t* listener);

// Starts a request: 1 with the transaction id (the loader owns the request
// from then on); 39 for a mailto or wtai URL handed on (no id given), 27 for
// any scheme but file and http, and for a file: URL that neither the user
// (reason 1), a history load nor a file: page asked for; 17 for a malformed
// URL, 10, or the loader client's refusal (the caller keeps the request).
RZ_Status_t RZ_HED_Loader_StartRequest(RZ_HED_Loader_t* loader, RZ_HED_UrlRequest_t* request,
                                       RZ_Object_t* loadRecipient, RZ_Word clientData, RZ_Uint16* transactionId);
// A GET of the URL with the reason through StartRequest: 1, 10, or 11 for
// every other failure (39 and 27 among them).
RZ_Status_t RZ_HED_Loader_StartLoad(RZ_HED_Loader_t* loader, RZ_Text_Abstract_t* url, RZ_Uint8 reason,
                                    RZ_Object_t* loadRecipient, RZ_Word clientData, RZ_Uint16* transactionId);
// 1 with the client data (when asked for): a queued load is removed, a
// running one's response is dropped when it comes (the loads beside it run
// on); 15 when the id is not in the request list, 20 when no queue entry
// carries it. No busy or idle report.
RZ_Status_t RZ_HED_Loader_CancelRequest(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId, RZ_Word* clientData);
// Queued loads are delivered at once with 39 and no response; running ones
// are cancelled at the client and delivered with 39 when answered. 1.
RZ_Status_t RZ_HED_Loader_CancelAll(RZ_HED_Loader_t* loader);
RZ_Uint16 RZ_HED_Loader_GetRequestCount(RZ_HED_Loader_t* loader);
// Clears the cookies, then the cache, then reports CookiesCleared with the
// value to the listener; the loader client's status.
RZ_Status_t RZ_HED_Loader_ClearCookies(RZ_HED_Loader_t* loader, RZ_Word clientValue);
// Still the loader's.
RZ_SecInfo* RZ_HED_Loader_GetSecurityInfo(RZ_HED_Loader_t* loader);

// The loader client's callbacks (client data: the loader).
RZ_Status_t RZ_HED_Loader_ResponseCallback(RZ_HED_LoaderClient_t* client, RZ_HED_UrlResponse_t* response,
                                           RZ_Uint32 clientTransactionId, RZ_Word clientData);
void RZ_HED_Loader_CacheClearedCallback(RZ_HED_LoaderClient_t* client, RZ_Word clientData);
void RZ_HED_Loader_CookiesClearedCallback(RZ_HED_LoaderClient_t* client, RZ_Word clientData);
// The type-500 message of a posted response.
RZ_Status_t RZ_HED_Loader_ProcessMessage(RZ_Object_t* listener, RZ_Msg_Message_t* message);
// A finished load of the loader client: the queued load that can start now
// starts, then the load is delivered (or dropped when cancelled by the
// caller).
RZ_Status_t RZ_HED_Loader_ProcessResponse(RZ_HED_UrlResponse_t* response, RZ_Uint32 clientTransactionId,
                                          RZ_HED_Loader_t* loader);
