// The message engine on a kernel of its own (engine_phone_support.h): the
// four servers created, started and activated in their tasks, serving
// requests across them, and stopped as power-off does.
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
#include "request_client.h"
#include "request_server.h"
#include "task_dispatcher.h"
#include "zn.h"

namespace engine_phone_test {
namespace {

using namespace engine_phone;

constexpr os_timer_id kMessagingOsTimer = 146;
constexpr SimWord kAnswered = 1001, kTimerFired = 1002;
constexpr std::uint32_t kFirstTransaction = 50;

// ---- The test objects of the two tasks ----

int g_commands[2];
int g_note;

std::uint8_t* PointerBlock(const void* p) {
    auto* block = static_cast<std::uint8_t*>(engine_alloc(sizeof p));
    std::memcpy(block, &p, sizeof p);
    return block;
}
const void* PointerOf(const std::uint8_t* data, std::uint32_t length) {
    const void* p = nullptr;
    if (length == sizeof p) std::memcpy(&p, data, sizeof p);
    return p;
}

// Behind 0xD7's router on a key of the test: takes requests 1 and 16 (an
// object each), answers each with response 2, and after the first sends
// indication 3 with an object of its own.
class TestStorageServer : public RequestServer {
public:
    using RequestServer::RequestServer;
    std::vector<const void*> objects;

protected:
    int classify(std::uint32_t id, std::uint32_t, const PayloadBuffer*) override {
        return id == 1 || id == 16 ? kRequest : 0;
    }
    void handle_request(std::uint8_t, const std::uint8_t* data, std::uint32_t length) override {
        objects.push_back(PointerOf(data, length));
        answer(2);
        if (objects.size() == 1) {
            EXPECT_TRUE(engine_in_flight::enter(&g_note));
            send_indication(3, PointerBlock(&g_note), sizeof(void*), true);
        }
    }
};
TestStorageServer* g_server;

// On 0xD8's router on the test's key: what its requests got back.
struct Answer {
    void* requester;
    std::uint8_t id;
    std::uint32_t transaction;
};
class TestStorageClient : public RequestClient {
public:
    TestStorageClient(MessageSink* sink) : RequestClient(sink, kFirstTransaction, kFirstTransaction + 10) {}
    std::vector<Answer> answers;
    std::vector<const void*> indications;
    std::vector<void*> indication_subscribers;

protected:
    int classify(std::uint32_t id, std::uint32_t, const PayloadBuffer*) override {
        if (id == 2) return kResponse;
        if (id >= 3 && id <= 8) return kIndication;
        return 0;
    }
    void deliver_indication(void* const* subscribers, std::uint32_t count, std::uint8_t,
                            const std::uint8_t* data, std::uint32_t length) override {
        indications.push_back(PointerOf(data, length));
        for (std::uint32_t i = 0; i < count; ++i) indication_subscribers.push_back(subscribers[i]);
        Check();
    }
    void deliver_response(void* requester, std::uint8_t id, const std::uint8_t*, std::uint32_t,
                          std::uint32_t transaction) override {
        answers.push_back({requester, id, transaction});
        Check();
    }

private:
    void Check() {
        if (answers.size() == 2 && indications.size() == 1) os_msg_send_no_wait(kDriverTask, kAnswered);
    }
};
TestStorageClient* g_client;
int g_requester_a, g_requester_b, g_subscriber;
std::uint32_t g_sent[2];

class TimerClient : public EngineTimerClient {
public:
    void timer_expired(TimerRef* owner) override {
        fired.push_back(owner);
        os_msg_send_no_wait(kDriverTask, kTimerFired);
    }
    std::vector<TimerRef*> fired;
};
TimerClient g_timer_client;
OneShotTimerRef* g_timer;
std::uint16_t g_timer_os_timer;

// ---- Routines (each runs in its task) ----

// The test's server and client on a key of their own on the two routers
// (the storage engine's ports hold 0xFF0E and 0xFF0F).
constexpr std::uint16_t kTestKey = 0xFF10;

void AttachServer() {
    StorageEngineContext* c = engine_globals().storage_context;
    ASSERT_NE(c, nullptr);
    auto* router = dynamic_cast<AddressLink*>(c->router());
    ASSERT_NE(router, nullptr);
    g_server = new TestStorageServer(new MessagePort(router, kTestKey));
}

void SendRequests() {
    auto* starter = dynamic_cast<UiEngineStarter*>(engine_globals().ui_server->starter());
    ASSERT_NE(starter, nullptr);
    auto* router = dynamic_cast<AddressLink*>(starter->context()->router());
    ASSERT_NE(router, nullptr);
    g_client = new TestStorageClient(new MessagePort(router, kTestKey));
    g_client->subscribe(3, &g_subscriber);
    void* requesters[2] = {&g_requester_a, &g_requester_b};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(engine_in_flight::enter(&g_commands[i]));
        g_sent[i] = g_client->send_request(requesters[i], 1, PointerBlock(&g_commands[i]), sizeof(void*), true);
    }
}


// The engine timer of a minute, restarted with 2 ticks on its framework
// timer (framework timers belong to their task).
void StartTimer() {
    g_timer = engine_one_shot_timer(&g_timer_client);
    ASSERT_NE(g_timer, nullptr);
    g_timer->start(60000);
    const std::uint32_t handle = g_timer->timer()->handle();
    CM_Timer_Start(handle, 2);
    g_timer_os_timer = CM_Timer_OsTimerOf(handle);
}
void DeleteTimer() {
    delete g_timer;
    g_timer = nullptr;
}
void DeleteServer() {
    delete g_server;
    g_server = nullptr;
}
void DeleteClient() {
    delete g_client;
    g_client = nullptr;
}

// ---- The driver, in the state-control task's place ----


// Request 1 to 0xD7's router on the test's key with an object address,
// from the device byte given.
void SendPointerRequest(std::uint8_t device, const void* object) {
    std::uint8_t* h = kmf_message_new(KMF_HEADER_SIZE + 4 + sizeof object, true, AddressLink::kResource);
    ASSERT_NE(h, nullptr);
    zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, ENGINE_STORAGE_SERVER_OBJECT));
    zn_sender_set(h, zn_address_make(device, kUiRoutines));
    std::uint8_t* p = h + KMF_HEADER_SIZE;
    p[0] = 9;
    p[1] = 1;
    p[2] = static_cast<std::uint8_t>(kTestKey >> 8);
    p[3] = static_cast<std::uint8_t>(kTestKey);
    std::memcpy(p + 4, &object, sizeof object);
    ASSERT_EQ(zn_send(h), ZN_OK);
}


