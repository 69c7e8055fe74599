#include "InboxServer.h"

#include <mutex>

#include "cm_commgr.h"
#include "kmf_msg.h"

namespace {

ConnLayer g_server;
std::mutex g_lock;
std::vector<std::uint8_t> g_messages;

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    if (!payload) return 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_messages.push_back(kmf_payload_available(payload) >= 2 ? payload[1] : 0);
    }
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer), "INBOXServer"};

}  // namespace

void inbox_server_create(std::uint16_t object) {
    ooc_new(&kClass, &g_server, 0, 0);
    CM_ComMgr_Register(&g_server, object, INBOX_SERVER_RESOURCE);
    CM_ComMgr_SetReady(&g_server);
}

std::vector<std::uint8_t> inbox_server_messages() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_messages;
}

void inbox_server_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_messages.clear();
}
