// The WDP core's entry and its handle table: binding, unbinding, marking and
// addressing handles for the clients of the WDP server.
#include "wdp_core.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "os_mem.h"
#include "wdp_messages.h"
#include "wdp_server.h"
#include "wdp_sms.h"

namespace {

code_dlist g_handles{};
void* g_sms = nullptr;  // the SMS server, held

constexpr std::uint16_t kHighestFreePort = 65000;
constexpr std::uint16_t kLowestFreePort = 60000;
constexpr std::uint8_t kHandleIdMax = 253;
constexpr std::uint8_t kPortTaken = 2;
constexpr std::uint8_t kNoHandleLeft = 1;
constexpr std::uint8_t kStatusDone = 0;
constexpr std::uint8_t kStatusNoHandle = 4;
constexpr std::uint8_t kStatusOtherKind = 11;
constexpr std::uint8_t kAddressKindRemote = 0x28;

WdpHandle* First() { return reinterpret_cast<WdpHandle*>(g_handles.first); }
WdpHandle* Next(WdpHandle* h) { return reinterpret_cast<WdpHandle*>(h->node.next); }

void Release(void* client) {
    if (client) ooc_send0(client, CL_RELEASE);
}

bool PortTaken(std::uint16_t port) {
    for (WdpHandle* h = First(); h; h = Next(h)) {
        if (h->localPort == port) return true;
    }
    return false;
}

std::uint8_t FreeId() {
    for (unsigned id = 1; id <= kHandleIdMax; ++id) {
        if (!wdp_handle_find(static_cast<std::uint8_t>(id))) return static_cast<std::uint8_t>(id);
    }
    return 0;
}

// The request's parameter bytes: remote port, option byte, local port and
// three bytes kept with the handle.
constexpr int kParamRemotePort = 0, kParamOptions = 2, kParamLocalPort = 3, kParamExtra = 5;

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void Bind(void* client, WDP_HandleReqRecord* r, bool remote) {
    const std::uint16_t requested = Be16(r->params + kParamLocalPort);
    const bool exclusive = (r->mode & 0x11) != 0;
    std::uint16_t port = requested;
    std::uint8_t failure = 0;
    if (requested) {
        for (WdpHandle* h = First(); h; h = Next(h)) {
            if (exclusive && h->localPort == requested && h->bearer == r->mode) failure = kPortTaken;
        }
    } else {
        for (port = kHighestFreePort; port >= kLowestFreePort && PortTaken(port); --port) {
        }
        if (port < kLowestFreePort) failure = kNoHandleLeft;
    }
    const std::uint8_t id = failure ? 0 : FreeId();
    auto* h = id ? static_cast<WdpHandle*>(os_block_alloc(sizeof(WdpHandle))) : nullptr;
    if (!h) {
        WDP_HandleRespRecord fail{r->tid, r->mode, failure ? failure : kNoHandleLeft, 1, requested};
        wdp_to_client(client, wdp_handle_fail_resp_pack(WDP_HANDLE_FAIL_RESP, &fail));
        Release(client);
        return;
    }
    std::memset(static_cast<void*>(h), 0, sizeof *h);
    h->localPort = port;
    h->remotePort = Be16(r->params + kParamRemotePort);
    std::memcpy(h->remote, r->field12, sizeof h->remote);
    h->centreLength = r->addressLen;
    std::memcpy(h->centre, r->address, r->addressLen);
    std::memcpy(h->extra, r->params + kParamExtra, sizeof h->extra);
    h->client = client;
    h->id = id;
    h->inlineIndication = remote;
    h->bearer = r->mode;
    h->options = r->params[kParamOptions];
    h->receiveState = WDP_RECV_ACCEPTING;
    code_dlist_push_back(&g_handles, &h->node);
    WDP_HandleRespRecord ok{r->tid, id, r->mode, 0, port};
    wdp_to_client(client, wdp_handle_ok_resp_pack(WDP_HANDLE_OK_RESP, &ok));
}

void Unbind(const WDP_HandleReleaseRecord* r) {
    WDP_HandleReleaseRecord answer = *r;
    if (WdpHandle* h = wdp_handle_find(r->handle)) {
        answer.b3 = static_cast<std::uint8_t>(h->localPort >> 8);
        answer.b4 = static_cast<std::uint8_t>(h->localPort);
        code_dlist_remove(&g_handles, &h->node);
        Release(h->client);
        os_block_dealloc(h);
    }
    wdp_to_client(WDPServer_CurrentSender(), wdp_handle_release_resp_pack(WDP_HANDLE_RELEASE_RESP, &answer));
}

void Mark(void* client, const WDP_HandleMarkRecord* r, bool unmark) {
    WDP_HandleMarkRecord answer{r->tid, r->handle, 0, 1, kStatusNoHandle};
    if (WdpHandle* h = wdp_handle_find(r->handle)) {
        const bool wasFull = h->receiveState == WDP_RECV_FULL || h->receiveState == WDP_RECV_FULL_REFUSED;
        h->receiveState = unmark ? WDP_RECV_ACCEPTING : r->value;
        answer.state = h->receiveState;
        answer.status = kStatusDone;
        if (unmark && wasFull && h->bearer == 1) wdp_to_sms_server(sms_memory_available_pack());
    }
    wdp_to_client(client, unmark ? wdp_handle_unmark_resp_pack(WDP_HANDLE_UNMARK_RESP, &answer)
                                 : wdp_handle_mark_resp_pack(WDP_HANDLE_MARK_RESP, &answer));
}

void Address(void* client, WDP_HandleAddressRecord* r) {
    r->status = kStatusNoHandle;
    if (WdpHandle* h = wdp_handle_find(r->handle)) {
        r->status = kStatusOtherKind;
        if (r->kind == kAddressKindRemote) {
            std::memset(h->remote, 0, sizeof h->remote);
            std::memcpy(h->remote, r->address, r->addressLen);
            h->remotePort = r->value;
            r->status = kStatusDone;
        }
    }
    wdp_to_client(client, wdp_handle_address_resp_pack(WDP_HANDLE_ADDRESS_RESP, r));
}

}  // namespace

