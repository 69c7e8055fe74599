// rzx messages between the UI task and QN_WAE1_TASK on running tasks: the
// addresses, the two paths of a message (a KMF message 0xFF, or the direct
// link block of types 102, 305, 306, 500 and 501), messages without a
// handler, the refused third dispatcher, messages 0xFF from elsewhere, the
// Msg dispatcher, the dispatcher timer of QN_WAE1_TASK and QnWae1Server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "msg_recorder.h"
#include "rz_browser_application.h"
#include "mtc.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "browser_test_support.h"
#include "rz_msg_dispatcher.h"
#include "rzx_ctx_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg.h"
#include "rzx_msg_dsp.h"
#include "rzx_msg_dsp_ujx.h"
#include "rzx_osu_ujx.h"
#include "runtime_harness.h"
#include "zn.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "wapsett_store.h"

namespace {

using brt::pump_until;
using brt::run_on_wae;

// A message delivered to an object of the UI task (its communication
// manager's trace).
struct Routed {
    std::uint16_t receiver, sender;
    std::uint8_t resource, msgId;
    std::uint16_t length;
};
std::mutex g_routedLock;
std::vector<Routed> g_routed;

constexpr std::uint8_t kDelivered = 0x1A;
void UiTrace(std::uint8_t code, const std::uint8_t* m, const std::uint8_t*) {
    if (code != kDelivered) return;
    std::lock_guard<std::mutex> lock(g_routedLock);
    g_routed.push_back({zn_robj(m), zn_sobj(m), zn_resource(m), zn_msg_id(m), zn_length(m)});
}
void TraceUiDeliveries() {
    CM_ComMgr_SetTraceCallback(UiTrace);
    CM_ComMgr_SetTraceFlags(0x7F);
}

std::vector<Routed> Routed0xFF() {
    std::lock_guard<std::mutex> lock(g_routedLock);
    std::vector<Routed> out;
    for (const Routed& r : g_routed)
        if (r.msgId == 0xFF) out.push_back(r);
    return out;
}

bool Handled(std::uint16_t type, std::uint8_t task) {
    const auto calls = browser_handler_calls();
    return std::any_of(calls.begin(), calls.end(), [&](const BrowserHandlerCall& c) {
        return c.type == type && c.task == task;
    });
}

std::size_t CallsOf(std::uint16_t type) {
    const auto calls = browser_handler_calls();
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const BrowserHandlerCall& c) { return c.type == type; }));
}

// The engine's rows recorded like the other handlers (the engine
// registered its own when the browser started).
void RecordEngineReplies() { browser_handler_record_engine_rows(); }

RZ_Uint16 Address(RZ_Uint32 key) {
    RZ_Uint16 a = 0;
    EXPECT_EQ(RZ_Msg_GetAddress(key, &a), RZ_STAT_SUCCESS);
    return a;
}

