// Stand-in for the document layer's URL request and URL response (the
// document layer comes later): the fields and accessors that loads of
// embedded content use (the URL, the reason, the status byte, the body
// record, the header object, the content type and charset).
#pragma once

#include "HttpHeaderObject.h"
#include "SimPhoneServices.h"  // RZ_Buffer
#include "rz_text.h"

struct RZ_HED_UrlRequest_t {
    RZ_Object_Core_t core;
    RZ_Text_Abstract_t* url;  // own copy
    RZ_Uint8 method;          // 0 GET, 1 POST
    RZ_HED_HttpHeader_t* header;  // owned, may be null
    RZ_Buffer* body;              // owned, may be null
    RZ_Uint8 reason;
    RZ_Ucs2* rawUrl;  // made on demand
    RZ_Bool rawUrlOwned;
    RZ_Uint32 cacheMode;
    RZ_Uint32 flags;
};
extern const RZ_Object_DynamicClass_t RZ_HED_UrlRequest_Class;

// The URL is copied; header and body are taken over on success. Null when
// out of memory (the caller keeps header and body then).
RZ_HED_UrlRequest_t* RZ_HED_UrlRequest_New(RZ_Text_Abstract_t* url, RZ_Uint8 method, RZ_HED_HttpHeader_t* header,
                                           RZ_Buffer* body, RZ_Uint8 reason, RZ_Uint32 flags);
RZ_Text_Abstract_t* RZ_HED_UrlRequest_GetUrl(RZ_HED_UrlRequest_t* request);
// The URL as NUL-terminated UCS-2, kept by the request; null when out of
// memory.
const RZ_Ucs2* RZ_HED_UrlRequest_GetRawUrl(RZ_HED_UrlRequest_t* request);
RZ_Uint8 RZ_HED_UrlRequest_GetReason(RZ_HED_UrlRequest_t* request);
// The URL copied: 1, 10.
RZ_Status_t RZ_HED_UrlRequest_SetUrl(RZ_HED_UrlRequest_t* request, RZ_Text_Abstract_t* url);
// 1 POST, 0 GET.
RZ_Uint8 RZ_HED_UrlRequest_GetMethod(RZ_HED_UrlRequest_t* request);
// True for the reasons of loads out of the history: 2 back, 3 forward, 4
// reload, 6, 8 and 9.
RZ_Bool RZ_HED_UrlRequest_IsHistoryLoad(RZ_HED_UrlRequest_t* request);
// The cache and load mode (3 a form's POST, 0 a GET).
void RZ_HED_UrlRequest_SetCacheMode(RZ_HED_UrlRequest_t* request, RZ_Uint16 mode);
RZ_Uint16 RZ_HED_UrlRequest_GetCacheMode(RZ_HED_UrlRequest_t* request);

struct RZ_HED_UrlResponse_t {
    RZ_Object_Core_t core;
    RZ_Text_Abstract_t* url;  // own copy
    RZ_Ucs2* rawUrl;
    RZ_Bool rawUrlOwned;
    RZ_Ucs2* overrideUrl;  // not used by the stand-in
    RZ_Uint32 completion;
    RZ_HED_HttpHeader_t* header;  // owned
    RZ_Buffer* body;              // owned
    RZ_Uint16 contentType;        // WSP code, 253 unknown
    char* contentTypeString;      // not used by the stand-in
    RZ_Uint16 charset;            // IANA MIB
    RZ_Uint32 loadStatus;
    RZ_Uint32 statusCode;  // WSP status byte
    RZ_Bool clone;
    void* securityInfo;
};
extern const RZ_Object_DynamicClass_t RZ_HED_UrlResponse_Class;

// Null when out of memory.
RZ_HED_UrlResponse_t* RZ_HED_UrlResponse_New(RZ_Text_Abstract_t* url);
const RZ_Ucs2* RZ_HED_UrlResponse_GetRawUrl(RZ_HED_UrlResponse_t* response);
RZ_Uint32 RZ_HED_UrlResponse_GetStatusCode(RZ_HED_UrlResponse_t* response);
RZ_Buffer* RZ_HED_UrlResponse_GetBody(RZ_HED_UrlResponse_t* response);
RZ_HED_HttpHeader_t* RZ_HED_UrlResponse_GetHeader(RZ_HED_UrlResponse_t* response);
RZ_Uint16 RZ_HED_UrlResponse_GetContentType(RZ_HED_UrlResponse_t* response);
RZ_Uint16 RZ_HED_UrlResponse_GetCharset(RZ_HED_UrlResponse_t* response);
RZ_Uint32 RZ_HED_UrlResponse_GetLoadStatus(RZ_HED_UrlResponse_t* response);
// The setters take objects over; 1.
RZ_Status_t RZ_HED_UrlResponse_SetBody(RZ_HED_UrlResponse_t* response, RZ_Buffer* body);
RZ_Status_t RZ_HED_UrlResponse_SetHeader(RZ_HED_UrlResponse_t* response, RZ_HED_HttpHeader_t* header);
RZ_Status_t RZ_HED_UrlResponse_SetStatusCode(RZ_HED_UrlResponse_t* response, RZ_Uint32 statusCode);
RZ_Status_t RZ_HED_UrlResponse_SetContentType(RZ_HED_UrlResponse_t* response, RZ_Uint16 contentType);
RZ_Status_t RZ_HED_UrlResponse_SetCharset(RZ_HED_UrlResponse_t* response, RZ_Uint16 charset);
RZ_Status_t RZ_HED_UrlResponse_SetLoadStatus(RZ_HED_UrlResponse_t* response, RZ_Uint32 loadStatus);
