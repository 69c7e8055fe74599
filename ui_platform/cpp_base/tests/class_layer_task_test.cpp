// The class layer on running phone tasks: entities as framework objects and
// addresses, delegated calls and their replies, event tables, delegates,
// timers, the panel protocol against a panel-server double in another task,
// and worker tasks that run slow calls for an application.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cl_application.h"
#include "cl_synctask.h"
#include "opl_dialog.h"
#include "text.h"
#include "fw_test_support.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "panel_server.h"
#include "zn.h"

namespace {

using namespace fwt;

constexpr SimWord kMarker = 1001, kPeerSeen = 1002;
constexpr std::uint16_t kProbeObject = 0x21, kSenderObject = 0x22, kAppObject = 0x23, kPeerObject = 0x31,
                        kPanelServerDouble = PANEL_SERVER_OBJECT;
constexpr std::uint8_t kProbeResource = 0x97, kSenderResource = 0x55;

// ---- Task X: the application's task ----

CM_ComMgrDyn g_dyn_x;
CM_ComMgrRecord g_recs_x[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&g_dyn_x, g_recs_x, kNoStart, nullptr, "CM_X", 8, 0, kCmX};
constexpr os_timer_id kTimerX = 2;
const CM_TimerPair kTimersX[] = {{kTimerX, 1}};
const CM_TaskLoopConfig kLoopX = {&kInstX, kTimersX, 1, nullptr, nullptr, nullptr};

unsigned g_markers = 0;
unsigned g_peer_signals = 0;

void Pump(const std::function<bool()>& until) {
    while (!until()) {
        const SimWord w = os_msg_receive();
        if (w == kMarker) {
            // Messages posted to this task's objects are handled first.
            while (CM_ComMgr_DrainLocalQueue() != 0) {
            }
            ++g_markers;
        } else if (w == kPeerSeen) {
            ++g_peer_signals;
        } else {
            CM_TaskLoop_Handle(kLoopX, w);
        }
    }
}
// Handles everything that reached the task before now.
void Settle() {
    const unsigned target = g_markers + 1;
    os_msg_send_no_wait(kTaskX, kMarker);
    Pump([&] { return g_markers >= target; });
}

struct Received {
    std::uint16_t key;
    std::uint8_t resource;     // the header's resource byte
    std::uint16_t sender;      // the sender entity's object number
    std::uint8_t data;         // payload byte 2
};

// An entity that records the messages reaching it and keeps a persistent
// reference to the sender of message id 2.
class Probe : public C_UJXEntity {
public:
    Probe() : C_UJXEntity(kProbeObject, kProbeResource) {}
    void HandleMessage(C_EntityRef& sender, std::uint8_t* m) override {
        const std::uint8_t* h = m - KMF_HEADER_SIZE;
        seen.push_back({kmf_message_key(h), zn_resource(h), sender->ObjectNumber(), m[2]});
        sender_references = sender->References();
        if (m[1] == 2) kept = sender.Persistent();
        if (kmf_message_key(h) >> 8 == DELEGRPC_RESOURCE) {
            DelegRPC* r = DelegRPC_Of(m);
            replies.push_back(r ? *r : DelegRPC{});
            reply_forms.push_back(reinterpret_cast<DelegRPCMessage*>(m)->form);
            reply_pointers.push_back(r);
        }
    }
    void OnTimer(std::uint8_t user) override { timers.push_back(user); }
    std::vector<Received> seen;
    std::vector<std::uint8_t> timers;
    std::vector<DelegRPC> replies;
    std::vector<std::uint8_t> reply_forms;
    std::vector<const DelegRPC*> reply_pointers;
    C_EntityRef kept;
    int sender_references = 0;
};

// A framework object that delegated calls are made on: event 0x4001 adds
// its first two arguments.
std::vector<std::string> g_callee_calls;
OocWord CalleeAdd(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    g_callee_calls.push_back("add");
    return a1 + a2;
}
const OocEvent kCalleeEvents[] = {{0x4001, CalleeAdd}, {0, nullptr}};
const OocClass kCalleeClass = {&kCalleeClass, &Object_Class, kCalleeEvents, 1, sizeof(OocObject), "Callee"};
OocObject g_callee{&kCalleeClass};

// A plain registered framework object of task X (a sender for 0xC007 to 0xC011).
OocWord DropIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
const OocEvent kPlainEvents[] = {{CL_MESSAGE_IN, DropIn}, {0, nullptr}};
const OocClass kPlainClass = {&kPlainClass, &ConnLayer_Class, kPlainEvents, 1, sizeof(ConnLayer), "Plain"};

std::uint8_t* Message(std::uint8_t id, std::uint8_t data = 0, std::uint8_t tid = 0) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    m[0] = tid;
    m[1] = id;
    m[2] = data;
    m[3] = 0;
    return m;
}

// ---- Task Y: a peer and the panel-server double ----

CM_ComMgrDyn g_dyn_y;
CM_ComMgrRecord g_recs_y[4];
const CM_ComMgrInstance kInstY = {&g_dyn_y, g_recs_y, kNoStart, nullptr, "CM_Y", 4, 0, kCmY};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};

