// A WSP push over short messages to port 2948 on running tasks, along the
// phone's own road from the network on: the network simulation's SMS_TASK
// delivers the segments to the real SMS server in CS_MAIN_TASK, which reads
// the SIM card at start-up and routes them to the WDP server
// (sms_road_support.h); APPL_PROT_TASK started through its groups (17 and
// 18) by the state-control stand-in; the UI task (its id) with the push
// application with its push handler (which registers the push ports), the
// service inbox server (whose date query the date and time delegate answers
// from a scripted phone clock, date and time set) and an object that
// subscribes to the inbox's indication; the core low task with the content dispatcher. A service
// indication written as XML and compiled by libwbxml2's xml2wbxml, pushed in
// a Push PDU cut into two 8-bit segments (the last first), is handed by the
// push handler to the dispatcher, which passes it to the inbox: stored and
// announced; the network gets a positive delivery report for each segment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SimBrowserManager.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "coding.h"
#include "command_output.h"
#include "cont_disp.h"
#include "group_starter.h"
#include "hcodec.h"
#include "inbox_lib.h"
#include "inbox_server.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "ota_push_app.h"
#include "ota_push_handler.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rtc_deleg_test_clock.h"
#include "sms_road_support.h"
#include "tasks.h"
#include "wdp_sms.h"
#include "wsp_server.h"
#include "zn.h"

namespace wsp_push_inbox_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kUi = 28, kCoreLo = 18, kApplProt = 37;
constexpr os_timer_id kGuardTimer = 3, kPollTimer = 4, kUiTimers = 136, kCoreLoTimers = 80;
constexpr SimWord kGroupsDone = 1000;
// The phone's time server (resource 0x19), scripted in the UI task.
constexpr std::uint16_t kTimeObject = 0x1D;

// ---- The document ----

// A service indication compiled by xml2wbxml in a scratch folder.
Bytes CompiledSi() {
    char pattern[] = "/tmp/r740-sipush-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir) return {};
    const std::string in = std::string(dir) + "/si.xml", out = std::string(dir) + "/si.sic";
    std::ofstream(in) << "<?xml version=\"1.0\"?>\n"
                         "<!DOCTYPE si PUBLIC \"-//WAPFORUM//DTD SI 1.0//EN\" "
                         "\"http://www.wapforum.org/DTD/si.dtd\">\n"
                         "<si><indication href=\"http://127.0.0.1/sms.html\" si-id=\"sms-1\" "
                         "action=\"signal-medium\" created=\"2003-12-25T00:00:00Z\">"
                         "Pushed over the air to port 2948</indication></si>\n";
    bool ok = false;
    const std::string log = command_output("xml2wbxml -o '" + out + "' '" + in + "' 2>&1", &ok);
    std::ifstream file(out, std::ios::binary);
    Bytes bytes(std::istreambuf_iterator<char>(file), {});
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    EXPECT_TRUE(ok) << log;
    return ok ? bytes : Bytes{};
}

Bytes g_si;  // compiled before the phone starts

// ---- Short messages ----

SmsAddress Number(const char* digits) {
    SmsAddress a{};
    a.length = static_cast<std::uint8_t>(code_number_to_address(a.bytes, digits));
    a.bytes[1] = CODE_TON_INTERNATIONAL;
    return a;
}

// A received 8-bit message to port 2948 from 9200, segment `k` of `total`.
WdpShortMessage Segment(const Bytes& data, std::uint8_t k, std::uint8_t total) {
    WdpShortMessage m{};
    m.firstOctet = 0x44;
    m.dcs = 0xF5;
    m.party = Number("358401234567");
    const Bytes centre = sms_road::Centre("+358405202000");
    m.centre.length = static_cast<std::uint8_t>(centre.size());
    std::memcpy(m.centre.bytes, centre.data(), centre.size());
    const std::uint8_t timeStamp[7] = {0x42, 0x10, 0x51, 0x21, 0x43, 0x65, 0x80};
    std::memcpy(m.timeStamp, timeStamp, 7);
    Bytes ud = {11, 0x05, 4, 2948 >> 8, 2948 & 0xFF, 9200 >> 8, 9200 & 0xFF, 0x00, 3, 0x5A, total, k};
    ud.insert(ud.end(), data.begin(), data.end());
    m.octets = m.characters = static_cast<std::uint8_t>(ud.size());
    std::memcpy(m.userData, ud.data(), ud.size());
    return m;
}

