#include "TerminalState.h"

#include <mutex>

#include "StandinServer.h"
#include "kmf_msg.h"

namespace {

std::mutex g_lock;
std::uint8_t g_state = TERMINAL_STATE_CALLS_ALLOWED;
std::vector<std::vector<std::uint8_t>> g_requests;
StandinServer g_server{};
bool g_registered = false;

// Registered in the running task (a phone run of a test before leaves its
// index behind).
bool Registered() { return g_registered && CM_ComMgr_Record(&g_server) != nullptr; }

std::uint8_t* Message(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return nullptr;
    m[0] = b0;
    m[1] = b1;
    m[2] = b2;
    m[3] = b3;
    return m;
}

std::uint16_t MessageIn(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    std::uint8_t state;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.emplace_back(p, p + n);
        state = g_state;
    }
    if (n >= 2 && p[1] == TERMINAL_STATE_REQ)
        standin_server_answer(self, sender, Message(p[0], TERMINAL_STATE_RESP, state, 0));
    return 0;
}

}  // namespace

void* terminal_state_standin_create(std::uint16_t object) {
    if (Registered()) return &g_server;
    g_server = StandinServer{};
    standin_server_create(&g_server, object, TERMINAL_STATE_RESOURCE, MessageIn);
    if (g_server.cl.app_index == COMMMGR_NOT_REGISTERED_INDEX) return nullptr;
    CM_ComMgr_SetReady(&g_server);
    g_registered = true;
    return &g_server;
}

void terminal_state_standin_delete() {
    if (Registered()) CM_ComMgr_Unregister(&g_server);
    g_registered = false;
}

void terminal_state_standin_set(std::uint8_t state) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_state = state;
}

bool terminal_state_standin_change(std::uint8_t state) {
    if (!Registered()) return false;
    terminal_state_standin_set(state);
    std::uint8_t* m = Message(0, TERMINAL_STATE_CHANGE_IND, TERMINAL_STATE_CHANGE_KIND, state);
    if (!m) return false;
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}

std::vector<std::vector<std::uint8_t>> terminal_state_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

void terminal_state_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_state = TERMINAL_STATE_CALLS_ALLOWED;
}