// The peer: message id 1 makes it send message id 2 to the probe; any other
// message is recorded and signalled to task X.
std::vector<Received> g_peer_seen;
OocWord PeerIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a2);
    const std::uint8_t* h = m - KMF_HEADER_SIZE;
    if (m[1] == 1) {
        CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kProbeObject), o, kProbeResource, Message(2, 0x22));
    } else {
        g_peer_seen.push_back({static_cast<std::uint16_t>(a3), zn_resource(h), zn_sobj(h), m[2]});
        os_msg_send_no_wait(kTaskX, kPeerSeen);
    }
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kPeerEvents[] = {{CL_MESSAGE_IN, PeerIn}, {0, nullptr}};
const OocClass kPeerClass = {&kPeerClass, &ConnLayer_Class, kPeerEvents, 1, sizeof(ConnLayer), "Peer"};
ConnLayer g_peer{&kPeerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

// The panel-server double answers open requests with "opened" (handles
// from 0x100 up) and close events with "closed"; it records every request
// as {message id, event, handle or parent word}.
struct Request {
    std::uint8_t id;
    std::uint16_t event;
    std::uint32_t word;
};
std::vector<Request> g_requests;
std::uint32_t g_next_handle = 0x100;
bool g_answer_opens = true;

void Answer(void* from, std::uint8_t id, std::uint32_t handle) {
    auto* a = reinterpret_cast<PANEL_MSG_HANDLE*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_HANDLE)));
    std::memset(a, 0, sizeof *a);
    a->id = id;
    ps_put32(a->handle, handle);
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kAppObject), from, PANEL_SERVER_RESOURCE,
                            reinterpret_cast<std::uint8_t*>(a));
}

OocWord PanelDoubleIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    const std::uint16_t event = ps_get16(m + 2);
    const std::uint32_t word = ps_get32(m + 4);
    g_requests.push_back({m[1], event, word});
    if (m[1] == PANEL_MSG_ID_OPEN && g_answer_opens) Answer(o, PANEL_MSG_ID_OPENED, g_next_handle++);
    if (m[1] == PANEL_MSG_ID_EVENT && event == PANEL_CLOSE) Answer(o, PANEL_MSG_ID_CLOSED, word);
    CM_KMFMes_Free(m);
    os_msg_send_no_wait(kTaskX, kPeerSeen);
    return 0;
}
const OocEvent kPanelDoubleEvents[] = {{CL_MESSAGE_IN, PanelDoubleIn}, {0, nullptr}};
const OocClass kPanelDoubleClass = {&kPanelDoubleClass, &ConnLayer_Class, kPanelDoubleEvents, 1, sizeof(ConnLayer),
                                    "PanelDouble"};
