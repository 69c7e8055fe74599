/*
 * Carries HTTP loads for the Java connection natives, one at a time per loader, over an HTTP
 * delegate. Events first collect the method, properties and body; Load turns them into a load
 * record and sends it. Responded checks that the answer belongs to the current load, keeps its
 * status, headers and body for the natives to fetch, and wakes them. Closing takes two steps:
 * Close asks the HTTP delegate to shut down, and the delegate's reply frees both objects.
 */
#include "JavaLoaderDelegate.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "conn_natives.h"
#include "http_delegate.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_str.h"

namespace {

constexpr std::uint32_t kGet = 0, kPost = 1, kHead = 2;
constexpr std::uint8_t kReload = 3;
constexpr std::size_t kViewLimit = 256;  // the latest requests kept for the test view  // every load goes to the server, none is served from the cache

struct Header {
    std::string name, value;
};

// The strings and vectors need their constructors and destructors run, so this sits behind a
// pointer and is handled with new and delete, apart from the JavaLoader block.
struct LoaderState {
    HTTPLoaderDelegate* http = nullptr;
    bool closing = false;
    // The request being prepared.
    std::uint32_t method = kGet;
    // Kept in the order given and without merging: a name set twice is sent as two header lines.
    std::vector<Header> properties;
    std::vector<std::uint8_t> body;
    // The load under way and its response.
    SimWord handle = 0;
    // True from the sending of a load until its answer or a close. An answer that arrives while it
    // is false is dropped.
    bool loading = false;
    // Status, message and headers are given out only while this is true; before that the natives
    // read 0.
    bool responded = false;
    std::uint32_t status = 0;
    std::string reason;
    std::vector<Header> headers;
    std::size_t next_header = 0;
    // An HTTP_Mem block owned by the loader until JAVA_LOADER_TAKE_BODY hands it over.
    std::uint8_t* response_body = nullptr;
    std::uint32_t response_size = 0;
};

struct JavaLoader {
    const OocClass* cls;
    LoaderState* s;
};

std::mutex g_view_lock;
std::vector<JavaLoaderRequestView> g_requests;
int g_alive = 0;
// Shared by all loaders and raised before use, so the first load gets 0x4A01.
SimWord g_next_handle = 0x4A00;

// Fills in when the server sent no reason text; a status not listed gets an empty message.
const char* StandardText(std::uint32_t status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "";
    }
}

// A WSP status byte (0x10 to 0x65) as the HTTP status it stands for.
std::uint32_t HttpStatus(std::uint32_t s) {
    if (s >= 100) return s;
    if (s >= 0x10 && s <= 0x11) return 100 + (s - 0x10);
    if (s >= 0x20 && s <= 0x26) return 200 + (s - 0x20);
    if (s >= 0x30 && s <= 0x37) return 300 + (s - 0x30);
    // For example 0x44 gives 400 + (0x44 - 0x40) = 404.
    if (s >= 0x40 && s <= 0x51) return 400 + (s - 0x40);
    if (s >= 0x60 && s <= 0x65) return 500 + (s - 0x60);
    // A byte between the ranges, such as 0x27, stands for no status; Responded treats the 0 as a
    // failed load.
    return 0;
}

// Clears the response only and leaves the request being prepared untouched, since Load calls this
// before it reads that request. Close and Free may both come here for one loader, which relies on
// HTTP_Mem_Free clearing the pointer it is given.
void ResponseForget(LoaderState& s) {
    HTTP_Mem_Free(&s.response_body);
    s.response_size = 0;
    s.responded = false;
    s.status = 0;
    s.reason.clear();
    s.headers.clear();
    s.next_header = 0;
}

HTTP_Buffer* Line(const std::string& text) {
    const auto n = static_cast<std::uint32_t>(text.size());
    // Empty text still asks for one byte, so a null here means that memory ran out. No ending zero
    // is stored; the length goes with the buffer.
    void* copy = HTTP_Mem_Alloc(n ? n : 1);
    if (!copy) return nullptr;
    if (n) std::memcpy(copy, text.data(), n);
    return HTTP_Buffer_New(copy, n, 1);
}

