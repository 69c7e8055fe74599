// The user agent's URL loads: the plain load, the load with form data and
// the history step back, all started at the document root under the
// WMLScript child key.
#include "rz_hed_documentroot.h"
#include "rz_hed_header.h"
#include "rz_hed_history.h"
#include "rz_text.h"
#include "rz_wae.h"
#include "rz_wml_decoder.h"
#include "rz_wmlscript_contenthandler.h"
#include "rzx_loadreq.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_nvpair.h"
#include "rzx_string.h"

namespace {

// The reason tells the two kinds of load apart: NewRequest gives this one to newly made requests,
// while the history step puts kReasonHistory on a request that already exists.
constexpr RZ_Uint8 kReasonUserAgent = 5;
constexpr RZ_Uint8 kReasonHistory = 6;
constexpr RZ_Uint32 kCacheHistory = 2;

// The topmost node is cast only after it has been confirmed to be a document root. A content
// handler in a tree with another top gives null, which callers have to expect.
RZ_HED_DocumentRoot_t* RootOf(void* contentHandler) {
    RZ_HED_DocumentNode_t* root = RZ_HED_DocumentNode_GetRootNode(static_cast<RZ_HED_DocumentNode_t*>(contentHandler));
    return RZ_HED_DocumentRoot_IsRoot(root) ? reinterpret_cast<RZ_HED_DocumentRoot_t*>(root) : nullptr;
}

// A request of the URL (copied), or none when out of memory.
RZ_HED_UrlRequest_t* NewRequest(const RZ_Ucs2* url, RZ_Uint8 method, RZ_HED_Header_t* header, RZ_Buffer* body) {
    // The text object serves only to hand the URL to the request and is deleted whether or not the
    // request could be made. The cast drops const because the constructor takes a plain pointer.
    RZ_Text_Abstract_t* text =
        RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(url), RZ_Str_StrlenWide(url), RZ_TEXT_TERMINATED);
    if (!text) return nullptr;
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, method, header, body, kReasonUserAgent, 0);
    RZ_Object_Delete(text);
    return request;
}

// Starts the request; a request the root did not take is deleted.
RZ_Status_t Start(void* contentHandler, RZ_HED_UrlRequest_t* request) {
    // Takes over the request in every outcome, including the one without a root, so callers must
    // not touch it after this call. That is why the history step does not come through here: a
    // failed start would delete a request that the history entry owns.
    RZ_HED_DocumentRoot_t* root = RootOf(contentHandler);
    const RZ_Status_t status =
        root ? RZ_HED_DocumentRoot_StartRequest(root, static_cast<RZ_HED_DocumentNode_t*>(contentHandler), request,
                                                RZ_Wml_ScriptChildKey())
             : RZ_STAT_FAILURE;
    if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(request);
    return status;
}

}  // namespace

// The address of the class record serves as the key: it is unique in the process and stays the
// same, so the loads started here all share one child key.
RZ_Word RZ_Wml_ScriptChildKey() { return reinterpret_cast<RZ_Word>(&RZ_WmlScript_ContentHandler_Class); }

// Loads a URL with method 0 and no body; fields, if there are any, are worked into the URL itself
// by the GET builder. The strings and fields passed in are not released here.
RZ_Status_t RZ_Wml_UrlLoad(void* contentHandler, const RZ_Ucs2* url, RZ_NVPair_t* postFields, RZ_Uint32 cacheMode) {
    if (!contentHandler || !url) return RZ_STAT_NULL_PARAM;
    RZ_Ucs2* target = nullptr;
    if (RZ_NVPair_IsEmpty(postFields)) {
        // Copied even though nothing is changed, so that both branches leave a string of this
        // function's own to delete below.
        target = RZ_Str_Strdup(url);
        if (!target) return RZ_STAT_OUT_OF_MEMORY;
    } else {
        const RZ_Status_t built = RZ_LoadReq_BuildGetUrl(url, postFields, &target);
        if (built != RZ_STAT_SUCCESS) {
            RZ_Str_Delete(target);
            return built;
        }
    }
    // The logger's %s reads a UCS-2 string.
    RZ_Logger_Log(1, "RZ_Wml_UrlLoad:  Loading Url: %s", target);
    RZ_HED_UrlRequest_t* request = NewRequest(target, 0, nullptr, nullptr);
    // Can go before the request is checked, since the request holds its own copy of the URL.
    RZ_Str_Delete(target);
    if (!request) return RZ_STAT_OUT_OF_MEMORY;
    RZ_HED_UrlRequest_SetCacheMode(request, cacheMode);
    return Start(contentHandler, request);
}

