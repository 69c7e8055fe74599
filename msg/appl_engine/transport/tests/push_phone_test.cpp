// MMS pushes on running tasks: the WSP server in APPL_PROT_TASK, the push
// application with its push handler in the UI task, the real content
// dispatcher in the core low task, and the transport engine (0xD6, made by
// its build) in MESSAGING_TASK, where a test object plays the WDP server
// and a test owner holds the push subscription. A connectionless Push PDU
// of a service indication and one of an m-notification-ind made by the MMS
// codec (content type 0x3E) reach the WSP server as datagrams; only the
// notification reaches the owner, byte for byte, and its dispatch is
// answered with status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "cont_disp.h"
#include "cont_disp_test_support.h"
#include "engine_contexts.h"
#include "engine_runner.h"
#include "engine_server.h"
#include "engine_tasks.h"
#include "hcodec.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "mms_pdu_samples.h"
#include "mms_push_receiver.h"
#include "mtc.h"
#include "os_mem.h"
#include "ota_push_app.h"
#include "ota_push_handler.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "wdp_messages.h"
#include "wsp_server.h"
#include "zn.h"

namespace push_phone_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kUi = 28, kCoreLo = 18, kApplProt = 37, kMessaging = 42;
constexpr os_timer_id kGuardTimer = 3, kPollTimer = 4, kUiTimers = 136, kCoreLoTimers = 80, kApplTimers = 134,
                      kMessagingTimers = 146;
// Words to MESSAGING_TASK: a task's servers are up.
constexpr SimWord kWspUp = 1001, kDispatcherUp = 1002, kPushAppUp = 1003;

// ---- The pushes ----

// A connectionless Push PDU: transaction id, type 0x06, the headers'
// length, the headers (the content type first), the body.
Bytes PushPdu(const char* headerText, const Bytes& body) {
    std::uint8_t headers[64];
    std::uint32_t length = sizeof headers;
    EXPECT_EQ(HC_EncodeHeaders(headerText, nullptr, 0, 0, headers, &length), 0u);
    Bytes pdu = {0x31, 0x06, static_cast<std::uint8_t>(length)};
    pdu.insert(pdu.end(), headers, headers + length);
    pdu.insert(pdu.end(), body.begin(), body.end());
    return pdu;
}

Bytes g_notification;  // the m-notification-ind's octets
// A service indication in WBXML: nobody on this phone subscribes to it.
const Bytes kServiceIndication = {0x02, 0x05, 0x6A, 0x00, 0x45, 0xC6, 0x0C, 0x03, 'x', 0x00, 0x01, 0x01};

// ---- Each task's framework instance: no start table ----

const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
CM_ComMgrDyn g_ui_dyn, g_lo_dyn, g_appl_dyn, g_msg_dyn;
CM_ComMgrRecord g_ui_list[16], g_lo_list[8], g_appl_list[8], g_msg_list[12];
std::uint16_t g_ui_numbers[] = {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0};
std::uint16_t g_lo_numbers[] = {0x70, 0x71, 0x72, 0};
std::uint16_t g_appl_numbers[] = {0x74, 0x75, 0x76, 0};
std::uint16_t g_msg_numbers[] = {0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0};
constexpr std::uint8_t kApplCommMgr = 0x13, kMsgCommMgr = 0x14;
const CM_ComMgrInstance kUiInstance = {&g_ui_dyn, g_ui_list, kNoStart, g_ui_numbers, "CM_TEST_UI", 16, 0, 17};
const CM_ComMgrInstance kLoInstance = {&g_lo_dyn, g_lo_list, kNoStart, g_lo_numbers, "CM_TEST_CORE_LO", 8, 0, 10};
const CM_ComMgrInstance kApplInstance = {&g_appl_dyn, g_appl_list, kNoStart, g_appl_numbers, "CM_TEST_APPL", 8, 0,
                                         kApplCommMgr};
const CM_ComMgrInstance kMsgInstance = {&g_msg_dyn, g_msg_list, kNoStart, g_msg_numbers, "CM_TEST_MESSAGING", 12, 0,
                                        kMsgCommMgr};
