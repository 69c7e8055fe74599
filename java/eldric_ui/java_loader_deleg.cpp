// The Java content loader: one HTTP or HTTPS request at a time for the Java
// download delegate (its owner) or for the HTTP connection natives (no
// owner), with the network-access decision of the natives' requests.
#include "java_loader_deleg.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "ssl_srv_msgs.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "fs.h"
#include "http_delegate.h"
#include "http_header_fields.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_str.h"
#include "jam.h"
#include "jam_jad.h"
#include "java_deleg.h"
#include "java_note.h"
#include "java_query.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

constexpr const char* kTrace = "java_loader_delegate";
void Trace(const char* name) { java_sm_trace(kTrace, name); }

// ---- The instance ----

struct Loader {
    // Stays the first member: the Loader pointer itself is passed as the object to the ooc and
    // ComMgr calls, and Construct clears exactly the bytes that follow this part.
    PanelApp base;
    void* owner;                      // null: the connection natives
    std::uint32_t bodyLength;         // of the held body
    std::uint8_t* body;               // the received body until taken
    std::uint32_t requestBodyLength;  // written so far
    std::uint32_t requestBodyCapacity;
    std::uint8_t* requestBody;
    HTTPLoaderDelegate* http;
    HTTP_Delegate_LoadRecord* request;  // being filled
    HTTP_Delegate_Response* response;   // the last one, kept for the natives
    HTTP_List* requestHeaders;          // for the next request
    HTTP_HeadersIter* headerIter;       // over the response headers
    HTTP_List* responseHeaders;         // taken over from the response
    std::uint32_t requestRef;           // written by the HTTP delegate; cancels
    JavaQueryRequest* consentRequest;   // of the running consent query
    void* consentQuery;
    // JAVA_ACCESS_UNDECIDED until a request was allowed or denied, or Init took over the mode of
    // an earlier loader. AccessMode reads it for ownerless loaders; "ask" is not stored here.
    std::uint32_t accessMode;
    // Set by the first Close. From then on Open refuses, and the answers of the HTTP delegate and
    // of the consent query count towards the end of the loader.
    std::uint8_t closing;
    // One of the four conditions of TryFinish: the HTTP delegate has answered its shutdown, or
    // Close found none to shut down.
    std::uint8_t shutdownDone;
    // No consent query is left that could still report to this loader: set by Close when none
    // runs, else by QueryAnswer.
    std::uint8_t requestReleased;
    // NextHeader has reached the end and freed the headers. FirstHeader clears it, so each walk
    // has to begin there.
    std::uint8_t headersDone;
    // The denial note is up and its end has not been reported; the loader has to stay alive until
    // Notified sees that end.
    std::uint8_t notePending;
    // Limits the denial to one note per loader. Also set when the user refuses in the consent
    // query, since no note has to explain that refusal.
    std::uint8_t denialShown;
    // Set by an "https:" open and kept through later plain ones, until the SSL server has answered
    // the revocation or Close finds that nobody can answer it.
    std::uint8_t secure;
    std::uint8_t revokeSent;
};

Loader* L(void* o) { return static_cast<Loader*>(o); }

// ---- Module state ----
bool g_exists = false;
// Set and cleared together with g_exists; lets java_loader_consent_query reach the loader without
// a handle.
Loader* g_instance = nullptr;
// The last access mode decided by the natives' user, and the descriptor
// file of the suite it was decided for.
std::uint32_t g_lastAccessMode = JAVA_ACCESS_UNDECIDED;
// FS_NO_FILE also means that nothing has been decided yet, so Init tests for it before it
// compares: otherwise "no suite then" and "no suite now" would match.
std::uint32_t g_lastAccessSuite = FS_NO_FILE;
// The URL of the last open, kept afterwards: held by the module itself, not
// in a memory pool, so that it outlives any one phone run.
std::basic_string<ucs2_char> g_lastUrl;
// Starts with null pointers, which is why each hook is tested before its call.
JavaLoaderJavaHooks g_hooks{};

void Wake() {
    if (g_hooks.wake) g_hooks.wake();
}
// Goes before Wake wherever a request fails, so that the woken thread already finds the error set.
void ConnectionError() {
    if (g_hooks.error_set) g_hooks.error_set();
}

// The descriptor file of the running suite, FS_NO_FILE when none runs.
std::uint32_t RunningSuiteFile() {
    std::uint32_t file = FS_NO_FILE;
    if (!jam_midlet_info_get(4, &file)) return FS_NO_FILE;
    return file;
}