ConnLayer g_panel_double{&kPanelDoubleClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

void TaskY() {
    CM_TaskLoop_Init(kLoopY);
    CM_ComMgr_Register(&g_peer, kPeerObject, 0);
    CM_ComMgr_SetReady(&g_peer);
    CM_ComMgr_Register(&g_panel_double, kPanelServerDouble, PANEL_SERVER_RESOURCE);
    CM_ComMgr_SetReady(&g_panel_double);
    os_msg_send_no_wait(kTaskX, kMarker);
    CM_TaskLoop_Run(kLoopY);
}

void Routes() {
    static std::array<std::uint8_t, 0x80> table = [] {
        std::array<std::uint8_t, 0x80> t{};
        t.fill(ZN_TASK_NONE);
        t[kCmX] = kTaskX;
        t[kCmY] = kTaskY;
        for (int o = 0x20; o < 0x30; ++o) t[o] = kTaskX;
        for (int o = 0x30; o < 0x40; ++o) t[o] = kTaskY;
        t[PANEL_SERVER_OBJECT] = kTaskY;  // the panel-server double
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

// The first steps of every scenario in task X (task Y is ready after them).
void StartX() {
    zn_init();
    Routes();
    CM_TaskLoop_Init(kLoopX);
    Pump([] { return g_markers >= 1; });
}

void RunScenario(void (*scenario)()) {
    kt::Tables t;
    t.task(kTaskX, "TASK_X", scenario, 100, 32, 4);
    t.task(kTaskY, "TASK_Y", TaskY, 90, 32, 4);
    t.timer(kTimerX, "CM_X_TIMER", kTaskX);
    kt::resume_order({kTaskX, kTaskY});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Entities ----

void EntityScenario() {
    StartX();
    std::uint32_t live = live_blocks();
    auto* probe = new Probe;
    ASSERT_TRUE(probe->Register());
    CM_ComMgr_SetReady(probe->Framework());
    EXPECT_EQ(probe->RegistrationIndex(), 0);
    EXPECT_EQ(C_UJXEntity::FromFramework(probe->Framework()), probe);

    // Seven subscription lists are taken, the eighth is refused.
    static const std::uint16_t kList[] = {0xFFFF, 0x3301, 0};
    static const std::uint16_t kEmpty[] = {0xFFFF, 0};
    probe->PushSubscription(kEmpty);
    EXPECT_EQ(probe->SubscriptionLevel(), 0) << "an empty list is ignored";
    for (int i = 0; i < 7; ++i) probe->PushSubscription(kList);
    EXPECT_EQ(probe->SubscriptionLevel(), 7);
    const unsigned long asserts = host::assert_report_count();
    probe->PushSubscription(kList);
    EXPECT_EQ(probe->SubscriptionLevel(), 7);
    EXPECT_EQ(host::assert_report_count(), asserts + 1);

    // 0xC007, 0xC008 and 0xC011 all end in the local post; they differ in
    // the resource byte: the receiver's own, the replier's, the given one.
    ConnLayer sender{&kPlainClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_EQ(CM_ComMgr_Register(&sender, kSenderObject, kSenderResource), kSenderObject);
    CM_ComMgr_SetReady(&sender);
    EXPECT_EQ(ConnLayer_SendRequest(probe->Framework(), &sender, Message(5, 1)), 0u);
    EXPECT_EQ(ConnLayer_SendResponse(probe->Framework(), &sender, Message(5, 2)), 0u);
    EXPECT_EQ(ConnLayer_SendWithResource(probe->Framework(), &sender, 0x77, Message(5, 3)), 0u);
    Settle();
    ASSERT_EQ(probe->seen.size(), 3u);
    const std::uint8_t resources[] = {kProbeResource, kSenderResource, 0x77};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(probe->seen[i].resource, resources[i]) << i;
        EXPECT_EQ(probe->seen[i].sender, kSenderObject) << i;
        EXPECT_EQ(probe->seen[i].data, i + 1);
    }
    EXPECT_EQ(probe->sender_references, 2) << "the stack sender starts at 1, the handler's reference adds one";

    // The sender entity lives while its message is handled; GetPersistent
    // gives a heap copy that still reaches the sender afterwards.
    probe->seen.clear();
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kPeerObject), &sender, 0, Message(1));
    Pump([&] { return !probe->seen.empty(); });
    EXPECT_EQ(probe->seen[0].sender, kPeerObject);
    ASSERT_NE(probe->kept.Get(), nullptr);
    EXPECT_EQ(probe->kept->References(), 1);
    std::uint8_t* m = Message(3, 0x33);
    zn_resource_set(m - KMF_HEADER_SIZE, 0x44);
    EXPECT_EQ(probe->kept->Send(probe->Framework(), m), ZN_OK);
    Pump([] { return !g_peer_seen.empty(); });
    EXPECT_EQ(g_peer_seen[0].sender, kProbeObject);
    EXPECT_EQ(g_peer_seen[0].data, 0x33);
    EXPECT_EQ(g_peer_seen[0].resource, 0x44);
    probe->kept.Release();

    // Timer expiries pass only the user byte: two timers of the same byte
    // are not told apart.
    {
        C_Timer a, b;
        a.Create(CM_TIMER_ONESHOT, 5, probe);
        b.Create(CM_TIMER_ONESHOT, 5, probe);
        {
            kt::ClockHold hold;
            a.Start(12);
            b.Start(15);
            EXPECT_EQ(a.Remaining(), 10u) << "12 ms are 2 ticks";
            EXPECT_EQ(b.Remaining(), 15u) << "3 ticks are 15 ms";
        }
        Pump([&] { return probe->timers.size() >= 2; });
        EXPECT_EQ(probe->timers, (std::vector<std::uint8_t>{5, 5}));
    }
    EXPECT_EQ(live_blocks(), live + 1) << "only the timer store's first block";
    live = live_blocks();

    // A delegated call with the record by pointer is answered with the same
    // pointer and the result written into the shared record; inline, the
    // reply carries a completed copy.
    probe->seen.clear();
    DelegRPC shared{};
    shared.Instance = &g_callee;
    shared.event = 0x4001;
    shared.arg1 = 20, shared.arg2 = 22;
    shared.kind = DELEGRPC_KIND_NEW;
    auto* call = DelegRPC_NewMessage(DELEGRPC_MSG_CALL, shared, &shared);
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kProbeObject), &sender, DELEGRPC_RESOURCE,
                            reinterpret_cast<std::uint8_t*>(call));
    DelegRPC inline_record = shared;
    inline_record.arg1 = 1;
    inline_record.result = 0;
    call = DelegRPC_NewMessage(DELEGRPC_MSG_CALL, inline_record, nullptr);
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kProbeObject), &sender, DELEGRPC_RESOURCE,
                            reinterpret_cast<std::uint8_t*>(call));
    Settle();
    ASSERT_EQ(probe->replies.size(), 2u);
    EXPECT_EQ(probe->seen[0].key, 0xE105) << "the call is replaced by its reply";
    EXPECT_EQ(probe->reply_forms[0], DELEGRPC_FORM_POINTER);
    EXPECT_EQ(probe->reply_pointers[0], &shared);
    EXPECT_EQ(shared.result, 42u);
    EXPECT_EQ(probe->reply_forms[1], DELEGRPC_FORM_INLINE);
    EXPECT_EQ(probe->replies[1].result, 23u);
    EXPECT_EQ(inline_record.result, 0u) << "the caller's copy is not touched";
    EXPECT_EQ(g_callee_calls.size(), 2u);

    // A call on a NULL Instance is answered with 0; a message of resource
    // 0xE1 without the marker, or of another message id, never arrives.
    probe->replies.clear();
    probe->seen.clear();
    DelegRPC nothing{};
    nothing.event = 0x4001;
    nothing.result = 77;
    const unsigned long before_null = host::assert_report_count();
    call = DelegRPC_NewMessage(DELEGRPC_MSG_CALL, nothing, nullptr);
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kProbeObject), &sender, DELEGRPC_RESOURCE,
                            reinterpret_cast<std::uint8_t*>(call));
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kProbeObject), &sender, DELEGRPC_RESOURCE, Message(2, 9));
    call = DelegRPC_NewMessage(7, nothing, nullptr);
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kProbeObject), &sender, DELEGRPC_RESOURCE,
                            reinterpret_cast<std::uint8_t*>(call));
    Settle();
    ASSERT_EQ(probe->replies.size(), 1u);
    EXPECT_EQ(probe->replies[0].result, 0u);
    EXPECT_EQ(host::assert_report_count(), before_null + 1);
    EXPECT_EQ(probe->seen.size(), 1u);

    // A message to a receiver that is not registered is freed.
    C_UJXEntity loose(0x2E, 0);
    loose.Framework()->app_index = COMMMGR_NOT_REGISTERED_INDEX;
    const unsigned long before_loose = host::assert_report_count();
    EXPECT_EQ(loose.Send(&sender, Message(1)), 0);
    EXPECT_EQ(host::assert_report_count(), before_loose + 1);

    // ForResource: a local server of this task, one of another task, none.
    C_UJXEntity* local = C_UJXEntity::ForResource(kSenderResource);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(dynamic_cast<C_LocalEntity*>(local) != nullptr, true);
    EXPECT_EQ(local->RegistrationIndex(), sender.app_index);
    delete local;
    C_UJXEntity* remote = C_UJXEntity::ForResource(PANEL_SERVER_RESOURCE);
    ASSERT_NE(remote, nullptr);
    EXPECT_NE(dynamic_cast<C_RemoteEntity*>(remote), nullptr);
    EXPECT_EQ(remote->ObjectNumber(), kPanelServerDouble);
    delete remote;
    EXPECT_EQ(C_UJXEntity::ForResource(0x9A), nullptr);

    CM_ComMgr_Unregister(probe->Framework());
    delete probe;
    CM_ComMgr_Unregister(&sender);
    Settle();
    EXPECT_EQ(live_blocks(), live);
    kt::finish();
}

