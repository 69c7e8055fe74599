#include "LightServer.h"

#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_requests;
std::uint8_t g_result = 0;
ConnLayer g_server;

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::uint32_t n = kmf_payload_available(p);
    if (n >= 2 && p[1] == 0x05) {
        std::uint8_t result;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_requests.emplace_back(p, p + n);
            result = g_result;
        }
        if (std::uint8_t* m = CM_KMFMes_Alloc(4)) {
            m[0] = p[0], m[1] = 0x06, m[2] = result, m[3] = 0;
            ConnLayer_SendResponse(reinterpret_cast<void*>(a1), &g_server, m);
        }
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass LightStandin_Class = {&LightStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                     "LightServer"};

}  // namespace

void* light_server_standin_create(std::uint16_t object) {
    g_server = ConnLayer{&LightStandin_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_server, object, LIGHT_SERVER_RESOURCE) == 0) return nullptr;
    CM_ComMgr_SetReady(&g_server);
    return &g_server;
}

void light_server_standin_delete() {
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

void light_server_standin_result_set(std::uint8_t result) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_result = result;
}

std::vector<std::vector<std::uint8_t>> light_server_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}
void light_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_result = 0;
}
