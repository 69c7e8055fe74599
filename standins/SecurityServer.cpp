#include "SecurityServer.h"

#include <cstring>
#include <mutex>

#include "StandinServer.h"
#include "kmf_msg.h"

namespace {

std::mutex g_lock;
SecurityState g_state = SECURITY_STATE_DEFAULT;
std::vector<std::vector<std::uint8_t>> g_requests;
StandinServer g_server{};
bool g_registered = false;

// Registered in the running task (a phone run of a test before leaves its
// index behind).
bool Registered() { return g_registered && CM_ComMgr_Record(&g_server) != nullptr; }

constexpr std::uint16_t kMessageSize = 8;

std::uint8_t* StateMessage(std::uint8_t transaction, std::uint8_t id, const SecurityState& state) {
    std::uint8_t* m = CM_KMFMes_Alloc(kMessageSize);
    if (!m) return nullptr;
    std::memset(m, 0, kMessageSize);
    m[0] = transaction;
    m[1] = id;
    std::memcpy(m + 2, state.data(), state.size());
    return m;
}

std::uint16_t MessageIn(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    SecurityState state;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.emplace_back(p, p + n);
        state = g_state;
    }
    if (n >= 2 && p[1] == SECURITY_STATE_REQ)
        standin_server_answer(self, sender, StateMessage(p[0], SECURITY_STATE_RESP, state));
    return 0;
}

}  // namespace

void* security_server_standin_create(std::uint16_t object) {
    if (Registered()) return &g_server;
    g_server = StandinServer{};
    standin_server_create(&g_server, object, SECURITY_SERVER_RESOURCE, MessageIn);
    if (g_server.cl.app_index == COMMMGR_NOT_REGISTERED_INDEX) return nullptr;
    CM_ComMgr_SetReady(&g_server);
    g_registered = true;
    return &g_server;
}

void security_server_standin_delete() {
    if (Registered()) CM_ComMgr_Unregister(&g_server);
    g_registered = false;
}

void security_server_standin_state_set(const SecurityState& state) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_state = state;
}

bool security_server_standin_indicate(std::uint8_t id, const SecurityState& state) {
    if (id != SECURITY_STATE_CHANGE_IND) return false;
    if (!Registered()) return false;
    security_server_standin_state_set(state);
    std::uint8_t* m = StateMessage(0, id, state);
    if (!m) return false;
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}

bool security_server_standin_event(std::uint8_t kind, std::uint8_t code_type, std::uint8_t state) {
    if (!Registered()) return false;
    const sec_event_ind e{0, SEC_EVENT_IND, kind, code_type, state, 0, 0, 0};
    std::uint8_t* m = sec_event_ind_pack(SEC_EVENT_IND, &e);
    if (!m) return false;
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}

std::vector<std::vector<std::uint8_t>> security_server_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

void security_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_state = SECURITY_STATE_DEFAULT;
}