TEST(ClassLayerOnTasks, EntitiesSendReceiveTimersAndDelegatedCalls) { RunScenario(EntityScenario); }

// ---- Applications and delegates ----

struct AppLog {
    std::vector<std::string> events;
    std::vector<DelegRPC> records;
    std::vector<std::string> notes;
};
AppLog g_log;

class TestApp : public C_PanelApp {
public:
    TestApp() : C_PanelApp(kAppObject, true) {
        CM_ComMgr_SetReady(&m_Framework);
        PushEventTable(kFirst);
    }
    ~TestApp() override { g_log.events.push_back("app deleted"); }
    OocWord First(DelegRPC& r) {
        g_log.events.push_back("first " + std::to_string(r.event));
        g_log.records.push_back(r);
        return 1;
    }
    OocWord Second(DelegRPC& r) {
        g_log.events.push_back("second " + std::to_string(r.event));
        g_log.records.push_back(r);
        return 2;
    }
    OocWord OnUnhandledRPC(DelegRPC& r) override {
        g_log.events.push_back("unhandled " + std::to_string(r.event));
        return 9;
    }
    void OnPanelOpened(C_IPCPanel*) override { g_log.notes.push_back("opened"); }
    void OnPanelClosed(C_IPCPanel*, std::uint8_t) override { g_log.notes.push_back("closed"); }
    void OnAllPanelsClosed() override { g_log.notes.push_back("all closed"); }
    static const C_EventTableEntry kFirst[];
    static const C_EventTableEntry kSecond[];
};
const C_EventTableEntry TestApp::kFirst[] = {C_EventBind(0x4100, &TestApp::First), C_EventBind(0x4101, &TestApp::First),
                                             C_EventEnd};
const C_EventTableEntry TestApp::kSecond[] = {C_EventBind(0x4101, &TestApp::Second), C_EventEnd};

class ReplyPanel : public C_IPCPanel {
public:
    using C_IPCPanel::C_IPCPanel;
    void OnReply(C_EntityRef sender, std::uint8_t* m) override {
        replies.push_back(m[0]);
        sender.Release();
    }
    bool OnOpened() override {
        ++opened;
        return false;
    }
    std::vector<std::uint8_t> replies;
    int opened = 0;
};

const PANEL_DEFINITION kFixed = {nullptr, nullptr, 5};

// A framework delegate made by a create function: records its calls.
std::vector<std::string> g_delegate_calls;
OocWord DelegateAny(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    g_delegate_calls.push_back(std::to_string(id) + ":" + std::to_string(a1));
    return a1 * 2;
}
const OocEvent kDelegateEvents[] = {{OOC_DEFAULT, DelegateAny}, {0, nullptr}};
const OocClass kDelegateClass = {&kDelegateClass, &Object_Class, kDelegateEvents, 1, sizeof(OocObject), "FwDelegate"};
OocObject g_fw_delegate{&kDelegateClass};
void* g_create_owner = nullptr;
OocWord g_create_arg = 0;
void* CreateDelegate(OocWord argument, void* owner) {
    g_create_arg = argument;
    g_create_owner = owner;
    return &g_fw_delegate;
}
class WatchedDelegate : public C_DelegateApp {
public:
    using C_DelegateApp::C_DelegateApp;
    ~WatchedDelegate() override { g_log.events.push_back("delegate deleted"); }
};

