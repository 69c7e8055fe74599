/*
 * Starts a simulated phone with the messaging and UI tasks and lets a driver task run routines
 * inside either of them. RunPhone installs the group table, the routes and the trace hook, runs
 * the phone and then takes them out again. While it runs, Trace keeps each line and registers a
 * task's routine object when that task's first server is created. RunIn depends on that
 * registration: it sends a routine's address to the object and waits for the done message that
 * RunRoutine sends to the driver.
 */
#include "engine_phone_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "SimConfig.h"
#include "boot_test_support.h"
#include "cm_commgr.h"
#include "engine_links.h"
#include "engine_tasks.h"
#include "engine_trace.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "zn.h"

namespace engine_phone {
namespace {

// Written by whichever task traces and read by the tests, so it is touched only with Lock() held.
std::vector<Line> g_lines;

struct RoutineObject {
    ConnLayer cl;
};
RoutineObject g_messaging_routines, g_ui_routines;

// Payload {tid, id, the routine's address}: the routine run, the driver told.
OocWord RunRoutine(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    void (*routine)() = nullptr;
    if (kmf_payload_available(payload) >= 2 + sizeof routine) std::memcpy(&routine, payload + 2, sizeof routine);
    CM_KMFMes_Free(payload);
    if (routine) routine();
    // Sent after the routine has returned, and also when the payload was too short to hold one;
    // without it the driver would wait in RunIn for good.
    os_msg_send_no_wait(kDriverTask, kRoutineDone);
    return 0;
}
const OocEvent kRoutineEvents[] = {{CL_MESSAGE_IN, RunRoutine}, {0, nullptr}};
const OocClass kRoutineClass = {&kRoutineClass, &ConnLayer_Class, kRoutineEvents, 1, sizeof(RoutineObject),
                                "EngineRoutines"};

void RegisterRoutines(RoutineObject* o, std::uint16_t number) {
    *o = RoutineObject{};
    o->cl.cls = &kRoutineClass;
    o->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    EXPECT_EQ(CM_ComMgr_Register(o, number, 0), number);
    CM_ComMgr_SetReady(o);
}

// The engine's trace: kept; the creation of the first server of each task
// registers that task's routine object.
void Trace(const char*, const char* text) {
    const os_task_id task = os_running_task_get();
    {
        // The lock covers only the append. Registering runs outside it, so a line traced on the
        // way would not meet a mutex that its own task already holds.
        std::lock_guard<std::mutex> lock(Lock());
        g_lines.push_back({task, text});
    }
    const std::string t = text;
    if (t == "EngineServer 0x4B: created\n") RegisterRoutines(&g_messaging_routines, kMessagingRoutines);
    if (t == "EngineServer 0xD8: created\n") RegisterRoutines(&g_ui_routines, kUiRoutines);
}

// The phone's group table with only 0xD8 of the UI task's group 29.
void GroupsUse() {
    // These tables are static because the group code is given pointers to them and uses them after
    // this function has returned.
    static const std::uint16_t kUiMembers[] = {ENGINE_UI_SERVER_OBJECT};
    static const CM_GroupCm kUiCms[] = {{17, kUiMembers, 1}};
    static const CM_GroupInfo kUiGroup = {29, kUiCms, 1, "UI_AFTER_SELKA"};
    static std::array<const CM_GroupInfo*, CM_GROUP_COUNT> table;
    // The phone's own entries are copied first and only entry 29 is replaced, so the other groups
    // stay as they are.
    for (unsigned i = 0; i < CM_GROUP_COUNT; ++i) table[i] = cm_group_arr[i];
    table[29] = &kUiGroup;
    CM_Group_TableUse(table.data(), CM_GROUP_COUNT);
}

// The phone's object routes with the two routine objects in their tasks.
void RoutesUse() {
    static std::array<std::uint8_t, 0x400> table;
    // Drops any table set earlier, so that the lookups in the loop answer with the phone's own
    // routes and not from the array being filled.
    zn_object_table_use(nullptr, 0);
    // An object number takes the low ten bits of an address, hence 0x400 entries, with the device
    // above them.
    for (std::uint16_t o = 0; o < table.size(); ++o)
        table[o] = zn_object_task(static_cast<zn_address>((ZN_DEV_OWN / 4) << 10 | o));
    table[kMessagingRoutines] = kMessagingTask;
    table[kUiRoutines] = kUiTask;
    table[kUiPeer] = kUiTask;
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

}  // namespace

// A local static is made on first use, so the lock is ready whichever caller comes first.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

std::vector<Line> Lines(const char* containing) {
    // The matches are copied under the lock, so the caller can go through them while the tasks
    // keep tracing.
    std::lock_guard<std::mutex> lock(Lock());
    std::vector<Line> out;
    for (const Line& l : g_lines) {
        if (l.text.find(containing) != std::string::npos) out.push_back(l);
    }
    return out;
}

std::vector<std::string> ServerLines(const char* what, os_task_id task) {
    std::vector<std::string> out;
    for (const Line& l : Lines(what)) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (l.text.rfind("EngineServer ", 0) == 0 && l.task == task) out.push_back(l.text);
    }
    return out;
}

// Every other message is reported as a failure but does not end the wait; only the expected word
// does.
void WaitFor(SimWord word) {
    for (SimWord w = os_msg_receive(); w != word; w = os_msg_receive()) {
        ADD_FAILURE() << "driver got " << w;
    }
}

// Has to be called from the driver task, because the done message goes there. If the message
// cannot be made or sent, the assertion returns before the wait.
void RunIn(std::uint16_t routines, void (*routine)()) {
    std::uint8_t* h = kmf_message_new(KMF_HEADER_SIZE + 2 + sizeof routine, true, 0);
    ASSERT_NE(h, nullptr);
    zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, routines));
    zn_sender_set(h, zn_address_make(ZN_DEV_OWN, 0));
    std::memcpy(h + KMF_HEADER_SIZE + 2, &routine, sizeof routine);
    ASSERT_EQ(zn_send(h), ZN_OK);
    WaitFor(kRoutineDone);
}

