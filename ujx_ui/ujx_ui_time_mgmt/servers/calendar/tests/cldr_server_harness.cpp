#include "cldr_server_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "cldr_fake_time.h"
#include "cldr_lowrange.h"
#include "cldr_msg.h"
#include "cldr_server_object.h"
#include "cldr_time_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "time_msg.h"
#include "ui_scenario.h"
#include "zn.h"

namespace cldr_harness {

namespace {

std::mutex g_lock;
void (*g_scenario)() = nullptr;

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

Bytes Copy(const std::uint8_t* m) { return m ? Bytes(m, m + CM_KMFMes_GetLength(m)) : Bytes{}; }

// ---- The client ----

ConnLayer g_client{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
std::vector<Received> g_received;

OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_received.push_back({static_cast<std::uint16_t>(a3), Copy(m)});
    }
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer), "CalendarClient"};
const std::uint16_t kClientKeys[] = {0xFFFF, CLDR_RESOURCE << 8 | CLDR_ALARM_IND, CLDR_RESOURCE << 8 | CLDR_DATE_FORMAT_IND,
                                     CLDR_RESOURCE << 8 | CLDR_LR_ALARM_IND,
                                     0};
const std::uint16_t* const kClientSubscriptions[] = {kClientKeys, nullptr};

void CreateClient(std::uint16_t object) {
    g_client.cls = &kClientClass;
    g_client.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(&g_client, object, 0);
    CM_ComMgr_SetSubscriptions(&g_client, kClientSubscriptions);
    CM_ComMgr_SetReady(&g_client);
}

void* g_server_object = nullptr;

bool g_keep_folder = false;
void (*g_phone_time_extras)(dialog_test::PhoneExtras&) = nullptr;
void (*g_phone_time_more)(kt::Tables&) = nullptr;
bool g_phone_time = false;

void Scenario() {
    // The phone's start makes its memory anew: the permanent memory starts
    // on the running phone.
    // On a phone with its own time server the memory stays (the server's
    // timers live in it): the permanent memory started before the groups.
    if (g_phone_time) {
        ASSERT_TRUE(pmm_started());
    } else {
        if (!g_keep_folder) pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
    }
    dialog_test::InUi([] {
        if (!g_phone_time) cldr_fake_time::Create(kTimeObject);
        CreateClient(kClientObject);
    });
    if (g_scenario) g_scenario();
    if (g_server_object) StopServer();
    pmm_stop();
}

}  // namespace

void Run(void (*scenario)(), bool keep_folder) {
    cldr_fake_time::Reset();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_received.clear();
    }
    g_server_object = nullptr;
    g_keep_folder = keep_folder;
    dialog_test::PhoneExtras extras;
    extras.routes = {{kServerObject, ui_scenario::kUi}, {kTimeObject, ui_scenario::kUi}, {kClientObject, ui_scenario::kUi}};
    g_phone_time = g_phone_time_extras != nullptr;
    if (g_phone_time) {
        g_phone_time_extras(extras);
        if (!keep_folder) pmm_test_folder_anew();
        extras.before_groups = [] { pmm_init(); };
    }
    dialog_test::UsePhoneExtras(extras);
    g_scenario = scenario;
    dialog_test::Run(Scenario, g_phone_time_more);
    g_scenario = nullptr;
    g_phone_time_extras = nullptr;
    g_phone_time_more = nullptr;
}

void UsePhoneTimeServer(void (*extras)(dialog_test::PhoneExtras&), void (*more)(kt::Tables&)) {
    g_phone_time_extras = extras;
    g_phone_time_more = more;
}

void StartServer(const std::function<void()>& before) {
    dialog_test::InUi([&] {
        srvcldr_ports_set(g_phone_time ? nullptr : cldr_fake_time::Ports());
        if (before) before();
        g_server_object = cldr_test::ServerStart(kServerObject);
        ASSERT_NE(g_server_object, nullptr);
    });
}

void StopServer() {
    dialog_test::InUi([] {
        if (g_server_object) cldr_test::ServerStop();
        g_server_object = nullptr;
    });
}

void TimeSet(const CldrDateTime& now, bool ok) { cldr_fake_time::Set(now, ok); }
void TimeHold(bool hold) { cldr_fake_time::Hold(hold); }
unsigned TimeAnswerHeld() {
    unsigned n = 0;
    dialog_test::InUi([&] { n = cldr_fake_time::AnswerHeld(); });
    return n;
}
unsigned TimeReads() { return cldr_fake_time::Reads(); }
unsigned TimeHeld() { return cldr_fake_time::Held(); }
std::vector<Bytes> TimeRequests(std::uint8_t id) { return cldr_fake_time::Requests(id); }
void TimeAlarmStatus(std::uint8_t set_status, std::uint8_t clear_status) {
    cldr_fake_time::AlarmStatus(set_status, clear_status);
}
void TimeIndicate(std::uint8_t id) {
    dialog_test::InUi([&] { cldr_fake_time::Indicate(id); });
}
void TimeAlarmExpire(const CldrDateTime& moment) {
    dialog_test::InUi([&] { cldr_fake_time::AlarmExpire(moment); });
}

void Send(const Bytes& request) {
    dialog_test::InUi([&] { CM_ComMgr_SendToResource(CLDR_RESOURCE, &g_client, Message(request)); });
}

void SendTo(std::uint8_t resource, const Bytes& request) {
    dialog_test::InUi([&] { CM_ComMgr_SendToResource(resource, &g_client, Message(request)); });
}

void Indicate(std::uint8_t resource, const Bytes& indication) {
    dialog_test::InUi([&] { CM_ComMgr_SendIndWithResource(&g_client, resource, Message(indication)); });
}

std::vector<Received> ReceivedAll() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_received;
}

std::vector<Bytes> ReceivedId(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> v;
    for (const Received& r : g_received)
        if (r.key == (CLDR_RESOURCE << 8 | id)) v.push_back(r.bytes);
    return v;
}

void ClearReceived() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_received.clear();
}

bool WaitFor(const std::function<bool()>& until) { return dialog_test::SettleUntil(until); }

void InUi(const std::function<void()>& action) { dialog_test::InUi(action); }

}  // namespace cldr_harness