TEST(RzxMessages, AddressesAndTheTwoPathsBetweenTheTasks) {
    const int rc = brt::run([] {
        RecordEngineReplies();
        // Addresses in order of the keys' first request: 6, then 5.
        EXPECT_EQ(Address(6), 1);
        EXPECT_EQ(Address(5), 2);
        RZ_Uint16 a = 0;
        EXPECT_EQ(RZ_Msg_GetAddress(1, &a), RZ_STAT_UNEXPECTED_ERROR);
        EXPECT_EQ(RZ_Msg_GetThisAddress(&a), RZ_STAT_SUCCESS);
        EXPECT_EQ(a, 1);
        RZ_Uint16 onWae = 0;
        RZ_Status_t onWaeStatus = 0;
        ASSERT_TRUE(run_on_wae([&] { onWaeStatus = RZ_Msg_GetThisAddress(&onWae); }));
        EXPECT_EQ(onWaeStatus, RZ_STAT_SUCCESS);
        EXPECT_EQ(onWae, 2);
        // Both dispatchers have their slots and the window handle.
        const RZ_MsgDsp_NativeSlot_t* slots = RZ_MsgDsp_NativeSlots();
        EXPECT_EQ(slots[0].dispatcher->threadId, brt::kUiTask);
        EXPECT_EQ(slots[1].dispatcher->threadId, brt::kWaeTask);
        EXPECT_EQ(slots[1].dispatcher->hwnd, static_cast<void*>(RZ_Browser_Application_Get()));

        TraceUiDeliveries();
        // Type 120 from QN_WAE1_TASK: a KMF message 0xFF to object 86, sent by
        // the communication manager (resource 0), handled on the UI task.
        ASSERT_TRUE(run_on_wae([] { EXPECT_EQ(RZ_Msg_Send(RZ_Msg_New(0, 2, 1, 120)), RZ_STAT_SUCCESS); }));
        EXPECT_TRUE(pump_until([] { return Handled(120, brt::kUiTask); }));
        auto routed = Routed0xFF();
        ASSERT_EQ(routed.size(), 1u);
        EXPECT_EQ(routed[0].receiver, RZ_MSGDSP_UI_OBJECT);
        EXPECT_EQ(routed[0].sender, RZ_MSGDSP_WAE_OBJECT);
        EXPECT_EQ(routed[0].resource, 0);
        EXPECT_EQ(routed[0].length, 12);

        // Type 305 from QN_WAE1_TASK goes as the direct block: the resource
        // of QnWae1Server (130).
        ASSERT_TRUE(run_on_wae([] { EXPECT_EQ(RZ_Msg_Send(RZ_Msg_New(0, 2, 1, 305)), RZ_STAT_SUCCESS); }));
        EXPECT_TRUE(pump_until([] { return Handled(305, brt::kUiTask); }));
        routed = Routed0xFF();
        ASSERT_EQ(routed.size(), 2u);
        EXPECT_EQ(routed[1].resource, QN_WAE1_SERVER_RESOURCE);
        EXPECT_EQ(routed[1].length, 12);

        // Type 305 within the UI task goes as the direct block too: its
        // handler runs from the mailbox, after the send has returned.
        static std::size_t before;
        before = CallsOf(305);
        EXPECT_EQ(RZ_Msg_Send(RZ_Msg_New(0, 1, 1, 305)), RZ_STAT_SUCCESS);
        CM_ComMgr_DrainLocalQueue();
        EXPECT_EQ(CallsOf(305), before);
        EXPECT_TRUE(pump_until([] { return CallsOf(305) == before + 1; }));

        // The UI task to QN_WAE1_TASK: handled there.
        EXPECT_EQ(RZ_Msg_Send(RZ_Msg_New(7, 1, 2, 201)), RZ_STAT_SUCCESS);
        EXPECT_TRUE(pump_until([] { return Handled(201, brt::kWaeTask); }));
    });
    EXPECT_EQ(rc, 0);
}

TEST(RzxMessages, UnknownTypesUnknownAddressesAndTheThirdDispatcher) {
    const int rc = brt::run([] {
        RecordEngineReplies();
        // No handler of the type on the receiving dispatcher: left alone.
        RZ_Msg_t* orphan = RZ_Msg_New(0, 1, 1, 999);
        orphan->data = orphan;
        EXPECT_EQ(RZ_Msg_Send(orphan), RZ_STAT_SUCCESS);
        // A handled message sent after it shows that it has been through.
        EXPECT_EQ(RZ_Msg_Send(RZ_Msg_New(0, 1, 1, 200)), RZ_STAT_SUCCESS);
        EXPECT_TRUE(pump_until([] { return Handled(200, brt::kUiTask); }));
        EXPECT_EQ(CallsOf(999), 0u);
        EXPECT_EQ(orphan->type, 999);  // still alive (ASan would object)
        EXPECT_EQ(orphan->data, orphan);
        RZ_Msg_Delete(orphan);

        RZ_Msg_t* lost = RZ_Msg_New(0, 1, 77, 200);
        EXPECT_EQ(RZ_Msg_Send(lost), RZ_STAT_FAILURE);
        lost->dst = 0;
        EXPECT_EQ(RZ_Msg_Send(lost), RZ_STAT_MSG_NO_DESTINATION);
        RZ_Msg_Delete(lost);

        EXPECT_EQ(RZ_MsgDsp_New(RZ_MSG_NATIVE_DSP), nullptr);
    });
    EXPECT_EQ(rc, 0);
}

