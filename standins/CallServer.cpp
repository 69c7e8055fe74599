#include "CallServer.h"

#include <atomic>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_requests;
std::atomic<std::uint8_t> g_active{0};
ConnLayer g_server;

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::uint32_t length = kmf_payload_available(p);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.emplace_back(p, p + length);
    }
    if (length >= 2 && p[1] == 0x20 && a1) {
        std::uint8_t* answer = CM_KMFMes_Alloc(4);
        if (answer) {
            answer[0] = p[0];
            answer[1] = 0x21;
            answer[2] = g_active.load();
            answer[3] = 0;
            ConnLayer_SendResponse(reinterpret_cast<void*>(a1), o, answer);
        }
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass CallStandin_Class = {&CallStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                    "CallServer"};

}  // namespace

void* call_server_standin_create(std::uint16_t object) {
    g_server = ConnLayer{&CallStandin_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_server, object, CALL_SERVER_RESOURCE) == 0) return nullptr;
    CM_ComMgr_SetReady(&g_server);
    return &g_server;
}

void call_server_standin_delete() {
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

void call_server_standin_active_set(std::uint8_t active) { g_active.store(active); }

std::vector<std::vector<std::uint8_t>> call_server_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

void call_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_active.store(0);
}
