#include "http_filters.h"

#include <cstring>

#include "SimDevice.h"
#include "ssl_srv_msgs.h"
#include "http_auth.h"
#include "http_cert_host.h"
#include "http_nif.h"
#include "http_cache_mgr.h"
#include "http_cookie_mgr.h"
#include "http_core.h"
#include "http_core_ctx.h"
#include "http_header_fields.h"
#include "http_list.h"
#include "http_resp_parser.h"
#include "http_mem.h"
#include "http_str.h"
#include "http_trace.h"
#include "http_trans.h"
#include "http_url.h"

namespace {

std::uint8_t g_cacheOff = 0;
std::uint8_t g_cookiesOff = 0;

struct CachePrivate {
    std::uint32_t state;  // 0 look up, 1 serving from the cache, 2 not from the cache
    std::uint8_t stored;
    HttpCoreTrans* trans;
};
struct CookiePrivate {
    std::uint8_t added;
};
struct RedirectPrivate {
    std::uint32_t count;
    std::uint32_t lastStatus;
    std::uint8_t redirected;
    std::uint8_t confirmation;  // 0 none, 1 confirmed, 255 asked
    std::uint8_t useProxyDone;
    std::uint8_t waiting;
};
struct ConnectionPrivate {
    std::uint8_t interactionPending;
    std::uint8_t certificateChecked;
    std::uint8_t headersBuilt;
};
static_assert(sizeof(CachePrivate) <= sizeof(HttpFilterNode::data));
static_assert(sizeof(RedirectPrivate) <= sizeof(HttpFilterNode::data));
static_assert(sizeof(HTTP_Auth_FilterData) <= sizeof(HttpFilterNode::data));

template <class T>
T* Private(HttpFilterNode* node) {
    return reinterpret_cast<T*>(node->data);
}

HttpFilterNode* CommonCreate(std::uint32_t) {
    auto* n = static_cast<HttpFilterNode*>(HTTP_Mem_Alloc(sizeof(HttpFilterNode)));
    if (n) std::memset(static_cast<void*>(n), 0, sizeof *n);
    return n;
}
void CommonDestroy(HttpFilterNode* node) { HTTP_Mem_Free(&node); }
void CommonMarkDone(HttpFilterNode* node) { node->done = 1; }
void ResetDoneOnly(HttpFilterNode* node) { node->done = 0; }

// ---- Cache ----

void CacheDestroy(HttpFilterNode* node) {
    auto* p = Private<CachePrivate>(node);
    if (p->trans) {
        HTTP_CacheMgr* m = HTTP_CacheMgr_Get();
        HTTP_CacheMgr_Lock(m);
        if (p->state == 1) {
            HTTP_CacheMgr_ReadDone(m, p->trans);
        } else if (p->stored) {
            HTTP_CacheMgr_Complete(m, p->trans, 0);
        }
        HTTP_CacheMgr_Unlock(m);
    }
    CommonDestroy(node);
}

std::uint32_t CacheRequest(HttpFilterNode* node, HttpCoreTrans* t, int* out) {
    if (g_cacheOff) return HTTP_STATUS_OK;
    auto* p = Private<CachePrivate>(node);
    HTTP_CacheMgr* m = HTTP_CacheMgr_Get();
    HTTP_CacheMgr_Lock(m);
    std::uint32_t status = HTTP_STATUS_OK;
    if (p->state == 1) {
        HTTP_Debug_Log("Cache-Debug", "Resource chunk requested");
        HTTP_Buffer* chunk = nullptr;
        std::uint8_t done = 0;
        status = HTTP_CacheMgr_ReadChunk(m, t, &chunk, &done);
        if (status == HTTP_STATUS_OK) {
            HTTP_Mem_Free(&t->responseBody);
            t->responseLength = 0;
            if (chunk) {
                t->responseBody = chunk->data;
                t->responseLength = chunk->length;
                chunk->data = nullptr;
                HTTP_Buffer_Delete(chunk);
            }
            *out = HTTP_DISP_CACHE;
            if (done) {
                HTTP_CacheMgr_ReadDone(m, t);
                HTTP_Debug_Log("Cache-Debug", "Resouce request completed");
                t->responseComplete = 1;
                p->trans = nullptr;
            }
        }
    } else if (p->state == 0) {
        p->trans = t;
        // The host's cache switch off: the request goes to the network.
        if (SimCacheIsEnabled()) {
            const char* url = HTTP_Core_Trans_GetUrl(t);
            HTTP_Debug_Log2("Cache-Debug", "+++ Resouce requested, ", url);
            HTTP_List* stored = nullptr;
            if (!t->clientHeaders) t->clientHeaders = HTTP_List_New();
            const std::uint32_t r = HTTP_CacheMgr_Lookup(m, t, url, t->method, t->clientHeaders,
                                                         t->options ? t->options->cacheMode : 0, &stored);
            if (r == HTTP_CACHE_LOOKUP_FOUND) {
                HTTP_Debug_Log2("Cache-Debug", "Resource found in cache, ", url);
                *out = HTTP_DISP_CACHE;
                HTTP_Core_Trans_ResetResponse(t);
                t->headReceived = 1;
                t->statusCode = 200;
                t->reason = HTTP_Str_Dup("OK");
                t->fromCache = 1;
                t->head.status = 200;
                t->head.method = t->method;
                t->head.headers = stored;
                t->head.url = HTTP_Str_Dup(url);
                t->dataSeen = 1;
                HTTP_Core_Trans_FinishFilters(t, HTTP_FILTERS_BUT_CACHE);
                p->state = 1;
            } else if (r == HTTP_CACHE_LOOKUP_VALIDATE) {
                HTTP_Debug_Log("Cache-Debug", "Resource must be validated");
                p->state = 2;
            } else if (r == HTTP_CACHE_LOOKUP_RELOAD) {
                HTTP_Headers_AddCacheDirective(t->clientHeaders, 0, nullptr, -1);
                HTTP_Headers_AddCacheDirective(t->clientHeaders, 2, nullptr, 0);
                p->state = 2;
            } else {
                HTTP_Debug_Log("Cache-Debug", "No useable resource found in cache");
                p->state = 2;
            }
            if (stored && r != HTTP_CACHE_LOOKUP_FOUND) HTTP_Headers_Delete(stored);
        }
    }
    HTTP_CacheMgr_Unlock(m);
    return status;
}

std::uint32_t CacheResponse(HttpFilterNode* node, HttpCoreTrans* t, int* out) {
    if (g_cacheOff) return HTTP_STATUS_OK;
    auto* p = Private<CachePrivate>(node);
    HTTP_CacheMgr* m = HTTP_CacheMgr_Get();
    HTTP_CacheMgr_Lock(m);
    std::uint32_t status = HTTP_STATUS_OK;
    bool end = false;
    if (!p->stored) {
        p->trans = t;
        const char* url = HTTP_Core_Trans_GetUrl(t);
        std::uint32_t r = 8;
        if (url && t->responseHeaders) {
            r = HTTP_CacheMgr_ResourceArrived(m, t, t->statusCode, url, t->method, t->responseHeaders, t->reason);
        }
        if (r == HTTP_STATUS_OK) {
            p->stored = 1;
        } else {
            end = true;
            const std::uint32_t code = t->statusCode;
            if (code == 200 || code == 404) {
                node->done = 1;
            } else if ((code >= 300 && code <= 303) || (code >= 305 && code <= 307) || code == 401) {
                *p = CachePrivate{};
            } else if (code == 304) {
                HTTP_Core_Trans_ResetResponse(t);
                if (t->options) t->options->cacheMode = HTTP_CACHE_PREFER;
                *out = HTTP_DISP_SEND_AGAIN;
                *p = CachePrivate{};
                HTTP_Debug_Log("Cache-Debug", "The cached resource is valid, will re-request it from cache");
            }
            if (r != 8 && r != HTTP_STATUS_OK) status = r;
        }
    }
    if (!end) {
        // A resource the cache cannot keep (too big, storage full) is not
        // stored; the manager has dropped its entry and the load goes on.
        std::uint32_t r = HTTP_STATUS_OK;
        if (t->responseBody && t->responseLength) {
            HTTP_Buffer chunk{t->responseBody, t->responseLength, 0};
            r = HTTP_CacheMgr_AddChunk(m, t, &chunk);
        }
        if (r == HTTP_STATUS_OK && t->responseComplete) r = HTTP_CacheMgr_Complete(m, t, t->status);
        if (r != HTTP_STATUS_OK) {
            HTTP_Debug_LogError("Cache-Debug", r, "The resource is not stored");
            node->done = 1;
        }
        if (r != HTTP_STATUS_OK || t->responseComplete) p->trans = nullptr;
    }
    HTTP_CacheMgr_Unlock(m);
    return status;
}

// ---- Cookies ----

void CookieReset(HttpFilterNode* node) {
    node->done = 0;
    Private<CookiePrivate>(node)->added = 0;
}

std::uint32_t CookieRequest(HttpFilterNode* node, HttpCoreTrans* t, int*) {
    auto* p = Private<CookiePrivate>(node);
    if (g_cookiesOff || p->added) return HTTP_STATUS_OK;
    HTTP_CookieMgr* m = HTTP_CookieMgr_Get();
    HTTP_CookieMgr_Lock(m);
    const char* url = HTTP_Core_Trans_GetUrl(t);
    HTTP_Debug_Log2("Cookie-Debug", "+++ Outgoing Url: ", url);
    if (!t->clientHeaders) t->clientHeaders = HTTP_List_New();
    const std::uint32_t status =
        t->clientHeaders ? HTTP_CookieMgr_AddRequestCookies(m, url, t->clientHeaders) : HTTP_STATUS_NO_MEMORY;
    HTTP_CookieMgr_Unlock(m);
    p->added = 1;
    return status;
}

std::uint32_t CookieResponse(HttpFilterNode* node, HttpCoreTrans* t, int*) {
    if (g_cookiesOff) return HTTP_STATUS_OK;
    HTTP_CookieMgr* m = HTTP_CookieMgr_Get();
    HTTP_CookieMgr_Lock(m);
    const char* url = HTTP_Core_Trans_GetUrl(t);
    HTTP_Debug_Log2("Cookie-Debug", "--- Incoming Url: ", url);
    const std::uint32_t status = HTTP_CookieMgr_TakeResponseCookies(m, url, t->responseHeaders);
    HTTP_CookieMgr_Unlock(m);
    node->done = 1;
    return status;
}

// ---- Body framing ----

std::uint32_t BodyRequest(HttpFilterNode* node, HttpCoreTrans* t, int*) {
    if (!t->requestHeaders) {
        t->requestHeaders = HTTP_List_New();
        if (!t->requestHeaders) return HTTP_STATUS_NO_MEMORY;
    }
    if (t->options && t->options->chunkedUpload) {
        if (t->parts & 2) {
            char size[16];
            HTTP_Str_FromInt(t->bodyLength, size, 16);
            HTTP_Str_ToLower(size);
            const std::uint32_t sizeLength = static_cast<std::uint32_t>(std::strlen(size));
            const std::uint32_t tail = t->completeRequest ? 5 : 0;
            const std::uint32_t n = sizeLength + 2 + t->bodyLength + 2 + tail;
            auto* b = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(n));
            if (!b) return HTTP_STATUS_NO_MEMORY;
            std::uint8_t* w = b;
            std::memcpy(w, size, sizeLength);
            w += sizeLength;
            std::memcpy(w, "\r\n", 2);
            w += 2;
            if (t->bodyLength) std::memcpy(w, t->body, t->bodyLength);
            w += t->bodyLength;
            std::memcpy(w, "\r\n", 2);
            w += 2;
            if (tail) std::memcpy(w, "0\r\n\r\n", 5);
            HTTP_Mem_Free(&t->body);
            t->body = b;
            t->bodyLength = n;
        } else if (HTTP_Headers_AddField(t->requestHeaders, "Transfer-Encoding", "chunked", nullptr) !=
                   HTTP_STATUS_OK) {
            return HTTP_STATUS_NO_MEMORY;
        }
    } else if (t->body && (t->parts & 2)) {
        if (HTTP_Headers_SetContentLength(t->requestHeaders, t->bodyLength) != HTTP_STATUS_OK) {
            return HTTP_STATUS_NO_MEMORY;
        }
    }
    node->done = 1;
    return HTTP_STATUS_OK;
}

