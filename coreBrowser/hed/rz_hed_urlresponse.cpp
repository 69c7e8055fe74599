/*
 * Builds, fills, clones and destroys response objects through the runtime's class table, and
 * decides which of their fields each object may free. The URL text is an own copy in originals and
 * clones alike, while its raw UCS-2 form is made on first demand and dropped with the text.
 * Header, body, override URL and type text pass to the response through setters, which release the
 * previous value. A clone only borrows its pointers, so one flag both blocks those setters and
 * makes the destructor leave the shared fields alone.
 */
#include "rz_hed_urlresponse.h"

#include <cstdarg>

#include "host/fatal.h"

#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"

namespace {

// Drops the URL text together with the raw form derived from it, since a raw buffer kept past its
// text would describe the old URL. The buffer is freed only if the conversion asked for that;
// otherwise only the pointer is forgotten. Resetting all three fields lets GetRawUrl start afresh.
void ReleaseUrl(RZ_HED_UrlResponse_t* response) {
    RZ_Object_Delete(response->url);
    if (response->rawUrlOwned) RZ_Mem_Free(response->rawUrl);
    response->url = nullptr;
    response->rawUrl = nullptr;
    response->rawUrlOwned = false;
}

// Runs inside RZ_Object_New, which passes on the URL given to RZ_HED_UrlResponse_New as one
// RZ_Word. A null URL or a failed copy is reported as a status.
RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    auto* response = reinterpret_cast<RZ_HED_UrlResponse_t*>(object);
    auto* url = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    RZ_ASSERT(url != nullptr);
    if (!url) return RZ_STAT_BAD_INPUT_PARAM;
    response->url = RZ_Text_Abstract_Copy(url, true);
    return response->url ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void Destruct(RZ_Object_t* object) {
    auto* response = reinterpret_cast<RZ_HED_UrlResponse_t*>(object);
    ReleaseUrl(response);
    // The URL above was the clone's own; everything below belongs to the response it was cloned
    // from and would otherwise be freed twice.
    if (response->clone) return;
    RZ_Mem_Free(response->overrideUrl);
    RZ_Mem_Free(response->contentTypeString);
    RZ_Buffer_Free(response->body);
    RZ_Object_Delete(response->header);
    response->overrideUrl = nullptr;
    response->contentTypeString = nullptr;
    response->body = nullptr;
    response->header = nullptr;
}

// Setters refuse a clone.
bool Writable(RZ_HED_UrlResponse_t* response) {
    RZ_ASSERT(response != nullptr);
    return HOST_CHECK(!response->clone);
}

}  // namespace

const RZ_Object_DynamicClass_t RZ_HED_UrlResponse_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_HED_UrlResponse_t),
    Construct,
    Destruct};

RZ_HED_UrlResponse_t* RZ_HED_UrlResponse_New(RZ_Text_Abstract_t* url) {
    return static_cast<RZ_HED_UrlResponse_t*>(RZ_Object_New(&RZ_HED_UrlResponse_Class, url));
}

// Only the URL is duplicated. Header, body and type text are the same pointers as in the source,
// so they are valid only as long as the source lives and keeps them. The raw URL is not carried
// over; the clone converts its own text when asked.
RZ_HED_UrlResponse_t* RZ_HED_UrlResponse_Clone(RZ_HED_UrlResponse_t* response) {
    RZ_ASSERT(response != nullptr);
    RZ_HED_UrlResponse_t* copy = RZ_HED_UrlResponse_New(response->url);
    if (!copy) return nullptr;
    copy->completion = response->completion;
    copy->header = response->header;
    copy->body = response->body;
    copy->contentType = response->contentType;
    copy->contentTypeString = response->contentTypeString;
    copy->charset = response->charset;
    copy->loadStatus = response->loadStatus;
    copy->statusCode = response->statusCode;
    // From here on the destructor spares the borrowed pointers. No step between the first borrowed
    // pointer and this line can return early, so no unmarked copy gets out.
    copy->clone = true;
    return copy;
}

