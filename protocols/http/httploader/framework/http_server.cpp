/*
 * Sorts the messages that reach one statically allocated server object: keys in the network list
 * go on to HTTP_NIF_RecvMessage, HTTP requests go to a handler picked by message id, and the rest
 * are freed. Construction registers the object and creates the context list and the timer;
 * CL_START then starts the core and the timer, and finalization takes all of it down again. The
 * context lookup works on the current instance, so it finds nothing before construction or after
 * finalization. Status translation and the blanking of credentials in trace copies use no shared
 * state.
 */
#include "http_server.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "http_msg.h"
#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "http_core.h"
#include "http_nif.h"
#include "os_mem.h"

namespace {

constexpr std::uint8_t kSupervisionUser = 1;
constexpr std::uint8_t kSslResource = 0x6C;
constexpr std::uint16_t kNetworkStatusInd = 0x2B2A;

HTTPServer g_server;
HTTPServer* g_instance = nullptr;
HTTP_MessageHook g_hook = nullptr;

const std::uint16_t kIndications[] = {0xFFFF, kNetworkStatusInd, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

// Keys are compared whole, with the resource in the high byte and the id in the low one. An
// unlisted key such as 0x2B02 is no HTTP request either, so MessageIn just frees it.
bool IsNifKey(std::uint16_t key) {
    static const std::uint16_t kKeys[] = {0x2B01, 0x2B04, 0x2B07, 0x2B1F, 0x2B27, 0x2B29, 0x2B2A, 0x2B30, 0x2B50,
                                          0x6C01, 0x6C03, 0x6C05, 0x6C06, 0x6C08, 0x6C10, 0x6C15};
    for (std::uint16_t k : kKeys) {
        if (k == key) return true;
    }
    return false;
}

using Handler = void (*)(void*, std::uint8_t*);
Handler RequestHandler(std::uint8_t id) {
    switch (id) {
        case HTTP_NEWCONTEXT_REQ: return http_msg_newcontext_req;
        case HTTP_DESTROYCONTEXT_REQ: return http_msg_destroycontext_req;
        case HTTP_SEND_REQ: return http_msg_send_req;
        case HTTP_SENDHEAD_REQ: return http_msg_sendhead_req;
        case HTTP_SENDBODY_REQ: return http_msg_sendbody_req;
        case HTTP_RECVBODY_REQ: return http_msg_recvbody_req;
        case HTTP_TAKEOWNERSHIP_REQ: return http_msg_takeownership_req;
        case HTTP_RETURNOWNERSHIP_REQ: return http_msg_returnownership_req;
        case HTTP_CANCELALL_REQ: return http_msg_cancelall_req;
        case HTTP_CLEARCACHE_REQ: return http_msg_clearcache_req;
        case HTTP_CLEARCOOKIE_REQ: return http_msg_clearcookie_req;
        case HTTP_SETADVANCEDOPT_REQ: return http_msg_setadvancedopt_req;
        case HTTP_USER_INTERACTION_RESULT_REQ: return http_msg_user_interaction_result_req;
        case HTTP_GETADVANCEDOPT_REQ: return http_msg_getadvancedopt_req;
        // MessageIn tests for this null before it calls; a request with an unknown id still passes
        // the hook and is then freed.
        default: return nullptr;
    }
}

// Only writes the trace line, cut to 95 characters; the payload stays with the caller, who frees
// it.
void Dropped(std::uint16_t key, const char* why) {
    char line[96];
    std::snprintf(line, sizeof line, "HTTP server: message 0x%04X dropped: %s", key, why);
    SimTraceWrite(line);
}

// A reference is good when it is none (where none is allowed) or names a
// live phone block.
bool RefGood(const void* p, bool may_be_none) { return p ? os_block_known(p) : may_be_none; }

// The bytes a request must have for its handler to read its fields.
std::uint32_t MinimumLength(std::uint16_t key) {
    if ((key >> 8) != ZN_HTTP) return 0;
    switch (static_cast<std::uint8_t>(key)) {
        case HTTP_NEWCONTEXT_REQ: return HTTP_NEWCONTEXT_SUBBLOCKS;
        // Acceptable casts the payload to this struct right after the length check and reads its
        // references, so the whole struct must be there.
        case HTTP_SEND_REQ: return sizeof(HttpSendReq);
        case HTTP_DESTROYCONTEXT_REQ:
        // The context id lies in bytes 4 to 7, which makes 8 the least; a load id in bytes 8 to 11
        // raises that to 12 for HTTP_RECVBODY_REQ.
        case HTTP_CANCELALL_REQ: return 8;
        case HTTP_RECVBODY_REQ:
        case HTTP_TAKEOWNERSHIP_REQ:
        case HTTP_RETURNOWNERSHIP_REQ: return 12;
        case HTTP_CLEARCACHE_REQ:
        case HTTP_CLEARCOOKIE_REQ: return 5;
        case HTTP_SETADVANCEDOPT_REQ: return 3;
        case HTTP_USER_INTERACTION_RESULT_REQ: return 21;
        default: return 2;
    }
}

// Messages are taken only from objects of this device and only when they
// are long enough for their fields; those that carry references only with
// references that name live blocks.
bool Acceptable(void* sender, std::uint16_t key, const std::uint8_t* payload) {
    if (!sender || ooc_send0(sender, CL_IS_LOCAL) != 1) {
        Dropped(key, "sender not on this device");
        return false;
    }
    // Must come before any field is read: the reference test below reads pointers straight out of
    // the payload.
    if (kmf_payload_available(payload) < MinimumLength(key)) {
        Dropped(key, "too short");
        return false;
    }
    if (key == (ZN_HTTP << 8 | HTTP_SEND_REQ)) {
        const auto* m = reinterpret_cast<const HttpSendReq*>(payload);
        // A load needs a URL, while headers and body may be null.
        if (!RefGood(m->url, false) || !RefGood(m->headers, true) || !RefGood(m->body, true)) {
            Dropped(key, "reference to no live block");
            return false;
        }
    }
    return true;
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class constructs first. a2 and a3 are the object number and ZN_HTTP that
    // http_create passes to ooc_new.
    ooc_send_super(&HTTPServer_Class, o, id, a1, a2, a3);
    auto* self = static_cast<HTTPServer*>(o);
    HOST_ASSERT(static_cast<std::uint8_t>(a3) == ZN_HTTP && "(uint8)p3 == ZN_HTTP");
    const std::uint16_t ret = CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), ZN_HTTP);
    HOST_ASSERT(ret != 0 && "ret != 0");
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    self->contexts = HTTP_List_New();
    // Created but not started: Activate starts it once the core is up. The user value comes back
    // in Timeout, which checks it.
    self->timer = CM_Timer_Create(CM_TIMER_ONESHOT, kSupervisionUser, o);
    g_instance = self;
    return ooc_ptr(o);
}

