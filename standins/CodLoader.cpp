/*
 * Replaces network loading with a recorder: a fetch or post travels as a PM_HTTPDELEGATE_LOAD
 * message to a StandinDelegate, whose handler notes it in the call list and frees what it took. No
 * answer arises by itself; CodLoader_MakeResponse builds one, CodLoader_LoadRespEvent classifies
 * it, and it then becomes a CodContentResp or is freed. The call list and the live count are
 * shared by all delegates and have no lock, so callers must not use them from several threads at
 * once.
 */
#include "CodLoader.h"

#include <cstring>

#include "host/fatal.h"
#include "http_header_fields.h"
#include "http_list.h"
#include "os_mem.h"

namespace {

struct StandinDelegate {
    const OocClass* cls;
    void* client;
    HTTP_Delegate_ClientSettings settings;
};

// Raised only after a successful allocation and lowered by the Delete handler, so a failed create
// leaves it unchanged.
unsigned g_live = 0;

std::string Lines(HTTP_List* headers) {
    std::string out;
    for (HTTP_ListNode* n = headers ? HTTP_List_Head(headers) : nullptr; n; n = n->next) {
        const auto* line = static_cast<const HTTP_Buffer*>(n->item);
        // Lines "A: 1" and "B: 2" give "A: 1|B: 2"; a null or empty list gives an empty string.
        if (!out.empty()) out += "|";
        // The length bounds the copy, so a line needs no terminator.
        out.append(reinterpret_cast<const char*>(line->data), line->length);
    }
    return out;
}

void Record(void* delegate, const char* what) {
    CodLoaderCall c;
    c.what = what;
    c.delegate = delegate;
    CodLoader_Calls().push_back(c);
}

// The load request: what a delegate takes over it keeps; here it is noted
// and freed.
OocWord Load(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = ooc_as<HTTP_Delegate_LoadRecord>(a1);
    if (!r) return 0;
    CodLoaderCall c;
    // Any method other than 0 is filed as "post".
    c.what = r->method == 0 ? "get" : "post";
    c.delegate = o;
    c.method = static_cast<std::uint8_t>(r->method);
    c.url = r->url ? r->url : "";
    c.headers = Lines(r->headers);
    if (r->body) c.body.assign(reinterpret_cast<const char*>(r->body), r->bodyLength);
    CodLoader_Calls().push_back(c);
    HTTP_Mem_Free(&r->url);
    HTTP_Headers_Delete(r->headers);
    // Send cleans up the same record after this handler returns, so a list pointer left here would
    // be deleted twice.
    r->headers = nullptr;
    HTTP_Mem_Free(&r->body);
    return 0;
}
OocWord CancelAll(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Record(o, "cancel-all");
    return 0;
}
OocWord Shutdown(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Record(o, "shutdown");
    return 0;
}
OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Record(o, "delete");
    // Must stay paired with the os_block_alloc in CodLoader_CreateDelegate.
    os_block_dealloc(o);
    --g_live;
    return 0;
}

const OocEvent kEvents[] = {{PM_HTTPDELEGATE_LOAD, Load},
                            {PM_HTTPDELEGATE_CANCELALL, CancelAll},
                            {PM_HTTPDELEGATE_SHUTDOWN, Shutdown},
                            {OOC_DELETE, Delete},
                            {0, nullptr}};
// The 4 counts the handlers without the closing null row; adding a handler means changing both the
// table and this number.
const OocClass kClass = {&kClass, &Object_Class, kEvents, 4, sizeof(StandinDelegate), "CodLoaderStandinDelegate"};

// One byte of every UCS-2 unit: its low byte.
char* Narrow(const ucs2_char* url) {
    // The unit 0x0141 becomes the byte 0x41, so characters above 0xFF lose their high part. The
    // copy comes from HTTP_Mem_Alloc because the load record's URL is released with HTTP_Mem_Free.
    // On a failed allocation the result is null, which Load records as an empty URL.
    const std::uint32_t n = ucs2_strlen(url);
    auto* out = static_cast<char*>(HTTP_Mem_Alloc(n + 1));
    if (!out) return nullptr;
    for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<char>(url[i] & 0xFF);
    out[n] = 0;
    return out;
}

