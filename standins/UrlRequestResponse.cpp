#include "UrlRequestResponse.h"

#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"

namespace {

const RZ_Ucs2* RawUrl(RZ_Text_Abstract_t* url, RZ_Ucs2*& raw, RZ_Bool& owned) {
    if (!raw && url) {
        RZ_Text_Length_t count = 0;
        RZ_Bool mustFree = false;
        raw = RZ_Text_Abstract_GetUCS2Buffer(url, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count,
                                             &mustFree);
        owned = mustFree;
    }
    return raw;
}

RZ_Status_t RequestConstruct(RZ_Object_t* object, va_list* args) {
    auto* request = reinterpret_cast<RZ_HED_UrlRequest_t*>(object);
    auto* url = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    const auto method = static_cast<RZ_Uint8>(va_arg(*args, RZ_Word));
    auto* header = reinterpret_cast<RZ_HED_HttpHeader_t*>(va_arg(*args, RZ_Word));
    auto* body = reinterpret_cast<RZ_Buffer*>(va_arg(*args, RZ_Word));
    const auto reason = static_cast<RZ_Uint8>(va_arg(*args, RZ_Word));
    const auto flags = static_cast<RZ_Uint32>(va_arg(*args, RZ_Word));
    RZ_ASSERT(url != nullptr);
    request->url = RZ_Text_Abstract_Copy(url, true);
    if (!request->url) return RZ_STAT_OUT_OF_MEMORY;
    request->method = method;
    request->header = header;
    request->body = body;
    request->reason = reason;
    request->flags = flags;
    return RZ_STAT_SUCCESS;
}

void RequestDestruct(RZ_Object_t* object) {
    auto* request = reinterpret_cast<RZ_HED_UrlRequest_t*>(object);
    RZ_Object_Delete(request->url);
    if (request->rawUrlOwned) RZ_Mem_Free(request->rawUrl);
    RZ_Object_Delete(request->header);
    RZ_Buffer_Free(request->body);
    request->url = nullptr;
    request->rawUrl = nullptr;
    request->header = nullptr;
    request->body = nullptr;
}

RZ_Status_t ResponseConstruct(RZ_Object_t* object, va_list* args) {
    auto* response = reinterpret_cast<RZ_HED_UrlResponse_t*>(object);
    auto* url = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    RZ_ASSERT(url != nullptr);
    response->url = RZ_Text_Abstract_Copy(url, true);
    if (!response->url) return RZ_STAT_OUT_OF_MEMORY;
    response->contentType = 253;
    return RZ_STAT_SUCCESS;
}

void ResponseDestruct(RZ_Object_t* object) {
    auto* response = reinterpret_cast<RZ_HED_UrlResponse_t*>(object);
    RZ_Object_Delete(response->url);
    if (response->rawUrlOwned) RZ_Mem_Free(response->rawUrl);
    RZ_Object_Delete(response->header);
    RZ_Buffer_Free(response->body);
    response->url = nullptr;
    response->rawUrl = nullptr;
    response->header = nullptr;
    response->body = nullptr;
}

}  // namespace

const RZ_Object_DynamicClass_t RZ_HED_UrlRequest_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_HED_UrlRequest_t),
    RequestConstruct,
    RequestDestruct};

const RZ_Object_DynamicClass_t RZ_HED_UrlResponse_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_HED_UrlResponse_t),
    ResponseConstruct,
    ResponseDestruct};

RZ_HED_UrlRequest_t* RZ_HED_UrlRequest_New(RZ_Text_Abstract_t* url, RZ_Uint8 method, RZ_HED_HttpHeader_t* header,
                                           RZ_Buffer* body, RZ_Uint8 reason, RZ_Uint32 flags) {
    return static_cast<RZ_HED_UrlRequest_t*>(
        RZ_Object_New(&RZ_HED_UrlRequest_Class, url, method, header, body, reason, flags));
}
RZ_Text_Abstract_t* RZ_HED_UrlRequest_GetUrl(RZ_HED_UrlRequest_t* request) { return request->url; }
const RZ_Ucs2* RZ_HED_UrlRequest_GetRawUrl(RZ_HED_UrlRequest_t* request) {
    return RawUrl(request->url, request->rawUrl, request->rawUrlOwned);
}
RZ_Uint8 RZ_HED_UrlRequest_GetReason(RZ_HED_UrlRequest_t* request) { return request->reason; }

