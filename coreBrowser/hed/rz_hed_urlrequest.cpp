/*
 * Holds what one load needs and owns all of it: a private copy of the URL, plus the header and
 * body given at construction. The raw UCS-2 form of the URL is derived from the text object on
 * demand and cached, so the two are always dropped together. Cloning builds a second, independent
 * request through the same constructor path.
 */
#include "rz_hed_urlrequest.h"

#include <cstdarg>
#include <cstring>

#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"

namespace {

// The raw buffer may belong to the text object, in which case it is not freed here. Both pointers
// are cleared so that the next raw URL request cannot return text of the old URL.
void ReleaseUrl(RZ_HED_UrlRequest_t* request) {
    RZ_Object_Delete(request->url);
    if (request->rawUrlOwned) RZ_Mem_Free(request->rawUrl);
    request->url = nullptr;
    request->rawUrl = nullptr;
    request->rawUrlOwned = false;
}

// Arguments are read in the order RZ_HED_UrlRequest_New passes them, each as one RZ_Word, so both
// lists must change together. The raw URL fields and the cache mode are not set here and rely on a
// new object starting zeroed.
RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    auto* request = reinterpret_cast<RZ_HED_UrlRequest_t*>(object);
    auto* url = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    const auto method = static_cast<RZ_Uint8>(va_arg(*args, RZ_Word));
    auto* header = reinterpret_cast<RZ_HED_Header_t*>(va_arg(*args, RZ_Word));
    auto* body = reinterpret_cast<RZ_Buffer*>(va_arg(*args, RZ_Word));
    const auto reason = static_cast<RZ_Uint8>(va_arg(*args, RZ_Word));
    const auto flags = static_cast<RZ_Uint32>(va_arg(*args, RZ_Word));
    RZ_ASSERT(url != nullptr);
    if (!url) return RZ_STAT_BAD_INPUT_PARAM;
    // The only step that can run out of memory comes before header and body are stored, so on
    // failure both still belong to the caller.
    request->url = RZ_Text_Abstract_Copy(url, true);
    if (!request->url) return RZ_STAT_OUT_OF_MEMORY;
    request->method = method;
    request->header = header;
    request->body = body;
    request->reason = reason;
    request->flags = flags;
    return RZ_STAT_SUCCESS;
}

void Destruct(RZ_Object_t* object) {
    auto* request = reinterpret_cast<RZ_HED_UrlRequest_t*>(object);
    ReleaseUrl(request);
    RZ_Object_Delete(request->header);
    RZ_Buffer_Free(request->body);
    request->header = nullptr;
    request->body = nullptr;
}

}  // namespace

// Gives the object system the instance size and the two functions above; a field added to the
// struct is covered by sizeof, but an owned one also needs releasing in Destruct.
const RZ_Object_DynamicClass_t RZ_HED_UrlRequest_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_HED_UrlRequest_t),
    Construct,
    Destruct};

RZ_HED_UrlRequest_t* RZ_HED_UrlRequest_New(RZ_Text_Abstract_t* url, RZ_Uint8 method, RZ_HED_Header_t* header,
                                           RZ_Buffer* body, RZ_Uint8 reason, RZ_Uint32 flags) {
    return static_cast<RZ_HED_UrlRequest_t*>(
        RZ_Object_New(&RZ_HED_UrlRequest_Class, url, method, header, body, reason, flags));
}

RZ_Status_t RZ_HED_UrlRequest_SetUrl(RZ_HED_UrlRequest_t* request, RZ_Text_Abstract_t* url) {
    RZ_ASSERT(request != nullptr && url != nullptr);
    // Copying first keeps the old URL when memory runs out, and also allows the request's own URL
    // object to be passed in. Pointers got earlier from GetUrl or GetRawUrl are invalid once the
    // old URL is released.
    RZ_Text_Abstract_t* copy = RZ_Text_Abstract_Copy(url, true);
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    ReleaseUrl(request);
    request->url = copy;
    return RZ_STAT_SUCCESS;
}

RZ_Text_Abstract_t* RZ_HED_UrlRequest_GetUrl(RZ_HED_UrlRequest_t* request) {
    RZ_ASSERT(request != nullptr);
    return request->url;
}

