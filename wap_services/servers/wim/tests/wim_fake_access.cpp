/*
 * Replaces the access layer with functions that log their name, hand back a status chosen by the
 * test and take over the blocks they are given. All of them share one global record, which a test
 * fills before it sends a request and reads afterwards. No callback is ever made from here, so a
 * test that wants an operation completed later has to call the callback itself. The second half
 * supplies the handlers the server's dispatch links against, which either refuse the request or
 * just destroy it.
 */
#include "wim_fake_access.h"

#include <cstring>

#include "ooc.h"
#include "wim_access.h"
#include "wim_cb.h"
#include "wim_handlers.h"
#include "wim_pemba.h"
#include "wim_request_internal.h"
#include "wim_server.h"
#include "wim_tls_ops.h"

namespace wst {
namespace {

Core g_core;
std::uint8_t g_handle = 0;

struct Deleg {
    const OocClass* cls;
};
OocWord DelegClose(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_core.deleg8460;
    return 0;
}
const OocEvent kDelegEvents[] = {{WIM_EV_DELEG_CLOSE, DelegClose}, {0, nullptr}};
const OocClass kDelegClass = {&kDelegClass, &Object_Class, kDelegEvents, 1, sizeof(Deleg), "TestDeleg"};
Deleg g_deleg{&kDelegClass};

void Call(const char* name) { g_core.calls.emplace_back(name); }

}  // namespace

Core& core() { return g_core; }
void core_reset() {
    // Assigning a fresh record also drops the call log, the capability rows and the captured
    // randoms, so nothing carries over between tests.
    g_core = Core{};
    g_handle = 0;
}

}  // namespace wst

using wst::Call;
using wst::g_core;

// ---- The test access layer ----

std::uint8_t wim_access_start(const WimCallbacks*, std::uint8_t) {
    Call("start");
    wst::g_handle = 0;
    return 0;
}
void wim_access_stop(std::uint8_t) { Call("stop"); }
std::uint8_t wim_access_handle_new() {
    // The first handle after a reset or start is 1; after 255 the counter goes to 0, so 0 is also
    // a handle that can be given out.
    wst::g_handle = static_cast<std::uint8_t>(wst::g_handle == 255 ? 0 : wst::g_handle + 1);
    g_core.lastHandles.push_back(wst::g_handle);
    return wst::g_handle;
}
const WimCallbacks* wim_access_callbacks() { return nullptr; }
void wim_access_card_response(std::uint8_t, std::uint8_t, std::uint16_t, std::uint8_t*) { Call("card_response"); }
// Unlike its neighbours this one leaves no entry in the call log, so a test cannot see it there.
void wim_access_card_open_result(std::uint8_t, std::uint8_t, std::uint16_t, std::uint8_t*) {}
void wim_access_card_channel_result(std::uint8_t, std::uint8_t, std::uint8_t) { Call("card_channel"); }
void wim_access_card_reported() { Call("card_reported"); }