// The URL in 8 bits: characters beyond ASCII percent-encoded as UTF-8;
// cut at '#'.
std::string Narrow(const std::uint16_t* url) {
    std::string out;
    static const char kHex[] = "0123456789ABCDEF";
    const auto escape = [&out](unsigned b) {
        out.push_back('%');
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    };
    for (const std::uint16_t* p = url; *p; ++p) {
        const unsigned c = *p;
        if (c == '#') break;
        // A '%' lies in this range and passes unchanged, so a URL that is already encoded is not
        // encoded twice. Spaces, control characters and 0x7F are escaped below.
        if (c > 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x80) {
            escape(c);
        } else if (c < 0x800) {
            // For example 0xE9 gives 0xC3 and 0xA9, written as "%C3%A9".
            escape(0xC0 | c >> 6);
            escape(0x80 | (c & 0x3F));
        } else {
            // For example 0x20AC gives 0xE2, 0x82 and 0xAC, written as "%E2%82%AC".
            escape(0xE0 | c >> 12);
            escape(0x80 | (c >> 6 & 0x3F));
            escape(0x80 | (c & 0x3F));
        }
    }
    return out;
}

OocWord Load(JavaLoader* o, std::uint16_t* url) {
    LoaderState& s = *o->s;
    const std::string narrow = url ? Narrow(url) : std::string();
    // The loader owns the URL block it was sent, so it is freed here, ahead of the first early
    // return.
    HTTP_Mem_Free(&url);
    // A refusal at this point keeps both the prepared request and the previous response.
    if (narrow.empty() || !s.http || s.closing) return 0;
    ResponseForget(s);
    HTTP_Delegate_LoadRecord r{};
    r.url = HTTP_Str_Dup(narrow.c_str());
    r.method = s.method;
    r.headers = HTTP_List_New();
    r.loadType = kReload;
    JavaLoaderRequestView view{narrow, s.method == kPost ? "POST" : s.method == kHead ? "HEAD" : "GET", {}, {}};
    for (const Header& h : s.properties) {
        const std::string line = h.name + ": " + h.value;
        view.headers.push_back(line);
        if (HTTP_Buffer* b = r.headers ? Line(line) : nullptr) {
            // The list owns the buffer only when the call returns 1; otherwise it is still ours to
            // delete.
            if (HTTP_Headers_Add(r.headers, b) != 1) HTTP_Buffer_Delete(b);
        }
    }
    if (!s.body.empty()) {
        r.body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(s.body.size())));
        if (r.body) {
            std::memcpy(r.body, s.body.data(), s.body.size());
            r.bodyLength = static_cast<std::uint32_t>(s.body.size());
        }
        view.body.assign(s.body.begin(), s.body.end());
    }
    // A null body is an error only if there was something to send. The prepared request survives
    // this exit, because it is cleared further down.
    if (!r.url || !r.headers || (!s.body.empty() && !r.body)) {
        HTTP_Mem_Free(&r.url);
        HTTP_Headers_Delete(r.headers);
        HTTP_Mem_Free(&r.body);
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(g_view_lock);
        // At 256 entries the oldest one goes, so the view holds the latest requests in order.
        if (g_requests.size() >= kViewLimit) g_requests.erase(g_requests.begin());
        g_requests.push_back(std::move(view));
    }
    // A load uses up what was prepared: the next one starts as a GET without properties or body.
    s.method = kGet;
    s.properties.clear();
    s.body.clear();
    // The handle and the flag are set before the send, so that Responded accepts an answer even if
    // it arrives during the send.
    s.handle = ++g_next_handle;
    s.loading = true;
    std::uint32_t load_id = 0;
    ooc_send(s.http, PM_HTTPDELEGATE_LOAD, ooc_ptr(&r), s.handle, ooc_ptr(&load_id));
    // What the delegate did not take over stays ours.
    HTTP_Mem_Free(&r.url);
    // Relies on the delegate clearing the fields of r that it takes over; those still set are
    // freed here.
    HTTP_Headers_Delete(r.headers);
    HTTP_Mem_Free(&r.body);
    return 1;
}