// ---- Authentication (its own functions over a view of the transaction) ----

HTTP_Auth_Trans AuthView(HttpCoreTrans* t) {
    HTTP_Auth_Trans v{};
    v.url = HTTP_Core_Trans_GetUrl(t);
    if (t->proxyUse == HTTP_PROXY_FIRST || t->proxyUse == HTTP_PROXY_SECOND) {
        const HttpCoreCtxSettings* s = HTTP_Core_Ctx_GetSettings(HTTP_Core_Ctx_Find(t->ctxId));
        if (s) {
            const bool first = t->proxyUse == HTTP_PROXY_FIRST;
            v.proxyHost = first ? s->proxyHost1 : s->proxyHost2;
            v.proxyPort = first ? s->proxyPort1 : s->proxyPort2;
        }
    }
    v.requestHeaders = t->requestHeaders;
    v.statusCode = t->statusCode;
    v.responseComplete = t->headReceived && t->responseComplete;
    v.responseHeaders = t->responseHeaders;
    // The user's answer to a credentials question goes to the filter.
    if (t->interactionAnswer && t->interactionKind == 0 && t->interactionRecord) {
        v.interaction = t->interactionRecord;
        t->interactionRecord = nullptr;
        t->interactionAnswer = 0;
    }
    return v;
}

