#include "eng_recorder.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "CallServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os.h"
#include "panel_server.h"
#include "pmm_test_folder.h"
#include "rz_browser_application.h"
#include "rzx_mem_ujx.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_services.h"
#include "ui_types.h"
#include "zn.h"

namespace eng_test {

namespace {

// The stored-text server's resource has its fixed object.
constexpr std::uint16_t kStoreObject = 0x41;
constexpr std::uint16_t kCallObject = 0x46;

struct Recorder {
    ConnLayer base;
    Who who;
};

std::mutex g_lock;
Recorder g_recorders[kWho];
std::vector<Event> g_events[kWho];
std::vector<Message> g_messages[kWho];
std::u16string g_page;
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
    std::u16string page;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_events[R(o)->who].push_back({id, a1, a2, a3});
        if (R(o)->who != kBrowser || id != RZ_BROWSER_EV_PHONE_NUMBERS) return 0;
        page = g_page;
    }
    auto* text = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((page.size() + 1) * sizeof(RZ_Ucs2)));
    if (!text) return 0;
    for (std::size_t i = 0; i < page.size(); ++i) text[i] = page[i];
    text[page.size()] = 0;
    return ooc_ptr(text);
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {OOC_DEFAULT, Any}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 2, sizeof(Recorder), "EngineTestRecorder"};

std::uint16_t NumberOf(Who who) {
    switch (who) {
        case kMenu: return static_cast<std::uint16_t>(zn_name_query(0x18) & 0x3FF);
        case kBrowser: return RZ_BROWSER_APPLICATION_OBJECT;
        case kStore: return kStoreObject;
        default: return 0;
    }
}

std::uint8_t ResourceOf(Who who) {
    switch (who) {
        case kMenu: return 0x18;
        default: return 0;
    }
}

}  // namespace

void Setup() {
    static std::unique_ptr<PmmTestFolder> folder;
    folder.reset();
    folder = std::make_unique<PmmTestFolder>();
    pmm_init();
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    for (std::uint16_t o = 0; o < sizeof g_routes; ++o) g_routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    for (int w = 0; w < kWho; ++w) g_routes[NumberOf(static_cast<Who>(w))] = here;
    for (std::uint16_t o : {0x68, 0x6D, 0x90, static_cast<int>(kCallObject)}) g_routes[o] = here;
    zn_object_table_use(g_routes, sizeof g_routes);
    for (int w = 0; w < kWho; ++w) {
        Recorder& r = g_recorders[w];
        r.base = ConnLayer{&kClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        r.who = static_cast<Who>(w);
        CM_ComMgr_Register(&r, NumberOf(r.who), ResourceOf(r.who));
        CM_ComMgr_SetReady(&r);
    }
    call_server_standin_reset();
    call_server_standin_create(kCallObject);
    Clear();
}

void Begin() {
    if (!CM_ComMgr_Record(&g_recorders[kMenu])) {
        Setup();
        return;
    }
    call_server_standin_reset();
    Clear();
}

void* Object(Who who) { return &g_recorders[who]; }

std::vector<std::uint16_t> EventIds(Who who) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::uint16_t> ids;
    for (const Event& e : g_events[who]) ids.push_back(e.id);
    return ids;
}

std::vector<Message> Messages(Who who) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_messages[who];
}

void Clear() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        for (int w = 0; w < kWho; ++w) {
            g_events[w].clear();
            g_messages[w].clear();
        }
    }
    service_recorder::reset();
}

void SetPageText(const std::u16string& text) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_page = text;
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
        Note n{-1, {}};
        if (text && text_is_id(text)) {
            n.text = static_cast<int>(text - TEXT_ID(0));
        } else {
            for (; text && *text && n.string.size() < 200; ++text) n.string += static_cast<char16_t>(*text);
        }
        out.push_back(n);
    }
    return out;
}

}  // namespace eng_test
