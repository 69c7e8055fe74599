// A URL request: one load before it starts (URL, method, header, body, why
// it was started and how the HTTP cache is to be used). Whoever starts a
// load builds it; the loader owns it from then on and hands it back to the
// load recipient with the response.
#pragma once

#include "SimPhoneServices.h"  // RZ_Buffer
#include "rz_hed_header.h"
#include "rz_text.h"

// Why a load was started.
enum : RZ_Uint8 {
    RZ_HED_REASON_PLAIN = 0,
    RZ_HED_REASON_USER = 1,
    RZ_HED_REASON_BACK = 2,
    RZ_HED_REASON_FORWARD = 3,
    RZ_HED_REASON_RELOAD = 4,
    RZ_HED_REASON_NAVIGATION = 5,
    RZ_HED_REASON_WML_PREV = 6,
    RZ_HED_REASON_EMBEDDED = 7,
    RZ_HED_REASON_BACK_AFTER_ERROR = 8,
    RZ_HED_REASON_FORWARD_AFTER_ERROR = 9,
};

// Cache modes handed to the HTTP loader.
enum : RZ_Uint32 {
    RZ_HED_CACHE_NORMAL = 0,
    RZ_HED_CACHE_HISTORY = 2,
    RZ_HED_CACHE_RELOAD = 3,
};

struct RZ_HED_UrlRequest_t {
    RZ_Object_Core_t core;
    RZ_Text_Abstract_t* url;   // own copy
    RZ_Uint8 method;           // 0 GET, 1 POST
    RZ_HED_Header_t* header;   // owned, may be null
    RZ_Buffer* body;           // owned, may be null
    RZ_Uint8 reason;
    RZ_Ucs2* rawUrl;           // made on first demand
    RZ_Bool rawUrlOwned;
    RZ_Uint32 cacheMode;
    RZ_Uint32 flags;
};
extern const RZ_Object_DynamicClass_t RZ_HED_UrlRequest_Class;

// The URL is copied; header and body are taken over on success only. Null
// when out of memory.
RZ_HED_UrlRequest_t* RZ_HED_UrlRequest_New(RZ_Text_Abstract_t* url, RZ_Uint8 method, RZ_HED_Header_t* header,
                                           RZ_Buffer* body, RZ_Uint8 reason, RZ_Uint32 flags);
// The URL copied: 1; 10 with the request unchanged.
RZ_Status_t RZ_HED_UrlRequest_SetUrl(RZ_HED_UrlRequest_t* request, RZ_Text_Abstract_t* url);
RZ_Text_Abstract_t* RZ_HED_UrlRequest_GetUrl(RZ_HED_UrlRequest_t* request);
// The URL as NUL-terminated UCS-2, kept by the request.
const RZ_Ucs2* RZ_HED_UrlRequest_GetRawUrl(RZ_HED_UrlRequest_t* request);
RZ_Uint8 RZ_HED_UrlRequest_GetMethod(RZ_HED_UrlRequest_t* request);
RZ_HED_Header_t* RZ_HED_UrlRequest_GetHeader(RZ_HED_UrlRequest_t* request);
RZ_Buffer* RZ_HED_UrlRequest_GetBody(RZ_HED_UrlRequest_t* request);
RZ_Uint8 RZ_HED_UrlRequest_GetReason(RZ_HED_UrlRequest_t* request);
RZ_Uint32 RZ_HED_UrlRequest_GetCacheMode(RZ_HED_UrlRequest_t* request);
RZ_Status_t RZ_HED_UrlRequest_SetReason(RZ_HED_UrlRequest_t* request, RZ_Uint8 reason);
RZ_Status_t RZ_HED_UrlRequest_SetCacheMode(RZ_HED_UrlRequest_t* request, RZ_Uint32 mode);
// True unless the load is embedded (reason 7).
RZ_Bool RZ_HED_UrlRequest_IsTopLevel(RZ_HED_UrlRequest_t* request);
// True for back, forward, reload, the WML "prev" task and the returns after
// an error.
RZ_Bool RZ_HED_UrlRequest_IsHistoryLoad(RZ_HED_UrlRequest_t* request);
// The same URL, method, reason and flags with copies of header and body;
// cache mode 0. Null on failure.
RZ_HED_UrlRequest_t* RZ_HED_UrlRequest_Clone(RZ_HED_UrlRequest_t* request);
