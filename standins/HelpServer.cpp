/*
 * Registers one static server object and keeps a record of the help requests it receives. Messages
 * arrive through MessageIn, which appends under the lock that help_server_standin_seen also takes
 * for its copy.
 */
#include "HelpServer.h"

#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

constexpr std::uint8_t kResource = 0x2C;
constexpr std::uint8_t kHelpRequest = 1;

std::mutex g_lock;
std::vector<HelpRequestSeen> g_seen;
ConnLayer g_server;

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    // The length is tested first because the bytes up to p[4] are read; shorter or other messages
    // are dropped unrecorded.
    if (kmf_payload_available(p) >= 5 && p[1] == kHelpRequest) {
        std::lock_guard<std::mutex> lock(g_lock);
        // The number is sent high byte first: 0x01, 0x2C gives 300.
        g_seen.push_back({static_cast<std::uint16_t>(p[2] << 8 | p[3]), p[4]});
    }
    // The handler owns the payload, so it is freed whether or not it was recorded.
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass HelpStandin_Class = {&HelpStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                    "Help Server"};

}  // namespace

void* help_server_standin_create(std::uint16_t object) {
    g_server = ConnLayer{&HelpStandin_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_server, object, kResource) == 0) return nullptr;
    // Reached only once registration has succeeded.
    CM_ComMgr_SetReady(&g_server);
    return &g_server;
}

void help_server_standin_delete() {
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

std::vector<HelpRequestSeen> help_server_standin_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}
