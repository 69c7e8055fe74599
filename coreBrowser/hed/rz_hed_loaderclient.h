// The loader client: the browser's connection to the phone's HTTP stack.
// The browser half (RZ_HED_HttpLoaderClient_Class, derived from the
// abstract RZ_HED_LoaderClient_Class) takes the loader's loads, cancels and
// cache and cookie clearings, keeps the open transactions and calls its
// owner back. The phone half (UjxLoaderClient, an object of the phone's
// object framework made on the first load) owns an HTTPLoaderDelegate,
// receives its events and turns its response records into URL responses;
// file: URLs go the same way to the delegate, and their response is read
// from the host's files when the delegate answers.
#pragma once

#include "cm_connlayer.h"
#include "http_delegate.h"
#include "rz_adt_vector.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_object.h"
#include "rz_types.h"
#include "rzx_secinfo_ujx.h"

// The URL as 8-bit text for the HTTP loader, cut at the first '#' when
// `cutFragment`: characters above 0x7F written as %XX of their UTF-8 bytes
// (upper-case digits), escapes already there kept. A new string on the
// browser heap (RZ_Mem_Free), null when out of memory.
char* RZ_HED_LoaderClient_NarrowUrl(const RZ_Ucs2* url, bool cutFragment);
// The scheme code of a URL (RZ_Url_GetScheme) read from its escaped form,
// so that characters above 0x7F in a path or query do not make it
// malformed: 1, 17 for a malformed URL, 10.
RZ_Status_t RZ_HED_LoaderClient_GetScheme(const RZ_Ucs2* url, int* scheme);
// (status mod 100) plus 16 times the hundreds digit, a hundreds digit of 5
// written as 6: 200 gives 0x20, 404 0x44, 500 0x60.
RZ_Uint8 RZ_HED_HttpStatusToWspStatus(RZ_Uint32 status);

struct RZ_HED_LoaderClient_t;

// The response of a load (none when it could not be made), with the
// client's transaction id and client data.
using RZ_HED_LoaderClient_ResponseCallback_f = RZ_Status_t (*)(RZ_HED_LoaderClient_t* client,
                                                               RZ_HED_UrlResponse_t* response,
                                                               RZ_Uint32 clientTransactionId, RZ_Word clientData);
// Cancel-all answered, cache cleared, cookies cleared.
using RZ_HED_LoaderClient_Callback_f = void (*)(RZ_HED_LoaderClient_t* client, RZ_Word clientData);

// An open transaction.
struct RZ_HED_LoaderClient_Txn_t {
    RZ_Uint32 id;      // the delegate's
    const RZ_Ucs2* url;  // the request's UCS-2 URL, owned by the request
    RZ_Uint8 flag;
};

struct RZ_HED_LoaderClient_t {
    RZ_Object_Core_t core;
    RZ_Uint8 connected;           // the phone half (and so the delegate) exists
    RZ_Uint8 cancelPending;       // a cancel-all was sent and not yet answered
    RZ_Uint8 inUse;               // a Load call is in progress
    RZ_Uint8 settingsId;          // WAP setting set at the next connection; 1 at first
    RZ_Uint8 responseDuringLoad;  // a response arrived while Load was still sending
    RZ_Uint32 clientKind;         // the construction word; 1 for the browser's clients
    RZ_ADT_ResizableVector_t* openTxnIds;  // of RZ_HED_LoaderClient_Txn_t
    RZ_Uint16 openTxnHighWater;   // largest count since the vector was last made
    RZ_Word clientData;           // passed back to every callback
    RZ_HED_LoaderClient_ResponseCallback_f responseCallback;
    RZ_HED_LoaderClient_Callback_f cancelDoneCallback;  // the browser sets none
    RZ_HED_LoaderClient_Callback_f cacheClearedCallback;
    RZ_HED_LoaderClient_Callback_f cookiesClearedCallback;
};