OocWord Activate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // The core comes up before the timer runs, because Timeout calls straight into it.
    HTTP_Core_Init(&HTTP_Srv_CoreCallbacks);
    CM_Timer_Start(static_cast<HTTPServer*>(o)->timer, HTTP_SUPERVISION_TICKS);
    return 0;
}

OocWord Timeout(void* o, std::uint16_t, OocWord, OocWord user, OocWord) {
    if (!HOST_CHECK(static_cast<std::uint8_t>(user) == kSupervisionUser && "0")) return 0;
    // The timer is one-shot, so supervision continues only while the core's tick returns non-zero;
    // a zero leaves the timer stopped.
    if (HTTP_Core_TimerTick() != 0) CM_Timer_Start(static_cast<HTTPServer*>(o)->timer, HTTP_SUPERVISION_TICKS);
    return 0;
}

OocWord Destroy(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<HTTPServer*>(o);
    // The core ends while the contexts and g_instance still stand, so a callback it makes here can
    // still look up its context.
    HTTP_Core_Done();
    if (self->contexts) {
        // Node and item are separate allocations: the item is deleted first, while the node that
        // points to it is still valid.
        while (HTTP_ListNode* n = HTTP_List_RemoveHead(self->contexts)) {
            http_srv_ctx_delete(static_cast<HTTP_SrvContext*>(n->item));
            HTTP_List_DeleteNode(n);
        }
        HTTP_List_Delete(self->contexts);
        // Makes http_srv_ctx_find return null from here on, although g_instance stays set until
        // the base class has finished.
        self->contexts = nullptr;
    }
    CM_Timer_Delete(self->timer);
    self->timer = 0;
    ooc_send_super(&HTTPServer_Class, o, id, a1, a2, a3);  // unregisters
    if (g_instance == self) g_instance = nullptr;
    return 0;
}

