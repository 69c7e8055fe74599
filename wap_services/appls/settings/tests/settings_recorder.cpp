#include "settings_recorder.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "ContentDispatcher.h"
#include "SimServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os.h"
#include "panel_server.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_services.h"
#include "ui_types.h"
#include "zn.h"

namespace settings_test {

namespace {

struct Recorder {
    ConnLayer base;
    Who who;
};

std::mutex g_lock;
Recorder g_recorders[kWho];
std::vector<Event> g_events[kWho];
std::vector<Message> g_messages[kWho];
std::uint8_t g_routes[0x140];

Recorder* R(void* o) { return static_cast<Recorder*>(o); }

OocWord MessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_messages[R(o)->who].push_back(
            {static_cast<std::uint16_t>(a3), std::vector<std::uint8_t>(p, p + kmf_payload_available(p))});
    }
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Any(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_events[R(o)->who].push_back({id, a1, a2, a3});
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {OOC_DEFAULT, Any}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 2, sizeof(Recorder), "SettingsRecorder"};

std::uint16_t NumberOf(Who who) {
    switch (who) {
        case kMenu: return static_cast<std::uint16_t>(zn_name_query(0x18) & 0x3FF);
        case kEditor: return 0x72;
        case kOptionsList: return 0x54;
        case kBrowser: return 0x56;
        case kInboxSettings: return 0x63;
        case kNvd: return 0x43;
        default: return 0;
    }
}

}  // namespace

void Setup() {
    // A permanent memory of its own for each test.
    static std::unique_ptr<PmmTestFolder> folder;
    folder.reset();
    folder = std::make_unique<PmmTestFolder>();
    pmm_init();
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    for (std::uint16_t o = 0; o < sizeof g_routes; ++o) g_routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    for (int w = 0; w < kWho; ++w) g_routes[NumberOf(static_cast<Who>(w))] = here;
    g_routes[0x67] = g_routes[0x92] = g_routes[SIM_SERVER_OBJECT] = here;
    g_routes[zn_name_query(CONTDISP_RESOURCE) & 0x3FF] = here;
    zn_object_table_use(g_routes, sizeof g_routes);
    for (int w = 0; w < kWho; ++w) {
        Recorder& r = g_recorders[w];
        r.base = ConnLayer{&kClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        r.who = static_cast<Who>(w);
        CM_ComMgr_Register(&r, NumberOf(r.who), w == kMenu ? 0x18 : 0);
        CM_ComMgr_SetReady(&r);
    }
    Clear();
}

void* Object(Who who) { return &g_recorders[who]; }

std::vector<Event> Events(Who who) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_events[who];
}

std::vector<std::uint16_t> EventIds(Who who) {
    std::vector<std::uint16_t> ids;
    for (const Event& e : Events(who)) ids.push_back(e.id);
    return ids;
}

std::vector<Message> Messages(Who who) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_messages[who];
}

void Clear() {
    std::lock_guard<std::mutex> lock(g_lock);
    for (int w = 0; w < kWho; ++w) {
        g_events[w].clear();
        g_messages[w].clear();
    }
    service_recorder::reset();
}

void SendFrom(Who who, std::uint8_t resource, std::uint16_t object, const std::vector<std::uint8_t>& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    if (!m) return;
    std::memcpy(m, payload.data(), payload.size());
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, object), &g_recorders[who], resource, m);
}

std::vector<Note> Notes() {
    std::vector<Note> out;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        const auto* record = ooc_as<const AttrWord>(m.a2);
        const auto* text = record ? reinterpret_cast<const std::uint16_t*>(record[2]) : nullptr;
        out.push_back({text && text_is_id(text) ? static_cast<int>(text - TEXT_ID(0)) : -1, ooc_as<void>(m.a1)});
    }
    return out;
}

std::vector<int> NoteTexts() {
    std::vector<int> out;
    for (const Note& n : Notes()) out.push_back(n.text);
    return out;
}

}  // namespace settings_test