// The SMS-DELIVER of a received message.
Bytes Tpdu(const WdpShortMessage& m) {
    Bytes t = {m.firstOctet};
    t.insert(t.end(), m.party.bytes, m.party.bytes + m.party.length);
    t.push_back(m.pid);
    t.push_back(m.dcs);
    t.insert(t.end(), m.timeStamp, m.timeStamp + 7);
    t.push_back(m.characters);
    t.insert(t.end(), m.userData, m.userData + m.octets);
    return t;
}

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

// ---- The UI task's objects ----

// Receives the inbox's new-message indications (and every other message's
// key).
struct Watcher {
    ConnLayer cl;
    std::vector<INBOX_NEW_IND> got;
    std::vector<std::uint16_t> keys;
};
Watcher g_watcher;

OocWord WatcherIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    INBOX_NEW_IND ind{};
    static_cast<Watcher*>(o)->keys.push_back(static_cast<std::uint16_t>(a3));
    if (static_cast<std::uint16_t>(a3) == INBOX_KEY_NEW_IND && InboxMsg_NewIndUnpack(p, &ind))
        static_cast<Watcher*>(o)->got.push_back(ind);
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kWatcherEvents[] = {{CL_MESSAGE_IN, WatcherIn}, {0, nullptr}};
const OocClass kWatcherClass = {&kWatcherClass, &ConnLayer_Class, kWatcherEvents, 1, sizeof(Watcher), "InboxWatcher"};
const std::uint16_t kIndications[] = {0xFFFF, INBOX_KEY_NEW_IND, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

// Each task's framework instance: no start table, the objects made by the
// task itself.
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
CM_ComMgrDyn g_ui_dyn, g_lo_dyn;
CM_ComMgrRecord g_ui_list[16], g_lo_list[8];
std::uint16_t g_ui_numbers[] = {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0};
std::uint16_t g_lo_numbers[] = {0x70, 0x71, 0x72, 0};
const CM_ComMgrInstance kUiInstance = {&g_ui_dyn, g_ui_list, kNoStart, g_ui_numbers, "CM_TEST_UI", 16, 0, 17};
const CM_ComMgrInstance kLoInstance = {&g_lo_dyn, g_lo_list, kNoStart, g_lo_numbers, "CM_TEST_CORE_LO", 8, 0, 10};
const CM_TimerPair kUiTimerPairs[] = {{kUiTimers, CM_TIMER_KIND_SHORT}};
const CM_TimerPair kLoTimerPairs[] = {{kCoreLoTimers, CM_TIMER_KIND_SHORT}};
// The SIM card server's short-message record events, which come to the UI
// task, go on to the SMS memory server of the road.
const CM_TaskLoopConfig kUiLoop = {&kUiInstance, kUiTimerPairs, 1, nullptr, sms_road::SimEvent, nullptr};
const CM_TaskLoopConfig kLoLoop = {&kLoInstance, kLoTimerPairs, 1, nullptr, nullptr, nullptr};

std::uint8_t g_objects[0x140];

// Handles the UI task's messages until `done` holds; false after a minute
// of phone time.
template <class Pred>
bool Pump(Pred done) {
    os_timer_start(kGuardTimer, 12000);
    for (CM_ComMgr_DrainLocalQueue(); !done(); CM_ComMgr_DrainLocalQueue()) {
        const SimWord w = os_msg_receive();
        if (w == CM_TIMER_WORD_FIRST + kGuardTimer) return false;
        CM_TaskLoop_Handle(kUiLoop, w);
    }
    os_timer_stop(kGuardTimer);
    return true;
}

// The same for a condition that no message to the UI task announces: it is
// looked at again every 10 ticks.
template <class Pred>
bool Poll(Pred done) {
    os_timer_start(kGuardTimer, 12000);
    os_timer_start(kPollTimer, 10);
    for (CM_ComMgr_DrainLocalQueue(); !done(); CM_ComMgr_DrainLocalQueue()) {
        const SimWord w = os_msg_receive();
        if (w == CM_TIMER_WORD_FIRST + kGuardTimer) {
            os_timer_stop(kPollTimer);
            return false;
        }
        if (w == CM_TIMER_WORD_FIRST + kPollTimer) {
            os_timer_start(kPollTimer, 10);
        } else {
            CM_TaskLoop_Handle(kUiLoop, w);
        }
    }
    os_timer_stop(kPollTimer);
    os_timer_stop(kGuardTimer);
    return true;
}

// The network delivers the segments and gets a delivery report for each:
// positive, without a WCMP message (the port is open).
void Inject(const Bytes& pdu) {
    const std::size_t half = (pdu.size() + 1) / 2;
    const Bytes parts[2] = {Bytes(pdu.begin(), pdu.begin() + static_cast<long>(half)),
                            Bytes(pdu.begin() + static_cast<long>(half), pdu.end())};
    for (std::uint8_t k : {2, 1}) {
        const std::size_t before = sms_road::Reports().size();
        const WdpShortMessage m = Segment(parts[k - 1], k, 2);
        sms_road::Deliver(Tpdu(m), Bytes(m.centre.bytes, m.centre.bytes + m.centre.length));
        ASSERT_TRUE(Poll([before] { return sms_road::Reports().size() == before + 1; })) << "segment " << int{k};
        const sms_road::Report report = sms_road::Reports().back();
        EXPECT_EQ(report.cause, 0) << "segment " << int{k} << ": a negative report";
        const Bytes& data = report.user_data;
        EXPECT_TRUE(data.size() < 3 || data[1] != 0x09) << "segment " << int{k} << ": a WCMP message (port closed)";
    }
}

void Scenario() {
    // The push handler registers the push ports when the push application
    // starts; the WSP server opens port 2948 for it. The registrations are
    // done once the WSP server answered a message sent after them (an
    // unknown one, answered as not identified) twice over: the WDP server
    // takes the port after the WSP server's request.
    OtaPushHandler_RecordForTest(true);
    OtaPushApp_Create(OTA_PUSH_APP_OBJECT);
    ASSERT_NE(OtaPushApp_Instance(), nullptr);
    ASSERT_NE(OtaPushApp_Instance()->pushHandler, nullptr);
    void* wsp = CM_ComMgr_FindServer(WSP_RESOURCE);
    ASSERT_NE(wsp, nullptr);
    for (std::size_t round = 1; round <= 2; ++round) {
        std::uint8_t* m = CM_KMFMes_Alloc(2);
        m[0] = 0;
        m[1] = 0x77;
        ConnLayer_SendWithResource(wsp, &g_watcher, WSP_RESOURCE, m);
        ASSERT_TRUE(Pump([round] {
            return static_cast<std::size_t>(std::count(g_watcher.keys.begin(), g_watcher.keys.end(), 0x29F0)) == round;
        }));
    }

    // The service indication: stored and announced.
    ASSERT_FALSE(g_si.empty());
    const std::uint16_t sis = InboxSi_Count(), sls = InboxSl_Count();
    Inject(PushPdu("Content-Type: application/vnd.wap.sic\r\nX-Wap-Application-Id: 4\r\n", g_si));
    const bool announced = Pump([] { return !g_watcher.got.empty(); });
    // The push handler handed it to the dispatcher by its binary type.
    const std::vector<OtaPushHandlerTaken> taken = OtaPushHandler_TakenForTest();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].outcome, OtaPushOutcome::Dispatched);
    EXPECT_EQ(taken[0].binaryType, Bytes{0x2E});
    EXPECT_EQ(taken[0].body, g_si);
    ASSERT_TRUE(announced) << "no new-message indication";
    const INBOX_NEW_IND& ind = g_watcher.got.back();
    EXPECT_NE(ind.record, nullptr);
    EXPECT_EQ(ind.stored, 1);
    EXPECT_EQ(ind.isSl, 0);
    EXPECT_EQ(ind.storeFull, 0);
    EXPECT_EQ(InboxSi_Count(), sis + 1);
    EXPECT_EQ(InboxSl_Count(), sls);
    InboxSi_Free(static_cast<InboxSi*>(ind.record));  // the indication's record is ours
}