void ApplicationScenario() {
    StartX();
    auto* app = new TestApp;
    ASSERT_NE(app->RegistrationIndex(), COMMMGR_NOT_REGISTERED_INDEX);

    // Events reach the table as records of kind 5; a later table overrides.
    EXPECT_EQ(ooc_send(app->Framework(), 0x4101, 7, 8, 9), 1u);
    app->PushEventTable(TestApp::kSecond);
    EXPECT_EQ(ooc_send(app->Framework(), 0x4101, 7, 8, 9), 2u);
    EXPECT_EQ(ooc_send(app->Framework(), 0x4100, 0, 0, 0), 1u);
    EXPECT_EQ(ooc_send(app->Framework(), 0x4555, 0, 0, 0), 9u);
    EXPECT_EQ(g_log.events, (std::vector<std::string>{"first 16641", "second 16641", "first 16640", "unhandled 17749"}));
    EXPECT_EQ(g_log.records[0].kind, DELEGRPC_KIND_EVENT);
    EXPECT_EQ(g_log.records[0].Instance, app->Framework());
    EXPECT_EQ(g_log.records[0].arg3, 9u);

    // A reply record that reaches the application goes to its tables.
    g_log.events.clear();
    DelegRPC reply{};
    reply.event = 0x4100;
    reply.result = 5;
    auto* m = DelegRPC_NewMessage(DELEGRPC_MSG_REPLY, reply, nullptr);
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kAppObject), app->Framework(), DELEGRPC_RESOURCE,
                            reinterpret_cast<std::uint8_t*>(m));
    Settle();
    EXPECT_EQ(g_log.events, (std::vector<std::string>{"first 16640"}));

    // The panel stack: eight panels, the ninth refused.
    std::vector<ReplyPanel*> panels;
    for (int i = 0; i < 9; ++i) panels.push_back(new ReplyPanel(app, &kFixed));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(app->PushPanel(panels[i], true));
    const unsigned long asserts = host::assert_report_count();
    EXPECT_FALSE(app->PushPanel(panels[8], true));
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    // A reply with transaction 0x21 goes to the panel in slot 2 as 0x01; a
    // transaction below 0x10 to none.
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kAppObject), app->Framework(), 0x31, Message(9, 0, 0x21));
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kAppObject), app->Framework(), 0x31, Message(9, 0, 0x05));
    Settle();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(panels[i]->replies, i == 2 ? std::vector<std::uint8_t>{0x01} : std::vector<std::uint8_t>{}) << i;
    }
    for (ReplyPanel* p : panels) delete p;
    EXPECT_EQ(app->PanelCount(), 0) << "deleted wrappers leave the stack";

    // Two panels waiting for their handles: the opened report goes to the
    // lowest slot without a panel. A close asked while opening is sent
    // after the opened report.
    g_answer_opens = false;
    {
    ReplyPanel first(app, &kFixed), second(app, &kFixed);
    EXPECT_TRUE(first.Open());
    EXPECT_TRUE(second.Open());
    Pump([] { return g_requests.size() >= 2; });
    EXPECT_EQ(first.m_State, IPCPNL_STATE_OPENING);
    EXPECT_TRUE(second.Close());
    EXPECT_EQ(second.m_State, IPCPNL_STATE_CLOSE_PENDING);
    EXPECT_EQ(g_requests.size(), 2u) << "nothing sent yet";
    Answer(app->Framework(), PANEL_MSG_ID_OPENED, 0x51);
    Settle();
    EXPECT_EQ(first.m_Handle, 0x51u);
    EXPECT_EQ(first.m_State, IPCPNL_STATE_OPEN);
    EXPECT_EQ(first.opened, 1);
    EXPECT_EQ(g_log.notes, (std::vector<std::string>{"opened"}));
    Answer(app->Framework(), PANEL_MSG_ID_OPENED, 0x52);
    Settle();
    EXPECT_EQ(second.m_Handle, 0x52u);
    EXPECT_EQ(second.opened, 0) << "a deferred close does not open";
    // The close request goes out now; the double answers it.
    Pump([&] { return second.m_State == IPCPNL_STATE_STOPPED; });
    ASSERT_GE(g_requests.size(), 3u);
    EXPECT_EQ(g_requests[2].id, PANEL_MSG_ID_EVENT);
    EXPECT_EQ(g_requests[2].event, PANEL_CLOSE);
    EXPECT_EQ(g_requests[2].word, 0x52u);
    EXPECT_EQ(g_requests[0].id, PANEL_MSG_ID_OPEN);
    EXPECT_EQ(g_requests[0].event, PANEL_OPEN_CHILD);
    EXPECT_TRUE(first.Close());
    Pump([&] { return app->PanelCount() == 0; });
    EXPECT_EQ(g_log.notes, (std::vector<std::string>{"opened", "closed", "closed", "all closed"}));
    }

    // A delegate around a framework delegate forwards calls to its Instance
    // and deletes itself on 0x8460.
    auto* delegate = new WatchedDelegate(app, CreateDelegate, 12);
    EXPECT_EQ(delegate->Activate(nullptr), &g_fw_delegate);
    EXPECT_EQ(g_create_arg, 12u);
    EXPECT_EQ(g_create_owner, app->Framework());
    EXPECT_EQ(delegate->CallInstance(0x7777, 21), 42u);
    EXPECT_EQ(delegate->Rpc().result, 42u);
    EXPECT_EQ(g_delegate_calls, (std::vector<std::string>{"30583:21"}));
    g_log.events.clear();
    ooc_send0(delegate->Framework(), DELEGATE_CLOSE);
    EXPECT_EQ(g_log.events, (std::vector<std::string>{"delegate deleted"}));

    delete app;
    Settle();
    kt::finish();
}

