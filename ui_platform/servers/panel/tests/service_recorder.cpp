#include "service_recorder.h"

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "tasks.h"

namespace service_recorder {

namespace {

std::mutex g_lock;
std::vector<Seen> g_seen;

OocWord MessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_seen.push_back({static_cast<ConnLayer*>(o)->object, static_cast<std::uint16_t>(a3),
                          std::vector<std::uint8_t>(p, p + n)});
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass Recorder_Class = {&Recorder_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                 "ServiceRecorder"};
ConnLayer g_objects[4];
std::vector<CM_StartEntry> g_table;

}  // namespace

void create(std::uint16_t object) {
    if (object < UI_SERVICE_SOFT_NOTIFICATIONS || object > UI_SERVICE_INDICATORS) return;
    ConnLayer* s = &g_objects[object - UI_SERVICE_SOFT_NOTIFICATIONS];
    *s = ConnLayer{&Recorder_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    CM_ComMgr_Register(s, object, 0);
}

const CM_StartEntry* start_table() {
    g_table.clear();
    for (const CM_StartEntry* e = tasks::ui_task_start_table(); e->create; ++e) {
        CM_StartEntry copy = *e;
        if (copy.object >= UI_SERVICE_SOFT_NOTIFICATIONS && copy.object <= UI_SERVICE_INDICATORS) copy.create = create;
        g_table.push_back(copy);
    }
    g_table.push_back(CM_StartEntry{0, 0, nullptr});
    return g_table.data();
}

std::vector<Seen> seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}

std::vector<PANEL_MSG_SERVICE> requests(std::uint16_t object) {
    std::vector<PANEL_MSG_SERVICE> out;
    for (const Seen& s : seen()) {
        if (s.object != object || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        out.push_back(m);
    }
    return out;
}

void reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
}

}  // namespace service_recorder