void AuthApply(HttpCoreTrans* t, HTTP_Auth_Trans& v) {
    if (v.interaction) {
        HTTP_Core_InteractionRecord_Free(t->interactionKind, t->interactionAnswer, &t->interactionRecord);
        t->interactionRecord = v.interaction;
        t->interactionKind = static_cast<std::uint8_t>(v.interactionKind);
        t->interactionAnswer = 0;
    }
    if (v.resetResponse) HTTP_Core_Trans_ResetResponse(t);
}

std::uint32_t AuthRequest(HttpFilterNode* node, HttpCoreTrans* t, int* out) {
    if (!t->requestHeaders) t->requestHeaders = HTTP_List_New();
    if (!t->requestHeaders) return HTTP_STATUS_NO_MEMORY;
    HTTP_Auth_Trans v = AuthView(t);
    std::uint32_t o = 0;
    const std::uint32_t s = HTTP_Auth_Request(Private<HTTP_Auth_FilterData>(node), &v, &o);
    AuthApply(t, v);
    *out = static_cast<int>(o);
    return s;
}
std::uint32_t AuthResponse(HttpFilterNode* node, HttpCoreTrans* t, int* out) {
    HTTP_Auth_Trans v = AuthView(t);
    std::uint32_t o = 0;
    const std::uint32_t s = HTTP_Auth_Response(Private<HTTP_Auth_FilterData>(node), &v, &o);
    AuthApply(t, v);
    *out = static_cast<int>(o);
    return s;
}
void AuthReset(HttpFilterNode* node) {
    node->done = 0;
    HTTP_Auth_Reset(Private<HTTP_Auth_FilterData>(node));
}
void AuthDestroy(HttpFilterNode* node) {
    HTTP_Auth_Free(Private<HTTP_Auth_FilterData>(node));
    CommonDestroy(node);
}