TEST(ClassLayerOnTasks, ApplicationTablesPanelStackAndDelegates) { RunScenario(ApplicationScenario); }

// ---- Worker tasks ----

struct WorkSeen {
    std::string task;
    std::string instance_name;
    bool acts_for_app;
};
std::vector<WorkSeen> g_work;
std::vector<DelegRPC> g_done;
std::vector<std::string> g_unrun;

class WorkerApp : public C_Application {
public:
    WorkerApp() : C_Application(kAppObject, true) {
        CM_ComMgr_SetReady(&m_Framework);
        PushEventTable(kTable);
    }
    // Runs in whichever task calls it: the worker, or this task for a reply
    // that kept the call's event id.
    OocWord Work(DelegRPC& r) {
        const CM_ComMgrInstance* inst = CM_ComMgr_Instance();
        g_work.push_back({os_task_name_lookup(os_running_task_get()), inst ? inst->name : "",
                          inst && inst->list[0].appl == &m_Framework});
        return r.kind == DELEGRPC_KIND_EVENT && C_SyncTask::InCall() ? r.arg1 * r.arg2 : 0;
    }
    OocWord Abort(DelegRPC&) {
        C_SyncTask::AbortCall();
        return 5;
    }
    OocWord Done(DelegRPC& r) {
        g_done.push_back(r);
        return 0;
    }
    OocWord Outside(DelegRPC&) {
        g_unrun.push_back("ran");
        return 0;
    }
    static const C_EventTableEntry kTable[];
};
const C_EventTableEntry WorkerApp::kTable[] = {
    C_EventBind(0x4100, &WorkerApp::Work), C_EventBind(0x4101, &WorkerApp::Abort),
    C_EventBind(0x9000, &WorkerApp::Done), C_EventBind(0x4102, &WorkerApp::Outside), C_EventEnd};

