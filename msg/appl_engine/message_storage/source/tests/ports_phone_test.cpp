// The storage ports on the running phone: MESSAGING_TASK and the UI task
// with the four engine servers started as the phone starts them; the
// storage engine's command and event ports on 0xD7's router, the UI side's
// command and event clients on 0xD8's. A command sent from the UI task runs
// in MESSAGING_TASK and its result comes back to the UI task; a request of
// the UI side runs its call on the view bundle; an event raised on the
// storage side reaches a UI observer subscribed to indication 3.
// (The kernel, the two tasks and the driver: engine_phone_support.h.)
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_timer.h"
#include "engine_contexts.h"
#include "engine_heap.h"
#include "engine_in_flight.h"
#include "engine_phone_support.h"
#include "engine_links.h"
#include "engine_server.h"
#include "engine_tasks.h"
#include "engine_trace.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "message_storage.h"
#include "mtc.h"
#include "null_folder_store.h"
#include "request_client.h"
#include "request_server.h"
#include "observer_calls.h"
#include "storage_command_port.h"
#include "storage_event_client.h"
#include "storage_event_port.h"
#include "storage_view_bundle.h"
#include "task_dispatcher.h"
#include "zn.h"

namespace ports_phone_test {
namespace {

using namespace engine_phone;

constexpr SimWord kAnswered = 1001, kHeard = 1002;

// ---- The objects of the two tasks ----

// What ran where, noted by the task that ran it.
struct Seen {
    os_task_id task;
    std::string what;
    OocWord a = 0, b = 0;
};
std::vector<Seen> g_seen;
void Note(const std::string& what, OocWord a = 0, OocWord b = 0) {
    std::lock_guard<std::mutex> lock(Lock());
    g_seen.push_back({os_running_task_get(), what, a, b});
}
std::vector<Seen> SeenCopy() {
    std::lock_guard<std::mutex> lock(Lock());
    return g_seen;
}

// A command's result: made in MESSAGING_TASK, run and deleted in the UI
// task.
class NotingResult : public StorageNotification {
public:
    ~NotingResult() override { Note("result deleted"); }
    void run() override { Note("result run"); }
};
StorageNotification* g_result;

// The store of the storage side: each operation ends at once.
class ImmediateStore : public NullFolderStore {
public:
    void operation(StorageReplyTarget* reply, StorageCompletionHook* hook) {
        Note("store operation");
        g_result = new NotingResult;
        reply->deliver(g_result);
        hook->done();
    }
};
// A command made in the UI task, run and deleted in MESSAGING_TASK.
class NotingCommand : public StorageCommand {
public:
    ~NotingCommand() override { Note("command deleted"); }
    void execute(FolderStoreInterface* store, StorageReplyTarget* reply, StorageCompletionHook* hook) override {
        Note("command run");
        static_cast<ImmediateStore*>(store)->operation(reply, hook);
    }
};

// The storage side's objects, in MESSAGING_TASK.
StorageCommandPort* g_command_port;
StorageCommandQueue* g_queue;
StorageEventPort* g_event_port;
StorageViewBundle* g_bundle;

// The UI side: the requester of the command, which runs the result it
// gets as the task's notification runner does; and the observer of
// indication 3.
struct UiRequester : StorageReplyTarget {
    std::vector<const void*> results;
    void deliver(StorageNotification* result) override {
        Note("result delivered");
        results.push_back(result);
        result->run();
        delete result;
        os_msg_send_no_wait(kDriverTask, kAnswered);
    }
} g_requester;

struct UiObserver3 : StorageObserver3 {
    int event1() override { return 0; }
    int event2(ReferenceBinding*) override { return 0; }
    int event3(OocWord a, OocWord b) override {
        Note("observer 3 event 3", a, b);
        os_msg_send_no_wait(kDriverTask, kHeard);
        return 1;
    }
} g_observer3;

// The request observer the UI side hands with request D.
struct UiRequestObserver : StorageRequestObserver {
    int event1(ReferenceBinding*, OocWord) override { return 0; }
    int event2() override { return 0; }
    int event3(OocWord, OocWord) override { return 0; }
    int event4(OocWord) override { return 0; }
} g_request_observer;

// ---- Routines (each runs in its task) ----

// The storage engine's own ports and view bundle; the command port's
// commands go to a queue over the test's store meanwhile.
StorageCommandExecutor* g_engine_executor;
void MakeStoragePorts() {
    StorageEngineContext* c = engine_globals().storage_context;
    ASSERT_NE(c, nullptr);
    g_command_port = c->command_port();
    g_event_port = c->event_port();
    g_bundle = c->view_bundle();
    ASSERT_NE(g_command_port, nullptr);
    ASSERT_NE(g_event_port, nullptr);
    ASSERT_NE(g_bundle, nullptr);
    EXPECT_EQ(g_event_port->source(), g_bundle);
    g_queue = new StorageCommandQueue(new ImmediateStore);
    g_engine_executor = g_command_port->executor();
    g_command_port->set_executor(g_queue);
}

// Through the UI engine's clients: the command by the message storage's
// command executor, request D by the event client.
void SendFromUi() {
    auto* starter = dynamic_cast<UiEngineStarter*>(engine_globals().ui_server->starter());
    ASSERT_NE(starter, nullptr);
    UiEngineContext* c = starter->context();
    ASSERT_NE(c->event_client(), nullptr);
    ASSERT_NE(c->message_storage(), nullptr);
    StorageCommandExecutor* commands = c->message_storage()->command_executor();
    ASSERT_NE(commands, nullptr);
    c->event_client()->subscribe_3(&g_observer3);
    EXPECT_EQ(commands->execute(&g_requester, new NotingCommand), 0);
    c->event_client()->request_d(&g_request_observer, 77);
}

// A component of the storage side reports a change through observer 3.
void RaiseEvent() { EXPECT_EQ(g_event_port->observer3()->event3(5, 6), 1); }

void DeleteStoragePorts() {
    g_command_port->set_executor(g_engine_executor);
    delete g_queue;
}
// ---- The driver, in the state-control task's place ----



void Driver() {
    zn_init();
    mtc_target_state_set(ENGINE_NORMAL_TARGET_STATE);
    const std::uint64_t heap_before = engine_heap_figures_get().live_blocks;

    const Groups groups = StartGroups();
    CM_Group* messaging = groups.messaging;
    CM_Group* ui = groups.ui;
    ASSERT_NE(messaging, nullptr);
    ASSERT_NE(ui, nullptr);
    RunIn(kMessagingRoutines, MakeStoragePorts);
    RunIn(kUiRoutines, SendFromUi);
    WaitFor(kAnswered);
    // The command ran and was deleted in MESSAGING_TASK, its result came
    // back to the UI task's requester; request D (after the command in
    // MESSAGING_TASK's queue, as the routine after it) ran on the bundle
    // with the event port as its observer.
    RunIn(kMessagingRoutines, NoRoutine);
    EXPECT_EQ(g_requester.results, std::vector<const void*>{g_result});
    EXPECT_EQ(g_bundle->second_module()->request_value(), 77u);
    EXPECT_EQ(g_bundle->second_module()->request_observer(), static_cast<StorageRequestObserver*>(g_event_port));
    // The result is in flight to the UI side: taken there by the router.
    EXPECT_EQ(engine_in_flight::count(), 0u);

    RunIn(kMessagingRoutines, RaiseEvent);
    WaitFor(kHeard);
    const std::vector<Seen> seen = SeenCopy();
    const std::vector<std::pair<std::string, os_task_id>> where = {
        {"command run", kMessagingTask},     {"store operation", kMessagingTask},
        {"command deleted", kMessagingTask}, {"result delivered", kUiTask},
        {"result run", kUiTask},            {"result deleted", kUiTask},
        {"observer 3 event 3", kUiTask},
    };
    for (const auto& [what, task] : where) {
        int found = 0;
        for (const Seen& s : seen) {
            if (s.what != what) continue;
            ++found;
            EXPECT_EQ(s.task, task) << what;
            if (what == "observer 3 event 3") {
                EXPECT_EQ(s.a, 5u);
                EXPECT_EQ(s.b, 6u);
            }
        }
        EXPECT_EQ(found, 1) << what;
    }
    EXPECT_EQ(engine_in_flight::count(), 0u);
    // Nothing on the way was refused or dropped.
    EXPECT_TRUE(Lines("refused").empty());
    EXPECT_TRUE(Lines("dropped").empty());

    RunIn(kMessagingRoutines, DeleteStoragePorts);

    ASSERT_EQ(CM_Group_Deactivate(ui), 0);
    ASSERT_EQ(CM_Group_Deactivate(messaging), 0);
    ASSERT_EQ(CM_Group_Delete(ui), 0);
    ASSERT_EQ(CM_Group_Delete(messaging), 0);
    EXPECT_EQ(engine_heap_figures_get().live_blocks, heap_before) << "engine objects left behind";
    kt::finish();
    for (;;) os_msg_receive();
}



}  // namespace

TEST(StoragePortsPhone, CommandsAndEventsCrossTheTasksThroughThePorts) {
    // Request D carries a number here, not a message to send.
    engine_new_message_sends_set(false);
    EXPECT_EQ(RunPhone(Driver), 0);
    engine_new_message_sends_set(true);
}

}  // namespace ports_phone_test