// A dispatcher that cannot take the message: the send fails and the caller
// still has the message and its record to free (ASan objects to either
// being freed or lost).
TEST(RzxMessages, AMessageTheDispatcherRefusesStaysWithTheCaller) {
    const int rc = brt::run([] {
        static RZ_MsgDsp_t refusing{};
        refusing.type = 7;  // no kind of dispatcher
        auto* context = static_cast<RZ_Msg_Context_t*>(RZ_Ctx_Get(RZ_CTX_MSG_ADDRESSES, 0));
        ASSERT_NE(context, nullptr);
        auto* r = static_cast<RZ_Msg_Registration_t*>(RZ_Mem_Malloc(sizeof(RZ_Msg_Registration_t)));
        *r = {0xBAD, 900, &refusing};
        ASSERT_EQ(RZ_DS_Array_Append(context->registrations, r), RZ_STAT_SUCCESS);
        auto* record = static_cast<char*>(RZ_Mem_Malloc(16));
        std::strcpy(record, "the record");
        RZ_Msg_t* msg = RZ_Msg_New(0, 1, 900, 200);
        msg->data = record;
        EXPECT_EQ(RZ_Msg_Send(msg), RZ_STAT_FAILURE);
        EXPECT_EQ(msg->data, record);
        EXPECT_STREQ(static_cast<char*>(msg->data), "the record");
        RZ_Mem_Free(record);
        RZ_Msg_Delete(msg);
    });
    EXPECT_EQ(rc, 0);
}

// A message 0xFF to QnWae1Server with an rzx message of type 300 inside,
// from the given sender device byte and object.
std::uint8_t* Forged(RZ_Msg_t* msg, std::uint8_t device, std::uint8_t object) {
    std::uint8_t* h = kmf_message_new(sizeof(RZ_MsgDsp_LinkBlock_t), true, 0);
    zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, RZ_MSGDSP_WAE_OBJECT));
    zn_sender_set(h, zn_address_make(device, object));
    auto* b = reinterpret_cast<RZ_MsgDsp_LinkBlock_t*>(h);
    b->payload.msgId = 0xFF;
    std::memcpy(b->payload.msg, &msg, sizeof msg);
    return h;
}

// The KMF messages that the UI task sent to other tasks.
std::vector<const std::uint8_t*> g_sent;
void UiSends(std::uint8_t code, const std::uint8_t* m, const std::uint8_t*) {
    if (code == 0x19) g_sent.push_back(m);
}

// Reports of the idle-task watchdog made while the WAE task ran.
std::atomic<unsigned long> g_wae_alive{0};
void CountAlive() {
    if (os_current_task_get() == brt::kWaeTask) g_wae_alive.fetch_add(1);
}
unsigned long WaeAlive() {
    mtc_idle_alive_observer_set(CountAlive);
    return g_wae_alive.load();
}

TEST(RzxMessages, TheWaeTaskDispatchesFreesAndReportsAliveButTakesNothingFromElsewhere) {
    const int rc = brt::run([] {
        RecordEngineReplies();
        // Through the task loop of QN_WAE1_TASK.
        CM_ComMgr_SetTraceCallback(UiSends);
        CM_ComMgr_SetTraceFlags(0x7F);
        const unsigned long alive = WaeAlive();
        EXPECT_EQ(RZ_Msg_Send(RZ_Msg_New(0, 1, 2, 203)), RZ_STAT_SUCCESS);
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_TRUE(pump_until([&] { return WaeAlive() != alive; }));
        EXPECT_TRUE(Handled(203, brt::kWaeTask));
        EXPECT_EQ(WaeAlive(), alive + 1);
        EXPECT_FALSE(os_block_known(g_sent[0]));  // the KMF message has gone

        // From another device and from another object: logged and freed,
        // nothing dispatched.
        RZ_Msg_t* forged = RZ_Msg_New(0, 1, 2, 300);
        const unsigned long before = WaeAlive();
        std::uint8_t* fromPeer = Forged(forged, ZN_DEV_PEER, 86);
        std::uint8_t* fromOther = Forged(forged, ZN_DEV_OWN, 90);
        ASSERT_TRUE(os_msg_send_no_wait(brt::kWaeTask, reinterpret_cast<SimWord>(fromPeer)));
        ASSERT_TRUE(os_msg_send_no_wait(brt::kWaeTask, reinterpret_cast<SimWord>(fromOther)));
        // Something handled after them shows they have been through.
        EXPECT_EQ(RZ_Msg_Send(RZ_Msg_New(0, 1, 2, 209)), RZ_STAT_SUCCESS);
        EXPECT_TRUE(pump_until([] { return Handled(209, brt::kWaeTask); }));
        EXPECT_EQ(CallsOf(300), 0u);
        EXPECT_EQ(WaeAlive(), before + 1);
        EXPECT_FALSE(os_block_known(fromPeer));
        EXPECT_FALSE(os_block_known(fromOther));
        EXPECT_EQ(forged->type, 300);
        RZ_Msg_Delete(forged);

        // Through QnWae1Server's own message-in handler: a message of the
        // task to itself goes through its local queue.
        const unsigned long third = WaeAlive();
        ASSERT_TRUE(run_on_wae([] { EXPECT_EQ(RZ_Msg_Send(RZ_Msg_New(0, 2, 2, 211)), RZ_STAT_SUCCESS); }));
        EXPECT_TRUE(pump_until([] { return Handled(211, brt::kWaeTask); }));
        EXPECT_TRUE(pump_until([&] { return WaeAlive() == third + 2; }));
    });
    EXPECT_EQ(rc, 0);
}

