#include "ToneServer.h"

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_requests;
ConnLayer g_server;

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.emplace_back(p, p + kmf_payload_available(p));
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass ToneStandin_Class = {&ToneStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                    "ToneServer"};

}  // namespace

std::uint8_t* srvtone_kmf_tone_play_req_pack(const SRVTONE_PLAY_REQ* r) {
    const bool with_sequence = r->sequence != nullptr;
    const std::uint32_t size = 16u + (with_sequence ? 6u + r->sequence_length : 0u);
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return nullptr;
    std::memset(m, 0, size);
    m[0] = r->tid;
    m[1] = 0x01;
    Put16(m + 2, r->tone);
    m[4] = r->byte1;
    m[5] = r->byte2;
    Put16(m + 6, r->value);
    std::memcpy(m + 8, r->options, 4);
    if (with_sequence) {
        m[15] = 1;
        m[16] = 2;
        Put16(m + 18, static_cast<std::uint16_t>(r->sequence_length + 6));
        Put16(m + 20, r->sequence_length);
        std::memcpy(m + 22, r->sequence, r->sequence_length);
    }
    return m;
}

std::uint8_t* srvtone_kmf_tone_stop_req_pack(const SRVTONE_STOP_REQ* r) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return nullptr;
    std::memset(m, 0, 8);
    m[0] = r->tid;
    m[1] = 0x04;
    Put16(m + 2, r->tone);
    m[4] = r->byte;
    return m;
}

void* tone_server_standin_create(std::uint16_t object) {
    g_server = ConnLayer{&ToneStandin_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_server, object, TONE_SERVER_RESOURCE) == 0) return nullptr;
    CM_ComMgr_SetReady(&g_server);
    return &g_server;
}

void tone_server_standin_delete() {
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

std::vector<std::vector<std::uint8_t>> tone_server_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}
void tone_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
}
