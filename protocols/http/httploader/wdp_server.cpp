#include "wdp_server.h"

#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "os_mem.h"
#include "wap_stack_config.h"
#include "wdp_core.h"
#include "wdp_messages.h"

namespace {

constexpr char kBanner[] =
    "R740 WDP server 1.0: WAP datagrams over GSM short messages, WAP-259-WDP with WCMP and segments";
static_assert(sizeof kBanner == 95);
const WapServerVersion kVersion = {{1, 0, 0, 0, 6, 9}, kBanner};

WDPServer g_server;
WDPServer* g_instance = nullptr;
void* g_sender = nullptr;
std::uint32_t g_timer = 0;

void Dropped(std::uint16_t key) {
    char line[80];
    std::snprintf(line, sizeof line, "WDP server: request 0x%04X cut short, answered as not identified", key);
    SimTraceWrite(line);
}

template <class T>
T* NewRecord() {
    auto* r = static_cast<T*>(os_block_alloc(sizeof(T)));
    if (r) std::memset(static_cast<void*>(r), 0, sizeof(T));
    return r;
}

void Post(std::uint8_t kind, void* client, void* record, std::uint8_t remote) {
    WDP_CoreEvent e{kind, client, record, remote};
    WDP_Core_Event(&e);
}

void* Hold(void* sender) { return ooc_as<void>(ooc_send0(sender, CL_DUPLICATE)); }
bool Local(void* sender) { return ooc_send0(sender, CL_IS_LOCAL) != 0; }

// A send request in the inline or the reference form.
void Send(void* self, void* sender, std::uint8_t* p, std::uint32_t n, bool inline_form) {
    auto* r = NewRecord<WDP_SendRecord>();
    if (!r) return;
    const wdp_pos end = inline_form ? wdp_unitdata_inline_req_unpack(p, n, r) : wdp_unitdata_req_unpack(p, n, r);
    if (!end) {
        os_block_dealloc(r);
        Dropped(static_cast<std::uint16_t>(WDP_RESOURCE << 8 | p[1]));
        wap_stack_not_identified(self, sender, p);
        return;
    }
    const std::uint8_t handle = r->form;  // the handle byte of the request
    // Handle 0 names no handle: the request carries its own ports and
    // addresses, which the core checks.
    if (handle == 0 || WDP_Core_HandleExists(handle)) {
        Post(3, Hold(sender), r, 0);
        return;
    }
    WDP_UnitdataRespRecord fail{r->tid, handle, 5, 0, 0};
    if (inline_form && r->data) os_block_dealloc(r->data);
    os_block_dealloc(r);
    if (std::uint8_t* m = wdp_unitdata_fail_resp_pack(WDP_UNITDATA_FAIL_RESP, &fail)) {
        ooc_send2(sender, CL_SEND_RESPONSE, ooc_ptr(self), ooc_ptr(m));
    }
}

// Mark, unmark and address requests: to the core when the handle exists.
template <class Rec>
void HandleRequest(void* self, void* sender, std::uint8_t* p, std::uint32_t n, std::uint8_t kind,
                   wdp_pos (*unpack)(const std::uint8_t*, std::size_t, Rec*)) {
    auto* r = NewRecord<Rec>();
    if (!r) return;
    if (!unpack(p, n, r)) {
        os_block_dealloc(r);
        Dropped(static_cast<std::uint16_t>(WDP_RESOURCE << 8 | p[1]));
        wap_stack_not_identified(self, sender, p);
        return;
    }
    if (WDP_Core_HandleExists(r->handle)) {
        Post(kind, Hold(sender), r, Local(sender) ? 0 : 1);
    } else {
        os_block_dealloc(r);
    }
}

OocWord Activate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CM_ComMgr_StateAck(o, 2);
    g_timer = CM_Timer_Create(CM_TIMER_ONESHOT, WDP_TIMER_USER, o);
    WDP_Core_ModulesInit(g_timer);
    CM_ComMgr_StateAck(o, 0);
    return 0;
}

OocWord Timeout(void*, std::uint16_t, OocWord, OocWord user, OocWord) {
    if (static_cast<std::uint8_t>(user) != WDP_TIMER_USER) return 0;
    void* block = os_block_alloc(2);
    if (block) Post(78, nullptr, block, 0);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WDPServer_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), WDP_RESOURCE);
    g_instance = static_cast<WDPServer*>(o);
    return ooc_ptr(o);
}