// ---- Redirects ----

std::uint32_t RedirectRequest(HttpFilterNode*, HttpCoreTrans* t, int*) {
    if (t->acknowledged) return HTTP_STATUS_OK;
    char* target = nullptr;
    const std::uint32_t r = HTTP_Core_Ctx_FindPermanentRedirect(HTTP_Core_Ctx_Find(t->ctxId), t->url, &target);
    if (r == HTTP_STATUS_OK && target) {
        HTTP_Str_Free(&t->effectiveUrl);
        t->effectiveUrl = target;
        // The connection target follows the new URL.
        HTTP_Core_Trans_SetConnectTarget(t);
    }
    return r == HTTP_STATUS_NO_MEMORY ? r : HTTP_STATUS_OK;
}

void DropEffectiveUrl(HttpCoreTrans* t) { HTTP_Str_Free(&t->effectiveUrl); }

std::uint32_t RedirectResponse(HttpFilterNode* node, HttpCoreTrans* t, int* out) {
    auto* p = Private<RedirectPrivate>(node);
    std::uint32_t code = t->statusCode;
    p->lastStatus = code;
    bool answered = false;
    if (p->waiting) {
        const auto* answer = static_cast<const std::uint8_t*>(t->interactionRecord);
        if (answer && answer[0]) p->confirmation = 1;
        HTTP_Mem_Free(&t->interactionRecord);
        p->waiting = 0;
        answered = true;
    }
    auto finish = [&](std::uint32_t result) {
        if (result == HTTP_STATUS_OK && *out == 0 && p->redirected) node->done = 1;
        return result;
    };
    if (code == 200) {
        if (p->redirected) p->redirected = 0;
        node->done = 1;
        return HTTP_STATUS_OK;
    }
    if (code == 100 || code == 101) return HTTP_STATUS_OK;
    if (code < 300 || code > 399) {
        DropEffectiveUrl(t);
        return finish(HTTP_STATUS_OK);
    }
    if (code > 307) code = 300;
    if (!(t->headReceived && t->responseComplete)) {
        *out = HTTP_DISP_READ_ON;
        return HTTP_STATUS_OK;
    }
    char* target = nullptr;
    if (!answered) {
        if (++p->count >= 6) return HTTP_STATUS_TOO_MANY_REDIRECTS;
        char* location = HTTP_Headers_GetFieldValue(t->responseHeaders, "Location");
        if (!location) {
            DropEffectiveUrl(t);
            return finish(HTTP_STATUS_OK);
        }
        const char* loc = location;
        while (*loc == ' ' || *loc == '\t') ++loc;
        HttpUrlParts parts{};
        const bool absolute = HTTP_Url_Parse(loc, &parts) == 1 && parts.host.begin && parts.host.end > parts.host.begin;
        std::uint32_t status = HTTP_STATUS_OK;
        if (absolute) {
            std::uint32_t scheme = HTTP_SCHEME_NONE;
            HTTP_Url_GetSchemeCode(loc, &scheme);
            if (scheme == HTTP_SCHEME_HTTPS) {
                status = HTTP_Url_SetScheme(loc, HTTP_SCHEME_HTTP, &target);
                t->scheme = HTTP_SCHEME_HTTPS;
                const HttpCoreCtxSettings* s = HTTP_Core_Ctx_GetSettings(HTTP_Core_Ctx_Find(t->ctxId));
                if (!s || !s->proxyHost1) t->secure = 1;
            } else if (scheme == HTTP_SCHEME_HTTP) {
                target = HTTP_Str_Dup(loc);
                if (!target) status = HTTP_STATUS_NO_MEMORY;
            } else {
                status = HTTP_STATUS_NOT_LOADABLE;
            }
            if (status == HTTP_STATUS_OK && !parts.path.begin) {
                char* rooted = nullptr;
                status = HTTP_Url_Resolve(target, "/", &rooted);
                HTTP_Str_Free(&target);
                target = rooted;
            }
        } else {
            status = HTTP_Url_Resolve(t->effectiveUrl ? t->effectiveUrl : t->url, loc, &target);
        }
        HTTP_Str_Free(&location);
        if (status != HTTP_STATUS_OK) {
            HTTP_Str_Free(&target);
            return status;
        }
        HTTP_Str_Free(&t->effectiveUrl);
        t->effectiveUrl = target;
    }
    const bool safeMethod = t->method == HTTP_CORE_METHOD_GET || t->method == HTTP_CORE_METHOD_HEAD;
    if ((code == 301 || code == 302 || code == 307) && !safeMethod && p->confirmation != 1) {
        if (!answered) {
            auto* q = static_cast<HttpRedirectQuestion*>(HTTP_Mem_Alloc(sizeof(HttpRedirectQuestion)));
            if (!q) return HTTP_STATUS_NO_MEMORY;
            q->url = HTTP_Str_Dup(t->url);
            q->newUrl = HTTP_Str_Dup(t->effectiveUrl);
            HTTP_Core_InteractionRecord_Free(t->interactionKind, t->interactionAnswer, &t->interactionRecord);
            t->interactionRecord = q;
            t->interactionKind = 1;
            t->interactionAnswer = 0;
            p->confirmation = 255;
            p->waiting = 1;
            *out = HTTP_DISP_ASK_USER;
            return HTTP_STATUS_OK;
        }
        // Not confirmed: the 3xx response itself is delivered.
        DropEffectiveUrl(t);
        p->confirmation = 0;
        p->redirected = 1;
        return finish(HTTP_STATUS_OK);
    }
    switch (code) {
        case 300:
        case 301:
        case 302:
        case 303:
        case 307:
            p->confirmation = 0;
            *out = HTTP_DISP_REDIRECT;
            if (code == 301) {
                const std::uint32_t s = HTTP_Core_Ctx_AddPermanentRedirect(HTTP_Core_Ctx_Find(t->ctxId), t->url,
                                                                           t->effectiveUrl);
                if (s == HTTP_STATUS_NO_MEMORY) return s;
            }
            if (code == 303 && t->method != HTTP_CORE_METHOD_GET) {
                t->method = HTTP_CORE_METHOD_GET;
                // A GET carries no body.
                HTTP_Mem_Free(&t->body);
                t->bodyLength = 0;
            }
            HTTP_Core_Trans_ResetResponse(t);
            break;
        default:
            // 305 is delivered as it stands: a proxy named by the origin
            // server is not followed. 304 and 306 need nothing more.
            DropEffectiveUrl(t);
            break;
    }
    p->redirected = 1;
    return finish(HTTP_STATUS_OK);
}

