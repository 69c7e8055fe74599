// Stand-in monitor server object.
#include "MonitorServer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"

extern const OocClass MonServerStandin_Class;

namespace {

std::mutex g_lock;
std::condition_variable g_changed;
std::vector<std::vector<std::uint8_t>> g_log;

struct MonServerStandin {
    ConnLayer cl;
};

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(payload);
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_log.emplace_back(payload, payload + n);
    }
    g_changed.notify_all();
    CM_KMFMes_Free(payload);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&MonServerStandin_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), static_cast<std::uint8_t>(a3));
    return ooc_ptr(o);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

}  // namespace

const OocClass MonServerStandin_Class = {&MonServerStandin_Class, &ConnLayer_Class, kEvents, 2,
                                         sizeof(MonServerStandin), "MonServerStandin"};

void mon_server_standin_create(std::uint16_t object) {
    void* server = ooc_new(&MonServerStandin_Class, nullptr, object, MON_SERVER_RESOURCE);
    if (server && CM_ComMgr_Record(server)) CM_ComMgr_SetReady(server);
}

std::vector<std::vector<std::uint8_t>> mon_server_standin_log() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_log;
}

bool mon_server_standin_wait_event(std::uint16_t code, unsigned seconds) {
    std::unique_lock<std::mutex> g(g_lock);
    return g_changed.wait_for(g, std::chrono::seconds(seconds), [code] {
        for (const auto& m : g_log)
            if (m.size() >= 6 && m[1] == 0x0E && (m[4] << 8 | m[5]) == code) return true;
        return false;
    });
}

void mon_server_standin_clear() {
    std::lock_guard<std::mutex> g(g_lock);
    g_log.clear();
}