// Decides who frees the payload. A message passed to the network layer is handed over with it; in
// every other case it is freed here, after the handler has returned. A handler that needs the data
// longer must therefore copy it or take the references out. Key 0x6C01, for example, has resource
// 0x6C and must pass Acceptable, whereas 0x2B01 goes to the hook directly.
OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    void* sender = ooc_as<void>(a1);
    auto* payload = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8);
    if (IsNifKey(key)) {
        if (resource != kSslResource || Acceptable(sender, key, payload)) {
            if (g_hook && g_hook(sender, key, payload)) {
                CM_KMFMes_Free(payload);
                return 0;
            }
            HTTP_NIF_RecvMessage(key, sender, payload);
            return 0;
        }
    } else if (resource == ZN_HTTP) {
        Handler h = RequestHandler(static_cast<std::uint8_t>(key));
        // The order matters: the hook sees only messages that passed the checks, and it sees them
        // even when no handler exists for the id.
        if (Acceptable(sender, key, payload) && !(g_hook && g_hook(sender, key, payload)) && h) h(sender, payload);
    }
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {CM_TIMER_EXPIRY, Timeout}, {OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Destroy},    {CL_START, Activate},      {0, nullptr}};

}  // namespace

// The 5 counts the entries of kEvents without the closing one, so it has to change together with
// the table.
const OocClass HTTPServer_Class = {&HTTPServer_Class, &ConnLayer_Class, kEvents, 5, sizeof(HTTPServer),
                                   "HTTPServer"};

void http_create(std::uint16_t objectNumber) { ooc_new(&HTTPServer_Class, &g_server, objectNumber, ZN_HTTP); }

HTTPServer* http_server_get() { return g_instance; }

void http_server_set_message_hook(HTTP_MessageHook hook) { g_hook = hook; }

// ---- Bookkeeping ----

HTTP_SrvContext* http_srv_ctx_new() {
    auto* ctx = static_cast<HTTP_SrvContext*>(HTTP_Mem_Alloc(sizeof(HTTP_SrvContext)));
    if (!ctx) return nullptr;
    *ctx = HTTP_SrvContext{0, nullptr, HTTP_List_New(), 0, 1, 0, nullptr, nullptr, 0};
    // The return below relies on HTTP_Mem_Free clearing the pointer it is given, so that the
    // caller gets null and not a context without a list.
    if (!ctx->transactions) HTTP_Mem_Free(&ctx);
    return ctx;
}

// Gives up the held client reference and everything the context owns, its loads included. It does
// not unlink the context: the caller takes the node off the server's list, as Destroy does.
void http_srv_ctx_delete(HTTP_SrvContext* ctx) {
    if (!ctx) return;
    if (ctx->client) ooc_send0(ctx->client, CL_RELEASE);
    if (ctx->transactions) {
        while (HTTP_ListNode* n = HTTP_List_RemoveHead(ctx->transactions)) {
            http_srv_trans_delete(static_cast<HTTP_SrvTrans*>(n->item));
            HTTP_List_DeleteNode(n);
        }
        HTTP_List_Delete(ctx->transactions);
    }
    http_msg_settings_release(ctx->settings);
    HTTP_Mem_Free(&ctx->profile);
    HTTP_Mem_Free(&ctx);
}

HTTP_SrvContext* http_srv_ctx_find(std::uint32_t coreContextId, HTTP_ListNode** node) {
    if (node) *node = nullptr;
    if (!g_instance || !g_instance->contexts) return nullptr;
    // Uses the iterator kept with the list, so calling this from inside another iterator walk over
    // the contexts would disturb that walk.
    HTTP_List_IterReset(g_instance->contexts);
    while (HTTP_ListNode* n = HTTP_List_IterNext(g_instance->contexts)) {
        auto* ctx = static_cast<HTTP_SrvContext*>(n->item);
        if (ctx->coreContextId != coreContextId) continue;
        if (node) *node = n;
        return ctx;
    }
    return nullptr;
}

HTTP_SrvTrans* http_srv_trans_new() {
    auto* t = static_cast<HTTP_SrvTrans*>(HTTP_Mem_Alloc(sizeof(HTTP_SrvTrans)));
    // A new load starts with streaming set to 1 and no core transaction; the finders match it once
    // its fields are filled in.
    if (t) *t = HTTP_SrvTrans{nullptr, nullptr, 0, 0, 1, 0, 0};
    return t;
}

void http_srv_trans_delete(HTTP_SrvTrans* trans) {
    if (!trans) return;
    // The gathered body belongs to the load; coreTrans is merely a link and is left alone.
    HTTP_Buffer_Delete(trans->body);
    HTTP_Mem_Free(&trans);
}

