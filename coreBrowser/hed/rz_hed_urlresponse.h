// A URL response: the result of one load on its way from the loader client
// through the loader to the content handler (final URL, header, body,
// content type as WSP code and text, character set, load status, WSP status
// byte and the connection's security information). A clone shares header,
// body and strings with the response it copies and refuses changes.
#pragma once

#include "SimPhoneServices.h"  // RZ_Buffer
#include "rz_hed_header.h"
#include "rz_text.h"

// Load statuses besides failures (bit 31 set).
constexpr RZ_Uint32 RZ_HED_LOAD_FAILED_BIT = 0x80000000u;
// Completion: the load failed, or the response is complete.
constexpr RZ_Uint32 RZ_HED_COMPLETION_FAILED = 2;
constexpr RZ_Uint32 RZ_HED_COMPLETION_COMPLETE = 4;

struct RZ_HED_UrlResponse_t {
    RZ_Object_Core_t core;
    RZ_Text_Abstract_t* url;  // own copy
    RZ_Ucs2* rawUrl;
    RZ_Bool rawUrlOwned;
    RZ_Ucs2* overrideUrl;     // owned; readers prefer it to `url`
    RZ_Uint32 completion;
    RZ_HED_Header_t* header;  // owned
    RZ_Buffer* body;          // owned
    RZ_Uint16 contentType;    // WSP code, 253 unknown
    char* contentTypeString;  // owned
    RZ_Uint16 charset;        // IANA MIB
    RZ_Uint32 loadStatus;
    RZ_Uint32 statusCode;     // WSP status byte
    RZ_Bool clone;
    void* securityInfo;       // not owned
};
extern const RZ_Object_DynamicClass_t RZ_HED_UrlResponse_Class;

// Over a copy of the URL; null without URL or when out of memory.
RZ_HED_UrlResponse_t* RZ_HED_UrlResponse_New(RZ_Text_Abstract_t* url);
// Shares header, body, content-type text and the numbers; no override URL
// and no security information. Null on failure.
RZ_HED_UrlResponse_t* RZ_HED_UrlResponse_Clone(RZ_HED_UrlResponse_t* response);

RZ_Text_Abstract_t* RZ_HED_UrlResponse_GetUrl(RZ_HED_UrlResponse_t* response);
const RZ_Ucs2* RZ_HED_UrlResponse_GetRawUrl(RZ_HED_UrlResponse_t* response);
RZ_HED_Header_t* RZ_HED_UrlResponse_GetHeader(RZ_HED_UrlResponse_t* response);
RZ_Buffer* RZ_HED_UrlResponse_GetBody(RZ_HED_UrlResponse_t* response);
RZ_Uint16 RZ_HED_UrlResponse_GetContentType(RZ_HED_UrlResponse_t* response);
const char* RZ_HED_UrlResponse_GetContentTypeString(RZ_HED_UrlResponse_t* response);
RZ_Uint16 RZ_HED_UrlResponse_GetCharset(RZ_HED_UrlResponse_t* response);
RZ_Uint32 RZ_HED_UrlResponse_GetLoadStatus(RZ_HED_UrlResponse_t* response);
RZ_Uint32 RZ_HED_UrlResponse_GetStatusCode(RZ_HED_UrlResponse_t* response);
RZ_Uint32 RZ_HED_UrlResponse_GetCompletion(RZ_HED_UrlResponse_t* response);
const RZ_Ucs2* RZ_HED_UrlResponse_GetOverrideUrl(RZ_HED_UrlResponse_t* response);
void* RZ_HED_UrlResponse_GetSecurityInfo(RZ_HED_UrlResponse_t* response);

// 1, or 10 when the copy fails (the response is then without URL).
RZ_Status_t RZ_HED_UrlResponse_SetUrl(RZ_HED_UrlResponse_t* response, RZ_Text_Abstract_t* url);
// Null: 1 and no change.
RZ_Status_t RZ_HED_UrlResponse_SetRawUrl(RZ_HED_UrlResponse_t* response, const RZ_Ucs2* url);
// The setters take objects and strings over: 1; on a clone 0 and nothing
// stored (the caller keeps what it passed).
RZ_Status_t RZ_HED_UrlResponse_SetCompletion(RZ_HED_UrlResponse_t* response, RZ_Uint32 completion);
RZ_Status_t RZ_HED_UrlResponse_SetHeader(RZ_HED_UrlResponse_t* response, RZ_HED_Header_t* header);
RZ_Status_t RZ_HED_UrlResponse_SetBody(RZ_HED_UrlResponse_t* response, RZ_Buffer* body);
RZ_Status_t RZ_HED_UrlResponse_SetContentType(RZ_HED_UrlResponse_t* response, RZ_Uint16 contentType);
RZ_Status_t RZ_HED_UrlResponse_SetContentTypeString(RZ_HED_UrlResponse_t* response, char* text);
RZ_Status_t RZ_HED_UrlResponse_SetCharset(RZ_HED_UrlResponse_t* response, RZ_Uint16 charset);
RZ_Status_t RZ_HED_UrlResponse_SetLoadStatus(RZ_HED_UrlResponse_t* response, RZ_Uint32 loadStatus);
RZ_Status_t RZ_HED_UrlResponse_SetStatusCode(RZ_HED_UrlResponse_t* response, RZ_Uint32 statusCode);
RZ_Status_t RZ_HED_UrlResponse_SetOverrideUrl(RZ_HED_UrlResponse_t* response, RZ_Ucs2* url);
RZ_Status_t RZ_HED_UrlResponse_SetSecurityInfo(RZ_HED_UrlResponse_t* response, void* securityInfo);