// Owns r and frees it on every path. With 0x4A02 as the current handle, a late answer for 0x4A01
// is freed and the current load goes on waiting; after a close the cleared loading flag has the
// same effect.
void Responded(JavaLoader* o, HTTP_Delegate_Response* r, SimWord handle) {
    LoaderState& s = *o->s;
    if (!s.loading || handle != s.handle) {
        http_delegate_response_free(r);
        return;
    }
    s.loading = false;
    const std::uint32_t status = r ? HttpStatus(r->httpStatus) : 0;
    if (!r || status == 0) {
        http_delegate_response_free(r);
        // The error is set before the wake, so a woken native finds it. As responded stays false,
        // the status still reads as 0.
        java_conn_error_set();
        java_conn_wake();
        return;
    }
    s.status = status;
    s.reason = r->reason && r->reason[0] ? r->reason : StandardText(status);
    for (HTTP_ListNode* n = r->headers ? HTTP_List_Head(r->headers) : nullptr; n; n = n->next) {
        const auto* line = static_cast<const HTTP_Buffer*>(n->item);
        if (!line || !line->data) continue;
        const std::string text(reinterpret_cast<const char*>(line->data), line->length);
        const std::size_t colon = text.find(':');
        Header h;
        // Without a colon, find returns npos and the whole line becomes the name, with an empty
        // value.
        h.name = text.substr(0, colon);
        if (colon != std::string::npos) {
            std::size_t v = colon + 1;
            while (v < text.size() && (text[v] == ' ' || text[v] == '\t')) ++v;
            // From "Content-Type: text/html" this takes "text/html". If only blanks follow the
            // colon, v equals the size and substr gives an empty string.
            h.value = text.substr(v);
        }
        while (!h.value.empty() && (h.value.back() == '\r' || h.value.back() == '\n')) h.value.pop_back();
        // A line that starts with a colon has no name and is skipped. Repeated names stay separate
        // entries.
        if (!h.name.empty()) s.headers.push_back(std::move(h));
    }
    s.response_body = r->body;
    s.response_size = r->body ? r->bodyLength : 0;
    // The body now belongs to the loader; without this, freeing r would free it too.
    r->body = nullptr;
    http_delegate_response_free(r);
    // Set once everything is stored and before the wake, so a woken native can read the whole
    // response.
    s.responded = true;
    java_conn_wake();
}

// Copies one header into the natives' blocks.
OocWord GiveHeader(LoaderState& s, bool first, char* name, char* value, OocWord limit) {
    if (!s.responded || !name || !value) return 0;
    // The limit counts characters without the ending zero, which can land at index max, so each
    // block needs max + 1 bytes. Longer text is cut.
    const std::size_t max = std::min<std::size_t>(limit, JAVA_LOADER_HEADER_LIMIT);
    // Asking for the first header rewinds, so the list can be walked again from its start.
    if (first) s.next_header = 0;
    if (s.next_header >= s.headers.size()) {
        // Past the end, "next" returns 0 to stop the walk. "First" with an empty list succeeds
        // with two empty strings.
        if (!first) return 0;
        name[0] = 0;
        value[0] = 0;
        return 1;  // a response without headers
    }
    const Header& h = s.headers[s.next_header++];
    const std::size_t n = std::min(h.name.size(), max), v = std::min(h.value.size(), max);
    std::memcpy(name, h.name.data(), n);
    name[n] = 0;
    std::memcpy(value, h.value.data(), v);
    value[v] = 0;
    return 1;
}

void Free(JavaLoader* o) {
    // s is null when Create could not allocate the state. It is set back to null before the delete
    // event, so Handle ignores anything that still arrives.
    if (o->s) {
        ResponseForget(*o->s);
        delete o->s;
        o->s = nullptr;
    }
    ooc_send0(o, OOC_DELETE);
}

void Close(JavaLoader* o) {
    LoaderState& s = *o->s;
    // A second close does nothing, so the shut-down is requested once.
    if (s.closing) return;
    s.closing = true;
    // An answer still on its way is now dropped by Responded.
    s.loading = false;
    ResponseForget(s);
    // The HTTP delegate answers its shut-down; both go then.
    if (s.http) ooc_send0(s.http, PM_HTTPDELEGATE_SHUTDOWN);
    else Free(o);
}

