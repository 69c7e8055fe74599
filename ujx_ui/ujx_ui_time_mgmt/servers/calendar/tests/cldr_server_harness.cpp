/*
 * Brings up a phone around a test body and lets that body drive the calendar server through a time
 * source and a client. Run keeps the body and its options in file-level variables, because
 * dialog_test::Run takes a plain function pointer; Scenario reads them in the driving task,
 * prepares the permanent memory, creates the peers and calls the body. StartServer and StopServer
 * then create and finalise the server inside the UI task. Calls that make a peer act are carried
 * into the UI task by InUi, while settings and recorded messages are accessed directly.
 */
#include "cldr_server_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "cldr_test_peers.h"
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

void (*g_scenario)() = nullptr;

// Null while no server exists; Scenario reads it to see whether the body left one running.
void* g_server_object = nullptr;

bool g_keep_folder = false;
void (*g_phone_time_extras)(dialog_test::PhoneExtras&) = nullptr;
void (*g_phone_time_more)(kt::Tables&) = nullptr;
// Settled once at the start of Run, so Scenario and StartServer agree on which time server this
// phone has.
bool g_phone_time = false;

void Scenario() {
    // The phone's start makes its memory anew: the permanent memory starts
    // on the running phone.
    // On a phone with its own time server the memory stays (the server's
    // timers live in it): the permanent memory started before the groups.
    if (g_phone_time) {
        // Only checked here: pmm_init already ran in the before_groups hook.
        ASSERT_TRUE(pmm_started());
    } else {
        if (!g_keep_folder) pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
    }
    dialog_test::InUi([] {
        if (!g_phone_time) cldr_fake_time::Create(kTimeObject);
        cldr_client::Create(kClientObject);
    });
    if (g_scenario) g_scenario();
    // A failed ASSERT in the body returns from the body alone, so this still runs. The server is
    // finalised while the permanent memory is up.
    if (g_server_object) StopServer();
    pmm_stop();
}

}  // namespace

void Run(void (*scenario)(), bool keep_folder) {
    cldr_fake_time::Reset();
    cldr_client::Reset();
    g_server_object = nullptr;
    g_keep_folder = keep_folder;
    dialog_test::PhoneExtras extras;
    extras.routes = {{kServerObject, ui_scenario::kUi}, {kTimeObject, ui_scenario::kUi}, {kClientObject, ui_scenario::kUi}};
    g_phone_time = g_phone_time_extras != nullptr;
    if (g_phone_time) {
        g_phone_time_extras(extras);
        // Emptied before the phone starts, because pmm_init runs during that start.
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
        // The ports are set ahead of `before`, so that callback can still replace them, and both
        // precede the creation of the server.
        srvcldr_ports_set(g_phone_time ? nullptr : cldr_fake_time::Ports());
        if (before) before();
        g_server_object = cldr_test::ServerStart(kServerObject);
        ASSERT_NE(g_server_object, nullptr);
    });
}

void StopServer() {
    dialog_test::InUi([] {
        // A second call finds null and does nothing.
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
    dialog_test::InUi([&] { cldr_client::Send(request); });
}
void SendTo(std::uint8_t resource, const Bytes& request) {
    dialog_test::InUi([&] { cldr_client::SendTo(resource, request); });
}
void Indicate(std::uint8_t resource, const Bytes& indication) {
    dialog_test::InUi([&] { cldr_client::Indicate(resource, indication); });
}
std::vector<Received> ReceivedAll() { return cldr_client::All(); }
std::vector<Bytes> ReceivedId(std::uint8_t id) { return cldr_client::Id(id); }
void ClearReceived() { cldr_client::Clear(); }

bool WaitFor(const std::function<bool()>& until) { return dialog_test::SettleUntil(until); }

void InUi(const std::function<void()>& action) { dialog_test::InUi(action); }

}  // namespace cldr_harness