// ---- The reason phrases ----

struct ReasonPhrase {
    std::uint32_t status;
    const char* text;
};
// The entry with the null text ends the search in java_loader_reason_phrase, so it has to stay
// last.
const ReasonPhrase java_loader_reason_phrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {306, "(Unused)"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Requested Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {0, nullptr},
};
// 41 phrases and the end entry.
static_assert(sizeof java_loader_reason_phrases / sizeof java_loader_reason_phrases[0] == 42);

// ---- Freeing ----

void FreeResponse(Loader* l) {
    // The iterator walks responseHeaders, so it goes before the list. Headers and body are freed
    // separately from the response because LoadResp moved them out of the record.
    if (l->headerIter) HTTP_Headers_IterDelete(l->headerIter);
    l->headerIter = nullptr;
    HTTP_Headers_Delete(l->responseHeaders);
    l->responseHeaders = nullptr;
    http_delegate_response_free(l->response);
    l->response = nullptr;
    HTTP_Mem_Free(&l->body);
    l->bodyLength = 0;
}

// The URL, headers and body of the request record (the record stays).
void FreeRequestParts(Loader* l) {
    // There is no record before Init or when its allocation failed.
    if (!l->request) return;
    HTTP_Mem_Free(&l->request->url);
    HTTP_Headers_Delete(l->request->headers);
    l->request->headers = nullptr;
    HTTP_Mem_Free(&l->request->body);
    l->request->bodyLength = 0;
}

// Ends the loader once the HTTP delegate is down, no consent query runs, no denial note is up and
// no revocation is outstanding. These come in any order, so each handler that settles one calls
// this and the last call does the work. Closing an "https:" loader while its consent query runs,
// for example, takes the shutdown answer, the query's answer and the SSL server's answer. The
// loader may be deleted on return: callers must not touch it afterwards.
void TryFinish(Loader* l) {
    if (!l->shutdownDone || !l->requestReleased || l->notePending || l->secure) return;
    Trace("finish");
    // Read now, because the object is gone after OOC_DELETE.
    const bool ownerless = l->owner == nullptr;
    if (l->base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(l);
    ooc_send0(l, OOC_DELETE);
    g_exists = false;
    g_instance = nullptr;
    // Called after g_exists is cleared, so that the hook can lead to a new loader at once; before
    // that java_loader_delegate_Create would return null.
    if (ownerless && g_hooks.gone) g_hooks.gone();
}

// ---- The URL ----

// The 8-bit URL of a UCS-2 one: ASCII as it stands; blanks, control
// characters and characters beyond ASCII percent-encoded (UTF-8), so that
// nothing of the URL can break the request line; cut at '#'.
char* NarrowUrl(const ucs2_char* url) {
    static const char kHex[] = "0123456789ABCDEF";
    std::uint32_t n = 0;
    // First pass, the output length: 1 for a plain character, 3 per escaped byte, so 3, 6 or 9. "a
    // b" needs 1 + 3 + 1 = 5 for "a%20b". A '%' counts as plain, so escapes already in the URL are
    // not encoded a second time.
    for (const ucs2_char* p = url; *p && *p != '#'; ++p) n += *p > 0x20 && *p < 0x7F ? 1 : *p < 0x80 ? 3 : *p < 0x800 ? 6 : 9;
    auto* out = static_cast<char*>(HTTP_Mem_Alloc(n + 1));
    if (!out) return nullptr;
    char* q = out;
    // Writes one byte as three characters, high digit first: 0x20 becomes "%20".
    const auto escape = [&q](unsigned b) {
        *q++ = '%';
        *q++ = kHex[b >> 4 & 15];
        *q++ = kHex[b & 15];
    };
    // Has to sort the characters exactly as the counting pass did, or the text would outgrow its
    // block.
    for (const ucs2_char* p = url; *p && *p != '#'; ++p) {
        const unsigned c = *p;
        if (c > 0x20 && c < 0x7F) {
            *q++ = static_cast<char>(c);
        } else if (c < 0x80) {
            escape(c);
        } else if (c < 0x800) {
            // Two UTF-8 bytes: U+00E9 gives C3 and A9, written as "%C3%A9".
            escape(0xC0 | c >> 6);
            escape(0x80 | (c & 0x3F));
        } else {
            // Three UTF-8 bytes: U+20AC gives E2, 82 and AC, written as "%E2%82%AC".
            escape(0xE0 | c >> 12);
            escape(0x80 | (c >> 6 & 0x3F));
            escape(0x80 | (c & 0x3F));
        }
    }
    *q = 0;
    return out;
}

// Widens byte by byte without decoding UTF-8 or percent escapes. Null comes back both for a null
// text and when memory runs out.
ucs2_char* WideText(const char* s) {
    if (!s) return nullptr;
    const std::size_t n = std::strlen(s);
    auto* out = static_cast<ucs2_char*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>((n + 1) * sizeof(ucs2_char))));
    if (!out) return nullptr;
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed: 0xE9
    // becomes 0x00E9, not 0xFFE9.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(s[i]);
    out[n] = 0;
    return out;
}