void UiTask() {
    zn_init();
    pmm_init();
    CM_TaskLoop_Init(kUiLoop);
    ooc_new(&kWatcherClass, &g_watcher, 0, 0);
    CM_ComMgr_Register(&g_watcher, 0, 0);
    CM_ComMgr_SetSubscriptions(&g_watcher, kSubscriptions);
    CM_ComMgr_SetReady(&g_watcher);
    rtc_test_clock::Reset();
    rtc_test_clock::Create(kTimeObject);
    INBOXServer_Create(INBOX_SERVER_OBJECT);
    if (void* inbox = INBOXServer_Instance()) ooc_send0(inbox, CL_START);
    for (SimWord w; (w = os_msg_receive()) != kGroupsDone;) CM_TaskLoop_Handle(kUiLoop, w);
    CM_ComMgr_UpdateSubscriptions();
    // The WDP server's bearer: the road below the SMS server, up once the
    // server has read the card (a start-up on a loaded host may take more
    // than one bound).
    sms_road::Start();
    for (int bound = 0; bound < 2 && !sms_road::Ready(); ++bound) Poll([] { return sms_road::Ready(); });
    EXPECT_TRUE(sms_road::Ready()) << "the SMS server's SIM start-up did not end";
    if (sms_road::Ready()) Scenario();
    rtc_test_clock::Stop();
    pmm_stop();
    kt::finish();
}