// ---- Connection ----

void ConnectionReset(HttpFilterNode* node) {
    node->done = 0;
    Private<ConnectionPrivate>(node)->headersBuilt = 0;
}

std::uint32_t AddHeader(HTTP_List* list, const char* name, const char* value) {
    return HTTP_Headers_AddField(list, name, value, nullptr);
}

// "Host" for the URL: the host with ":port" when the URL names another
// port than its scheme's.
std::uint32_t AddHost(HTTP_List* list, const char* url, std::uint32_t scheme) {
    char* host = HTTP_Core_Trans_HostHeader(url, scheme);
    if (!host) return HTTP_STATUS_NOT_LOADABLE;
    const std::uint32_t s = AddHeader(list, "Host", host);
    HTTP_Str_Free(&host);
    return s;
}

std::uint32_t ConnectionHeaders(HttpFilterNode* node, HttpCoreTrans* t);

std::uint32_t ConnectionRequest(HttpFilterNode* node, HttpCoreTrans* t, int* out) {
    auto* p = Private<ConnectionPrivate>(node);
    if (t->head.security && !p->certificateChecked) {
        p->certificateChecked = 1;
        // The TLS layer's certificate names are compared with the host: a
        // match passes; a mismatch asks the user with the certificate's
        // first name, and so does a handshake without a server certificate
        // (empty name).
        char* host = nullptr;
        HTTP_Url_GetHost(HTTP_Core_Trans_GetUrl(t), &host);
        CertObject* cert = SSL_SubBlockCertificate_Get(t->head.security->certificate);
        char* name = nullptr;
        if (cert && host && HTTP_Core_CertificateNamesHost(cert, host, &name)) {
            HTTP_Str_Free(&host);
            HTTP_Str_Free(&name);
            return ConnectionHeaders(node, t);
        }
        auto* q = static_cast<HttpCertificateQuestion*>(HTTP_Mem_Alloc(sizeof(HttpCertificateQuestion)));
        if (!q) {
            HTTP_Str_Free(&host);
            HTTP_Str_Free(&name);
            return HTTP_STATUS_NO_MEMORY;
        }
        q->host = host;
        q->name = name ? name : HTTP_Str_Dup("");
        HTTP_Core_InteractionRecord_Free(t->interactionKind, t->interactionAnswer, &t->interactionRecord);
        t->interactionRecord = q;
        t->interactionKind = 2;
        t->interactionAnswer = 0;
        p->interactionPending = 1;
        t->headReceived = 1;
        HTTP_Headers_Delete(t->requestHeaders);
        t->requestHeaders = nullptr;
        *out = HTTP_DISP_ASK_USER;
        return HTTP_STATUS_OK;
    }
    return ConnectionHeaders(node, t);
}

