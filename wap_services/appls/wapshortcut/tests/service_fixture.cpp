#include "service_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "CallServer.h"
#include "ConfirmationQuery.h"
#include "SettingsChanged.h"
#include "ToneServer.h"
#include "WtaManager.h"
#include "WtaUiWizard.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "start_url_app.h"
#include "text.h"
#include "ui_services.h"
#include "warranty_server.h"
#include "zn.h"

namespace svc_test {

namespace {

using namespace dialog_test;

constexpr std::uint16_t kPeerObject = 0x7D;
constexpr std::uint16_t kCallServerObject = 0x46;
constexpr std::uint16_t kMtcObject = 0x28;
constexpr std::uint8_t kMtcResource = 0x15;

struct Recorder {
    ConnLayer base;
    Who who;
};

std::mutex g_lock;
Recorder g_recorders[kWho];
ConnLayer g_peer;
std::vector<Seen> g_events[kWho];
std::vector<Message> g_messages[kWho];
bool g_mtc_answers = true;
std::vector<std::uint8_t> g_record(WARRANTY_RECORD_SIZE);
std::uint8_t g_routes[0x140];

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* r = static_cast<Recorder*>(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(p);
    bool answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_messages[r->who].push_back({static_cast<std::uint16_t>(a3), std::vector<std::uint8_t>(p, p + n)});
        answer = g_mtc_answers;
    }
    if (r->who == kMtc && answer && n >= 2 && p[1] == 1 && a1) {
        if (std::uint8_t* m = CM_KMFMes_Alloc(4)) {
            m[0] = p[0], m[1] = 100, m[2] = 0, m[3] = 0;
            ConnLayer_SendResponse(ooc_as<void>(a1), o, m);
        }
    }
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Any(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_events[static_cast<Recorder*>(o)->who].push_back({id, a1, a2, a3});
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {OOC_DEFAULT, Any}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 2, sizeof(Recorder), "ServiceRecorder"};

OocWord PeerIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
const OocEvent kPeerEvents[] = {{CL_MESSAGE_IN, PeerIn}, {0, nullptr}};
const OocClass kPeerClass = {&kPeerClass, &ConnLayer_Class, kPeerEvents, 1, sizeof(ConnLayer), "ServicePeer"};

std::uint16_t NumberOf(Who who) {
    switch (who) {
        case kMenu: return MENU_SERVER_OBJECT;
        case kEditor: return EDITOR_APP_OBJECT;
        case kStartUrl: return START_URL_APP_OBJECT;
        case kMtc: return kMtcObject;
        default: return 0;
    }
}
std::uint8_t ResourceOf(Who who) { return who == kMenu ? MENU_SERVER_RESOURCE : who == kMtc ? kMtcResource : 0; }

std::uint8_t Read(std::uint8_t* record) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::memcpy(record, g_record.data(), WARRANTY_RECORD_SIZE);
    return 0;
}
std::uint8_t Write(const std::uint8_t* record) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::memcpy(g_record.data(), record, WARRANTY_RECORD_SIZE);
    return 0;
}
const WarrantyPorts kPorts = {Read, Write};

}  // namespace

void Start() {
    tone_server_standin_reset();
    call_server_standin_reset();
    confq_deleg_reset();
    settings_store_standin_reset();
    wta_manager_standin_reset();
    service_recorder::reset();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_record.assign(WARRANTY_RECORD_SIZE, 0);
        g_record[WARRANTY_TYPE] = 3;
        g_mtc_answers = true;
    }
    war_ports_set(&kPorts);
    const auto driver = static_cast<std::uint8_t>(os_running_task_get());
    for (std::uint16_t o = 0; o < sizeof g_routes; ++o) g_routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    g_routes[kWtaServerObject] = driver;
    InUi([] {
        const auto ui = static_cast<std::uint8_t>(os_running_task_get());
        for (std::uint16_t o : {kPeerObject, kCallServerObject, TONE_SERVER_OBJECT, WARRANTY_SERVER_OBJECT,
                                std::uint16_t{0x6C}, std::uint16_t{0x91}, std::uint16_t{0x93}})
            g_routes[o] = ui;
        for (int w = 0; w < kWho; ++w) g_routes[NumberOf(static_cast<Who>(w))] = ui;
        zn_object_table_use(g_routes, sizeof g_routes);
        // The UI task made the start-URL application at its start: the
        // recorder takes its place.
        if (StartUrlApp_Instance() && CM_ComMgr_Record(StartUrlApp_Instance()))
            CM_ComMgr_Unregister(StartUrlApp_Instance());
        for (int w = 0; w < kWho; ++w) {
            Recorder& r = g_recorders[w];
            r.base = ConnLayer{&kClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
            r.who = static_cast<Who>(w);
            ASSERT_NE(CM_ComMgr_Register(&r, NumberOf(r.who), ResourceOf(r.who)), 0) << NumberOf(r.who);
            CM_ComMgr_SetReady(&r);
        }
        g_peer = ConnLayer{&kPeerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_peer, kPeerObject, 0), 0);
        CM_ComMgr_SetReady(&g_peer);
        ASSERT_NE(call_server_standin_create(kCallServerObject), nullptr);
        ASSERT_NE(tone_server_standin_create(), nullptr);
        war_create(WARRANTY_SERVER_OBJECT);
    });
    wta_manager_standin_create(kWtaServerObject);
    CM_ComMgr_SetReady(CM_ComMgr_FindServer(WTA_MANAGER_RESOURCE));
    Clear();
}

std::vector<Seen> Events(Who who) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_events[who];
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
    ClearResults();
}

void MtcAnswers(bool answer) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_mtc_answers = answer;
}

void SendFrom(std::uint8_t resource, std::uint16_t object, const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return;
    std::memcpy(m, bytes.data(), bytes.size());
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, object), &g_peer, resource, m);
}

std::vector<std::uint8_t>& WarrantyRecord() { return g_record; }

void WarrantyDate(unsigned offset, std::uint8_t month, std::uint16_t year, std::uint8_t flag) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::memcpy(g_record.data() + offset, &year, 2);
    g_record[offset + 2] = month;
    g_record[offset + 3] = flag;
}

std::vector<MenuText> MenuTexts() {
    std::vector<MenuText> out;
    for (const Message& m : Messages(kMenu)) {
        if (m.payload.size() < sizeof(MENU_ITEM_VALUE_REQ) || m.payload[1] != MENU_REQ_ITEM_VALUE) continue;
        MENU_ITEM_VALUE_REQ r;
        std::memcpy(&r, m.payload.data(), sizeof r);
        out.push_back({static_cast<std::uint16_t>(r.item[0] << 8 | r.item[1]), r.slot,
                       ooc_as<const ucs2_char>(r.value)});
    }
    return out;
}

std::vector<std::uint16_t> MenuItemsTold() {
    std::vector<std::uint16_t> out;
    for (const Message& m : Messages(kMenu))
        if (m.payload.size() >= 4 && m.payload[1] == 4) out.push_back(static_cast<std::uint16_t>(m.payload[2] << 8 | m.payload[3]));
    return out;
}

std::vector<Note> Notes() {
    std::vector<Note> out;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        const auto* record = ooc_as<const AttrWord>(m.a2);
        const auto* text = record ? reinterpret_cast<const ucs2_char*>(record[2]) : nullptr;
        out.push_back({ooc_as<void>(m.a1), text && text_is_id(text) ? static_cast<int>(text - TEXT_ID(0)) : -1});
    }
    return out;
}

std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

}  // namespace svc_test