const CM_TimerPair kUiTimerPairs[] = {{kUiTimers, CM_TIMER_KIND_SHORT}};
const CM_TimerPair kLoTimerPairs[] = {{kCoreLoTimers, CM_TIMER_KIND_SHORT}};
const CM_TimerPair kApplTimerPairs[] = {{kApplTimers, CM_TIMER_KIND_SHORT}};
const CM_TimerPair kMsgTimerPairs[] = {{kMessagingTimers, CM_TIMER_KIND_SHORT}};
const CM_TaskLoopConfig kUiLoop = {&kUiInstance, kUiTimerPairs, 1, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoLoop = {&kLoInstance, kLoTimerPairs, 1, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kApplLoop = {&kApplInstance, kApplTimerPairs, 1, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kMsgLoop = {&kMsgInstance, kMsgTimerPairs, 1, nullptr, nullptr, nullptr};

std::uint8_t g_objects[0x140];

// ---- A test object: notes the keys of what reaches it ----

struct Probe {
    ConnLayer cl;
    std::vector<std::uint16_t> keys;
};
Probe g_ui_probe, g_wdp;

OocWord ProbeIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    static_cast<Probe*>(o)->keys.push_back(static_cast<std::uint16_t>(a3));
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
const OocEvent kProbeEvents[] = {{CL_MESSAGE_IN, ProbeIn}, {0, nullptr}};
const OocClass kProbeClass = {&kProbeClass, &ConnLayer_Class, kProbeEvents, 1, sizeof(Probe), "PushTestProbe"};

void MakeProbe(Probe& p) {
    ooc_new(&kProbeClass, &p, 0, 0);
    CM_ComMgr_Register(&p, 0, 0);
    CM_ComMgr_SetReady(&p);
}

// Handles the task's messages until `done` holds, looking again every 10
// ticks; false after a minute of phone time.
template <class Pred>
bool Poll(const CM_TaskLoopConfig& loop, Pred done) {
    os_timer_start(kGuardTimer, 12000);
    os_timer_start(kPollTimer, 10);
    for (CM_ComMgr_DrainLocalQueue(); !done(); CM_ComMgr_DrainLocalQueue()) {
        const SimWord w = os_msg_receive();
        if (w == CM_TIMER_WORD_FIRST + kGuardTimer) {
            os_timer_stop(kPollTimer);
            return false;
        }
        if (w == CM_TIMER_WORD_FIRST + kPollTimer)
            os_timer_start(kPollTimer, 10);
        else
            CM_TaskLoop_Handle(loop, w);
    }
    os_timer_stop(kPollTimer);
    os_timer_stop(kGuardTimer);
    return true;
}

// ---- MESSAGING_TASK: the transport engine and the owner ----

struct Owner : MmsPushOwner {
    std::vector<Bytes> pushes;
    std::vector<std::uint32_t> subscribed_statuses;
    void pushed(std::uint8_t* data, std::uint32_t length, std::uintptr_t value) override {
        EXPECT_EQ(value, 0u);
        pushes.emplace_back(data, data + length);
        os_block_dealloc(data);
    }
    void subscribed(std::uint32_t status) override { subscribed_statuses.push_back(status); }
    void unsubscribed(std::uint32_t) override {}
};

// The WDP server's indication of a datagram to the WSP server.
void Datagram(const Bytes& pdu) {
    WDP_UnitdataRecord r{};
    r.port[0] = 2948 >> 8;
    r.port[1] = 2948 & 0xFF;
    r.dataLength = static_cast<std::uint16_t>(pdu.size());
    r.data = static_cast<std::uint8_t*>(os_block_alloc(r.dataLength));
    std::memcpy(r.data, pdu.data(), pdu.size());
    void* wsp = CM_ComMgr_FindServer(WSP_RESOURCE);
    ASSERT_NE(wsp, nullptr);
    ConnLayer_SendWithResource(wsp, &g_wdp, WDP_RESOURCE, wdp_unitdata_ind_pack(WDP_UNITDATA_IND, &r));
}

void Scenario() {
    mtc_target_state_set(ENGINE_NORMAL_TARGET_STATE);
    engine_transport_server_create(ENGINE_TRANSPORT_SERVER_OBJECT);
    EngineServer* server = engine_globals().transport_server;
    ASSERT_NE(server, nullptr);
    ooc_send0(server->connection_object(), CL_START);
    CM_ComMgr_SetReady(server->connection_object());
    ooc_send0(server->connection_object(), CL_ACTIVATION_COMPLETE);
    ASSERT_NE(engine_globals().transport_context, nullptr);
    MmsPushSubscription* subscription = engine_globals().transport_context->push_subscription();
    ASSERT_NE(subscription, nullptr);

    Owner owner;
    const std::uint8_t code[] = {kMmsContentTypeCode};
    subscription->subscribe(&owner, kMmsContentType, code, 1);
    ASSERT_TRUE(Poll(kMsgLoop, [&] { return !owner.subscribed_statuses.empty(); }));
    EXPECT_EQ(owner.subscribed_statuses, std::vector<std::uint32_t>{CONT_DISP_SUCCESS});

    // The service indication first, then the notification, from the same
    // producer: when the notification is here, the indication has been
    // dispatched before it.
    Datagram(PushPdu("Content-Type: application/vnd.wap.sic\r\nX-Wap-Application-Id: 2\r\n", kServiceIndication));
    Datagram(PushPdu("Content-Type: application/vnd.wap.mms-message\r\nX-Wap-Application-Id: 4\r\n", g_notification));
    ASSERT_TRUE(Poll(kMsgLoop, [&] { return !owner.pushes.empty(); })) << "no MMS push reached the owner";
    EXPECT_EQ(owner.pushes, std::vector<Bytes>{g_notification});
    // The dispatch answered 0 by the engine's object, once.
    ASSERT_TRUE(Poll(kMsgLoop, [] { return !cdt::RequestsOf(CONT_DISP_DISPATCH_IND_RESP).empty(); }));
    const std::vector<cdt::Request> verdicts = cdt::RequestsOf(CONT_DISP_DISPATCH_IND_RESP);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].status, CONT_DISP_SUCCESS);
    EXPECT_EQ(verdicts[0].sender, ENGINE_TRANSPORT_SERVER_OBJECT);
    // The push handler dispatched both: the indication by its binary type,
    // the notification by its type's name.
    const std::vector<OtaPushHandlerTaken> taken = OtaPushHandler_TakenForTest();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].outcome, OtaPushOutcome::Dispatched);
    EXPECT_EQ(taken[0].binaryType, Bytes{0x2E});
    EXPECT_EQ(taken[1].outcome, OtaPushOutcome::Dispatched);
    EXPECT_EQ(taken[1].mediaType, kMmsContentType);
    EXPECT_EQ(taken[1].body, g_notification);
    EXPECT_EQ(owner.pushes.size(), 1u);

    // Unsubscribed, the next notification finds no subscriber.
    subscription->unsubscribe(&owner, kMmsContentType);
    ASSERT_TRUE(Poll(kMsgLoop, [] { return !cdt::RequestsOf(CONT_DISP_UNSUBSCRIBE_REQ).empty(); }));
    ooc_send0(server->connection_object(), CL_DEACTIVATE);
    EXPECT_EQ(engine_globals().transport_context, nullptr);
    ooc_send0(server->connection_object(), OOC_DELETE);
}