// ---- The denial note ----

constexpr AttrWord kTextTag = attr_long(0x3004);

const AttrWord* DenialContent() {
    static const AttrWord content[] = {3, kTextTag, ooc_ptr(TEXT_ID(JAVA_LOADER_TXT_DENIED))};
    return content;
}

// ---- The request ----

void SendLoad(Loader* l) {
    Trace("load");
    // The delegate gets the address of requestRef to write the reference that Cancel sends later.
    // The record is reset after the load, including the method, so a method set with SetMethod
    // holds for one request.
    ooc_send(l->http, PM_HTTPDELEGATE_LOAD, ooc_ptr(l->request), 0, ooc_ptr(&l->requestRef));
    // What the HTTP delegate did not take over stays ours.
    FreeRequestParts(l);
    *l->request = HTTP_Delegate_LoadRecord{};
}

// A natives' decision is also kept at module level with its suite, where it outlives this loader
// and Init of the next one can pick it up. An owner's mode must not get there, as it says nothing
// about a suite.
void StoreMode(Loader* l, std::uint32_t mode) {
    l->accessMode = mode;
    if (l->owner) return;
    g_lastAccessMode = mode;
    g_lastAccessSuite = RunningSuiteFile();
}

// Carries out an allowed or denied mode for the request waiting in l->request: returns 1 when it
// was sent, 0 when it was dropped. Reached straight from Open or later from the consent answer.
OocWord Decided(Loader* l, std::uint32_t mode) {
    StoreMode(l, mode);
    if (mode == JAVA_ACCESS_DENIED) {
        Trace("denied");
        FreeRequestParts(l);
        if (!l->denialShown) {
            // Set before the note is sent, so that its end cannot be reported while the loader
            // does not yet expect it.
            l->notePending = 1;
            l->denialShown = 1;
            ooc_send(l, PANELAPP_NOTE_1, ooc_ptr(&java_note_panel), ooc_ptr(DenialContent()), 0);
        }
        return 0;
    }
    if (!l->http) {
        FreeRequestParts(l);
        return 0;
    }
    SendLoad(l);
    return 1;
}

// The first rule that applies wins: an owner is allowed; without a running suite the user is
// asked; a mode already decided in this loader holds; then the suite's header decides. A header
// byte of 3 thus denies without a query, while 0 or 1 leads to one.
std::uint32_t AccessMode(Loader* l) {
    if (l->owner) return JAVA_ACCESS_ALLOWED;
    std::uint32_t mode = JAVA_ACCESS_ASK;
    const std::uint32_t file = RunningSuiteFile();
    if (file == FS_NO_FILE) return mode;
    if (l->accessMode != JAVA_ACCESS_UNDECIDED) return l->accessMode;
    int status = 0;
    if (std::uint8_t* header = java_header_read(file, &status)) {
        // Only "allowed" and "not allowed" decide; anything else asks.
        if (header[2] == JAVA_ACCESS_ALLOWED || header[2] == JAVA_ACCESS_DENIED) mode = header[2];
        os_block_dealloc(header);
    }
    return mode;
}

// Returns 1 as soon as the query is started; the request stays in l->request until QueryAnswer
// sends or drops it. If the query cannot be made, the request is dropped and Open reports 0.
OocWord AskConsent(Loader* l) {
    static const ucs2_char kEmpty[] = {0};
    Trace("ask");
    // A block of its own rather than a local, because the query runs on after this call.
    // QueryAnswer frees it.
    l->consentRequest = static_cast<JavaQueryRequest*>(os_block_alloc(sizeof(JavaQueryRequest)));
    l->consentQuery = l->consentRequest ? java_confquery_delegApplication_Create(0, l) : nullptr;
    if (!l->consentQuery) {
        os_block_dealloc(l->consentRequest);
        l->consentRequest = nullptr;
        FreeRequestParts(l);
        return 0;
    }
    *l->consentRequest = JavaQueryRequest{TEXT_ID(JAVA_LOADER_TXT_CONSENT), kEmpty, TEXT_ID(JAVA_LOADER_TXT_ALLOW_KEY),
                                          TEXT_ID(JAVA_LOADER_TXT_DENY_KEY), 1, 1};
    ooc_send1(l->consentQuery, JAVA_QUERY_START, ooc_ptr(l->consentRequest));
    return 1;
}

