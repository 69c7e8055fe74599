#include "AudioServer.h"

#include <cstring>
#include <mutex>

#include "StandinServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_requests;
ConnLayer g_server;

constexpr std::uint8_t kHandle = 1;

void Respond(void* o, OocWord sender, std::uint8_t tid, std::uint8_t id, std::uint8_t value) {
    if (!sender) return;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    m[0] = tid;
    m[1] = id;
    m[2] = value;
    m[3] = 0;
    ConnLayer_SendResponse(reinterpret_cast<void*>(sender), o, m);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::uint32_t n = kmf_payload_available(p);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.emplace_back(p, p + n);
    }
    if (n >= 2) {
        switch (p[1]) {
            case 0x00: Respond(o, a1, p[0], 0x01, kHandle); break;
            case 0x14: Respond(o, a1, p[0], 0x15, n > 2 ? p[2] : 0); break;
            case 0x19: Respond(o, a1, p[0], 0x1A, n > 2 ? p[2] : 0); break;
            default: break;
        }
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass AudioStandin_Class = {&AudioStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                     "AudioServer"};

}  // namespace

void audio_server_standin_start(std::uint16_t object) { audio_server_standin_create(object); }

void* audio_server_standin_create(std::uint16_t object) {
    return standin_conn_start(&g_server, &AudioStandin_Class, object, AUDIO_STANDIN_RESOURCE);
}

void audio_server_standin_delete() { standin_conn_stop(&g_server); }

std::vector<std::vector<std::uint8_t>> audio_server_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}
void audio_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
}