void NoRoutine() {}

// On failure the groups made so far are returned with the rest null, so a caller has to check
// both.
Groups StartGroups() {
    Groups g{CM_Group_Create(nullptr, 32), nullptr};
    EXPECT_NE(g.messaging, nullptr);
    if (!g.messaging) return g;
    EXPECT_EQ(CM_Group_Activate(g.messaging), 0);
    g.ui = CM_Group_Create(nullptr, 29);
    EXPECT_NE(g.ui, nullptr);
    if (!g.ui) return g;
    EXPECT_EQ(CM_Group_Activate(g.ui), 0);
    // The activation's completion reaches the tasks after the activation's
    // answer: a routine of each task after it.
    RunIn(kMessagingRoutines, NoRoutine);
    RunIn(kUiRoutines, NoRoutine);
    return g;
}

int RunPhone(void (*driver)()) {
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    EXPECT_EQ(zn_object_task(zn_address_make(ZN_DEV_OWN, ENGINE_STORAGE_SERVER_OBJECT)), kMessagingTask);
    EXPECT_EQ(zn_object_task(zn_address_make(ZN_DEV_OWN, ENGINE_UI_SERVER_OBJECT)), kUiTask);
    GroupsUse();
    RoutesUse();
    // Set before the phone runs: the routine objects are registered from the trace of the first
    // servers, and a line missed here would leave RunIn without a receiver.
    engine_trace_hook_set(Trace);
    kt::Tables t;
    boot_test::builtin_task_rows(t, kMessagingTask, "MESSAGING_TASK");
    boot_test::builtin_task_rows(t, kUiTask, "UI_TASK");
    t.task(kDriverTask, "MTC_CTRL_TASK", driver, 90);
    kt::resume_order({kMessagingTask, kUiTask, kDriverTask});
    const int rc = kt::run_phone(t);
    // The hook and both tables are global, so they are reset for whatever runs next in this
    // process.
    engine_trace_hook_set(nullptr);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    return rc;
}

}  // namespace engine_phone
