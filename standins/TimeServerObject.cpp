// Stand-in time-server object: serves resource 0x19 and counts the clock's
// interrupt messages. Kept apart from the clock data so that programs that
// only read the clock data do not pull in the framework.
#include <array>
#include <atomic>
#include <mutex>

#include "TimeServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"

extern const OocClass TimeServerStandin_Class;

namespace {

constexpr unsigned kKinds = TIME_SERVER_MSG_LAST - TIME_SERVER_MSG_FIRST + 1;

std::array<std::atomic<unsigned>, kKinds> g_counts{};
std::atomic<TimeServerStandinHook> g_hook{nullptr};
std::mutex g_log_lock;
std::vector<std::uint8_t> g_log;

struct TimeServerStandin {
    ConnLayer cl;
};

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    const auto resource = static_cast<std::uint8_t>(a3 >> 8);
    const auto id = static_cast<std::uint8_t>(a3);
    CM_KMFMes_Free(payload);
    if (resource != TIME_SERVER_RESOURCE || id < TIME_SERVER_MSG_FIRST || id > TIME_SERVER_MSG_LAST) return 0;
    g_counts[id - TIME_SERVER_MSG_FIRST].fetch_add(1);
    {
        std::lock_guard<std::mutex> g(g_log_lock);
        g_log.push_back(id);
    }
    if (TimeServerStandinHook hook = g_hook.load()) hook(id);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&TimeServerStandin_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), static_cast<std::uint8_t>(a3));
    return ooc_ptr(o);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

}  // namespace

const OocClass TimeServerStandin_Class = {&TimeServerStandin_Class, &ConnLayer_Class, kEvents, 2,
                                          sizeof(TimeServerStandin), "TimeServerStandin"};

void time_server_standin_create(std::uint16_t object) {
    void* server = ooc_new(&TimeServerStandin_Class, nullptr, object, TIME_SERVER_RESOURCE);
    // Ready at once: the other members of its start-up group are not built,
    // so the group that would start it never completes.
    if (server && CM_ComMgr_Record(server)) CM_ComMgr_SetReady(server);
}

unsigned time_server_standin_count(std::uint8_t message_id) {
    if (message_id < TIME_SERVER_MSG_FIRST || message_id > TIME_SERVER_MSG_LAST) return 0;
    return g_counts[message_id - TIME_SERVER_MSG_FIRST].load();
}

std::vector<std::uint8_t> time_server_standin_log() {
    std::lock_guard<std::mutex> g(g_log_lock);
    return g_log;
}

void time_server_standin_hook_set(TimeServerStandinHook hook) { g_hook.store(hook); }

void time_server_standin_clear() {
    for (auto& c : g_counts) c.store(0);
    std::lock_guard<std::mutex> g(g_log_lock);
    g_log.clear();
}