std::atomic<int> g_idleCalls{0};
std::atomic<int> g_idleTask{-1};
void Idle(void*) {
    g_idleTask.store(os_running_task_get());
    g_idleCalls.fetch_add(1);
}

TEST(RzxMessages, TheWaeDispatcherTimerRunsTheIdleFunction) {
    const int rc = brt::run([] {
        RecordEngineReplies();
        RZ_MsgDsp_t* wae = RZ_MsgDsp_NativeSlots()[1].dispatcher;
        RZ_MsgDsp_SetIdleFunc(wae, Idle);
        // The word of timer 137 at the task, as the kernel gives it.
        ASSERT_TRUE(os_msg_send_no_wait(brt::kWaeTask, OS_TIMER_MSG_BASE + RZ_OSU_WAE_DISPATCHER_TIMER));
        EXPECT_TRUE(pump_until([] { return g_idleCalls.load() == 1; }));
        EXPECT_EQ(g_idleTask.load(), brt::kWaeTask);
        // With a time-out the real timer runs it again and again.
        EXPECT_EQ(RZ_MsgDsp_SetTimeout(wae, 10), RZ_STAT_SUCCESS);
        EXPECT_TRUE(pump_until([] { return g_idleCalls.load() >= 3; }));
        wae->timeout = 0;
        EXPECT_TRUE(pump_until([] { return os_timer_read(RZ_OSU_WAE_DISPATCHER_TIMER) == 0; }));
    });
    EXPECT_EQ(rc, 0);
}

// A listener of the Msg dispatcher: a secondary of a test object.
struct ListenerHost {
    RZ_Object_Core_t core;
    RZ_Object_Core_t listener;
};
std::vector<RZ_Uint16> g_heard;
std::atomic<bool> g_inPost{false};
RZ_Status_t Heard(RZ_Object_t*, RZ_Msg_Message_t* message) {
    EXPECT_FALSE(g_inPost.load());
    g_heard.push_back(message->messageId);
    RZ_Object_Delete(message);
    return RZ_STAT_SUCCESS;
}
const RZ_Object_SecondaryClass_t kListenerInterface = {{RZ_Class(&RZ_Object_Secondary_Class),
                                                        RZ_Object_Core_QuerySecondary},
                                                       0};
const RZ_Msg_IMessageListener_Class_t kListener = {
    {{RZ_Class(&kListenerInterface), RZ_Object_Core_QuerySecondary}, offsetof(ListenerHost, listener)}, Heard};
const RZ_Object_Class_t* const kListenerHostInterfaces[] = {RZ_Class(&kListener), nullptr};
const RZ_Object_DynamicClass_t kListenerHost = {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary},
                                         kListenerHostInterfaces},
                                        sizeof(ListenerHost),
                                        nullptr,
                                        nullptr};