struct RZ_HED_LoaderClient_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    // 1 with the client's transaction id; else nothing runs.
    RZ_Status_t (*load)(RZ_HED_LoaderClient_t* client, RZ_HED_UrlRequest_t* request, RZ_Uint32* clientTransactionId);
    RZ_Status_t (*cancel)(RZ_HED_LoaderClient_t* client, RZ_Uint32 clientTransactionId);
    RZ_Status_t (*cancelAll)(RZ_HED_LoaderClient_t* client);
    RZ_Status_t (*clearCache)(RZ_HED_LoaderClient_t* client);
    RZ_Status_t (*clearCookies)(RZ_HED_LoaderClient_t* client);
    RZ_Status_t (*setSettingsId)(RZ_HED_LoaderClient_t* client, RZ_Uint8 settingsId);
};
// Abstract: its slots are null.
extern const RZ_HED_LoaderClient_Class_t RZ_HED_LoaderClient_Class;

// Construction argument: the client kind. 10 when the transaction list
// cannot be made.
RZ_Status_t RZ_HED_LoaderClient_Construct(RZ_Object_t* object, va_list* args);
// Deletes the transaction list.
void RZ_HED_LoaderClient_Destruct(RZ_Object_t* object);

void RZ_HED_LoaderClient_SetClientData(RZ_HED_LoaderClient_t* client, RZ_Word clientData);
void RZ_HED_LoaderClient_SetResponseCallback(RZ_HED_LoaderClient_t* client,
                                             RZ_HED_LoaderClient_ResponseCallback_f callback);
void RZ_HED_LoaderClient_SetCancelDoneCallback(RZ_HED_LoaderClient_t* client, RZ_HED_LoaderClient_Callback_f callback);
void RZ_HED_LoaderClient_SetCacheClearedCallback(RZ_HED_LoaderClient_t* client,
                                                 RZ_HED_LoaderClient_Callback_f callback);
void RZ_HED_LoaderClient_SetCookiesClearedCallback(RZ_HED_LoaderClient_t* client,
                                                   RZ_HED_LoaderClient_Callback_f callback);

// Through the client's slots.
RZ_Status_t RZ_HED_LoaderClient_Load(RZ_HED_LoaderClient_t* client, RZ_HED_UrlRequest_t* request,
                                     RZ_Uint32* clientTransactionId);
RZ_Status_t RZ_HED_LoaderClient_Cancel(RZ_HED_LoaderClient_t* client, RZ_Uint32 clientTransactionId);
RZ_Status_t RZ_HED_LoaderClient_CancelAll(RZ_HED_LoaderClient_t* client);
RZ_Status_t RZ_HED_LoaderClient_ClearCache(RZ_HED_LoaderClient_t* client);
RZ_Status_t RZ_HED_LoaderClient_ClearCookies(RZ_HED_LoaderClient_t* client);
RZ_Status_t RZ_HED_LoaderClient_SetSettingsId(RZ_HED_LoaderClient_t* client, RZ_Uint8 settingsId);

// ---- The open transactions ----

// Id 0 adds nothing; else appended (10 when that fails). 1.
RZ_Status_t RZ_HED_LoaderClient_AddTransaction(RZ_HED_LoaderClient_t* client, RZ_Uint32 id, const RZ_Ucs2* url,
                                               RZ_Uint8 flag);
// Id 0 empties the list (1); else the first entry of the id is removed with
// its URL and flag (1), or none is found (0). An emptied list that had 11
// or more entries is made anew (10 when that fails).
RZ_Status_t RZ_HED_LoaderClient_RemoveTransaction(RZ_HED_LoaderClient_t* client, RZ_Uint32 id, const RZ_Ucs2** url,
                                                  RZ_Uint8* flag);
// The last entry removed: 1; 0 when the list is empty.
RZ_Status_t RZ_HED_LoaderClient_TakeLastTransaction(RZ_HED_LoaderClient_t* client, RZ_Uint32* id,
                                                    const RZ_Ucs2** url, RZ_Uint8* flag);
// The old entry removed and the new id added with its URL: 1; 0 without
// the old entry.
RZ_Status_t RZ_HED_LoaderClient_ReplaceTransaction(RZ_HED_LoaderClient_t* client, RZ_Uint32 oldId, RZ_Uint32 newId,
                                                   RZ_Uint8 newFlag);
RZ_Uint16 RZ_HED_LoaderClient_GetTransactionCount(RZ_HED_LoaderClient_t* client);

// ---- The phone HTTP loader client ----

