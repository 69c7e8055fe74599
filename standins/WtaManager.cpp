#include "WtaManager.h"

#include <cstring>

#include "StandinServer.h"
#include "kmf_msg.h"
#include "zn.h"

namespace {

StandinServer g_server;
std::vector<WtaAnswer> g_answers;
std::vector<WtaRequest> g_requests;
bool g_detach_answered = true;

std::uint16_t Handle(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if ((key >> 8) != WTA_MANAGER_RESOURCE || n < 2) return 0;
    const std::uint8_t id = p[1];
    if (id == WTA_MSG_UI_ATTACH || id == WTA_MSG_UI_DETACH || id == WTA_MSG_UI_RESPONSE) {
        g_requests.push_back({id, std::vector<std::uint8_t>(p + 2, p + n)});
        if (id != WTA_MSG_UI_DETACH || !g_detach_answered || !sender) return 0;
        std::uint8_t* a = CM_KMFMes_Alloc(4);
        if (!a) return 0;
        std::memset(a, 0, 4);
        a[0] = p[0];
        a[1] = WTA_MSG_UI_DETACHED;
        ConnLayer_SendResponse(sender, self, a);
        return 0;
    }
    if (id != WTA_MSG_REQUEST && id != WTA_MSG_LIBRARY_CALL) return 0;
    g_requests.push_back({id, std::vector<std::uint8_t>(p + 2, p + n)});
    if (g_answers.empty()) return 0;
    const std::vector<std::uint8_t> payload = wta_answer_payload(g_answers.front());
    g_answers.erase(g_answers.begin());
    std::uint8_t* a = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    if (!a) return 0;
    std::memcpy(a, payload.data(), payload.size());
    a[0] = p[0];
    ConnLayer_SendResponse(sender, self, a);
    return 0;
}

}  // namespace

void wta_manager_standin_create(std::uint16_t object) {
    standin_server_create(&g_server, object, WTA_MANAGER_RESOURCE, Handle);
}
void wta_manager_standin_script(const std::vector<WtaAnswer>& answers) { g_answers = answers; }
std::vector<WtaRequest>& wta_manager_standin_requests() { return g_requests; }

void wta_manager_standin_detach_answer_set(bool answer) { g_detach_answered = answer; }

bool wta_manager_standin_send(std::uint16_t object, std::uint8_t id, const std::vector<std::uint8_t>& bytes,
                              std::uint8_t transaction) {
    if (g_server.cl.app_index == COMMMGR_NOT_REGISTERED_INDEX) return false;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(2 + bytes.size()));
    if (!m) return false;
    m[0] = transaction;
    m[1] = id;
    if (!bytes.empty()) std::memcpy(m + 2, bytes.data(), bytes.size());
    return CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, object), &g_server, WTA_MANAGER_RESOURCE, m) == 0;
}

void wta_manager_standin_reset() {
    g_requests.clear();
    g_answers.clear();
    g_detach_answered = true;
}

std::vector<std::uint8_t> wta_answer_payload(const WtaAnswer& answer) {
    std::vector<std::uint8_t> v(4, 0);
    v[1] = answer.id;
    std::memcpy(v.data() + 2, &answer.result, 2);
    if (answer.id == WTA_MSG_ANSWER) {
        for (char16_t c : answer.name) {
            const auto u = static_cast<std::uint16_t>(c);
            v.push_back(0), v.push_back(0);
            std::memcpy(v.data() + v.size() - 2, &u, 2);
        }
        v.push_back(0), v.push_back(0);
    }
    return v;
}