OocWord Open(Loader* l, ucs2_char* url) {
    Trace("open");
    // The previous response goes even when this open is then refused, so status, headers and body
    // have to be read before the next open.
    FreeResponse(l);
    if (!url) return 0;
    // Copied before the text is freed below. This is the whole URL, with any part from '#' on, and
    // it is what the owner's error event reports.
    g_lastUrl = url;
    char* narrow = NarrowUrl(url);
    HTTP_Mem_Free(&url);
    // Also refused while a consent query runs, since the request record still holds the request
    // that waits for the answer. A refusal here leaves the collected headers and body in place for
    // the next open.
    if (!narrow || !l->request || !l->http || l->closing || l->consentQuery) {
        HTTP_Mem_Free(&narrow);
        return 0;
    }
    if (std::strncmp(narrow, "https:", 6) == 0) l->secure = 1;
    // Frees what an earlier request may have left before the pointers are overwritten.
    FreeRequestParts(l);
    l->request->url = narrow;
    l->request->headers = l->requestHeaders;
    l->request->body = l->requestBody;
    l->request->bodyLength = l->requestBodyLength;
    l->request->loadType = 3;
    l->request->secondByte = 0;
    // The request record owns body and headers from here on. The loader's own pointers are reset
    // so that they are not freed twice and the next request starts empty.
    l->requestBody = nullptr;
    l->requestBodyLength = l->requestBodyCapacity = 0;
    l->requestHeaders = HTTP_List_New();
    const std::uint32_t mode = AccessMode(l);
    if (mode == JAVA_ACCESS_ASK) return AskConsent(l);
    return Decided(l, mode);
}

// ---- Events of the clients ----

OocWord Init(void* o, std::uint16_t, OocWord flag, OocWord, OocWord) {
    Loader* l = L(o);
    Trace("init");
    // A second init keeps the HTTP delegate and request of the first.
    if (!l->http) {
        auto* s = static_cast<HTTP_Delegate_ClientSettings*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_ClientSettings)));
        if (s) {
            *s = HTTP_Delegate_ClientSettings{4, 0, jam_current_midlet_state_get(), 0, 0, 1, 0, 1, 0, 1, 0};
            l->http = http_delegate_new(l, s);  // takes the settings over
        }
    }
    if (!l->requestHeaders) l->requestHeaders = HTTP_List_New();
    if (!l->request) {
        l->request = static_cast<HTTP_Delegate_LoadRecord*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_LoadRecord)));
        if (l->request) *l->request = HTTP_Delegate_LoadRecord{};
    }
    // The mode decided in this run holds only for the suite that decided it.
    if (flag == 1 && !l->owner && g_lastAccessSuite != FS_NO_FILE && g_lastAccessSuite == RunningSuiteFile())
        l->accessMode = g_lastAccessMode;
    // Each part is made only if it is missing, so an Init that returned 0 for lack of memory can
    // be sent again.
    return l->http && l->request && l->requestHeaders ? 1 : 0;
}

OocWord OpenEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return Open(L(o), ooc_as<ucs2_char>(a1));
}

