#include "UPfServer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "StandinServer.h"

namespace {

constexpr std::uint32_t kAnswerHeader = 4;
constexpr std::uint32_t kRequestItem = 4;
constexpr std::uint8_t kAnswerItem = 9;
constexpr std::uint8_t kActiveProfile = 0xFF;

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_requests;
std::array<std::uint8_t, 256> g_settings{};
ConnLayer g_server;

std::uint8_t Setting(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_settings[id];
}

// The read answer: one item per requested item of the request (only the
// items that lie wholly inside it).
std::uint8_t* ReadAnswer(const std::uint8_t* p, std::uint32_t length) {
    std::uint32_t items = length >= kAnswerHeader ? p[3] : 0;
    items = std::min<std::uint32_t>(items, (length - std::min(length, kAnswerHeader)) / kRequestItem);
    std::uint8_t* answer = CM_KMFMes_Alloc(kAnswerHeader + items * kAnswerItem);
    if (!answer) return nullptr;
    answer[0] = p[0];
    answer[1] = UPF_SETTINGS_READ_RESP;
    answer[2] = 0;
    answer[3] = static_cast<std::uint8_t>(items);
    for (std::uint32_t i = 0; i < items; ++i) {
        const std::uint8_t* item = p + kAnswerHeader + i * kRequestItem;
        std::uint8_t* out = answer + kAnswerHeader + i * kAnswerItem;
        const std::uint8_t setting = item[3];
        const std::uint8_t bytes[kAnswerItem] = {2, kAnswerItem, setting, 1, item[2], 0, 0, 1, Setting(setting)};
        std::memcpy(out, bytes, kAnswerItem);
    }
    return answer;
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::uint32_t length = kmf_payload_available(p);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.emplace_back(p, p + length);
    }
    if (length >= 2 && p[1] == UPF_SETTINGS_READ_REQ && a1) {
        if (std::uint8_t* answer = ReadAnswer(p, length)) ConnLayer_SendResponse(reinterpret_cast<void*>(a1), o, answer);
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass UpfStandin_Class = {&UpfStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer), "UPfServer"};

}  // namespace

void* upf_server_standin_create(std::uint16_t object) {
    return standin_conn_start(&g_server, &UpfStandin_Class, object, UPF_SERVER_RESOURCE);
}

void upf_server_standin_delete() { standin_conn_stop(&g_server); }

void upf_server_standin_setting_set(std::uint8_t setting, std::uint8_t value) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_settings[setting] = value;
}

bool upf_server_standin_indicate(std::uint8_t setting, std::uint8_t value) {
    if (!upf_server_standin_registered()) return false;
    upf_server_standin_setting_set(setting, value);
    std::uint8_t* m = CM_KMFMes_Alloc(kAnswerItem);
    if (!m) return false;
    const std::uint8_t bytes[kAnswerItem] = {0, UPF_SETTING_CHANGED_IND, kActiveProfile, setting, 0, 0, 0, 1, value};
    std::memcpy(m, bytes, kAnswerItem);
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}

bool upf_server_standin_registered() {
    return g_server.cls == &UpfStandin_Class && g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX;
}

std::vector<std::vector<std::uint8_t>> upf_server_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

void upf_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_settings.fill(0);
}