std::uint8_t wim_access_tls_random(std::uint8_t, std::uint16_t length, std::uint8_t* buffer) {
    Call("random");
    for (std::uint16_t i = 0; i < length; ++i) buffer[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Only status 1 takes the buffer; with another status it stays with the caller, filled with
    // A0, A1, A2 and so on.
    if (g_core.status == 1) wim_pemba_free(buffer);  // taken by the core
    return g_core.status;
}
std::uint8_t wim_access_tls_capability(std::uint8_t mask, std::uint8_t, std::uint8_t* count, WimTlsCapEntry** list) {
    Call("capability");
    // The tail points at the link to fill next, which keeps the rows in order; the zeroed node
    // ends the list. With no rows the caller's list pointer is not written, only the count.
    WimTlsCapEntry** tail = list;
    *count = 0;
    for (const auto& row : g_core.rows) {
        auto* e = static_cast<WimTlsCapEntry*>(wim_pemba_calloc(sizeof(WimTlsCapEntry)));
        e->suite[0] = row[0];
        e->suite[1] = row[1];
        // A row is listed and counted even if the mask leaves no protocol bit: protocol 3 under
        // mask 1 gives 1, protocol 2 gives 0.
        e->protocol = static_cast<std::uint8_t>(row[2] & mask);
        *tail = e;
        tail = &e->next;
        ++*count;
    }
    return g_core.status;
}
std::uint8_t wim_access_tls_context(std::uint8_t, std::uint8_t, std::uint32_t, std::uint32_t, std::uint8_t* contextId) {
    Call("context");
    *contextId = g_core.contextId;
    return g_core.status;
}
std::uint8_t wim_access_tls_session_set(std::uint8_t, std::uint8_t, const std::uint8_t*, std::uint8_t, std::uint32_t,
                                        std::uint8_t clientLength, std::uint8_t* clientRandom,
                                        std::uint8_t serverLength, std::uint8_t* serverRandom,
                                        std::uint32_t* session) {
    Call("session_set");
    // The randoms are copied before their blocks are freed, so a test can compare them later. The
    // blocks go whatever status is returned, so the caller must not free them again.
    g_core.clientRandom.assign(clientRandom, clientRandom + clientLength);
    g_core.serverRandom.assign(serverRandom, serverRandom + serverLength);
    wim_pemba_free(clientRandom);
    wim_pemba_free(serverRandom);
    *session = g_core.session;
    return g_core.status;
}
std::uint8_t wim_access_tls_keyexch_key_set(std::uint8_t, CryptolibRsaKey* key) {
    Call("keyexch_key_set");
    wim_pemba_free(key);
    return g_core.status;
}
std::uint8_t wim_access_tls_clientkeyexch(std::uint8_t, std::uint8_t, void* parameters) {
    Call("clientkeyexch");
    wim_pemba_free(parameters);
    // This status has its own field, 1 by default, so a test can let the earlier steps succeed
    // with 0 and still choose how this one ends.
    return g_core.clientKeyExchStatus;
}
std::uint8_t wim_access_tls_hash_sign(CryptolibHash* md5, CryptolibHash* sha1) {
    Call("hash_sign");
    wim_pemba_free(md5);
    wim_pemba_free(sha1);
    // The result is fixed at 16 and ignores the status a test sets; both hash blocks are consumed
    // all the same.
    return 16;
}
std::uint8_t wim_access_tls_keys(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t) {
    Call("keys");
    return g_core.keysStatus;
}
std::uint8_t wim_access_tls_finished(std::uint8_t, std::uint8_t, std::uint8_t, CryptolibHash* md5,
                                     CryptolibHash* sha1) {
    Call("finished");
    wim_pemba_free(md5);
    wim_pemba_free(sha1);
    return g_core.finishedStatus;
}
void wim_access_tls_context_release(std::uint8_t context, std::uint8_t flag) {
    Call("context_release");
    g_core.releasedContext = context;
    g_core.releasedFlag = flag;
}
std::uint8_t wim_access_tls_nonresumable(std::uint32_t) {
    Call("nonresumable");
    return g_core.status;
}

// The same static object is returned on each call, so its close events add up in one counter until
// the next reset.
void* wim_simdir_deleg_create(void*) { return &wst::g_deleg; }

// ---- What wim_access and the handlers of wim_handlers_wim.cpp give the
// server program (the server's TLS handlers are the ones under test) ----
const WimCallbacks wim_wimi_cb{};
// Each use defines a whole handler that answers through the server's own refusal, so the request
// is still finished by real server code.
#define WST_NOT_BUILT(name) \
    void name(WIMRequest* request) { wim_req_not_identified(request); }
WST_NOT_BUILT(wim_req_pin_list)
WST_NOT_BUILT(wim_req_pin_status)
WST_NOT_BUILT(wim_req_verify_pin)
WST_NOT_BUILT(wim_req_pin_change)
WST_NOT_BUILT(wim_req_pin_unblock)
WST_NOT_BUILT(wim_req_pin_enable)
WST_NOT_BUILT(wim_req_pin_disable)
WST_NOT_BUILT(wim_req_wim_list)
WST_NOT_BUILT(wim_req_wim_details)
WST_NOT_BUILT(wim_req_wim_close)
WST_NOT_BUILT(wim_req_cert_list)
WST_NOT_BUILT(wim_req_cert_delete)
WST_NOT_BUILT(wim_req_cert_save)
WST_NOT_BUILT(wim_req_cert_parse)
WST_NOT_BUILT(wim_req_cert_details)
WST_NOT_BUILT(wim_req_store_clear)
WST_NOT_BUILT(wim_req_signed_content)
WST_NOT_BUILT(wim_req_data_sign)
WST_NOT_BUILT(wim_req_unsupported)
void wim_req_cert_save_hook(WIMRequest* request, std::uint8_t, std::uint8_t) {
    // The hooks send no answer: they end the request, and the data hook below frees its block
    // first because it is the last holder.
    wim_request_destroy(request);
}
WST_NOT_BUILT(wim_req_cert_read)
WST_NOT_BUILT(wim_req_cert_verify)
WST_NOT_BUILT(wim_req_part_save)
WST_NOT_BUILT(wim_req_part_read)
void wim_req_cert_data_hook(WIMRequest* request, std::uint8_t, std::uint8_t, std::uint16_t, std::uint8_t* data) {
    wim_pemba_free(data);
    wim_request_destroy(request);
}
void wim_req_part_save_hook(WIMRequest* request, std::uint8_t, std::uint8_t) { wim_request_destroy(request); }
void wim_req_state_free(WIMRequest*) {}