void CoreLoTask() {
    zn_init();
    CM_TaskLoop_Init(kLoLoop);
    ContDisp_Create(CONTDISP_SERVER_OBJECT);
    if (void* server = ContDisp_Instance()) CM_ComMgr_SetReady(server);
    for (;;) CM_TaskLoop_Handle(kLoLoop, os_msg_receive());
}

const std::uint32_t kGroups[] = {17, 18};
void GroupsDone(const int* results, unsigned n) {
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(results[i], 0) << "group " << kGroups[i];
    os_msg_send_no_wait(kUi, kGroupsDone);
}
int NoOther(SimWord) { return 0; }

int RunPhone() {
    if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
    group_starter_configure({kGroups, 2, GroupsDone, NoOther});
    kt::Tables t;
    t.task(kUi, "UI_TASK", UiTask, 10, 16, 4);
    t.task(kCoreLo, "CORE_LO_TASK", CoreLoTask, 11, 16, 4);
    t.task(kApplProt, "APPL_PROT_TASK", APPL_PROT_TASK_entry, 12, 32, 5);
    t.task(CM_MTC_TASK, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 20, 16, 4);
    t.timer(134, "APPL_PROT_CM_TIMER_1", kApplProt);
    t.timer(kGuardTimer, "GUARD", kUi);
    t.timer(kPollTimer, "POLL", kUi);
    t.timer(kUiTimers, "UI_CM_TIMER", kUi);
    t.timer(kCoreLoTimers, "CORE_LO_CM_TIMER_1", kCoreLo);
    sms_road::Add(t);
    kt::resume_order({kCoreLo, kUi, kApplProt, CM_MTC_TASK});
    for (std::uint16_t o = 0; o < sizeof g_objects; ++o) g_objects[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    sms_road::Route(g_objects, sizeof g_objects);
    g_objects[INBOX_SERVER_OBJECT] = kUi;
    g_objects[kTimeObject] = kUi;
    g_objects[OTA_PUSH_APP_OBJECT] = kUi;
    g_objects[CONTDISP_SERVER_OBJECT] = kCoreLo;
    zn_object_table_use(g_objects, sizeof g_objects);
    const int result = kt::run_phone(t);
    zn_object_table_use(nullptr, 0);
    return result;
}

TEST(WspPushOverSms, AServiceIndicationToPort2948ReachesTheInbox) {
    PmmTestFolder folder;
    g_si = CompiledSi();
    ASSERT_FALSE(g_si.empty());
    EXPECT_EQ(RunPhone(), 0);
}

}  // namespace

}  // namespace wsp_push_inbox_test