// Once the null checks are passed, the header belongs to this load, whether it succeeds or not,
// and form->header is cleared on both paths. A caller that gets RZ_STAT_NULL_PARAM still has its
// header.
RZ_Status_t RZ_Wml_FormLoad(RZ_Wml_FormLoadRequest_t* form) {
    if (!form || !form->contentHandler || !form->url) return RZ_STAT_NULL_PARAM;
    RZ_Wae_Context_t* wae = RZ_Wae_Get();
    // The form data is encoded with the charset of the deck now held by the user agent, or UTF-8
    // when there is no such deck to ask.
    const RZ_Uint32 charset =
        wae && wae->wml && wae->wml->decoder ? RZ_Wml_Decoder_GetCharset(wae->wml->decoder) : RZ_LOADREQ_CHARSET_UTF8;
    auto* header = reinterpret_cast<RZ_HED_HttpHeader_t*>(form->header);
    RZ_Ucs2* url = nullptr;
    RZ_Uint32 method = 0;
    RZ_Buffer* body = nullptr;
    // The header goes in by address, so the builder can change the pointer; from here on the local
    // one counts, not form->header.
    const RZ_Status_t built = RZ_LoadReq_Create(form->url, form->method == 1, form->referer, form->acceptCharset,
                                                form->postFields, form->enctype, charset, &header, &url, &method, &body);
    if (built != RZ_STAT_SUCCESS) {
        // The header passes to the load in any case; the builder has freed
        // what it made itself.
        form->header = nullptr;
        if (header) RZ_Object_Delete(header);
        return built;
    }
    form->header = nullptr;  // the load's now
    RZ_HED_UrlRequest_t* request =
        NewRequest(url, static_cast<RZ_Uint8>(method), reinterpret_cast<RZ_HED_Header_t*>(header), body);
    RZ_Str_Delete(url);
    if (!request) {
        // Without a request nobody has taken over the header and the body, so both are released
        // here. The buffer's data is a separate allocation and has to go before the record that
        // points to it.
        if (header) RZ_Object_Delete(header);
        if (body) {
            RZ_Mem_Free(body->data);
            RZ_Mem_Free(body);
        }
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_HED_UrlRequest_SetCacheMode(request, form->cacheMode);
    return Start(form->contentHandler, request);
}

// Steps back by restarting the request kept in the previous history entry instead of building a
// new one. No root, no history stack, no earlier entry or an entry without a request all end in
// RZ_STAT_FAILURE.
RZ_Status_t RZ_Wml_HistoryPrevLoad(void* contentHandler) {
    RZ_HED_DocumentRoot_t* root = RootOf(contentHandler);
    RZ_HED_HistoryStack_t* stack = root ? RZ_HED_DocumentRoot_GetHistoryStack(&root->super) : nullptr;
    RZ_HED_HistoryEntry_t* previous = stack ? RZ_HED_HistoryStack_GetEntry(stack, RZ_HED_HISTORY_BACK) : nullptr;
    if (!previous || !previous->urlRequest) return RZ_STAT_FAILURE;
    // Both settings are made before the history position moves, so a failure here leaves the
    // current entry where it was.
    if (RZ_HED_UrlRequest_SetReason(previous->urlRequest, kReasonHistory) != RZ_STAT_SUCCESS ||
        RZ_HED_UrlRequest_SetCacheMode(previous->urlRequest, kCacheHistory) != RZ_STAT_SUCCESS)
        return RZ_STAT_FAILURE;
    RZ_HED_HistoryStack_SetCurrent(stack, RZ_HED_HISTORY_BACK);
    // The request stays the history entry's.
    return RZ_HED_DocumentRoot_StartRequest(root, static_cast<RZ_HED_DocumentNode_t*>(contentHandler),
                                            previous->urlRequest, RZ_Wml_ScriptChildKey());
}