void WorkerScenario() {
    StartX();
    auto* app = new WorkerApp;
    const std::uint32_t live = live_blocks();

    auto* worker = new C_SyncTask(C_SyncTask::WorkerLoop, C_SyncTask::kStackSize, C_SyncTask::kPriority);
    ASSERT_EQ(worker->GetTaskId(), 0);
    EXPECT_STREQ(worker->Name(), "CPP_SYNCTASK_0000");
    worker->Start();
    ASSERT_TRUE(worker->ActFor(app->Framework()));

    // A call with reply event 0x9000 runs in the worker under the
    // application's registration and comes back with its result.
    ASSERT_EQ(worker->PostCall(app->Framework(), 0x4100, 6, 7, 0, 0x9000), 0);
    Pump([] { return !g_done.empty(); });
    ASSERT_EQ(g_work.size(), 1u);
    EXPECT_EQ(g_work[0].task, "CPP_SYNCTASK_0000");
    EXPECT_EQ(g_work[0].instance_name, "CPP_SYNCTASK_0000");
    EXPECT_TRUE(g_work[0].acts_for_app);
    EXPECT_EQ(g_done[0].event, 0x9000);
    EXPECT_EQ(g_done[0].result, 42u);
    EXPECT_EQ(g_done[0].kind, DELEGRPC_KIND_EVENT);
    EXPECT_EQ(g_done[0].Instance, app->Framework());

    // An aborted call answers -1.
    ASSERT_EQ(worker->PostCall(app->Framework(), 0x4101, 0, 0, 0, 0x9000), 0);
    Pump([] { return g_done.size() >= 2; });
    EXPECT_EQ(g_done[1].result, static_cast<OocWord>(-1));

    // Reply event 0: the reply keeps the call's event id and reaches the
    // same handler, now in the application's own task.
    ASSERT_EQ(worker->PostCall(app->Framework(), 0x4100, 2, 3, 0, 0), 0);
    Pump([] { return g_work.size() >= 3; });
    EXPECT_EQ(g_work[1].task, "CPP_SYNCTASK_0000");
    EXPECT_EQ(g_work[2].task, "TASK_X");
    Settle();
    delete worker;

    // The name counter goes on after a deletion; a third worker cannot be
    // made while two run, and its Post answers the kernel's error.
    auto* second = new C_SyncTask(C_SyncTask::WorkerLoop, C_SyncTask::kStackSize, C_SyncTask::kPriority);
    EXPECT_STREQ(second->Name(), "CPP_SYNCTASK_0001");
    auto* third = new C_SyncTask(C_SyncTask::WorkerLoop, C_SyncTask::kStackSize, C_SyncTask::kPriority);
    EXPECT_STREQ(third->Name(), "CPP_SYNCTASK_0002");
    const unsigned long asserts = host::assert_report_count();
    auto* refused = new C_SyncTask(C_SyncTask::WorkerLoop, C_SyncTask::kStackSize, C_SyncTask::kPriority);
    EXPECT_EQ(refused->GetTaskId(), -1);
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    DelegRPC record{};
    EXPECT_EQ(refused->Post(&record), OS_ERR_NO_DYNAMIC_SLOT);
    delete refused;
    // A priority outside 156 to 254 is refused the same way.
    delete second;
    auto* urgent = new C_SyncTask(C_SyncTask::WorkerLoop, C_SyncTask::kStackSize, 120);
    EXPECT_EQ(urgent->GetTaskId(), -1);
    EXPECT_EQ(urgent->Post(&record), OS_ERR_PRIORITY);
    delete urgent;
    delete third;

    // A delegated call that arrives over a link medium is freed unrun.
    zn_device_learn(0x10, ZN_MEDIA_YBUS);
    DelegRPC outside{};
    outside.Instance = app->Framework();
    outside.event = 0x4102;
    auto* call = DelegRPC_NewMessage(DELEGRPC_MSG_CALL, outside, nullptr);
    std::uint8_t* h = kmf_message_new(KMF_HEADER_SIZE + sizeof(DelegRPCMessage), true, DELEGRPC_RESOURCE, ZN_MEDIA_YBUS);
    ASSERT_NE(h, nullptr);
    std::memcpy(h + KMF_HEADER_SIZE, call, sizeof(DelegRPCMessage));
    CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(call));
    zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, kAppObject));
    zn_sender_set(h, zn_address_make(0x10, 0x21));
    ASSERT_EQ(zn_send_checked(h), ZN_OK);
    Settle();
    EXPECT_TRUE(g_unrun.empty());
    // The same call from a task of this device runs.
    call = DelegRPC_NewMessage(DELEGRPC_MSG_CALL, outside, nullptr);
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kAppObject), app->Framework(), DELEGRPC_RESOURCE,
                            reinterpret_cast<std::uint8_t*>(call));
    Settle();
    EXPECT_EQ(g_unrun.size(), 2u) << "the call, and its reply through the table";
    EXPECT_EQ(live_blocks(), live);
    delete app;
    kt::finish();
}

TEST(ClassLayerOnTasks, WorkerTasksRunCallsForTheApplication) { RunScenario(WorkerScenario); }

// ---- Dialogs ----

namespace dialogs {

struct Notified {
    const C_IPCPanel* panel;
    std::uint16_t event;
    std::int16_t selection;
};
std::vector<Notified> g_notified;
std::vector<std::string> g_closed;

class ListApp : public C_PanelApp {
public:
    ListApp() : C_PanelApp(kAppObject, true) { CM_ComMgr_SetReady(&m_Framework); }
    void OnPanelNotification(C_IPCPanel* panel, std::uint16_t event, OocWord, OocWord) override {
        auto* list = dynamic_cast<C_ListDialog*>(panel);
        g_notified.push_back({panel, event, list ? list->Model()->m_Selection : std::int16_t{-99}});
    }
    void OnPanelClosed(C_IPCPanel* panel, std::uint8_t) override {
        g_closed.push_back(dynamic_cast<C_NoteDialog*>(panel) ? "note" : "list");
    }
};

// A panel notification as the panel server sends it.
void Notify(C_PanelApp* app, const C_IPCPanel& panel, std::uint16_t event, OocWord v1 = 0, OocWord v2 = 0) {
    auto* m = reinterpret_cast<PANEL_MSG_NOTIFY*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_NOTIFY)));
    std::memset(m, 0, sizeof *m);
    m->id = PANEL_MSG_ID_NOTIFY;
    ps_put16(m->code, event);
    ps_put32(m->handle, panel.m_Handle);
    m->a1 = v1, m->a2 = v2;
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kAppObject), app->Framework(), PANEL_SERVER_RESOURCE,
                            reinterpret_cast<std::uint8_t*>(m));
    Settle();
}