RZ_Text_Abstract_t* RZ_HED_UrlResponse_GetUrl(RZ_HED_UrlResponse_t* r) { return r->url; }
// Converts on the first call and returns the cached buffer afterwards. The response keeps the
// buffer: callers must not free it, and it is valid until the URL is set again or the response is
// deleted. Without a URL the result is null.
const RZ_Ucs2* RZ_HED_UrlResponse_GetRawUrl(RZ_HED_UrlResponse_t* r) {
    RZ_ASSERT(r != nullptr);
    if (!r->rawUrl && r->url) {
        RZ_Text_Length_t count = 0;
        RZ_Bool mustFree = false;
        r->rawUrl =
            RZ_Text_Abstract_GetUCS2Buffer(r->url, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
        // Remembered because ReleaseUrl runs much later and has no other way to tell an allocated
        // buffer from one it must not free.
        r->rawUrlOwned = mustFree;
    }
    return r->rawUrl;
}
RZ_HED_Header_t* RZ_HED_UrlResponse_GetHeader(RZ_HED_UrlResponse_t* r) { return r->header; }
RZ_Buffer* RZ_HED_UrlResponse_GetBody(RZ_HED_UrlResponse_t* r) { return r->body; }
RZ_Uint16 RZ_HED_UrlResponse_GetContentType(RZ_HED_UrlResponse_t* r) { return r->contentType; }
const char* RZ_HED_UrlResponse_GetContentTypeString(RZ_HED_UrlResponse_t* r) { return r->contentTypeString; }
RZ_Uint16 RZ_HED_UrlResponse_GetCharset(RZ_HED_UrlResponse_t* r) { return r->charset; }
RZ_Uint32 RZ_HED_UrlResponse_GetLoadStatus(RZ_HED_UrlResponse_t* r) { return r->loadStatus; }
RZ_Uint32 RZ_HED_UrlResponse_GetStatusCode(RZ_HED_UrlResponse_t* r) { return r->statusCode; }
RZ_Uint32 RZ_HED_UrlResponse_GetCompletion(RZ_HED_UrlResponse_t* r) { return r->completion; }
const RZ_Ucs2* RZ_HED_UrlResponse_GetOverrideUrl(RZ_HED_UrlResponse_t* r) { return r->overrideUrl; }
void* RZ_HED_UrlResponse_GetSecurityInfo(RZ_HED_UrlResponse_t* r) { return r->securityInfo; }

// Works on a clone too, as the URL is the one object a clone owns. The caller keeps its argument,
// unlike with the header and body setters.
RZ_Status_t RZ_HED_UrlResponse_SetUrl(RZ_HED_UrlResponse_t* response, RZ_Text_Abstract_t* url) {
    RZ_ASSERT(response != nullptr && url != nullptr);
    ReleaseUrl(response);
    response->url = RZ_Text_Abstract_Copy(url, true);
    return response->url ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// Wraps the string in a temporary text so that SetUrl can take its usual copy; the temporary is
// deleted whether or not that copy succeeded.
RZ_Status_t RZ_HED_UrlResponse_SetRawUrl(RZ_HED_UrlResponse_t* response, const RZ_Ucs2* url) {
    if (!url) return RZ_STAT_SUCCESS;
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(url), 0, 0);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status = RZ_HED_UrlResponse_SetUrl(response, text);
    RZ_Object_Delete(text);
    return status;
}

RZ_Status_t RZ_HED_UrlResponse_SetCompletion(RZ_HED_UrlResponse_t* r, RZ_Uint32 completion) {
    if (!Writable(r)) return RZ_STAT_FAILURE;
    r->completion = completion;
    return RZ_STAT_SUCCESS;
}
// Takes ownership. Setting the header already held deletes nothing, or the stored pointer would
// dangle; passing null deletes the old header and leaves none.
RZ_Status_t RZ_HED_UrlResponse_SetHeader(RZ_HED_UrlResponse_t* r, RZ_HED_Header_t* header) {
    if (!Writable(r)) return RZ_STAT_FAILURE;
    if (r->header != header) RZ_Object_Delete(r->header);
    r->header = header;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RZ_HED_UrlResponse_SetBody(RZ_HED_UrlResponse_t* r, RZ_Buffer* body) {
    if (!Writable(r)) return RZ_STAT_FAILURE;
    if (r->body != body) RZ_Buffer_Free(r->body);
    r->body = body;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RZ_HED_UrlResponse_SetContentType(RZ_HED_UrlResponse_t* r, RZ_Uint16 contentType) {
    if (!Writable(r)) return RZ_STAT_FAILURE;
    r->contentType = contentType;
    return RZ_STAT_SUCCESS;
}
// The text must come from RZ_Mem_Malloc or a matching allocator, because the next setter call or
// the destructor hands it to RZ_Mem_Free.
RZ_Status_t RZ_HED_UrlResponse_SetContentTypeString(RZ_HED_UrlResponse_t* r, char* text) {
    if (!Writable(r)) return RZ_STAT_FAILURE;
    if (r->contentTypeString != text) RZ_Mem_Free(r->contentTypeString);
    r->contentTypeString = text;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RZ_HED_UrlResponse_SetCharset(RZ_HED_UrlResponse_t* r, RZ_Uint16 charset) {
    if (!Writable(r)) return RZ_STAT_FAILURE;
    r->charset = charset;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RZ_HED_UrlResponse_SetLoadStatus(RZ_HED_UrlResponse_t* r, RZ_Uint32 loadStatus) {
    if (!Writable(r)) return RZ_STAT_FAILURE;
    r->loadStatus = loadStatus;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RZ_HED_UrlResponse_SetStatusCode(RZ_HED_UrlResponse_t* r, RZ_Uint32 statusCode) {
    if (!Writable(r)) return RZ_STAT_FAILURE;
    r->statusCode = statusCode;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RZ_HED_UrlResponse_SetOverrideUrl(RZ_HED_UrlResponse_t* r, RZ_Ucs2* url) {
    if (!Writable(r)) return RZ_STAT_FAILURE;
    if (r->overrideUrl != url) RZ_Mem_Free(r->overrideUrl);
    r->overrideUrl = url;
    return RZ_STAT_SUCCESS;
}
// The former pointer is simply overwritten, since the response never owns this value; the
// destructor does not touch it either.
RZ_Status_t RZ_HED_UrlResponse_SetSecurityInfo(RZ_HED_UrlResponse_t* r, void* securityInfo) {
    if (!Writable(r)) return RZ_STAT_FAILURE;
    r->securityInfo = securityInfo;
    return RZ_STAT_SUCCESS;
}