OocWord Destroy(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    WDP_Core_ModulesDone();
    CM_Timer_Delete(g_timer);
    g_timer = 0;
    ooc_send_super(&WDPServer_Class, o, id, a1, a2, a3);
    g_instance = nullptr;
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    void* sender = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = kmf_payload_available(p);
    g_sender = sender;
    switch (key) {
        case WDP_RESOURCE << 8 | WDP_HANDLE_REQ: {
            auto* r = NewRecord<WDP_HandleReqRecord>();
            if (!r) break;
            if (!wdp_handle_req_unpack(p, n, r)) {
                os_block_dealloc(r);
                Dropped(key);
                wap_stack_not_identified(o, sender, p);
                break;
            }
            if (r->mode & 1) r->mode = 1;
            Post(1, Hold(sender), r, Local(sender) ? 0 : 1);
            break;
        }
        case WDP_RESOURCE << 8 | WDP_HANDLE_RELEASE_REQ: {
            WDP_HandleReleaseRecord rel;
            if (!wdp_handle_release_req_unpack(p, n, &rel)) {
                Dropped(key);
                wap_stack_not_identified(o, sender, p);
                break;
            }
            if (WDP_Core_HandleExists(rel.handle)) {
                auto* r = NewRecord<WDP_HandleReleaseRecord>();
                if (r) *r = rel;
                if (r) Post(2, nullptr, r, 0);
            } else if (std::uint8_t* m = wdp_handle_release_resp_pack(WDP_HANDLE_RELEASE_RESP, &rel)) {
                ooc_send2(sender, CL_SEND_RESPONSE, ooc_ptr(o), ooc_ptr(m));
            }
            break;
        }
        case WDP_RESOURCE << 8 | WDP_UNITDATA_INLINE_REQ: Send(o, sender, p, n, true); break;
        case WDP_RESOURCE << 8 | WDP_UNITDATA_REQ:
            if (Local(sender)) Send(o, sender, p, n, false);
            break;
        case WDP_RESOURCE << 8 | WDP_HANDLE_MARK_REQ:
            HandleRequest<WDP_HandleMarkRecord>(o, sender, p, n, 5, wdp_handle_mark_req_unpack);
            break;
        case WDP_RESOURCE << 8 | WDP_HANDLE_UNMARK_REQ:
            HandleRequest<WDP_HandleMarkRecord>(o, sender, p, n, 6, wdp_handle_unmark_req_unpack);
            break;
        case WDP_RESOURCE << 8 | WDP_HANDLE_ADDRESS_REQ:
            HandleRequest<WDP_HandleAddressRecord>(o, sender, p, n, 9, wdp_handle_address_req_unpack);
            break;
        case WDP_RESOURCE << 8 | COMM_MESSAGE: WDPServer_HandleCommonMessage(o, sender, p); break;
        case 0x0203:
        case 0x0208: WDP_Core_SmsMessage(key, sender, p); return 0;  // the adapter owns it
        default:
            if ((key >> 8) == WDP_RESOURCE) wap_stack_not_identified(o, sender, p);
            break;
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {CM_TIMER_EXPIRY, Timeout}, {OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Destroy},    {CL_START, Activate},      {0, nullptr}};

}  // namespace

const OocClass WDPServer_Class = {&WDPServer_Class, &ConnLayer_Class, kEvents, 5, sizeof(WDPServer), "WDPServer"};

void WDPServer_Create(std::uint16_t object) { ooc_new(&WDPServer_Class, &g_server, object, WDP_RESOURCE); }
WDPServer* WDPServer_Get() { return g_instance; }
void* WDPServer_CurrentSender() { return g_sender; }
std::uint32_t WDPServer_Timer() { return g_timer; }

std::uint8_t* KmfMsg_Copy(const std::uint8_t* payload) {
    const std::uint16_t n = CM_KMFMes_GetLength(payload);
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (m) std::memcpy(m, payload, n);
    return m;
}

void WDPServer_HandleCommonMessage(void* server, void* sender, const std::uint8_t* payload) {
    switch (wap_stack_common_id(payload)) {
        case 0x01:
        case 0x04:
        case 0x08: break;  // accepted without an answer
        case COMM_SERVER_VERSION_GET_REQ: wap_stack_version_resp(server, sender, payload, kVersion); break;
        case COMM_KMF_VERSION_GET_REQ: wap_stack_kmf_version_resp(server, sender, payload); break;
        default: wap_stack_not_identified(server, sender, payload); break;
    }
}