// The connection filter's request headers (or the tunnel's), once.
std::uint32_t ConnectionHeaders(HttpFilterNode* node, HttpCoreTrans* t) {
    auto* p = Private<ConnectionPrivate>(node);
    if (p->headersBuilt) return HTTP_STATUS_OK;
    const char* url = HTTP_Core_Trans_GetUrl(t);
    if (!t->secure && t->scheme == HTTP_SCHEME_HTTPS && t->proxyUse != HTTP_PROXY_NONE) {
        char* host = nullptr;
        if (HTTP_Url_GetHost(url, &host) != HTTP_STATUS_OK || !host) return HTTP_STATUS_NOT_LOADABLE;
        std::int32_t port = -1;
        HTTP_Url_GetPort(url, &port);
        HTTP_Str_Free(&t->tunnelHost);
        t->tunnelHost = host;
        t->tunnelPort = static_cast<std::uint16_t>(port >= 0 ? port : 443);
        char digits[16];
        char* withColon = HTTP_Str_Concat(host, ":");
        HTTP_Str_Free(&t->tunnelTarget);
        t->tunnelTarget = withColon ? HTTP_Str_Concat(withColon, HTTP_Str_FromDecimal(t->tunnelPort, digits)) : nullptr;
        HTTP_Str_Free(&withColon);
        if (!t->tunnelTarget) return HTTP_STATUS_NO_MEMORY;
        if (!t->requestHeaders) t->requestHeaders = HTTP_List_New();
        if (!t->requestHeaders) return HTTP_STATUS_NO_MEMORY;
        // CONNECT names host and port in Host too.
        if (HTTP_Headers_SetUserAgent(t->requestHeaders) != HTTP_STATUS_OK ||
            AddHeader(t->requestHeaders, "Host", t->tunnelTarget) != HTTP_STATUS_OK ||
            AddHeader(t->requestHeaders, "Content-Length", "0") != HTTP_STATUS_OK) {
            return HTTP_STATUS_NO_MEMORY;
        }
        t->state = HTTP_TS_TUNNEL;
        p->headersBuilt = 1;
        return HTTP_STATUS_OK;
    }
    HTTP_List* list = HTTP_List_New();
    if (!list) return HTTP_STATUS_NO_MEMORY;
    std::uint32_t s = HTTP_STATUS_OK;
    if (t->clientHeaders) {
        for (HTTP_ListNode* n = t->clientHeaders->head; n && s == HTTP_STATUS_OK; n = n->next) {
            const auto* line = static_cast<const HTTP_Buffer*>(n->item);
            HTTP_Buffer* shared = line ? HTTP_Buffer_New(line->data, line->length, 0) : nullptr;
            if (!shared || HTTP_Headers_Add(list, shared) != HTTP_STATUS_OK) {
                HTTP_Buffer_Delete(shared);
                s = HTTP_STATUS_NO_MEMORY;
            }
        }
    }
    if (t->requestHeaders && s == HTTP_STATUS_OK) {
        while (HTTP_ListNode* n = HTTP_List_RemoveHead(t->requestHeaders)) {
            auto* line = static_cast<HTTP_Buffer*>(n->item);
            HTTP_List_DeleteNode(n);
            if (HTTP_Headers_Add(list, line) != HTTP_STATUS_OK) {
                HTTP_Buffer_Delete(line);
                s = HTTP_STATUS_NO_MEMORY;
            }
        }
    }
    if (s == HTTP_STATUS_OK && t->scheme == HTTP_SCHEME_HTTP) {
        s = t->proxyUse != HTTP_PROXY_NONE ? AddHeader(list, "Proxy-Connection", "Keep-Alive")
                                           : AddHeader(list, "Connection", "Keep-Alive");
    }
    if (s == HTTP_STATUS_OK && t->options && t->options->cacheMode == HTTP_CACHE_RELOAD) {
        s = AddHeader(list, "Pragma", "no-cache");
    }
    if (s == HTTP_STATUS_OK) s = HTTP_Headers_SetUserAgent(list);
    if (s == HTTP_STATUS_OK) s = AddHost(list, url, t->scheme);
    if (s != HTTP_STATUS_OK) {
        HTTP_Headers_Delete(list);
        return s;
    }
    HTTP_Headers_Delete(t->requestHeaders);
    t->requestHeaders = list;
    p->headersBuilt = 1;
    return HTTP_STATUS_OK;
}