const ucs2_char* T(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

void DialogScenario() {
    StartX();
    g_answer_opens = true;
    auto* app = new ListApp;
    // Twelve entries, the second hidden, value 7 on the third, the fourth
    // with value -1.
    static C_ListEntry entries[13];
    static const char16_t* const kTexts[12] = {u"one", u"two", u"three", u"four", u"five", u"six",
                                               u"seven", u"eight", u"nine", u"ten", u"eleven", u"twelve"};
    for (int i = 0; i < 12; ++i) entries[i] = {T(kTexts[i]), static_cast<std::int16_t>(100 + i), 1};
    entries[1].shown = 0;
    entries[2].value = 7;
    entries[3].value = -1;
    entries[12] = {nullptr, 0, 0};

    auto* dialog = new C_ListDialog(app, entries, 7);
    dialog->SetLeftText(C_String(TEXT_ID(2776)));
    EXPECT_EQ(dialog->m_PnlDescriptor, C_ListDialog::DescriptorFor(1));
    EXPECT_EQ(dialog->m_PnlDescriptor->layout_id, 0x143);
    ASSERT_TRUE(dialog->Open());
    Pump([&] { return dialog->m_State == IPCPNL_STATE_OPEN; });
    EXPECT_EQ(dialog->Model()->m_Selection, 1) << "value 7 is at position 1 among the shown entries";
    EXPECT_EQ(dialog->ItemCount(), 11);

    // The left soft key: 565 with the chosen entry's value.
    Notify(app, *dialog, DLG_EVENT_LEFT);
    ASSERT_EQ(g_notified.size(), 1u);
    EXPECT_EQ(g_notified[0].event, DLG_RESULT_SELECTED);
    EXPECT_EQ(g_notified[0].selection, 7);
    EXPECT_EQ(g_notified[0].panel, dialog);
    // The focus on position 2 (the fourth entry, value -1): its index.
    Notify(app, *dialog, DLG_EVENT_FOCUS, 1, 2);
    EXPECT_EQ(g_notified.size(), 1u) << "list events are taken";
    Notify(app, *dialog, DLG_EVENT_LEFT);
    ASSERT_EQ(g_notified.size(), 2u);
    EXPECT_EQ(g_notified[1].selection, 3);
    // Keep-open: the dialog stays and nothing arrives.
    dialog->SetKeepOpen(true);
    Notify(app, *dialog, DLG_EVENT_FOCUS, 2, 4);
    Notify(app, *dialog, DLG_EVENT_LEFT);
    EXPECT_EQ(g_notified.size(), 2u);
    EXPECT_FALSE(dialog->Close());
    EXPECT_EQ(dialog->Result(), DLG_RESULT_REFUSED_CLOSE);
    EXPECT_EQ(dialog->m_State, IPCPNL_STATE_OPEN);
    // Back: 567, and the panels close once the message is handled.
    dialog->SetKeepOpen(false);
    Notify(app, *dialog, DLG_EVENT_BACK);
    ASSERT_EQ(g_notified.size(), 3u);
    EXPECT_EQ(g_notified[2].event, DLG_RESULT_BACK);
    EXPECT_FALSE(app->CloseAllWhenIdle());
    Pump([] { return !g_closed.empty(); });
    EXPECT_EQ(g_closed, (std::vector<std::string>{"list"}));
    EXPECT_EQ(dialog->m_State, IPCPNL_STATE_STOPPED);
    delete dialog;

    // The note dialog: 573 on back, 572 on its soft key when it has a text.
    {
    C_NoteDialog note(app, C_String("Saved"), C_String(TEXT_ID(2776)));
    EXPECT_EQ(C_NoteDialog::Descriptor()->layout_id, 0x180);
    ASSERT_TRUE(note.Open());
    Pump([&] { return note.m_State == IPCPNL_STATE_OPEN; });
    Notify(app, note, NOTE_EVENT_BACK);
    ASSERT_EQ(g_notified.size(), 4u);
    EXPECT_EQ(g_notified[3].event, NOTE_RESULT_BACK);
    Pump([&] { return note.m_State == IPCPNL_STATE_STOPPED; });
    ASSERT_TRUE(note.Open());
    Pump([&] { return note.m_State == IPCPNL_STATE_OPEN; });
    Notify(app, note, NOTE_EVENT_KEY);
    ASSERT_EQ(g_notified.size(), 5u);
    EXPECT_EQ(g_notified[4].event, NOTE_RESULT_KEY);
    Pump([&] { return note.m_State == IPCPNL_STATE_STOPPED; });
    C_NoteDialog bare(app, C_String("Saved"), C_String());
    ASSERT_TRUE(bare.Open());
    Pump([&] { return bare.m_State == IPCPNL_STATE_OPEN; });
    Notify(app, bare, NOTE_EVENT_KEY);
    EXPECT_EQ(g_notified.size(), 5u) << "without a soft-key text the click is taken";
    Pump([&] { return bare.m_State == IPCPNL_STATE_STOPPED; });
    }

    // AddString copies a caller's array into one of the dialog's own, keeps
    // text ids as they are and never frees the caller's texts.
    {
        const ucs2_char* caller[] = {T(u"a"), TEXT_ID(2731), nullptr};
        C_ListDialog texts(app, caller, -1);
        texts.AddString(T(u"b"));
        texts.AddString(TEXT_ID(2776));
        const ucs2_char** own = texts.Model()->m_Texts;
        ASSERT_NE(own, caller);
        EXPECT_NE(own[0], caller[0]);
        EXPECT_EQ(own[1], TEXT_ID(2731));
        EXPECT_EQ(own[3], TEXT_ID(2776));
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(own[2])), u"b");
        EXPECT_EQ(own[4], nullptr);
        EXPECT_EQ(caller[0], T(u"a"));
    }
    delete app;
    Settle();
    kt::finish();
}

TEST(ClassLayerOnTasks, ListAndNoteDialogsReportTheirResults) { RunScenario(DialogScenario); }

}  // namespace dialogs

}  // namespace
