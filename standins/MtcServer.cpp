// Stand-in terminal-control server object.
#include "MtcServer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"

// Declared ahead because Construct names the class in its super call, while the class needs the
// event table that lists Construct.
extern const OocClass MtcServerStandin_Class;

namespace {

// Guards the log and both status bytes, which the server's task and a waiting test share.
std::mutex g_lock;
std::condition_variable g_changed;
std::vector<std::vector<std::uint8_t>> g_log;
std::uint8_t g_state_change_status = 0;
std::uint8_t g_power_off_status = 0;

struct MtcServerStandin {
    ConnLayer cl;
};

// Logs the message, picks the answer under the lock and sends it after unlocking. The payload is
// freed last, since the reply still copies its first byte.
OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(payload);
    std::uint8_t status = 0;
    std::uint8_t answer = 0;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_log.emplace_back(payload, payload + n);
        // The length test keeps a payload of under two bytes from being read at its id; such a
        // message is logged but not answered.
        if (n >= 2 && payload[1] == 0x01) answer = 0x64, status = g_state_change_status;
        if (n >= 2 && payload[1] == 0x03) answer = 0x66, status = g_power_off_status;
    }
    g_changed.notify_all();
    void* sender = ooc_as<void>(a1);
    // An answer id of 0 marks a request without a reply, so other ids are only recorded.
    if (answer && sender) {
        std::uint8_t* reply = CM_KMFMes_Alloc(4);
        reply[0] = payload[0];
        reply[1] = answer;
        reply[2] = status;
        reply[3] = 0;
        ConnLayer_SendWithResource(sender, o, MTC_SERVER_RESOURCE, reply);
    }
    CM_KMFMes_Free(payload);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&MtcServerStandin_Class, o, id, a1, a2, a3);
    // The object number and resource arrive as the last two arguments of ooc_new.
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), static_cast<std::uint8_t>(a3));
    return ooc_ptr(o);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

}  // namespace

const OocClass MtcServerStandin_Class = {&MtcServerStandin_Class, &ConnLayer_Class, kEvents, 2,
                                         sizeof(MtcServerStandin), "MtcServerStandin"};

void mtc_server_standin_create(std::uint16_t object) {
    void* server = ooc_new(&MtcServerStandin_Class, nullptr, object, MTC_SERVER_RESOURCE);
    // The server is made ready only once the communication manager returns a record for it.
    if (server && CM_ComMgr_Record(server)) CM_ComMgr_SetReady(server);
}

std::vector<std::vector<std::uint8_t>> mtc_server_standin_log() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_log;
}

bool mtc_server_standin_wait(std::uint8_t id, unsigned seconds) {
    std::unique_lock<std::mutex> g(g_lock);
    // The whole log is searched, so a request that came before the call also counts and returns at
    // once. Clear the log first to wait for a new one.
    return g_changed.wait_for(g, std::chrono::seconds(seconds), [id] {
        for (const auto& m : g_log)
            if (m.size() >= 2 && m[1] == id) return true;
        return false;
    });
}

void mtc_server_standin_answers(std::uint8_t state_change, std::uint8_t power_off) {
    std::lock_guard<std::mutex> g(g_lock);
    g_state_change_status = state_change;
    g_power_off_status = power_off;
}

void mtc_server_standin_clear() {
    std::lock_guard<std::mutex> g(g_lock);
    // Clearing also sets both answer statuses back to 0, so set them again afterwards.
    g_log.clear();
    g_state_change_status = g_power_off_status = 0;
}