struct UjxLoaderClient;

struct RZ_HED_HttpLoaderClient_t {
    RZ_HED_LoaderClient_t super;
    UjxLoaderClient* phoneHalf;  // none until connected
};
extern const RZ_HED_LoaderClient_Class_t RZ_HED_HttpLoaderClient_Class;

// A browser half of the construction word (the browser's loader gives 1);
// null when out of memory.
RZ_HED_HttpLoaderClient_t* RZ_HED_HttpLoaderClient_New(RZ_Uint32 clientKind);
// Connects on the first load; sends the load to the delegate: 1 with the
// delegate's transaction id; 10 (no delegate, out of memory); 0 when the
// delegate refused it at once.
RZ_Status_t RZ_HED_HttpLoaderClient_Load(RZ_HED_LoaderClient_t* client, RZ_HED_UrlRequest_t* request,
                                         RZ_Uint32* clientTransactionId);
// The delegate cancels only all its loads: the same as CancelAll.
RZ_Status_t RZ_HED_HttpLoaderClient_Cancel(RZ_HED_LoaderClient_t* client, RZ_Uint32 clientTransactionId);
// 0 when not connected; 1 (a cancel already pending sends nothing more).
RZ_Status_t RZ_HED_HttpLoaderClient_CancelAll(RZ_HED_LoaderClient_t* client);
// 0 when not connected; 1.
RZ_Status_t RZ_HED_HttpLoaderClient_ClearCache(RZ_HED_LoaderClient_t* client);
// Connects first when needed (its failure returned); 1.
RZ_Status_t RZ_HED_HttpLoaderClient_ClearCookies(RZ_HED_LoaderClient_t* client);
// Takes effect at the next connection. 1.
RZ_Status_t RZ_HED_HttpLoaderClient_SetSettingsId(RZ_HED_LoaderClient_t* client, RZ_Uint8 settingsId);
// Makes the phone half and its delegate: 1, or 10.
RZ_Status_t RZ_HED_HttpLoaderClient_Connect(RZ_HED_HttpLoaderClient_t* client);
// The load record of a request: the 8-bit URL cut at '#', the method, the
// header's list, a copy of the body, the cache mode; null when out of
// memory. Freed by the delegate once sent (RZ_HED_HttpLoaderClient_FreeLoadRequest
// frees what is left).
HTTP_Delegate_LoadRecord* RZ_HED_HttpLoaderClient_NewLoadRequest(RZ_HED_UrlRequest_t* request);
void RZ_HED_HttpLoaderClient_FreeLoadRequest(HTTP_Delegate_LoadRecord* record);

// The phone half: a framework object of the browser's task with its
// delegate. It outlives the browser half until the delegate has shut down.
struct UjxLoaderClient {
    const OocClass* cls;
    RZ_HED_HttpLoaderClient_t* browserClient;  // none once the browser half is gone
    HTTPLoaderDelegate* delegate;
};
extern const OocClass UjxLoaderClient_Class;

// PM_HTTPDELEGATE_LOAD_RESP: the response record (taken over), the client
// word, the delegate's status.
OocWord RZ_HED_UjxLoaderClient_LoadResp(UjxLoaderClient* phone, HTTP_Delegate_Response* record, RZ_Uint32 status);
// The URL response of a delegate's answer to the request of the URL (the
// record's final URL is freed); none on failure.
RZ_HED_UrlResponse_t* RZ_HED_UjxLoaderClient_MakeResponse(RZ_Uint32 delegateStatus, HTTP_Delegate_Response* record,
                                                          const RZ_Ucs2* requestUrl);
// The response of a file: URL read from the host's files; none when out of
// memory.
RZ_HED_UrlResponse_t* RZ_HED_UjxLoaderClient_LoadFile(const RZ_Ucs2* url);
// Frees a response's security information with the delegate's security
// parts it holds; null is ignored.
void RZ_HED_UjxLoaderClient_FreeSecurity(RZ_SecInfo* security);
// The runtime's file result as an HTTP-like status: 32 → 200, 68 → 404,
// anything else → 9.
RZ_Uint32 RZ_HED_UjxLoaderClient_MapFileResult(RZ_Uint32 result);