std::uint32_t ConnectionResponse(HttpFilterNode* node, HttpCoreTrans* t, int* out) {
    auto* p = Private<ConnectionPrivate>(node);
    if (p->interactionPending) {
        const auto* answer = static_cast<const std::uint8_t*>(t->interactionRecord);
        const bool accepted = answer && answer[0];
        HTTP_Mem_Free(&t->interactionRecord);
        if (accepted) {
            p->interactionPending = 0;
            HTTP_Core_Trans_ResetResponse(t);
            *out = HTTP_DISP_SEND_AGAIN;
            return HTTP_STATUS_OK;
        }
        return HTTP_STATUS_CANCELLED;
    }
    HttpRespParser* parser = HTTP_Core_Ctx_GetParser(HTTP_Core_Ctx_Find(t->ctxId));
    if (t->tunnelTarget && t->statusCode == 200 && t->reason && std::strcmp(t->reason, "Connection established") == 0) {
        if (t->headReceived && !t->responseComplete && HTTP_Headers_GetContentLength(t->responseHeaders) <= 0) {
            t->responseComplete = 1;
            if (parser) HTTP_RespParser_RemoveState(&parser->states, t);
        }
        *out = HTTP_DISP_SECURE_TUNNEL;
        HTTP_Core_Trans_ResetResponse(t);
        HTTP_Str_Free(&t->tunnelTarget);
        t->secure = 1;
        return HTTP_STATUS_OK;
    }
    if (t->statusCode == 100) {
        *out = HTTP_DISP_READ_ON;
        if (parser) HTTP_RespParser_RemoveState(&parser->states, t);
        HTTP_Core_Trans_ResetResponse(t);
        return HTTP_STATUS_OK;
    }
    if (t->tunnelTarget) {
        if (t->responseComplete) return HTTP_STATUS_TUNNEL_REFUSED;
        *out = HTTP_DISP_READ_ON;
        return HTTP_STATUS_OK;
    }
    // The response is final.
    t->head.status = t->statusCode;
    HTTP_Str_Free(&t->head.reason);
    t->head.reason = HTTP_Str_Dup(t->reason ? t->reason : "");
    t->head.method = t->method;
    HTTP_Headers_Delete(t->head.headers);
    t->head.headers = t->responseHeaders;
    t->responseHeaders = nullptr;
    HTTP_Str_Free(&t->head.url);
    const char* url = HTTP_Core_Trans_GetUrl(t);
    if (t->scheme == HTTP_SCHEME_HTTPS) {
        HTTP_Url_SetScheme(url, HTTP_SCHEME_HTTPS, &t->head.url);
    } else {
        t->head.url = HTTP_Str_Dup(url);
    }
    if (!t->head.reason || !t->head.url) return HTTP_STATUS_NO_MEMORY;
    HTTP_Core_Trans_FinishFilters(t, HTTP_FILTERS_BUT_CACHE);
    return HTTP_STATUS_OK;
}

std::uint32_t Id1() { return 1; }
std::uint32_t Id2() { return 2; }
std::uint32_t Id4() { return 4; }
std::uint32_t Id8() { return 8; }
std::uint32_t Id16() { return 16; }
std::uint32_t Id32() { return 32; }

}  // namespace