// Data a dropped message owns: counts its deletions.
int g_witnessesDeleted = 0;
void WitnessDestruct(RZ_Object_t*) { ++g_witnessesDeleted; }
const RZ_Object_DynamicClass_t kWitness = {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary},
                                            nullptr},
                                           sizeof(RZ_Object_Core_t),
                                           nullptr,
                                           WitnessDestruct};

TEST(RzxMessages, MsgDispatcherCallsTheListenerFromTheMailboxWhileEnabled) {
    const int rc = brt::run([] {
        RecordEngineReplies();
        auto* host = static_cast<ListenerHost*>(RZ_Object_New(&kListenerHost));
        ASSERT_NE(host, nullptr);
        auto* listener = reinterpret_cast<RZ_Object_t*>(&host->listener);
        brt::shell_start(nullptr);
        g_inPost.store(true);
        EXPECT_EQ(RZ_Msg_MessageDispatcher_PostMessage(&RZ_Msg_MessageDispatcher, RZ_Msg_Message_New(7, nullptr, false),
                                                       listener),
                  RZ_STAT_SUCCESS);
        // Not yet: the message went as the direct block and waits in the
        // UI task's mailbox, not in its local queue.
        CM_ComMgr_DrainLocalQueue();
        EXPECT_TRUE(g_heard.empty());
        EXPECT_EQ(os_msg_count_read(), 1);
        g_inPost.store(false);
        EXPECT_TRUE(pump_until([] { return g_heard.size() == 1; }));
        EXPECT_EQ(g_heard[0], 7);

        // After the shell has gone the message reaches nobody, and goes with
        // its rzx message: the data it owns is deleted with it.
        brt::shell_stop();
        g_witnessesDeleted = 0;
        RZ_Msg_Message_t* dropped = RZ_Msg_Message_New(8, static_cast<RZ_Object_t*>(RZ_Object_New(&kWitness)), true);
        EXPECT_EQ(RZ_Msg_MessageDispatcher_PostMessage(&RZ_Msg_MessageDispatcher, dropped, listener), RZ_STAT_SUCCESS);
        RZ_Msg_t* direct = RZ_Msg_New(0, 1, 1, 500);
        direct->data = RZ_Msg_Message_New(9, static_cast<RZ_Object_t*>(RZ_Object_New(&kWitness)), true);
        EXPECT_EQ(RZ_Msg_MessageDispatcher_DispatchMessage(direct), RZ_STAT_UNEXPECTED_ERROR);
        EXPECT_EQ(g_witnessesDeleted, 1);
        // The posted one comes back through the mailbox and is dropped too:
        // a direct message sent after it finds the mailbox in order.
        EXPECT_EQ(RZ_Msg_Send(RZ_Msg_New(0, 1, 1, 305)), RZ_STAT_SUCCESS);
        EXPECT_TRUE(pump_until([] { return CallsOf(305) == 1; }));
        EXPECT_EQ(g_heard.size(), 1u);
        EXPECT_EQ(g_witnessesDeleted, 2) << "the posted message and its data freed";
        RZ_Object_Delete(host);
    });
    EXPECT_EQ(rc, 0);
}