void MessagingTask() {
    zn_init();
    CM_TaskLoop_Init(kMsgLoop);
    MakeProbe(g_wdp);
    // The other tasks' servers up, in any order.
    int up = 0;
    os_timer_start(kGuardTimer, 12000);
    while (up < 3) {
        const SimWord w = os_msg_receive();
        if (w == CM_TIMER_WORD_FIRST + kGuardTimer) break;
        if (w == kWspUp || w == kDispatcherUp || w == kPushAppUp)
            ++up;
        else
            CM_TaskLoop_Handle(kMsgLoop, w);
    }
    os_timer_stop(kGuardTimer);
    EXPECT_EQ(up, 3) << "the servers did not all start";
    if (up == 3) Scenario();
    kt::finish();
}

// ---- The other tasks ----

void UiTask() {
    zn_init();
    pmm_init();
    CM_TaskLoop_Init(kUiLoop);
    MakeProbe(g_ui_probe);
    // The push handler registers the push ports with the WSP server as the
    // push application starts; they are registered once the WSP server has
    // answered a message sent after them (an unknown one, answered as not
    // identified).
    EXPECT_TRUE(Poll(kUiLoop, [] { return CM_ComMgr_FindServer(WSP_RESOURCE) != nullptr; }));
    OtaPushHandler_RecordForTest(true);
    OtaPushApp_Create(OTA_PUSH_APP_OBJECT);
    EXPECT_NE(OtaPushApp_Instance(), nullptr);
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    m[0] = 0;
    m[1] = 0x77;
    ConnLayer_SendWithResource(CM_ComMgr_FindServer(WSP_RESOURCE), &g_ui_probe, WSP_RESOURCE, m);
    EXPECT_TRUE(Poll(kUiLoop, [] { return !g_ui_probe.keys.empty(); }));
    os_msg_send_no_wait(kMessaging, kPushAppUp);
    for (;;) CM_TaskLoop_Handle(kUiLoop, os_msg_receive());
}