const HttpFilterDescriptor HTTP_Core_FilterTable[6] = {
    {CommonCreate, CacheDestroy, ResetDoneOnly, CommonMarkDone, CacheRequest, CacheResponse, Id1, 3, 1,
     sizeof(CachePrivate)},
    {CommonCreate, CommonDestroy, CookieReset, CommonMarkDone, CookieRequest, CookieResponse, Id2, 3, 2,
     sizeof(CookiePrivate)},
    {CommonCreate, CommonDestroy, ResetDoneOnly, CommonMarkDone, BodyRequest, nullptr, Id4, 1, 4, 0},
    {CommonCreate, AuthDestroy, AuthReset, CommonMarkDone, AuthRequest, AuthResponse, Id8, 3, 8,
     sizeof(HTTP_Auth_FilterData)},
    {CommonCreate, CommonDestroy, ResetDoneOnly, CommonMarkDone, RedirectRequest, RedirectResponse, Id16, 3, 16,
     sizeof(RedirectPrivate)},
    {CommonCreate, CommonDestroy, ConnectionReset, CommonMarkDone, ConnectionRequest, ConnectionResponse, Id32, 3, 32,
     sizeof(ConnectionPrivate)},
};

std::uint32_t HTTP_Core_Trans_CreateFilters(HttpCoreTrans* t) {
    HttpFilterNode** tail = &t->filters;
    for (std::uint32_t i = 0; i < 6; ++i) {
        HttpFilterNode* n = HTTP_Core_FilterTable[i].create(HTTP_Core_FilterTable[i].privateSize);
        if (!n) return HTTP_STATUS_NO_MEMORY;
        n->index = i;
        *tail = n;
        tail = &n->next;
    }
    return HTTP_STATUS_OK;
}

void HTTP_Core_Trans_DestroyFilters(HttpCoreTrans* t) {
    while (HttpFilterNode* n = t->filters) {
        t->filters = n->next;
        HTTP_Core_FilterTable[n->index].destroy(n);
    }
}

void HTTP_Core_Trans_ResetFilters(HttpCoreTrans* t, std::uint32_t mask) {
    for (HttpFilterNode* n = t->filters; n; n = n->next) {
        if (HTTP_Core_FilterTable[n->index].idBit & mask) HTTP_Core_FilterTable[n->index].reset(n);
    }
}

void HTTP_Core_Trans_FinishFilters(HttpCoreTrans* t, std::uint32_t mask) {
    for (HttpFilterNode* n = t->filters; n; n = n->next) {
        if (HTTP_Core_FilterTable[n->index].idBit & mask) HTTP_Core_FilterTable[n->index].markDone(n);
    }
}

namespace {
// Runs one phase (bit 0 request, bit 1 response) of the filters that are
// not done, in chain order, until a filter decides: the request phase stops
// at an answer from the cache or a question to the user, the response phase
// at any decision.
std::uint32_t RunPhase(HttpCoreTrans* t, std::uint8_t phase, int* disposition) {
    *disposition = 0;
    for (HttpFilterNode* n = t->filters; n; n = n->next) {
        const HttpFilterDescriptor& d = HTTP_Core_FilterTable[n->index];
        auto run = phase == 1 ? d.request : d.response;
        if (!(d.phases & phase) || n->done || !run) continue;
        int out = 0;
        const std::uint32_t s = run(n, t, &out);
        if (s != HTTP_STATUS_OK) {
            HTTP_Trace(0, "%s(%d) : HTTP.Core.Error(%d)\n", __FILE_NAME__, __LINE__, static_cast<int>(s));
            return s;
        }
        if (out == 0) continue;
        *disposition = out;
        if (phase == 2 || out == HTTP_DISP_CACHE || out == HTTP_DISP_ASK_USER) break;
    }
    return HTTP_STATUS_OK;
}
}  // namespace

std::uint32_t HTTP_Core_Trans_RunRequestFilters(HttpCoreTrans* t, int* disposition) {
    return RunPhase(t, 1, disposition);
}

std::uint32_t HTTP_Core_Trans_RunResponseFilters(HttpCoreTrans* t, int* disposition) {
    return RunPhase(t, 2, disposition);
}

void HTTP_CacheFilter_SetOff(std::uint8_t off) { g_cacheOff = off; }
std::uint8_t HTTP_CacheFilter_Off() { return g_cacheOff; }
void HTTP_CookieFilter_SetOff(std::uint8_t off) { g_cookiesOff = off; }
std::uint8_t HTTP_CookieFilter_Off() { return g_cookiesOff; }