// Starts the ending and returns without waiting for the answers. closing and revokeSent keep a
// repeated Close from sending the shutdown or the revocation again.
OocWord Close(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Loader* l = L(o);
    Trace("close");
    HTTP_Mem_Free(&l->requestBody);
    l->requestBodyLength = l->requestBodyCapacity = 0;
    FreeRequestParts(l);
    HTTP_Headers_Delete(l->requestHeaders);
    l->requestHeaders = nullptr;
    HTTP_Mem_Free(&l->request);
    if (l->secure && !l->revokeSent) {
        // The secure sessions of the Java client go; the answer lets the
        // loader finish.
        l->revokeSent = 1;
        // The server found here is given back with CL_RELEASE below, whether or not a message
        // could be sent. Its answer arrives in MessageIn.
        void* ssl = CM_ComMgr_FindServer(SSL_RESOURCE);
        std::uint8_t* m = ssl ? CM_KMFMes_Alloc(sizeof(SSL_RevokeSessionReq)) : nullptr;
        if (m) {
            *reinterpret_cast<SSL_RevokeSessionReq*>(m) = SSL_RevokeSessionReq{1, SSL_REVOKE_SESSION_REQ, 4, 0};
            ConnLayer_SendWithResource(ssl, l, SSL_RESOURCE, m);
        } else {
            // Without this TryFinish would wait forever for an answer that cannot come.
            l->secure = 0;  // nobody to answer
        }
        if (ssl) ooc_send0(ssl, CL_RELEASE);
    }
    if (!l->closing) {
        // Set before the two sends, because ShutdownResp and QueryAnswer take the path that ends
        // the loader only when they find it set.
        l->closing = 1;
        if (l->http) ooc_send0(l->http, PM_HTTPDELEGATE_SHUTDOWN);
        else l->shutdownDone = 1;
        if (l->consentQuery) ooc_send0(l->consentQuery, JAVA_QUERY_END);
        else l->requestReleased = 1;
    }
    // With nothing outstanding the loader goes within this very call, for example when it is
    // closed without ever having had an HTTP delegate. The sender must not use it after Close.
    TryFinish(l);
    return 0;
}

OocWord Cancel(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Loader* l = L(o);
    if (l->http) ooc_send1(l->http, PM_HTTPDELEGATE_CANCELALL, l->requestRef);
    return 0;
}

// To be sent before each Open: the method and, with an owner, the Accept field leave with that
// request.
OocWord SetMethod(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Loader* l = L(o);
    const char* m = ooc_as<const char>(a1);
    const std::uint32_t method = m && std::strcmp(m, "POST") == 0   ? JAVA_LOADER_METHOD_POST
                                 : m && std::strcmp(m, "HEAD") == 0 ? JAVA_LOADER_METHOD_HEAD
                                                                    : JAVA_LOADER_METHOD_GET;
    if (l->request) l->request->method = method;
    if (l->owner && l->requestHeaders) HTTP_Headers_AddField(l->requestHeaders, "Accept", JAVA_LOADER_ACCEPT_TYPES, nullptr);
    return 0;
}

OocWord Write(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Loader* l = L(o);
    const auto* data = ooc_as<const std::uint8_t>(a1);
    const auto n = static_cast<std::uint32_t>(a2);
    if (!data || n == 0) return 0;
    // Keeps the sum below from wrapping: with 0xFFFFFFF0 bytes held, at most 15 more are taken.
    if (n > 0xFFFFFFFFu - l->requestBodyLength) return 0;
    const std::uint32_t need = l->requestBodyLength + n;
    // The block grows to exactly the size needed: with 100 bytes held, a write of 50 allocates 150
    // and copies the 100 over. When that fails, the bytes written so far stay as they are.
    if (need > l->requestBodyCapacity) {
        auto* grown = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(need));
        if (!grown) return 0;
        if (l->requestBodyLength) std::memcpy(grown, l->requestBody, l->requestBodyLength);
        HTTP_Mem_Free(&l->requestBody);
        l->requestBody = grown;
        l->requestBodyCapacity = need;
    }
    std::memcpy(l->requestBody + l->requestBodyLength, data, n);
    l->requestBodyLength = need;
    return 0;
}

OocWord TakeBody(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Loader* l = L(o);
    auto** body = ooc_as<std::uint8_t*>(a1);
    auto* length = ooc_as<std::uint32_t>(a2);
    if (body) *body = l->body;
    else HTTP_Mem_Free(&l->body);
    if (length) *length = l->bodyLength;
    l->body = nullptr;
    l->bodyLength = 0;
    return 0;
}

OocWord AddHeader(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Loader* l = L(o);
    const char* name = ooc_as<const char>(a1);
    const char* value = ooc_as<const char>(a2);
    // Collected for the next Open. A request already waiting for consent has its own list and does
    // not change.
    if (name && value && l->requestHeaders) HTTP_Headers_AddField(l->requestHeaders, name, value, nullptr);
    return 0;
}

OocWord GetStatus(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    const Loader* l = L(o);
    return l->response ? l->response->httpStatus : 0;
}

OocWord GetStatusText(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    const Loader* l = L(o);
    if (!l->response) return 0;
    // May point into the held response, so the text has to be used before the next open or
    // response frees it.
    return ooc_ptr(java_loader_status_text(l->response->httpStatus, l->response->reason));
}

