#include "KeyboardServer.h"

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

constexpr std::uint8_t kResource = 0x0C;

std::mutex g_lock;
std::vector<std::uint8_t> g_requests;
std::uint8_t g_status = 0;
bool g_hold = false;
void* g_held_to = nullptr;
std::uint8_t g_held_tid = 0;

ConnLayer g_server;

void Answer(void* to, std::uint8_t tid) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    m[0] = tid, m[1] = 0x0F, m[2] = g_status, m[3] = 0;
    ConnLayer_SendResponse(to, &g_server, m);
}

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::uint8_t id = kmf_payload_available(p) > 1 ? p[1] : 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back(id);
    }
    if (id == 0x0E) {
        if (g_hold) {
            if (g_held_to) ooc_send0(g_held_to, CL_RELEASE);
            g_held_to = reinterpret_cast<void*>(ooc_send0(reinterpret_cast<void*>(a1), CL_DUPLICATE));
            g_held_tid = p[0];
        } else {
            Answer(reinterpret_cast<void*>(a1), p[0]);
        }
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass KeyboardStandin_Class = {&KeyboardStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                        "KBD Server"};

void Indicate(const std::uint8_t* bytes, std::uint32_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return;
    std::memcpy(m, bytes, n);
    CM_ComMgr_SendInd(&g_server, m);
}

}  // namespace

void* keyboard_standin_create(std::uint16_t object) {
    g_server = ConnLayer{&KeyboardStandin_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_server, object, kResource) == 0) return nullptr;
    CM_ComMgr_SetReady(&g_server);
    return &g_server;
}

void keyboard_standin_start(std::uint16_t object) { keyboard_standin_create(object); }

void keyboard_standin_delete() {
    if (g_held_to) ooc_send0(g_held_to, CL_RELEASE);
    g_held_to = nullptr;
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

void keyboard_standin_answer_set(std::uint8_t status, bool hold) {
    g_status = status;
    g_hold = hold;
}

void keyboard_standin_release() {
    if (!g_held_to) return;
    Answer(g_held_to, g_held_tid);
    ooc_send0(g_held_to, CL_RELEASE);
    g_held_to = nullptr;
}

void keyboard_standin_key(std::uint16_t key, std::uint8_t event) {
    const std::uint8_t m[] = {0, 0x00, 0, 1, 1, 8, static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key),
                              event, 0, 0, 0};
    Indicate(m, sizeof m);
}

void keyboard_standin_roller(std::uint8_t direction, std::uint8_t steps) {
    const std::uint8_t m[] = {0, 0x00, 0, 1, 0, 4, direction, steps};
    Indicate(m, sizeof m);
}

void keyboard_standin_state(std::uint8_t flags) {
    const std::uint8_t m[] = {0, 0x02, 0, flags};
    Indicate(m, sizeof m);
}

void keyboard_standin_ready() {
    const std::uint8_t m[] = {0, 0x10, 0, 0};
    Indicate(m, sizeof m);
}

std::vector<std::uint8_t> keyboard_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}
