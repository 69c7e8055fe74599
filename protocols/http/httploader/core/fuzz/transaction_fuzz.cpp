// libFuzzer target: server bytes into transactions through a connection
// manager played here. After a 3-byte prefix the bytes are what the server
// sends, cut into blocks of pseudo-random sizes (each its own allocation).
// The transaction is driven as the manager and the server would: a
// connection when it asks for one, its request reported sent, the response
// asked for after every head and part, refused handshakes. Prefix: flags
// (bit 0 HEAD, bit 1 a second transaction pipelined behind the first, bit 2
// the server closes at the end, bit 3 through a proxy) and a 16-bit seed.
#include <cstdint>
#include <cstring>

#include "fake_http_cm.h"
#include "SimBrowserManager.h"
#include "fuzz_support.h"
#include "http_core.h"
#include "http_core_ctx.h"
#include "http_mem.h"
#include "http_resp_parser.h"
#include "http_str.h"
#include "http_trans.h"
#include "http_url.h"

namespace {

HTTP_CM_Conn* const kConn = reinterpret_cast<HTTP_CM_Conn*>(std::uintptr_t{0x1000});

HttpCoreCtx* Context(bool proxy) {
    static HttpCoreCtx* contexts[2] = {};
    HttpCoreCtx*& c = contexts[proxy ? 1 : 0];
    if (!c) {
        static HttpRespParser* parser = HTTP_RespParser_New(&HTTP_Core_ParserHandlers, nullptr);
        HTTP_Core_Ctx_SetParser(parser);
        auto* s = static_cast<HttpCoreCtxSettings*>(HTTP_Mem_Alloc(sizeof(HttpCoreCtxSettings)));
        *s = HttpCoreCtxSettings{};
        if (proxy) s->proxyHost1 = HTTP_Str_Dup("proxy.example");
        c = HTTP_Core_Ctx_Create(s, 0, 0);
    }
    return c;
}

HttpCoreTrans* Start(HttpCoreCtx* ctx, std::uint32_t method) {
    HttpCoreTrans* t = HTTP_Core_Trans_Create(ctx);
    if (!t) return nullptr;
    t->url = HTTP_Str_Dup("http://h.example:8080/p");
    t->method = method;
    t->options = static_cast<HttpCoreLoadOptions*>(HTTP_Mem_Alloc(sizeof(HttpCoreLoadOptions)));
    *t->options = HttpCoreLoadOptions{0, 1, 0};
    t->parts = 3;
    t->completeRequest = 1;
    t->scheme = HTTP_SCHEME_HTTP;
    t->proxyUse = HTTP_Core_Ctx_GetSettings(ctx)->proxyHost1 ? HTTP_PROXY_FIRST : HTTP_PROXY_NONE;
    if (HTTP_Core_Trans_SetConnectTarget(t) != 1 || HTTP_Core_Trans_SendReq(t) != 1) {
        HTTP_Core_Trans_Dispose(t, 0);
        return nullptr;
    }
    return t;
}

// Plays the manager and the server until the transaction waits for bytes
// or has ended.
void Drive(HttpCoreTrans* t) {
    for (int step = 0; step < 64; ++step) {
        t = HTTP_Core_Trans_Find(t);
        if (!t) return;
        switch (t->state) {
            case HTTP_TS_GETCONN: HTTP_Core_ConnMgrCB_getConn(kConn, t, nullptr); break;
            case HTTP_TS_NEWCONN: HTTP_Core_ConnMgrCB_newConn(kConn, t, nullptr, 1); break;
            case HTTP_TS_SENDING:
            case HTTP_TS_TUNNEL: HTTP_Core_ConnMgrCB_request(t, 1); break;
            case HTTP_TS_WAIT_CLIENT:
                t->state = HTTP_TS_RECEIVING;
                HTTP_Core_Trans_RecvReq(t);
                break;
            case HTTP_TS_SECURE: HTTP_Core_ConnMgrCB_secure(kConn, t, nullptr, 0); break;
            default: return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    http_fuzz::PhoneMemory();
    if (size < 3 || size > 200000) return 0;
    if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
    const std::uint8_t flags = data[0];
    std::uint32_t seed = data[1] | (data[2] << 8) | 1u;
    http_cm_fake_calls().clear();
    HttpCoreCtx* ctx = Context(flags & 8);
    const std::uint32_t method = flags & 1 ? HTTP_CORE_METHOD_HEAD : HTTP_CORE_METHOD_GET;
    HttpCoreTrans* first = Start(ctx, method);
    HttpCoreTrans* second = flags & 2 ? Start(ctx, HTTP_CORE_METHOD_GET) : nullptr;
    if (first) Drive(first);
    if (second) Drive(second);
    http_cm_fake_next(second);
    const std::uint8_t* stream = data + 3;
    std::size_t left = size - 3;
    while (left) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t n = left < 2 ? left : 1 + (seed >> 16) % (left < 64 ? left : 64);
        // The bytes go to whichever transaction is receiving, the first one first.
        HttpCoreTrans* to = HTTP_Core_Trans_Find(first) ? first : HTTP_Core_Trans_Find(second);
        if (!to || to->state != HTTP_TS_RECEIVING) break;
        auto* block = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(n)));
        if (!block) break;
        std::memcpy(block, stream, n);
        stream += n;
        left -= n;
        HTTP_Core_ConnMgrCB_response(to, block, static_cast<std::uint32_t>(n), 1);
        Drive(to);
        if (HTTP_Core_Trans_Find(second)) Drive(second);
    }
    for (HttpCoreTrans* t : {first, second}) {
        if (!HTTP_Core_Trans_Find(t)) continue;
        if ((flags & 4) && t->state == HTTP_TS_RECEIVING) {
            HTTP_Core_ConnMgrCB_response(t, nullptr, 0, 1);
            Drive(t);
        }
        if (HTTP_Core_Trans_Find(t)) HTTP_Core_Trans_Dispose(t, 8);
    }
    http_cm_fake_next(nullptr);
    return 0;
}