OocWord FirstHeader(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Loader* l = L(o);
    if (!l->response) return 0;
    char* name = ooc_as<char>(a1);
    char* value = ooc_as<char>(a2);
    l->headersDone = 0;
    if (name) name[0] = 0;
    if (value) value[0] = 0;
    // No iterator means a response without headers, or one whose headers NextHeader has already
    // walked to the end and freed. Both give 1 with empty texts.
    if (!l->headerIter) return 1;
    // Restarts the walk, which works as long as NextHeader has not reached the end.
    HTTP_Headers_IterReset(l->headerIter);
    if (const HTTP_Buffer* line = HTTP_Headers_IterNext(l->headerIter))
        java_loader_header_read(line, name, value, static_cast<std::uint32_t>(a3));
    return 1;
}

OocWord NextHeader(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Loader* l = L(o);
    if (l->headersDone || !l->headerIter) return 0;
    if (const HTTP_Buffer* line = HTTP_Headers_IterNext(l->headerIter)) {
        java_loader_header_read(line, ooc_as<char>(a1), ooc_as<char>(a2), static_cast<std::uint32_t>(a3));
        return 1;
    }
    // The headers are given up at the end of the walk; status, status text and body stay readable.
    // Further calls return 0 through headersDone.
    HTTP_Headers_IterDelete(l->headerIter);
    l->headerIter = nullptr;
    HTTP_Headers_Delete(l->responseHeaders);
    l->responseHeaders = nullptr;
    l->headersDone = 1;
    return 0;
}

// ---- The consent query's answer ----

OocWord QueryAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Loader* l = L(o);
    const std::uint32_t* exit = ooc_as<const std::uint32_t>(a1);
    // An answer without a value counts as ended with End.
    const std::uint32_t value = exit ? *exit : JAVA_QUERY_EXIT_END;
    Trace("consent answer");
    os_block_dealloc(l->consentRequest);
    l->consentRequest = nullptr;
    l->consentQuery = nullptr;
    // The loader is being closed, so the answer no longer matters: the request is dropped even if
    // the user allowed it.
    if (l->closing) {
        l->requestReleased = 1;
        FreeRequestParts(l);
        TryFinish(l);
        return 0;
    }
    if (value == JAVA_QUERY_EXIT_LEFT) {
        // Sends the request that has waited since Open and stores the mode, so that later opens of
        // this loader go out without a query while a suite runs.
        Decided(l, JAVA_ACCESS_ALLOWED);
        return 0;
    }
    FreeRequestParts(l);
    if (l->owner) return 0;
    // A refusal is remembered, ending the query is not: after End the mode stays undecided and the
    // next open may ask again.
    if (value == JAVA_QUERY_EXIT_RIGHT) {
        StoreMode(l, JAVA_ACCESS_DENIED);
        l->denialShown = 1;
    }
    // Denied or ended with End: the waiting connection fails.
    ConnectionError();
    Wake();
    return 0;
}

// ---- Events of the HTTP delegate ----

OocWord LoadResp(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    Loader* l = L(o);
    auto* r = ooc_as<HTTP_Delegate_Response>(a1);
    const auto result = static_cast<std::uint32_t>(a3);
    Trace("response");
    if (!l->owner) {
        if (result == JAVA_LOADER_RESULT_COMPLETE && r) {
            // Drops what is still held before the new response takes its place, as the pointers
            // are overwritten.
            FreeResponse(l);
            l->response = r;
            // Moved out of the record, leaving null behind, so that freeing the record later does
            // not free the body as well. The headers are moved the same way.
            l->body = std::exchange(r->body, nullptr);
            l->bodyLength = std::exchange(r->bodyLength, 0);
            HTTP_Mem_Free(&r->finalUrl);
            l->responseHeaders = std::exchange(r->headers, nullptr);
            l->headerIter = l->responseHeaders ? HTTP_Headers_IterNew(l->responseHeaders) : nullptr;
        } else {
            http_delegate_response_free(r);
            ConnectionError();
        }
        // Woken on success and on failure alike; the error set above tells the two apart.
        Wake();
        return 0;
    }
    // The owner gets a smaller record with body and status moved over. If that record cannot be
    // allocated, control falls through to the error event below.
    if (result == JAVA_LOADER_RESULT_COMPLETE && r) {
        auto* resp = static_cast<JavaLoaderResponse*>(HTTP_Mem_Alloc(sizeof(JavaLoaderResponse)));
        if (resp) {
            resp->zero = 0;
            resp->url = WideText(r->finalUrl);
            resp->body = std::exchange(r->body, nullptr);
            resp->bodyLength = std::exchange(r->bodyLength, 0);
            resp->httpStatus = r->httpStatus;
            http_delegate_response_free(r);
            ooc_send(l->owner, FILE_LOADER_RESP, 0, ooc_ptr(resp), 0);
            return 0;
        }
    }
    http_delegate_response_free(r);
    // Out of memory for the record reads as the HTTP loader's memory error.
    const std::uint32_t code = result == JAVA_LOADER_RESULT_COMPLETE ? 3 : result;
    // Points into g_lastUrl, which the next open overwrites; an owner that needs the URL longer
    // has to copy it.
    ooc_send(l->owner, FILE_LOADER_HTTP_ERROR, ooc_ptr(g_lastUrl.c_str()), code, 0);
    return 0;
}