RZ_HED_UrlResponse_t* RZ_HED_UrlResponse_New(RZ_Text_Abstract_t* url) {
    return static_cast<RZ_HED_UrlResponse_t*>(RZ_Object_New(&RZ_HED_UrlResponse_Class, url));
}
const RZ_Ucs2* RZ_HED_UrlResponse_GetRawUrl(RZ_HED_UrlResponse_t* response) {
    return RawUrl(response->url, response->rawUrl, response->rawUrlOwned);
}
RZ_Uint32 RZ_HED_UrlResponse_GetStatusCode(RZ_HED_UrlResponse_t* response) { return response->statusCode; }
RZ_Buffer* RZ_HED_UrlResponse_GetBody(RZ_HED_UrlResponse_t* response) { return response->body; }
RZ_HED_HttpHeader_t* RZ_HED_UrlResponse_GetHeader(RZ_HED_UrlResponse_t* response) { return response->header; }
RZ_Uint16 RZ_HED_UrlResponse_GetContentType(RZ_HED_UrlResponse_t* response) { return response->contentType; }
RZ_Uint16 RZ_HED_UrlResponse_GetCharset(RZ_HED_UrlResponse_t* response) { return response->charset; }
RZ_Uint32 RZ_HED_UrlResponse_GetLoadStatus(RZ_HED_UrlResponse_t* response) { return response->loadStatus; }

RZ_Status_t RZ_HED_UrlResponse_SetBody(RZ_HED_UrlResponse_t* response, RZ_Buffer* body) {
    RZ_Buffer_Free(response->body);
    response->body = body;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RZ_HED_UrlResponse_SetHeader(RZ_HED_UrlResponse_t* response, RZ_HED_HttpHeader_t* header) {
    RZ_Object_Delete(response->header);
    response->header = header;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RZ_HED_UrlResponse_SetStatusCode(RZ_HED_UrlResponse_t* response, RZ_Uint32 statusCode) {
    response->statusCode = statusCode;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RZ_HED_UrlResponse_SetContentType(RZ_HED_UrlResponse_t* response, RZ_Uint16 contentType) {
    response->contentType = contentType;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RZ_HED_UrlResponse_SetCharset(RZ_HED_UrlResponse_t* response, RZ_Uint16 charset) {
    response->charset = charset;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RZ_HED_UrlResponse_SetLoadStatus(RZ_HED_UrlResponse_t* response, RZ_Uint32 loadStatus) {
    response->loadStatus = loadStatus;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_UrlRequest_SetUrl(RZ_HED_UrlRequest_t* request, RZ_Text_Abstract_t* url) {
    RZ_Text_Abstract_t* copy = RZ_Text_Abstract_Copy(url, true);
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    if (request->rawUrlOwned) RZ_Mem_Free(request->rawUrl);
    request->rawUrl = nullptr;
    request->rawUrlOwned = false;
    RZ_Object_Delete(request->url);
    request->url = copy;
    return RZ_STAT_SUCCESS;
}

RZ_Uint8 RZ_HED_UrlRequest_GetMethod(RZ_HED_UrlRequest_t* request) { return request->method; }

RZ_Bool RZ_HED_UrlRequest_IsHistoryLoad(RZ_HED_UrlRequest_t* request) {
    switch (request->reason) {
        case 2:
        case 3:
        case 4:
        case 6:
        case 8:
        case 9:
            return true;
        default:
            return false;
    }
}

void RZ_HED_UrlRequest_SetCacheMode(RZ_HED_UrlRequest_t* request, RZ_Uint16 mode) { request->cacheMode = mode; }

RZ_Uint16 RZ_HED_UrlRequest_GetCacheMode(RZ_HED_UrlRequest_t* request) {
    return static_cast<RZ_Uint16>(request->cacheMode);
}
