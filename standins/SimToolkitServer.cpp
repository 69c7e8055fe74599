#include "SimToolkitServer.h"

#include <mutex>

#include "StandinServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_messages;
ConnLayer g_server;

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    if (!p) return 0;
    const std::uint32_t length = kmf_payload_available(p);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_messages.emplace_back(p, p + length);
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass SimToolkitStandin_Class = {&SimToolkitStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                          "SimToolkitServer"};

}  // namespace

void* sim_toolkit_standin_create(std::uint16_t object) {
    return standin_conn_start(&g_server, &SimToolkitStandin_Class, object, SIM_TOOLKIT_STANDIN_RESOURCE);
}

std::vector<std::vector<std::uint8_t>> sim_toolkit_standin_messages() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_messages;
}

void sim_toolkit_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_messages.clear();
}