OocWord ShutdownResp(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Loader* l = L(o);
    (void)id;
    Trace("shutdown answer");
    // A shutdown that did not come from Close: it is passed on, and the loader itself stays.
    if (!l->closing) {
        if (l->owner) ooc_send(l->owner, FILE_LOADER_CANNED, a1, a2, a3);
        else Wake();
        return 0;
    }
    l->shutdownDone = 1;
    FreeResponse(l);
    // The pointer is cleared first so that Finalize does not delete the delegate again.
    if (l->http) ooc_send0(std::exchange(l->http, nullptr), OOC_DELETE);
    // The owner hears the end after the loader has tried to go, so that it
    // may make the next one at once (nothing more reaches it from here on).
    void* owner = l->owner;
    TryFinish(l);
    // Uses the saved owner, as l may already be freed.
    if (owner) ooc_send(owner, FILE_LOADER_CANNED, a1, a2, a3);
    return 0;
}

OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord CancelDone(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Loader* l = L(o);
    if (l->owner) ooc_send(l->owner, FILE_LOADER_CANNED, a1, a2, a3);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Loader* l = L(o);
    // The low 16 bits hold the resource in the upper byte and the message type in the lower one.
    if (static_cast<std::uint16_t>(a3) == (SSL_RESOURCE << 8 | SSL_REVOKE_SESSION_RESP)) {
        Trace("revoked");
        l->secure = 0;
        // The payload goes with the base class's handling first: the loader
        // may be gone after its finish.
        ooc_send_super(&java_loader_delegate_Class, o, id, a1, a2, a3);
        TryFinish(l);
        return 0;
    }
    return ooc_send_super(&java_loader_delegate_Class, o, id, a1, a2, a3);
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Loader* l = L(o);
    // The base class goes first, since TryFinish below may delete the object.
    ooc_send_super(&java_loader_delegate_Class, o, id, a1, a2, a3);
    // The event is in the low 16 bits. notePending keeps the end of some other note from counting.
    if ((a1 & 0xFFFF) == JAVA_APP_NOTE_ENDED && l->notePending) {
        l->notePending = 0;
        if (l->closing) TryFinish(l);
    }
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Loader* l = L(o);
    // The owner is already in the block before construction. It lies in the part cleared below, so
    // it is saved here and put back afterwards.
    void* owner = l->owner;
    ooc_send_super(&java_loader_delegate_Class, o, id, a1, a2, a3);
    // Starts behind PanelApp, which the base class has just set up. Zero makes the pointers null
    // and the access mode undecided.
    std::memset(reinterpret_cast<std::uint8_t*>(l) + sizeof(PanelApp), 0, sizeof *l - sizeof(PanelApp));
    l->owner = owner;
    CM_ComMgr_Register(o, 0, 0);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Loader* l = L(o);
    // The loader's own parts go before the base class's, which has to come last. The parts may
    // already be gone after Close, or never have been made.
    FreeResponse(l);
    HTTP_Mem_Free(&l->requestBody);
    FreeRequestParts(l);
    HTTP_Mem_Free(&l->request);
    HTTP_Headers_Delete(l->requestHeaders);
    l->requestHeaders = nullptr;
    // Still set only when the loader is deleted without the delegate's shutdown answer having been
    // handled.
    if (l->http) ooc_send0(std::exchange(l->http, nullptr), OOC_DELETE);
    os_block_dealloc(l->consentRequest);
    l->consentRequest = nullptr;
    return ooc_send_super(&java_loader_delegate_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {JAVA_LOADER_INIT, Init},
    {JAVA_LOADER_OPEN, OpenEvent},
    {JAVA_LOADER_CLOSE, Close},
    {JAVA_LOADER_CANCEL, Cancel},
    {JAVA_LOADER_SET_METHOD, SetMethod},
    {JAVA_LOADER_WRITE, Write},
    {JAVA_LOADER_TAKE_BODY, TakeBody},
    {JAVA_LOADER_ADD_HEADER, AddHeader},
    {JAVA_LOADER_GET_STATUS, GetStatus},
    {JAVA_LOADER_GET_STATUS_TEXT, GetStatusText},
    {JAVA_LOADER_FIRST_HEADER, FirstHeader},
    {JAVA_LOADER_NEXT_HEADER, NextHeader},
    {JAVA_QUERY_REPORT, QueryAnswer},
    {PM_HTTPDELEGATE_SHUTDOWN_RESP, ShutdownResp},
    {PM_HTTPDELEGATE_LOAD_ACK, Ignored},
    {PM_HTTPDELEGATE_LOAD_RESP, LoadResp},
    {PM_HTTPDELEGATE_BEARER_STATUS, Ignored},
    {PM_HTTPDELEGATE_CANCELALL_RESP, CancelDone},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_NOTIFIED, Notified},
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {0, nullptr},
};

}  // namespace

