#include "WdpCore.h"

#include <algorithm>

#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "wdp_messages.h"
#include "wdp_server.h"

namespace {
std::vector<WdpCoreSeen> g_seen;
std::vector<std::uint16_t> g_sms;
std::vector<std::uint8_t> g_open;
bool g_retry = false;
std::uint32_t g_timer = 0;

void Answer(void* client, std::uint8_t* m) {
    if (!m) return;
    if (!client) {
        CM_KMFMes_Free(m);
        return;
    }
    ooc_send2(client, CL_SEND_RESPONSE, ooc_ptr(WDPServer_Get()), ooc_ptr(m));
}
}  // namespace

bool WDP_Core_HandleExists(std::uint8_t handle) {
    return std::find(g_open.begin(), g_open.end(), handle) != g_open.end();
}

void WDP_Core_Event(WDP_CoreEvent* e) {
    // Everything is recorded and freed before the answer goes out: a client
    // of a better priority runs as soon as it is sent.
    WdpCoreSeen seen{e->kind, 0, {0, 0}, 0, e->remote};
    std::uint8_t* answer = nullptr;
    if (e->kind == 1) {
        auto* r = static_cast<WDP_HandleReqRecord*>(e->record);
        seen.mode = r->mode;
        seen.port[0] = r->params[3];
        seen.port[1] = r->params[4];
        WDP_HandleRespRecord ok{r->tid, static_cast<std::uint8_t>(g_open.size() + 1), r->mode, 0, 0};
        g_open.push_back(ok.b2);
        answer = wdp_handle_ok_resp_pack(WDP_HANDLE_OK_RESP, &ok);
        wdp_handle_req_free(r);
    } else if (e->kind == 3) {
        auto* r = static_cast<WDP_SendRecord*>(e->record);
        seen.handle = r->form;
        WDP_UnitdataRespRecord ok{r->tid, r->form, 0, 0, 1};
        answer = wdp_unitdata_ok_resp_pack(WDP_UNITDATA_OK_RESP, &ok);
        if (r->data) os_block_dealloc(r->data);
        if (g_retry) CM_Timer_Start(g_timer, 400);
    }
    g_seen.push_back(seen);
    if (e->record) os_block_dealloc(e->record);
    Answer(e->client, answer);
    if (e->client) ooc_send0(e->client, CL_RELEASE);
}

void WDP_Core_ModulesInit(std::uint32_t timer) { g_timer = timer; }
void WDP_Core_ModulesDone() { g_open.clear(); }

void WDP_Core_SmsMessage(std::uint16_t key, void*, std::uint8_t* payload) {
    g_sms.push_back(key);
    CM_KMFMes_Free(payload);
}

std::vector<WdpCoreSeen>& wdp_core_standin_seen() { return g_seen; }
std::vector<std::uint16_t>& wdp_core_standin_sms_keys() { return g_sms; }
void wdp_core_standin_open(std::uint8_t handle) { g_open.push_back(handle); }
void wdp_core_standin_retry_on_send(bool on) { g_retry = on; }