OocWord Handle(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* o = static_cast<JavaLoader*>(obj);
    if (!o->s) return 0;
    LoaderState& s = *o->s;
    switch (id) {
        case JAVA_LOADER_OPEN: return s.http && !s.closing ? 1 : 0;
        case JAVA_LOADER_LOAD: return Load(o, ooc_as<std::uint16_t>(a1));
        case JAVA_LOADER_CLOSE: Close(o); return 0;
        case JAVA_LOADER_METHOD: {
            const char* m = ooc_as<const char>(a1);
            // The match is exact, upper case included; null or another name, such as "PUT",
            // selects GET.
            s.method = m && std::strcmp(m, "POST") == 0 ? kPost : m && std::strcmp(m, "HEAD") == 0 ? kHead : kGet;
            return 0;
        }
        case JAVA_LOADER_WRITE: {
            const auto* data = ooc_as<const std::uint8_t>(a1);
            // Writes add up: two calls of 10 bytes make one body of 20.
            if (data && a2) s.body.insert(s.body.end(), data, data + a2);
            return 0;
        }
        case JAVA_LOADER_TAKE_BODY: {
            auto** data = ooc_as<std::uint8_t*>(a1);
            auto* size = ooc_as<std::uint32_t>(a2);
            // The caller takes over the block and has to free it. A second take gets null and size
            // 0.
            if (data) *data = std::exchange(s.response_body, nullptr);
            if (size) *size = std::exchange(s.response_size, 0);
            return 0;
        }
        case JAVA_LOADER_PROPERTY: {
            const char* name = ooc_as<const char>(a1);
            const char* value = ooc_as<const char>(a2);
            if (name && value) s.properties.push_back({name, value});
            return 0;
        }
        case JAVA_LOADER_STATUS: return s.responded ? s.status : 0;
        // Points into the loader's own string, so it holds only until the next load or close
        // forgets the response.
        case JAVA_LOADER_MESSAGE: return s.responded ? ooc_ptr(s.reason.c_str()) : 0;
        case JAVA_LOADER_FIRST_HEADER:
        case JAVA_LOADER_NEXT_HEADER:
            return GiveHeader(s, id == JAVA_LOADER_FIRST_HEADER, ooc_as<char>(a1), ooc_as<char>(a2), a3);
        // From the HTTP delegate.
        case PM_HTTPDELEGATE_LOAD_RESP: Responded(o, ooc_as<HTTP_Delegate_Response>(a1), a2); return 0;
        case PM_HTTPDELEGATE_SHUTDOWN_RESP:
            // The pointer is cleared before the delete, so later loads are refused and nothing
            // more is sent to the old delegate.
            if (s.http) ooc_send0(std::exchange(s.http, nullptr), OOC_DELETE);
            // If no close was asked for, the loader stays; a later Close finds no delegate and
            // frees it directly.
            if (s.closing) Free(o);
            return 0;
        default: return 0;
    }
}

OocWord Finalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Balances the count raised in Create, including when Create fails after allocating the object
    // and ends it through Free.
    --g_alive;
    return ooc_send_super(ooc_class_of(obj), obj, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{OOC_FINALIZE, Finalize}, {OOC_DEFAULT, Handle}, {0, nullptr}};
const OocClass kJavaLoaderClass = {&kJavaLoaderClass, &Object_Class, kEvents, 2, sizeof(JavaLoader),
                                   "java_loader_delegate"};

}  // namespace

void* java_loader_delegate_Create() {
    auto* o = static_cast<JavaLoader*>(ooc_new(&kJavaLoaderClass, nullptr, 0, 0));
    if (!o) return nullptr;
    ++g_alive;
    o->s = new (std::nothrow) LoaderState;
    auto* settings = static_cast<HTTP_Delegate_ClientSettings*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_ClientSettings)));
    if (o->s && settings) {
        *settings = HTTP_Delegate_ClientSettings{};
        settings->wordB = 255;
        // The loader is passed as the owner, so the delegate's replies arrive in Handle.
        o->s->http = http_delegate_new(o, settings);  // takes the settings over
        settings = nullptr;
    }
    // Frees the settings only when the state could not be allocated and they were never handed
    // over.
    HTTP_Mem_Free(&settings);
    if (!o->s || !o->s->http) {
        Free(o);
        return nullptr;
    }
    return o;
}

std::vector<JavaLoaderRequestView> JavaLoaderRequestsForTest() {
    std::lock_guard<std::mutex> lock(g_view_lock);
    return g_requests;
}

void JavaLoaderResetForTest() {
    std::lock_guard<std::mutex> lock(g_view_lock);
    // Only the request view is emptied; the handle counter and the count of living loaders carry
    // on.
    g_requests.clear();
}

int JavaLoaderDelegatesForTest() { return g_alive; }