// Consumes the URL in every case. A null status line means a fetch with no content type and no
// body. The record lives on this stack frame, so a handler may keep the blocks it points to but
// not the record itself.
void Send(void* delegate, ucs2_char* url, std::uint32_t method, const char* statusLine) {
    HTTP_Delegate_LoadRecord r{};
    r.url = Narrow(url);
    os_block_dealloc(url);
    r.method = method;
    r.headers = HTTP_List_New();
    if (statusLine) {
        HTTP_Headers_SetContentType(r.headers, "text/plain", "UTF-8");
        const auto n = static_cast<std::uint32_t>(std::strlen(statusLine));
        // An empty status line still gets a one-byte block, so the post has a body of length 0
        // rather than none.
        r.body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(n ? n : 1));
        if (r.body) std::memcpy(r.body, statusLine, n);
        r.bodyLength = n;
    }
    r.loadType = 3;
    r.secondByte = 0;
    static std::uint32_t loadId;
    ooc_send(delegate, PM_HTTPDELEGATE_LOAD, ooc_ptr(&r), 0x60, ooc_ptr(&loadId));
    // What the delegate did not take.
    HTTP_Mem_Free(&r.url);
    HTTP_Headers_Delete(r.headers);
    HTTP_Mem_Free(&r.body);
}

}  // namespace

std::vector<CodLoaderCall>& CodLoader_Calls() {
    // Built on first use, so it is ready whenever the first call comes. Later requests append to
    // it and may move its elements, so keep no reference to an element across them.
    static std::vector<CodLoaderCall> calls;
    return calls;
}

std::vector<CodLoaderCall> CodLoader_CallsOf(const std::string& what) {
    std::vector<CodLoaderCall> out;
    for (const CodLoaderCall& c : CodLoader_Calls())
        if (c.what == what) out.push_back(c);
    return out;
}

unsigned CodLoader_LiveDelegates() { return g_live; }

void* CodLoader_CreateDelegate(void* app) {
    auto* d = static_cast<StandinDelegate*>(os_block_alloc(sizeof(StandinDelegate)));
    if (!d) return nullptr;
    std::memset(d, 0, sizeof *d);
    d->cls = &kClass;
    d->client = app;
    d->settings.valueA = 5;
    d->settings.registrationKind = 0;
    d->settings.wordB = 255;
    ++g_live;
    CodLoaderCall c;
    c.what = "create";
    c.delegate = d;
    c.config = d->settings.valueA;
    c.configWord = d->settings.wordB;
    CodLoader_Calls().push_back(c);
    return d;
}

void CodLoader_FetchContent(void* delegate, ucs2_char* url) {
    if (!HOST_CHECK(delegate && url)) {
        // The URL is taken over even when the call is refused, so it must be freed here.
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
    if (delegate) ooc_send0(delegate, PM_HTTPDELEGATE_CANCELALL);
}

void CodLoader_Shutdown(void* delegate) {
    if (delegate) ooc_send0(delegate, PM_HTTPDELEGATE_SHUTDOWN);
}

std::uint8_t CodLoader_LoadRespEvent(const HTTP_Delegate_Response* response, OocWord result) {
    // Tested before the response is looked at, so a cancelled load gives 0 whatever its status.
    if (result == COD_LOAD_CANCELLED) return 0;
    if (result == COD_LOAD_DONE && response) {
        const std::uint32_t s = response->httpStatus;
        // With result 1, statuses 204 and 0x20 give 12, while 404 and 0x30 give 13; a missing
        // response also gives 13.
        if ((s >= 200 && s <= 299) || (s >= 0x20 && s <= 0x2F)) return 12;
    }
    return 13;
}

CodContentResp* CodLoader_TakeResponse(HTTP_Delegate_Response* response) {
    if (!response) return nullptr;
    auto* c = static_cast<CodContentResp*>(os_block_alloc(sizeof(CodContentResp)));
    if (!c) {
        // The caller gives up the record even when this allocation fails.
        http_delegate_response_free(response);
        return nullptr;
    }
    std::memset(c, 0, sizeof *c);
    c->body = response->body;
    c->length = response->body ? response->bodyLength : 0;
    // The body is moved, not copied; clearing the pointer keeps the free of the record below from
    // releasing it.
    response->body = nullptr;
    c->bodyBuffer = HTTP_Buffer_New(nullptr, 0, 0);
    // Has to be read before the record and its headers are freed.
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

HTTP_Delegate_Response* CodLoader_MakeResponse(std::uint32_t httpStatus, const char* contentType,
                                               const std::string& body, bool hasBody) {
    auto* r = static_cast<HTTP_Delegate_Response*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_Response)));
    std::memset(r, 0, sizeof *r);
    r->httpStatus = httpStatus;
    r->headers = HTTP_List_New();
    if (contentType) HTTP_Headers_SetContentType(r->headers, contentType, nullptr);
    if (hasBody) {
        // The body must come from HTTP_Mem_Alloc, since CodLoader_FreeContentResp later releases
        // it with HTTP_Mem_Free. An empty body with hasBody set is a one-byte block of length 0;
        // without hasBody the pointer stays null.
        r->body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(body.empty() ? 1 : static_cast<std::uint32_t>(body.size())));
        std::memcpy(r->body, body.data(), body.size());
        r->bodyLength = static_cast<std::uint32_t>(body.size());
    }
    return r;
}