// 22 is the number of kEvents entries without the closing empty one and has to change with the
// table.
const OocClass java_loader_delegate_Class = {&java_loader_delegate_Class, &PanelApp_Class, kEvents, 22, sizeof(Loader),
                                             "java_loader_delegate"};

void* java_loader_delegate_Create(void* owner) {
    if (g_exists) return nullptr;
    auto* l = java_deleg_alloc<Loader>(owner);
    if (!l) return nullptr;
    // Set before the construction, so that a second Create during it is refused as well.
    g_exists = true;
    g_instance = l;
    ooc_new(&java_loader_delegate_Class, l, 0, 0);
    return l;
}

bool java_loader_delegate_exists() { return g_exists; }

void* java_loader_consent_query() { return g_exists && g_instance ? g_instance->consentQuery : nullptr; }

const char* java_loader_status_text(std::uint32_t status, const char* text) {
    // An empty text counts as none: status 404 with an empty reason gives "Not Found".
    return text && text[0] ? text : java_loader_reason_phrase(status);
}

void java_loader_response_free(JavaLoaderResponse* response) {
    if (!response) return;
    // The parts go before the block that points to them. An owner that has taken the body must
    // have set the field to null, or the body would be freed here too.
    HTTP_Mem_Free(&response->url);
    HTTP_Mem_Free(&response->body);
    HTTP_Mem_Free(&response);
}

const char* java_loader_reason_phrase(std::uint32_t status) {
    for (const ReasonPhrase* p = java_loader_reason_phrases; p->text; ++p)
        if (p->status == status) return p->text;
    return "Unknown Response";
}

void java_loader_java_hooks_set(const JavaLoaderJavaHooks& hooks) { g_hooks = hooks; }

void java_loader_header_read(const HTTP_Buffer* line, char* name, char* value, std::uint32_t n) {
    if (!name || !value) return;
    name[0] = 0;
    value[0] = 0;
    if (!line) return;
    if (char* text = HTTP_Header_GetName(line)) {
        // At most n characters, so the closing 0 lands at index n at the latest; hence the n + 1
        // bytes of each buffer.
        const std::size_t k = std::min<std::size_t>(std::strlen(text), n);
        std::memcpy(name, text, k);
        name[k] = 0;
        HTTP_Str_Free(&text);
    }
    HTTP_Buffer* v = HTTP_Header_GetValueBuffer(line);
    // A line without a value leaves the name filled in and the value empty.
    if (!v) return;
    std::size_t used = 0;
    const std::uint16_t items = HTTP_Header_CountValues(v, ',');
    for (std::uint16_t i = 0; i < items && used < n; ++i) {
        char* item = HTTP_Header_GetNthValue(v, i, ',');
        if (!item) break;
        // Each item gets the room that is left. With n = 8, "gzip,deflate" gives 4 characters and
        // then 4 of the 7, so "gzipdefl"; the loop then ends because used has reached n.
        const std::size_t k = std::min<std::size_t>(std::strlen(item), n - used);
        std::memcpy(value + used, item, k);
        used += k;
        HTTP_Str_Free(&item);
    }
    value[used] = 0;
    HTTP_Buffer_Delete(v);
}