void Driver() {
    zn_init();
    mtc_target_state_set(ENGINE_NORMAL_TARGET_STATE);
    const std::uint64_t heap_before = engine_heap_figures_get().live_blocks;

    const Groups groups = StartGroups();
    CM_Group* messaging = groups.messaging;
    CM_Group* ui = groups.ui;
    ASSERT_NE(messaging, nullptr);
    ASSERT_NE(ui, nullptr);
    // Created, started and activated in the start order, each in its task.
    EXPECT_EQ(ServerLines(": created", kMessagingTask),
              (std::vector<std::string>{"EngineServer 0x4B: created\n", "EngineServer 0xD6: created\n",
                                        "EngineServer 0xD7: created\n"}));
    EXPECT_EQ(ServerLines(": started", kMessagingTask),
              (std::vector<std::string>{"EngineServer 0x4B: started\n", "EngineServer 0xD6: started\n",
                                        "EngineServer 0xD7: started\n"}));
    EXPECT_EQ(ServerLines(": activated", kMessagingTask),
              (std::vector<std::string>{"EngineServer 0x4B: activated\n", "EngineServer 0xD6: activated\n",
                                        "EngineServer 0xD7: activated\n"}));
    EXPECT_EQ(ServerLines("EngineServer", kUiTask),
              (std::vector<std::string>{"EngineServer 0xD8: created\n", "EngineServer 0xD8: started\n",
                                        "EngineServer 0xD8: activated\n"}));

    // Requests from the UI task's engine object to the server behind 0xD7,
    // answered with the client's own transaction ids, in order; the
    // server's indication reaches the first requester (0xD8's router) and
    // there the client's subscriber.
    RunIn(kMessagingRoutines, AttachServer);
    RunIn(kUiRoutines, SendRequests);
    WaitFor(kAnswered);
    EXPECT_EQ(g_sent[0], kFirstTransaction);
    EXPECT_EQ(g_sent[1], kFirstTransaction + 1);
    ASSERT_EQ(g_client->answers.size(), 2u);
    EXPECT_EQ(g_client->answers[0].requester, &g_requester_a);
    EXPECT_EQ(g_client->answers[0].transaction, kFirstTransaction);
    EXPECT_EQ(g_client->answers[1].requester, &g_requester_b);
    EXPECT_EQ(g_client->answers[1].transaction, kFirstTransaction + 1);
    EXPECT_EQ(g_client->answers[0].id, 2);
    EXPECT_EQ(g_server->objects, (std::vector<const void*>{&g_commands[0], &g_commands[1]}));
    EXPECT_EQ(g_client->indications, std::vector<const void*>{&g_note});
    EXPECT_EQ(g_client->indication_subscribers, std::vector<void*>{&g_subscriber});
    EXPECT_EQ(engine_in_flight::count(), 0u);

    // An object address from a sender that claims another device, and one
    // that is not in flight: both dropped and logged, the server sees
    // neither.
    const std::size_t dropped = Lines("dropped").size();
    SendPointerRequest(0x10, &g_commands[0]);
    SendPointerRequest(ZN_DEV_OWN, &g_commands[1]);
    RunIn(kMessagingRoutines, NoRoutine);
    EXPECT_EQ(g_server->objects.size(), 2u);
    const std::vector<Line> drops = Lines("dropped");
    ASSERT_EQ(drops.size(), dropped + 2);
    for (std::size_t i = dropped; i < drops.size(); ++i) {
        EXPECT_EQ(drops[i].task, kMessagingTask);
        EXPECT_NE(drops[i].text.find("resource 0xE1"), std::string::npos) << drops[i].text;
    }

    // An engine timer of MESSAGING_TASK fires through OS timer 146.
    RunIn(kMessagingRoutines, StartTimer);
    EXPECT_EQ(g_timer_os_timer, kMessagingOsTimer);
    WaitFor(kTimerFired);
    EXPECT_EQ(g_timer_client.fired, std::vector<TimerRef*>{g_timer});
    RunIn(kMessagingRoutines, DeleteTimer);

    RunIn(kMessagingRoutines, DeleteServer);
    RunIn(kUiRoutines, DeleteClient);

    // Power-off: the groups deactivated, every starter and what it owned
    // deleted; then deleted, the servers with them.
    ASSERT_EQ(CM_Group_Deactivate(ui), 0);
    ASSERT_EQ(CM_Group_Deactivate(messaging), 0);
    EXPECT_EQ(ServerLines(": deactivated", kMessagingTask),
              (std::vector<std::string>{"EngineServer 0x4B: deactivated\n", "EngineServer 0xD6: deactivated\n",
                                        "EngineServer 0xD7: deactivated\n"}));
    EXPECT_EQ(ServerLines(": deactivated", kUiTask), std::vector<std::string>{"EngineServer 0xD8: deactivated\n"});
    const EngineGlobals& g = engine_globals();
    for (EngineServer* s : {g.delivery_server, g.transport_server, g.storage_server, g.ui_server}) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->starter(), nullptr);
    }
    EXPECT_EQ(g.storage_context, nullptr);
    EXPECT_EQ(g.transport_context, nullptr);
    ASSERT_EQ(CM_Group_Delete(ui), 0);
    ASSERT_EQ(CM_Group_Delete(messaging), 0);
    EXPECT_EQ(g.delivery_server, nullptr);
    EXPECT_EQ(g.ui_server, nullptr);
    EXPECT_EQ(engine_heap_figures_get().live_blocks, heap_before) << "engine objects left behind";
    // The process ends through the leak check.
    kt::finish();
    for (;;) os_msg_receive();
}



}  // namespace

TEST(MessageEnginePhone, ServersStartServeAndStopInTheirTasks) {
    EXPECT_EQ(RunPhone(Driver), 0);
}

}  // namespace engine_phone_test