void CoreLoTask() {
    zn_init();
    CM_TaskLoop_Init(kLoLoop);
    cdt::StartServer();
    os_msg_send_no_wait(kMessaging, kDispatcherUp);
    for (;;) CM_TaskLoop_Handle(kLoLoop, os_msg_receive());
}

void ApplProtTask() {
    zn_init();
    CM_TaskLoop_Init(kApplLoop);
    WSPServer_Initialize(WSP_SERVER_OBJECT);
    if (void* wsp = CM_ComMgr_FindServer(WSP_RESOURCE)) CM_ComMgr_SetReady(wsp);
    os_msg_send_no_wait(kMessaging, kWspUp);
    for (;;) CM_TaskLoop_Handle(kApplLoop, os_msg_receive());
}

int RunPhone() {
    kt::Tables t;
    t.task(kMessaging, "MESSAGING_TASK", MessagingTask, 13, 16, 4);
    t.task(kUi, "UI_TASK", UiTask, 10, 16, 4);
    t.task(kCoreLo, "CORE_LO_TASK", CoreLoTask, 11, 16, 4);
    t.task(kApplProt, "APPL_PROT_TASK", ApplProtTask, 12, 16, 4);
    t.timer(kGuardTimer, "GUARD", kMessaging);
    t.timer(kPollTimer, "POLL", kMessaging);
    t.timer(kMessagingTimers, "MESSAGING_CM_TIMER", kMessaging);
    t.timer(kUiTimers, "UI_CM_TIMER", kUi);
    t.timer(kCoreLoTimers, "CORE_LO_CM_TIMER_1", kCoreLo);
    t.timer(kApplTimers, "APPL_PROT_CM_TIMER_1", kApplProt);
    kt::resume_order({kApplProt, kCoreLo, kUi, kMessaging});
    for (std::uint16_t o = 0; o < sizeof g_objects; ++o) g_objects[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    for (std::uint16_t o : g_msg_numbers) g_objects[o] = kMessaging;
    for (std::uint16_t o : g_appl_numbers) g_objects[o] = kApplProt;
    for (std::uint16_t o : g_ui_numbers) g_objects[o] = kUi;
    for (std::uint16_t o : g_lo_numbers) g_objects[o] = kCoreLo;
    g_objects[kApplCommMgr] = kApplProt;
    g_objects[kMsgCommMgr] = kMessaging;
    g_objects[ENGINE_TRANSPORT_SERVER_OBJECT] = kMessaging;
    g_objects[WSP_SERVER_OBJECT] = kApplProt;
    g_objects[OTA_PUSH_APP_OBJECT] = kUi;
    g_objects[cdt::ServerObject()] = kCoreLo;
    zn_object_table_use(g_objects, sizeof g_objects);
    const int result = kt::run_phone(t);
    zn_object_table_use(nullptr, 0);
    return result;
}

TEST(TransportPushOnThePhone, AnMmsNotificationPushedOverWspReachesTheOwnerAndAServiceIndicationDoesNot) {
    PmmTestFolder folder;
    MmsMessage* notification = mms_samples::Notification();
    g_notification = mms_samples::Encode(*notification, false).octets;
    delete notification;
    ASSERT_FALSE(g_notification.empty());
    EXPECT_EQ(RunPhone(), 0);
}

}  // namespace

}  // namespace push_phone_test
