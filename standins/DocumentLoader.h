// Stand-in for the document layer's loader (the document layer comes
// later): loads are started by URL and recorded with 16-bit transaction
// ids, can be cancelled, and are answered by a test hook, which hands the
// load recipient a URL response (load status, WSP status byte, body,
// content type, the Content-Type's charset parameter) with the request.
#pragma once

#include <string>
#include <vector>

#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"

// The load-recipient interface: one operation, called with the load's
// status (1 success), its transaction id, the response (may be null), the
// request and the context given at the start. A recipient that returns 1
// has taken the response and the request and deletes them itself.
struct RZ_HED_ILoadRecipient_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Status_t (*processLoad)(RZ_Object_t* recipient, RZ_Status_t status, RZ_Uint16 transactionId,
                               RZ_HED_UrlResponse_t* response, RZ_HED_UrlRequest_t* request, void* context);
};
extern const RZ_HED_ILoadRecipient_Class_t RZ_HED_ILoadRecipient_Class;

struct RZ_HED_LoaderRecord;
struct RZ_HED_Loader_t {
    RZ_Object_Core_t core;
    RZ_Uint16 lastTransactionId;
    std::vector<RZ_HED_LoaderRecord>* loads;  // in start order
    std::vector<RZ_Uint16>* cancelled;        // in cancel order
    RZ_Status_t failStarts;                   // not 1: every start fails with it
};
extern const RZ_Object_DynamicClass_t RZ_HED_Loader_Class;

RZ_HED_Loader_t* RZ_HED_Loader_New();
// A GET of the URL with the reason; 1 with the transaction id, 10, or 11.
RZ_Status_t RZ_HED_Loader_StartLoad(RZ_HED_Loader_t* loader, RZ_Text_Abstract_t* url, RZ_Uint8 reason,
                                    RZ_Object_t* recipient, void* context, RZ_Uint16* transactionId);
// 1 and the load's context; 15 when the id is not running.
RZ_Status_t RZ_HED_Loader_CancelRequest(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId, void** context);

// ---- Test hooks ----

struct RZ_HED_LoaderLoad {
    RZ_Uint16 transactionId;
    std::string url;  // UTF-8
    RZ_Uint8 reason;
};
// The loads not answered or cancelled, in start order.
std::vector<RZ_HED_LoaderLoad> RZ_HED_Loader_Running(const RZ_HED_Loader_t* loader);
// The loads cancelled, in cancel order.
std::vector<RZ_Uint16> RZ_HED_Loader_Cancelled(const RZ_HED_Loader_t* loader);

struct RZ_HED_LoaderAnswer {
    RZ_Status_t loadStatus = RZ_STAT_SUCCESS;
    RZ_Uint32 statusCode = 0x20;  // WSP status byte
    std::string body;             // bytes; no body record when `noBody`
    bool noBody = false;
    RZ_Uint16 contentType = 61;   // text/css
    std::string contentTypeText = "text/css";
    bool noResponse = false;
};
// Answers a running load: builds its request and response and calls the
// recipient (deleting both when it does not take them); the recipient's
// result, or 20 when the id is not running.
RZ_Status_t RZ_HED_Loader_Answer(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId, const RZ_HED_LoaderAnswer& answer);
