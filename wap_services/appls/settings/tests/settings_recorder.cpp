/*
 * Sets up the surroundings of a settings test in the running task: recorders at the neighbours'
 * object numbers, routes that lead to them, and optionally a content dispatcher and a SIM server.
 * Setup comes first; StartDispatcher must run before Producer is used. SimServerHold and
 * SimServerReady swap what occupies the SIM server's object number. The remaining functions pass a
 * Who to object_recorder as its slot number.
 */
#include "settings_recorder.h"

#include "cm_commgr.h"
#include "os.h"
#include "pmm_test_folder.h"
#include "sim_cache.h"
#include "sim_cause.h"
#include "sim_server.h"
#include "sim_start.h"
#include "zn.h"

namespace settings_test {

namespace {

// kSim equals kWho and falls to the default, so SimServerHold passes its object number directly.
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
    pmm_test_folder_anew();
    // Runs after the folder is renewed, so that it starts on this test's folder and not the
    // previous one's.
    pmm_init();
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    // Routes refreshes the table from the current routing, so the entries not changed below keep
    // their tasks.
    std::uint8_t* routes = object_recorder::Routes();
    for (int w = 0; w < kWho; ++w) routes[NumberOf(static_cast<Who>(w))] = here;
    routes[0x67] = routes[0x92] = routes[SIM_SRV_OBJECT] = here;
    routes[cdt::ServerObject()] = routes[cdt::kTestProducer] = here;
    object_recorder::UseRoutes();
    // Hooks are global and would otherwise carry over from the previous test.
    object_recorder::SetHooks(nullptr, nullptr);
    for (int w = 0; w < kWho; ++w) object_recorder::Register(w, NumberOf(static_cast<Who>(w)), w == kMenu ? 0x18 : 0);
    Clear();
}

namespace {
cdt::Client* g_producer = nullptr;
// Setup leaves this alone, so a hold lasts until SimServerReady ends it.
bool g_sim_held = false;
void NoUpperLayer(std::uint16_t) {}
}  // namespace

void SimServerHold() {
    if (g_sim_held) return;
    // The real server gives up the object number before the recorder registers there.
    if (CM_ComMgr_Record(sim_srv_server())) CM_ComMgr_Unregister(sim_srv_server());
    object_recorder::Register(kSim, SIM_SRV_OBJECT, SIM_SRV_RESOURCE);
    g_sim_held = true;
}

void SimServerReady(const std::uint8_t* ef_imsi) {
    if (g_sim_held) CM_ComMgr_Unregister(Object(kSim));
    g_sim_held = false;
    sim_srv_upl_send_set(NoUpperLayer);
    sim_server_services_install();
    sim_cache_reset();
    // The identity is filled in after the reset and before the server is created, so the server
    // starts with it in the cache.
    sim_cache_fill(sim_cache_record()->items.imsi, ef_imsi, 9, SIM_VA_IMSI, 0);
    sim_srv_create(SIM_SRV_OBJECT);
    CM_ComMgr_SetReady(sim_srv_server());
    // The upper layer's report of the card's start, as the server's task
    // delivers it.
    ooc_send1(sim_srv_server(), SIM_EVT_INIT, UI_SIM_INIT_OK);
}

void StartDispatcher() {
    cdt::StartServer();
    // The old client goes before a new one is made for the same object number; on the first call
    // the pointer is null and delete does nothing.
    delete g_producer;
    g_producer = new cdt::Client(cdt::kTestProducer);
}

cdt::Client& Producer() { return *g_producer; }

void* Object(Who who) { return object_recorder::Object(who); }

std::vector<Event> Events(Who who) { return object_recorder::Events(who); }

std::vector<std::uint16_t> EventIds(Who who) { return object_recorder::EventIds(who); }

std::vector<Message> Messages(Who who) { return object_recorder::Messages(who); }

void Clear() { object_recorder::Clear(); }

void SendFrom(Who who, std::uint8_t resource, std::uint16_t object, const std::vector<std::uint8_t>& payload) {
    object_recorder::SendFrom(Object(who), resource, object, payload);
}

std::vector<Note> Notes() {
    std::vector<Note> out;
    // The two Note types order their fields differently, and the string pointer is dropped here.
    for (const object_recorder::Note& n : object_recorder::Notes()) out.push_back({n.text, n.definition});
    return out;
}

std::vector<int> NoteTexts() {
    std::vector<int> out;
    for (const Note& n : Notes()) out.push_back(n.text);
    return out;
}

}  // namespace settings_test
