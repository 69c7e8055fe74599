/*
 * Turns fetches and status reports into load requests on an HTTP delegate, and the delegate's
 * responses into event numbers and a content record for the application. The delegate must exist
 * first; both kinds of request then share one sender, which consumes the URL. A response is judged
 * by its flags and status, then either converted into a content record or freed unused. Two
 * allocators are in play, the HTTP one and the phone's block one, and each block must return to
 * its own.
 */
#include "cod_loader_http.h"

#include <cstring>

#include "host/fatal.h"
#include "http_header_fields.h"
#include "http_list.h"
#include "os_mem.h"

namespace {

// One byte of every UCS-2 unit, its low byte, as an HTTP memory string.
char* Narrow(const ucs2_char* url) {
    const std::uint32_t n = ucs2_strlen(url);
    auto* out = static_cast<char*>(HTTP_Mem_Alloc(n + 1));
    if (!out) return nullptr;
    // Units above 0xFF lose their high byte: 0x0141 becomes 0x41.
    for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<char>(url[i] & 0xFF);
    out[n] = 0;
    return out;
}

// The load request for the URL (freed here): the post carries the status
// line as "text/plain" in UTF-8. What the delegate does not take over of
// the request is freed after the send.
void Send(void* delegate, ucs2_char* url, std::uint32_t method, const char* statusLine) {
    HTTP_Delegate_LoadRecord r{};
    r.url = Narrow(url);
    // The URL is released even when narrowing failed, so the caller never gets it back.
    os_block_dealloc(url);
    r.method = method;
    r.headers = HTTP_List_New();
    bool ready = r.url && r.headers;
    if (ready && statusLine) {
        ready = HTTP_Headers_SetContentType(r.headers, "text/plain", "UTF-8") == 1;
        const auto n = static_cast<std::uint32_t>(std::strlen(statusLine));
        // An empty status line still gets a one-byte block, so a null body can only mean that
        // memory ran out; the body length stays 0.
        r.body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(n ? n : 1));
        if (r.body) std::memcpy(r.body, statusLine, n);
        r.bodyLength = n;
        ready = ready && r.body;
    }
    r.loadType = 3;
    r.secondByte = 0;
    if (ready) {
        std::uint32_t loadId = 0;
        // The record is on this stack frame, so the delegate must take what it keeps during the
        // send. The load id is not kept; cancelling addresses all loads at once.
        ooc_send(delegate, PM_HTTPDELEGATE_LOAD, ooc_ptr(&r), COD_LOAD_REFERENCE, ooc_ptr(&loadId));
    }
    HTTP_Mem_Free(&r.url);
    HTTP_Headers_Delete(r.headers);
    HTTP_Mem_Free(&r.body);
}

}  // namespace

void* CodLoader_NewHttpDelegate(void* client, HTTP_Delegate_ClientSettings* settings) {
    return http_delegate_new(client, settings);
}

CodLoaderDelegateFactory cod_loader_delegate_factory = CodLoader_NewHttpDelegate;

void* CodLoader_CreateDelegate(void* app) {
    auto* settings = static_cast<HTTP_Delegate_ClientSettings*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_ClientSettings)));
    if (!settings) return nullptr;
    // Fields not set below stay zero. The factory takes over the record, so it is not freed here.
    std::memset(settings, 0, sizeof *settings);
    settings->valueA = 5;
    settings->registrationKind = 0;
    settings->wordB = 255;
    return cod_loader_delegate_factory(app, settings);
}

void CodLoader_FetchContent(void* delegate, ucs2_char* url) {
    if (!HOST_CHECK(delegate && url)) {
        // The caller has given up the URL, so it is freed even when nothing can be sent.
        if (url) os_block_dealloc(url);
        return;
    }
    Send(delegate, url, 0, nullptr);
}

void CodLoader_PostNotify(void* delegate, ucs2_char* url, const char* statusLine) {
    if (!url) {
        host::assert_report("pUrl", __FILE__, __LINE__);
        return;
    }
    if (!HOST_CHECK(delegate && statusLine)) {
        os_block_dealloc(url);
        return;
    }
    Send(delegate, url, 1, statusLine);
}

void CodLoader_CancelAll(void* delegate) {
    if (HOST_CHECK(delegate)) ooc_send0(delegate, PM_HTTPDELEGATE_CANCELALL);
}

void CodLoader_Shutdown(void* delegate) {
    if (HOST_CHECK(delegate)) ooc_send0(delegate, PM_HTTPDELEGATE_SHUTDOWN);
}

std::uint8_t CodLoader_LoadRespEvent(const HTTP_Delegate_Response* response, OocWord flags) {
    if (flags == COD_LOAD_CANCELLED) return 0;
    if (flags == COD_LOAD_DONE && response) {
        const std::uint32_t s = response->httpStatus;
        // HTTP 204 or WSP 0x20 gives 12, while HTTP 302 gives 13, as does a finished load without
        // a response. These numbers must match COD_EV_SUCCESS and COD_EV_FAILURE in cod_app.h.
        if ((s >= 200 && s <= 299) || (s >= 0x20 && s <= 0x2F)) return 12;
    }
    return 13;
}

CodContentResp* CodLoader_TakeResponse(HTTP_Delegate_Response* response) {
    if (!response) return nullptr;
    auto* c = static_cast<CodContentResp*>(os_block_alloc(sizeof(CodContentResp)));
    if (!c) {
        http_delegate_response_free(response);
        return nullptr;
    }
    std::memset(c, 0, sizeof *c);
    c->body = response->body;
    c->length = response->body ? response->bodyLength : 0;
    // The body now belongs to the content record; clearing the pointer keeps it from being freed
    // with the response.
    response->body = nullptr;
    // The header list goes with the response record: the buffer record holds
    // no data of it.
    c->bodyBuffer = HTTP_Buffer_New(nullptr, 0, 0);
    // The type must be fetched before the response is freed, since the headers go with it.
    c->mimeType = response->headers ? HTTP_Headers_GetContentType(response->headers) : nullptr;
    c->binaryType = COD_BINARY_TYPE_UNKNOWN;
    http_delegate_response_free(response);
    return c;
}

void CodLoader_FreeResponse(HTTP_Delegate_Response* response) { http_delegate_response_free(response); }

void CodLoader_FreeContentResp(CodContentResp* response) {
    if (!response) return;
    HTTP_Mem_Free(&response->body);
    HTTP_Buffer_Delete(response->bodyBuffer);
    HTTP_Mem_Free(&response->mimeType);
    os_block_dealloc(response);
}