TEST(RzxMessages, AFailedQnWae1ServerRegistrationGoesToThePersistentLog) {
    static CM_ComMgrDyn dyn;
    static CM_ComMgrRecord list[4];
    static std::uint16_t numbers[] = {0};
    static const CM_StartEntry start[] = {{0, 0, nullptr}};
    static const CM_ComMgrInstance instance = {&dyn, list, start, numbers, "CM_TEST", 4, 0, 0};
    static ConnLayer holder;
    pmm_test_folder_anew();  // the phone's process starts the manager on it
    kt::Tables t;
    t.task(2, "TEST_TASK", [] {
        pmm_init();
        CM_ComMgr_Init(&instance);
        ooc_new(&ConnLayer_Class, &holder, 0, 0);
        ASSERT_NE(CM_ComMgr_Register(&holder, QN_WAE1_SERVER_OBJECT, 0), 0);
        RZ_Logger_SetPersistentForTest(true, 1);
        QnWae1Server_create(QN_WAE1_SERVER_OBJECT);  // the number is taken: refused
        char* text = nullptr;
        WapSett_ReadString(WAPSETT_LOG_FIRST_STRING, &text);
        EXPECT_STREQ(text, ";WAE1 RZ_CM_REGISTER not OK");
        WapSett_Free(text);
        RZ_Logger_SetPersistentForTest(false, 1);
        kt::finish();
    }, 10);
    kt::resume_order({2});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

namespace {
std::atomic<int> g_registeredCalls{0};
RZ_Status_t CountAndDelete(RZ_Msg_t* msg) {
    g_registeredCalls.fetch_add(1);
    RZ_Msg_Delete(msg);
    return RZ_STAT_SUCCESS;
}
RZ_MsgDsp_Handler_f RowHandler(RZ_Uint16 key, RZ_Uint16 type) {
    for (const RZ_MsgDsp_Entry_t& e : RZ_MsgDsp_Table)
        if (e.key == key && e.type == type) return e.handler;
    return nullptr;
}
}  // namespace

// The rows served from above call the handler their owner registered, and
// without one delete the message; the
// rows of this layer and rows that do not exist take no registration.
TEST(RzxMessages, RowsServedFromAboveCallTheRegisteredHandler) {
    const int rc = brt::run([] {
        struct Case {
            RZ_Uint16 key, type;
            RZ_Status_t registered;
        };
        const Case cases[] = {
            {RZ_MSG_KEY_WAE, 300, RZ_STAT_SUCCESS}, {RZ_MSG_KEY_UI, 301, RZ_STAT_SUCCESS},
            {RZ_MSG_KEY_WAE, 201, RZ_STAT_SUCCESS}, {RZ_MSG_KEY_UI, 743, RZ_STAT_SUCCESS},
            {RZ_MSG_KEY_WAE, 793, RZ_STAT_SUCCESS}, {RZ_MSG_KEY_UI, 300, RZ_STAT_FAILURE},
            {RZ_MSG_KEY_UI, 500, RZ_STAT_FAILURE},  {RZ_MSG_KEY_UI, 501, RZ_STAT_FAILURE},
            {RZ_MSG_KEY_WAE, 794, RZ_STAT_FAILURE}, {RZ_MSG_KEY_UI, 999, RZ_STAT_FAILURE},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.type);
            EXPECT_EQ(RZ_MsgDsp_Register(c.key, c.type, CountAndDelete), c.registered);
            if (c.registered != RZ_STAT_SUCCESS) {
                EXPECT_EQ(RZ_MsgDsp_GetRegistered(c.key, c.type), nullptr);
                continue;
            }
            EXPECT_EQ(RZ_MsgDsp_GetRegistered(c.key, c.type), CountAndDelete);
            const int before = g_registeredCalls.load();
            RowHandler(c.key, c.type)(RZ_Msg_New(0, 1, 1, c.type));
            EXPECT_EQ(g_registeredCalls.load(), before + 1);
            EXPECT_EQ(RZ_MsgDsp_Register(c.key, c.type, nullptr), RZ_STAT_SUCCESS);
            EXPECT_EQ(RZ_MsgDsp_GetRegistered(c.key, c.type), nullptr);
        }
        // The engine's replies by name are rows of key 5.
        RZ_MsgDsp_RegisterEngineReply(RZ_MSG_ENGINE_CONFIRM, CountAndDelete);
        EXPECT_EQ(RZ_MsgDsp_GetRegistered(RZ_MSG_KEY_WAE, 126), CountAndDelete);
        RZ_MsgDsp_RegisterEngineReply(RZ_MSG_ENGINE_CONFIRM, nullptr);
        EXPECT_EQ(RZ_MsgDsp_GetEngineReply(RZ_MSG_ENGINE_CONFIRM), nullptr);
        // Nothing registered: logged and deleted (ASan
        // reports a leak otherwise).
        bt::DebugOutputCapture log;
        const RZ_Int32 level = RZ_Logger_GetLevel();
        RZ_Logger_SetLevel(5);
        RowHandler(RZ_MSG_KEY_WAE, 126)(RZ_Msg_New(0, 1, 2, 126));
        RZ_Logger_SetLevel(level);
        EXPECT_NE(log.Text().find("no handler registered for message 126"), std::string::npos);
    });
    EXPECT_EQ(rc, 0);
}
