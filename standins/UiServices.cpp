#include "UiServices.h"

#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

std::mutex g_lock;
std::vector<UiServiceSeen> g_seen;

void Record(std::uint16_t object, OocWord payload, OocWord key) {
    auto* p = reinterpret_cast<std::uint8_t*>(payload);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_seen.push_back({object, static_cast<std::uint16_t>(key), std::vector<std::uint8_t>(p, p + n)});
    }
    CM_KMFMes_Free(p);
}

OocWord ServiceMessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    Record(static_cast<ConnLayer*>(o)->object, a2, a3);
    return 0;
}

const OocEvent kServiceEvents[] = {{CL_MESSAGE_IN, ServiceMessageIn}, {0, nullptr}};
const OocClass UiServiceStandin_Class = {&UiServiceStandin_Class, &ConnLayer_Class, kServiceEvents, 1,
                                         sizeof(ConnLayer), "UiServiceStandin"};
ConnLayer g_services[4];

}  // namespace

void ui_service_standin_create(std::uint16_t object) {
    if (object < UI_SERVICE_SOFT_NOTIFICATIONS || object > UI_SERVICE_INDICATORS) return;
    ConnLayer* s = &g_services[object - UI_SERVICE_SOFT_NOTIFICATIONS];
    *s = ConnLayer{&UiServiceStandin_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    CM_ComMgr_Register(s, object, 0);
}

std::vector<UiServiceSeen> ui_services_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}
void ui_services_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
}