namespace {
// Returns the first match and its node, or null in both. It follows n->next and so leaves the
// list's own iterator untouched.
template <class Match>
HTTP_SrvTrans* FindTrans(HTTP_List* list, HTTP_ListNode** node, Match match) {
    if (node) *node = nullptr;
    for (HTTP_ListNode* n = HTTP_List_Head(list); n; n = n->next) {
        auto* t = static_cast<HTTP_SrvTrans*>(n->item);
        if (!match(t)) continue;
        if (node) *node = n;
        return t;
    }
    return nullptr;
}
}  // namespace

HTTP_SrvTrans* http_srv_trans_find_by_id(HTTP_List* list, std::uint32_t clientLoadId, HTTP_ListNode** node) {
    return FindTrans(list, node, [&](const HTTP_SrvTrans* t) { return t->clientLoadId == clientLoadId; });
}

HTTP_SrvTrans* http_srv_trans_find(HTTP_List* list, const HttpCoreTrans* coreTrans, HTTP_ListNode** node) {
    return FindTrans(list, node, [&](const HTTP_SrvTrans* t) { return t->coreTrans == coreTrans; });
}

// The two number ranges overlap: 50 becomes 40, but 40 becomes 54, so a status must be translated
// exactly once. Values 55 to 63 shift down by 36, which turns 57 into 21. Anything unlisted gives
// 0.
std::uint8_t http_srv_status_to_msg(std::uint32_t status) {
    if (status == 1) return 1;
    if (status == 3) return 2;
    if (status >= 4 && status <= 9) return static_cast<std::uint8_t>(status);
    if (status >= 55 && status <= 63) return static_cast<std::uint8_t>(status - 36);
    if (status >= 70 && status <= 73) return static_cast<std::uint8_t>(status);
    switch (status) {
        case 40: return 54;
        case 41: return 50;
        case 42: return 52;
        case 43: return 53;
        case 44: return 51;
        case 46: return 28;
        case 48: return 30;
        case 50: return 40;
        case 51: return 41;
        case 52: return 42;
        case 53: return 43;
        case 65: return 60;
        case 66: return 61;
        default: return 0;
    }
}

bool http_msg_trace_secret(const std::uint8_t* header) {
    if (!header || zn_resource(header) != ZN_HTTP) return false;
    return zn_msg_id(header) == HTTP_NEWCONTEXT_REQ || zn_msg_id(header) == HTTP_USER_INTERACTION_RESULT_REQ;
}

void http_msg_trace_blank(std::uint8_t* header, std::uint32_t bytes) {
    if (!http_msg_trace_secret(header) || bytes < KMF_HEADER_SIZE) return;
    std::uint8_t* p = header + KMF_HEADER_SIZE;
    const std::uint32_t n = bytes - KMF_HEADER_SIZE;
    if (zn_msg_id(header) == HTTP_USER_INTERACTION_RESULT_REQ) {
        // Credentials (kind 8): user name and password from byte 23.
        constexpr std::uint32_t kSecrets = 23;
        // More than 23 bytes means both length bytes, 21 and 22, are present and n - kSecrets
        // cannot wrap. Lengths 5 and 8 blank 13 bytes, but with n = 30 only the 7 that exist.
        if (n > kSecrets && http_be16_get(p + 16) == 8) {
            std::memset(p + kSecrets, 0, std::min<std::uint32_t>(p[21] + p[22], n - kSecrets));
        }
        return;
    }
    std::uint32_t at = HTTP_NEWCONTEXT_SUBBLOCKS;
    for (unsigned i = 0; n >= HTTP_NEWCONTEXT_SUBBLOCKS && i < p[19] && at + 4 <= n; ++i) {
        const std::uint16_t sb = http_be16_get(p + at), len = http_be16_get(p + at + 2);
        // A length below 4 does not even cover the sub-block's own head, so the walk could not
        // move on properly.
        if (len < 4) break;
        // The 12 bytes hold both lengths, at 9 and 10, and keep the subtraction below from
        // wrapping. This is the layout SubBlocks writes in http_delegate.cpp, and the two must
        // change together.
        if (sb == HTTP_SB_AUTHENTICATION && at + 12 <= n) {
            const std::uint32_t secret = std::min<std::uint32_t>(p[at + 9] + p[at + 10], n - (at + 12));
            std::memset(p + at + 12, 0, secret);
        }
        at += len;
    }
}
