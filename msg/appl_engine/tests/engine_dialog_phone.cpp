/*
 * Runs a test scenario on the dialog harness's phone with the message engine added. Run turns the
 * options into start entries, routes and groups, passes them on through UsePhoneExtras, and puts
 * the hooks and switches back once the harness returns. InMessaging sends a function pointer to an
 * object that Trace registers in the messaging task, then waits on the counter that RunRoutine
 * raises. The counter, the hook and the group tables are globals of this file, so two runs must
 * not overlap.
 */
#include "engine_dialog_phone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SimConfig.h"
#include "boot_test_support.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "engine_phone_support.h"
#include "engine_runner.h"
#include "engine_tasks.h"
#include "engine_trace.h"
#include "fs.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "note_app.h"
#include "pmm.h"
#include "ui_services.h"

namespace engine_dialog_phone {

namespace {

using engine_phone::kMessagingTask;
using engine_phone::kUiTask;

constexpr std::uint16_t kMessagingRoutines = 0x13E;
constexpr std::uint16_t kMessagingCommgr = 20;
// Group 29 of the UI task: the engine's UI server, then the run's own.
std::vector<std::uint16_t> g_ui_members;
CM_GroupCm g_ui_cms[1];
CM_GroupInfo g_ui_group;

// Raised in the messaging task and read by the waiting one, hence atomic. It is not reset between
// runs, so a waiter has to compare with a target taken from its current value.
std::atomic<int> g_routines_run{0};
void (*g_before_groups)() = nullptr;

struct RoutineObject {
    ConnLayer cl;
};
RoutineObject g_routines;

OocWord RunRoutine(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    void (*routine)() = nullptr;
    // The pointer sits behind two leading bytes and is copied out because it need not be aligned
    // there. A shorter payload leaves the routine null: nothing is called, but the counter still
    // moves.
    if (kmf_payload_available(payload) >= 2 + sizeof routine) std::memcpy(&routine, payload + 2, sizeof routine);
    CM_KMFMes_Free(payload);
    if (routine) routine();
    // Counted after the call, so whoever sees the new value knows that the routine has returned.
    ++g_routines_run;
    return 0;
}
const OocEvent kRoutineEvents[] = {{CL_MESSAGE_IN, RunRoutine}, {0, nullptr}};
const OocClass kRoutineClass = {&kRoutineClass, &ConnLayer_Class, kRoutineEvents, 1, sizeof(RoutineObject),
                                "MessagingRoutines"};

// The routine object registers in MESSAGING_TASK once the engine's first
// server there has been made.
void Trace(const char*, const char* text) {
    // The comparison is exact, newline included; any other trace line leaves the routine object
    // alone.
    if (std::strcmp(text, "EngineServer 0x4B: created\n") != 0) return;
    g_routines = RoutineObject{};
    g_routines.cl.cls = &kRoutineClass;
    g_routines.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    EXPECT_EQ(CM_ComMgr_Register(&g_routines, kMessagingRoutines, 0), kMessagingRoutines);
    CM_ComMgr_SetReady(&g_routines);
}

void StartServices() {
    pmm_init();
    EXPECT_TRUE(pmm_started());
    fs_start();
    if (g_before_groups) g_before_groups();
}

void MessagingTask(kt::Tables& t) { boot_test::builtin_task_rows(t, kMessagingTask, "MESSAGING_TASK"); }

}  // namespace

void Run(void (*scenario)(), const Options& options) {
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    dialog_test::PhoneExtras extras;
    // The entries keep this order: the note service if asked for, the engine, then the test's own.
    if (options.notes) extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    extras.ui_start.push_back(engine_ui_start_entry());
    extras.ui_start.insert(extras.ui_start.end(), options.ui_start.begin(), options.ui_start.end());
    extras.routes = {{kMessagingCommgr, kMessagingTask},
                     {ENGINE_DELIVERY_SERVER_OBJECT, kMessagingTask},
                     {ENGINE_TRANSPORT_SERVER_OBJECT, kMessagingTask},
                     {ENGINE_STORAGE_SERVER_OBJECT, kMessagingTask},
                     {ENGINE_UI_SERVER_OBJECT, kUiTask}};
    for (std::uint16_t object : options.ui_objects) extras.routes.push_back({object, kUiTask});
    if (options.messaging_routines) extras.routes.push_back({kMessagingRoutines, kMessagingTask});
    g_ui_members = {ENGINE_UI_SERVER_OBJECT};
    g_ui_members.insert(g_ui_members.end(), options.ui_group_more.begin(), options.ui_group_more.end());
    // Takes the vector's raw data pointer, so it has to follow the last insert, which may move the
    // elements. Two extra members give a count of 3.
    g_ui_cms[0] = {17, g_ui_members.data(), static_cast<std::uint8_t>(g_ui_members.size())};
    g_ui_group = {29, g_ui_cms, 1, "UI_AFTER_SELKA"};
    extras.groups = {{32, cm_group_arr[32]}, {29, &g_ui_group}};
    extras.resume = {kMessagingTask};
    extras.target_state = ENGINE_NORMAL_TARGET_STATE;
    g_before_groups = options.before_groups;
    extras.before_groups = StartServices;
    dialog_test::UsePhoneExtras(extras);
    if (options.messaging_routines) engine_trace_hook_set(Trace);
    // The switch has the opposite sense of the option: scripted sends turn the engine's own sends
    // off. It goes back to true after the run.
    engine_new_message_sends_set(!options.scripted_sends);
    dialog_test::Run(scenario, MessagingTask);
    engine_new_message_sends_set(true);
    engine_trace_hook_set(nullptr);
    g_before_groups = nullptr;
}

void InMessaging(void (*routine)()) {
    // Read before the send: taken afterwards, it could already include this routine and the wait
    // would be for one run too many. With 4 routines run so far the target is 5.
    const int target = g_routines_run + 1;
    std::uint8_t* h = kmf_message_new(KMF_HEADER_SIZE + 2 + sizeof routine, true, 0);
    ASSERT_NE(h, nullptr);
    zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, kMessagingRoutines));
    zn_sender_set(h, zn_address_make(ZN_DEV_OWN, 0));
    std::memcpy(h + KMF_HEADER_SIZE + 2, &routine, sizeof routine);
    ASSERT_EQ(zn_send(h), ZN_OK);
    ASSERT_TRUE(dialog_test::SettleUntil([&] { return g_routines_run >= target; }));
}

}  // namespace engine_dialog_phone
