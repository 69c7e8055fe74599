// The storage ports on the running phone: MESSAGING_TASK and the UI task
// with the four engine servers started as the phone starts them; the
// storage engine's command and event ports on 0xD7's router, the UI side's
// requests on 0xD8's. A command sent from the UI task runs in
// MESSAGING_TASK and its result comes back as response 17; a request 1
// runs its call on the view bundle and is answered 2; an event raised on
// the storage side reaches a UI observer subscribed to indication 3.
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
#include "mtc.h"
#include "null_folder_store.h"
#include "request_client.h"
#include "request_server.h"
#include "observer_calls.h"
#include "storage_command_port.h"
#include "storage_event_port.h"
#include "storage_view_bundle.h"
#include "task_dispatcher.h"
#include "zn.h"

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

int g_result;
StorageNotification* Result() { return reinterpret_cast<StorageNotification*>(&g_result); }

// The store of the storage side: each operation ends at once.
class ImmediateStore : public NullFolderStore {
public:
    void operation(StorageReplyTarget* reply, StorageCompletionHook* hook) {
        Note("store operation");
        reply->deliver(Result());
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

// The UI side: a client on each of the two ports of 0xD8's router.
class UiClient : public RequestClient {
public:
    using RequestClient::RequestClient;
    std::vector<std::uint8_t> responses;
    std::vector<const void*> results;

protected:
    int classify(std::uint32_t id, std::uint32_t, const PayloadBuffer*) override {
        if (id == 2 || id == 17) return kResponse;
        if (id >= 3 && id <= 8) return kIndication;
        return 0;
    }
    void deliver_indication(void* const* subscribers, std::uint32_t count, std::uint8_t id,
                            const std::uint8_t* data, std::uint32_t length) override;
    void deliver_response(void*, std::uint8_t id, const std::uint8_t* data, std::uint32_t length,
                          std::uint32_t) override {
        responses.push_back(id);
        const void* p = nullptr;
        if (length == sizeof p) std::memcpy(&p, data, sizeof p);
        results.push_back(p);
        Note("response " + std::to_string(id));
        if (g_answers_wanted && --g_answers_wanted == 0) os_msg_send_no_wait(kDriverTask, kAnswered);
    }

public:
    static int g_answers_wanted;
};
int UiClient::g_answers_wanted;
UiClient* g_commands;
UiClient* g_events;

// The UI observer of indication 3.
struct UiObserver3 : StorageObserver3 {
    int event1() override { return 0; }
    int event2(ReferenceBinding*) override { return 0; }
    int event3(OocWord a, OocWord b) override {
        Note("observer 3 event 3", a, b);
        os_msg_send_no_wait(kDriverTask, kHeard);
        return 1;
    }
} g_observer3;

// The call of an indication 3 run on its one subscriber and deleted, as
// the UI side's event client does.
void UiClient::deliver_indication(void* const* subscribers, std::uint32_t count, std::uint8_t id,
                                  const std::uint8_t* data, std::uint32_t length) {
    ObserverCall* call = nullptr;
    if (length == sizeof call) std::memcpy(&call, data, sizeof call);
    auto* k = observer_call_as<Indication3Call>(call);
    if (id == 3 && k && count == 1) k->invoke(static_cast<StorageObserver3*>(subscribers[0]), nullptr);
    delete call;
}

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

void SendFromUi() {
    auto* starter = dynamic_cast<UiEngineStarter*>(engine_globals().ui_server->starter());
    ASSERT_NE(starter, nullptr);
    UiEngineContext* c = starter->context();
    ASSERT_NE(c->event_link(), nullptr);
    ASSERT_NE(c->command_link(), nullptr);
    g_events = new UiClient(c->event_link());
    g_commands = new UiClient(c->command_link());
    c->set_ports(nullptr, nullptr);
    g_events->subscribe(3, static_cast<StorageObserver3*>(&g_observer3));
    UiClient::g_answers_wanted = 2;
    StorageCommand* command = new NotingCommand;
    ASSERT_TRUE(engine_in_flight::enter(command));
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(sizeof command));
    std::memcpy(bytes, &command, sizeof command);
    g_commands->send_request(nullptr, 16, bytes, sizeof command, true);
    ObserverCall* call = new RequestDCall(77);
    ASSERT_TRUE(engine_in_flight::enter(call));
    bytes = static_cast<std::uint8_t*>(engine_alloc(sizeof call));
    std::memcpy(bytes, &call, sizeof call);
    g_events->send_request(nullptr, 1, bytes, sizeof call, true);
}

// A component of the storage side reports a change through observer 3.
void RaiseEvent() { EXPECT_EQ(g_event_port->observer3()->event3(5, 6), 1); }

void DeleteStoragePorts() {
    g_command_port->set_executor(g_engine_executor);
    delete g_queue;
}
void DeleteUiClients() {
    delete g_events;
    delete g_commands;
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
    // back to the UI task as response 17; request 1 ran on the bundle and
    // was answered 2.
    ASSERT_NE(g_commands, nullptr);
    EXPECT_EQ(g_commands->responses, std::vector<std::uint8_t>{17});
    EXPECT_EQ(g_commands->results, std::vector<const void*>{Result()});
    EXPECT_EQ(g_events->responses, std::vector<std::uint8_t>{2});
    EXPECT_EQ(g_bundle->second_module()->request_value(), 77u);
    EXPECT_EQ(g_bundle->second_module()->request_observer(), static_cast<StorageRequestObserver*>(g_event_port));
    // The result is in flight to the UI side: taken there by the router.
    EXPECT_EQ(engine_in_flight::count(), 0u);

    RunIn(kMessagingRoutines, RaiseEvent);
    WaitFor(kHeard);
    const std::vector<Seen> seen = SeenCopy();
    const std::vector<std::pair<std::string, os_task_id>> where = {
        {"command run", kMessagingTask},     {"store operation", kMessagingTask},
        {"command deleted", kMessagingTask}, {"response 17", kUiTask},
        {"response 2", kUiTask},            {"observer 3 event 3", kUiTask},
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
    RunIn(kUiRoutines, DeleteUiClients);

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
    EXPECT_EQ(RunPhone(Driver), 0);
}