// ---- Entry ----

bool WDP_Core_HandleExists(std::uint8_t handle) { return wdp_handle_find(handle) != nullptr; }

void WDP_Core_Event(WDP_CoreEvent* event) {
    switch (event->kind) {
        case WDP_EVENT_SEND:
        case WDP_EVENT_RETRY: wdp_send_event(event); break;
        default: wdp_client_event(event); break;
    }
}

void WDP_Core_ModulesInit(std::uint32_t timer) {
    wdp_handle_init();
    wdp_send_init(timer);
    wdp_recv_init();
}

void WDP_Core_ModulesDone() {
    wdp_recv_done();
    wdp_send_done();
    wdp_handle_done();
}

void WDP_Core_SmsMessage(std::uint16_t key, void*, std::uint8_t* payload) {
    const std::uint32_t n = kmf_payload_available(payload);
    if (key == (SMS_RESOURCE << 8 | SMS_SEND_RESULT)) {
        wdp_sms_send_result(payload, n);
    } else if (key == (SMS_RESOURCE << 8 | SMS_RECEIVED)) {
        wdp_sms_received(payload, n);
    }
    CM_KMFMes_Free(payload);
}

void wdp_to_client(void* client, std::uint8_t* message) {
    if (!message) return;
    if (!client) {
        CM_KMFMes_Free(message);
        return;
    }
    ooc_send2(client, CL_SEND_RESPONSE, ooc_ptr(WDPServer_Get()), ooc_ptr(message));
}

bool wdp_to_sms_server(std::uint8_t* message) {
    if (!message) return false;
    if (!g_sms) {
        // The SMS server may start after this one.
        if (void* sms = CM_ComMgr_FindServer(SMS_RESOURCE)) g_sms = ooc_as<void>(ooc_send0(sms, CL_DUPLICATE));
    }
    if (!g_sms) {
        SimTraceWrite("WDP: no SMS server, short message dropped");
        CM_KMFMes_Free(message);
        return false;
    }
    ooc_send2(g_sms, CL_SEND_REQUEST, ooc_ptr(WDPServer_Get()), ooc_ptr(message));
    return true;
}

// ---- Handles ----

void wdp_handle_init() {
    g_handles = code_dlist{};
    g_sms = nullptr;
    if (void* sms = CM_ComMgr_FindServer(SMS_RESOURCE)) g_sms = ooc_as<void>(ooc_send0(sms, CL_DUPLICATE));
}

void wdp_handle_done() {
    while (WdpHandle* h = First()) {
        code_dlist_remove(&g_handles, &h->node);
        Release(h->client);
        os_block_dealloc(h);
    }
    Release(g_sms);
    g_sms = nullptr;
}

WdpHandle* wdp_handle_find(std::uint8_t id) {
    for (WdpHandle* h = First(); h; h = Next(h)) {
        if (h->id == id) return h;
    }
    return nullptr;
}

WdpHandle* wdp_handle_for_port(std::uint16_t port) {
    for (WdpHandle* h = First(); h; h = Next(h)) {
        if (h->localPort == port && h->bearer == 1) return h;
    }
    return nullptr;
}

void wdp_client_event(WDP_CoreEvent* e) {
    switch (e->kind) {
        case WDP_EVENT_BIND: {
            auto* r = static_cast<WDP_HandleReqRecord*>(e->record);
            Bind(e->client, r, e->remote != 0);
            wdp_handle_req_free(r);
            break;
        }
        case WDP_EVENT_UNBIND: Unbind(static_cast<WDP_HandleReleaseRecord*>(e->record)); break;
        case WDP_EVENT_MARK:
        case WDP_EVENT_UNMARK:
            Mark(e->client, static_cast<WDP_HandleMarkRecord*>(e->record), e->kind == WDP_EVENT_UNMARK);
            break;
        case WDP_EVENT_ADDRESS: Address(e->client, static_cast<WDP_HandleAddressRecord*>(e->record)); break;
        default: break;
    }
    if (e->kind != WDP_EVENT_BIND) Release(e->client);
    if (e->record) os_block_dealloc(e->record);
}