const RZ_Ucs2* RZ_HED_UrlRequest_GetRawUrl(RZ_HED_UrlRequest_t* request) {
    RZ_ASSERT(request != nullptr);
    // The buffer is made once and stays valid until the URL is replaced or the request deleted. If
    // it cannot be made, the field stays null and the next call tries again.
    if (!request->rawUrl && request->url) {
        RZ_Text_Length_t count = 0;
        RZ_Bool mustFree = false;
        request->rawUrl = RZ_Text_Abstract_GetUCS2Buffer(
            request->url, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
        // When this is false the characters belong to the text object, and freeing them separately
        // would be wrong.
        request->rawUrlOwned = mustFree;
    }
    return request->rawUrl;
}

RZ_Uint8 RZ_HED_UrlRequest_GetMethod(RZ_HED_UrlRequest_t* request) {
    RZ_ASSERT(request != nullptr);
    return request->method;
}
RZ_HED_Header_t* RZ_HED_UrlRequest_GetHeader(RZ_HED_UrlRequest_t* request) {
    RZ_ASSERT(request != nullptr);
    return request->header;
}
RZ_Buffer* RZ_HED_UrlRequest_GetBody(RZ_HED_UrlRequest_t* request) {
    RZ_ASSERT(request != nullptr);
    return request->body;
}
RZ_Uint8 RZ_HED_UrlRequest_GetReason(RZ_HED_UrlRequest_t* request) {
    RZ_ASSERT(request != nullptr);
    return request->reason;
}
RZ_Uint32 RZ_HED_UrlRequest_GetCacheMode(RZ_HED_UrlRequest_t* request) {
    RZ_ASSERT(request != nullptr);
    return request->cacheMode;
}
RZ_Status_t RZ_HED_UrlRequest_SetReason(RZ_HED_UrlRequest_t* request, RZ_Uint8 reason) {
    RZ_ASSERT(request != nullptr);
    request->reason = reason;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RZ_HED_UrlRequest_SetCacheMode(RZ_HED_UrlRequest_t* request, RZ_Uint32 mode) {
    RZ_ASSERT(request != nullptr);
    request->cacheMode = mode;
    return RZ_STAT_SUCCESS;
}

RZ_Bool RZ_HED_UrlRequest_IsTopLevel(RZ_HED_UrlRequest_t* request) {
    RZ_ASSERT(request != nullptr);
    // Every other reason counts as top-level, the plain reason 0 included.
    return request->reason != RZ_HED_REASON_EMBEDDED;
}

RZ_Bool RZ_HED_UrlRequest_IsHistoryLoad(RZ_HED_UrlRequest_t* request) {
    RZ_ASSERT(request != nullptr);
    // Reasons 2, 3, 4, 6, 8 and 9 count; user (1), navigation (5) and embedded (7) loads do not.
    switch (request->reason) {
        case RZ_HED_REASON_BACK:
        case RZ_HED_REASON_FORWARD:
        case RZ_HED_REASON_RELOAD:
        case RZ_HED_REASON_WML_PREV:
        case RZ_HED_REASON_BACK_AFTER_ERROR:
        case RZ_HED_REASON_FORWARD_AFTER_ERROR: return true;
        default: return false;
    }
}

// The copy shares nothing with the source, so either can be deleted first. The cached raw URL is
// not carried over; the copy makes its own when asked.
RZ_HED_UrlRequest_t* RZ_HED_UrlRequest_Clone(RZ_HED_UrlRequest_t* request) {
    RZ_ASSERT(request != nullptr);
    RZ_HED_Header_t* header = nullptr;
    RZ_Buffer* body = nullptr;
    if (request->header) {
        header = RZ_HED_Header_Clone(request->header);
        if (!header) return nullptr;
    }
    if (request->body) {
        // Sized by the source's length, so the whole body fits.
        body = RZ_Buffer_New(request->body->length);
        if (!body || RZ_Buffer_Copy(body, request->body) != RZ_STAT_SUCCESS) {
            RZ_Buffer_Free(body);
            RZ_Object_Delete(header);
            return nullptr;
        }
    }
    RZ_HED_UrlRequest_t* copy =
        RZ_HED_UrlRequest_New(request->url, request->method, header, body, request->reason, request->flags);
    // Header and body pass to the new request only when it is made, so on failure the two clones
    // are still owned here.
    if (!copy) {
        RZ_Buffer_Free(body);
        RZ_Object_Delete(header);
    }
    return copy;
}
