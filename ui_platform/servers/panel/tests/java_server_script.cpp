#include "java_server_script.h"

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_requests;
JavaServerScript g_script;
zn_address g_starter = 0;
ConnLayer g_server;

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v >> 16);
    Put16(p + 2, v);
}

void Answer(zn_address to, std::uint8_t id, std::uint32_t status, bool with_error, std::uint32_t error) {
    const std::uint32_t size = with_error ? 12 : 8;
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return;
    std::memset(m, 0, size);
    m[0] = 1;
    m[1] = id;
    Put16(m + 2, g_script.instance);
    Put32(m + 4, status);
    if (with_error) Put32(m + 8, error);
    CM_ComMgr_SendToAddress(to, &g_server, SCRIPT_JAVA_RESOURCE, m);
}

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::uint32_t n = kmf_payload_available(p);
    const zn_address from = zn_sender(reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(p)));
    const std::uint8_t id = n >= 2 ? p[1] : 0;
    JavaServerScript script;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.emplace_back(p, p + n);
        if (id == 0x01) g_starter = from;
        script = g_script;
    }
    CM_KMFMes_Free(p);
    switch (id) {
        case 0x01: Answer(from, 0x81, script.start_status, true, script.start_error); break;
        case 0x02: Answer(from, 0x82, script.display_status, false, 0); break;
        case 0x03: Answer(from, 0x83, script.exit_status, false, 0); break;
        default: break;
    }
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass JavaServerScript_Class = {&JavaServerScript_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                          "JavaServer"};

}  // namespace

void* java_server_script_create(const JavaServerScript& script) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_script = script;
        g_starter = 0;
    }
    g_server = ConnLayer{&JavaServerScript_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_server, SCRIPT_JAVA_OBJECT, SCRIPT_JAVA_RESOURCE) == 0) return nullptr;
    CM_ComMgr_SetReady(&g_server);
    return &g_server;
}

void java_server_script_delete() {
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

void java_server_script_script(const JavaServerScript& script) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_script = script;
}

std::uint16_t java_server_script_starter() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starter;
}

bool java_server_script_send(const std::vector<std::uint8_t>& body) {
    zn_address to;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        to = g_starter;
    }
    if (!to) return false;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(body.size() + 1));
    if (!m) return false;
    m[0] = 0;
    if (!body.empty()) std::memcpy(m + 1, body.data(), body.size());
    return CM_ComMgr_SendToAddress(to, &g_server, SCRIPT_JAVA_RESOURCE, m) == 0;
}

std::vector<std::vector<std::uint8_t>> java_server_script_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

std::vector<std::uint8_t> java_server_script_ids() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::uint8_t> ids;
    for (const auto& r : g_requests) ids.push_back(r.size() >= 2 ? r[1] : 0);
    return ids;
}

void java_server_script_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_starter = 0;
}
