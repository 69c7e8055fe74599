// PROVIDE LOCAL INFORMATION (date, time and time zone) on the running phone:
// the real SIM tasks on the simulated card (sim_card_client.h), a task in
// UI_TASK's place with the toolkit server, its modules, the test UI
// provider and a client of the time server, and the time server "TIME
// Server" where the phone has it: in CORE_HI_TASK, made and started by the
// basic group's start from terminal control's task, as the phone's start
// does. The card's toolkit queue gets the command from the PC side, once
// before the clock is set and once after the network's time with its zone;
// what reaches the card is read from the capture of its APDUs. The clock's
// counter stands still (no RTC_TASK): the time the server gives is the one
// the network set, to the second. Every wait is for an event, bounded.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "PhonebookServer.h"
#include "SecurityServer.h"
#include "TerminalState.h"
#include "call_server_phone_support.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "kernel_harness.h"
#include "os.h"
#include "sim_apdu_capture.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "sim_simulator.h"
#include "sim_simulator_if.h"
#include "simatk_call_module.h"
#include "simatk_server.h"
#include "simatk_ss_module.h"
#include "simatk_test_ui.h"
#include "srv_simatk_msg.h"
#include "tasks.h"
#include "time_msg.h"
#include "time_server.h"
#include "time_srv.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace ui = simatk_test_ui;

constexpr os_task_id kUi = 28;
constexpr os_task_id kMtcCtrl = CM_MTC_TASK;  // the group answers come to its mailbox
constexpr os_task_id kCoreHi = 17;
constexpr std::uint16_t kCoreHiManager = 14;  // CM_CORE_HI
constexpr std::uint16_t kUiManager = 17;
constexpr std::uint16_t kSecurityObject = 0x47;
constexpr std::uint16_t kTerminalObject = 0x52;
constexpr std::uint16_t kProviderObject = 0x53;
constexpr std::uint16_t kClientObject = 0x54;
constexpr os_timer_id kShortTimer = 2, kMediumTimer = 3;
constexpr std::uint8_t kNetworkResource = 0x0A;
constexpr std::uint8_t kNetworkTimeInd = 0x27;
constexpr std::uint8_t kNormalState = 1;  // terminal control's state of a normal start

// The SIM server's start reads the card: its waits are longer.
constexpr std::uint32_t kSimWaitMs = 60000;
constexpr std::uint32_t kWaitMs = 30000;

std::atomic<bool> g_time_up{false};
std::atomic<bool> g_sim_ready{false};
std::atomic<bool> g_ui_ready{false};

// ---- The basic group with the time server, started as the phone does ----

// The phone's group table with a basic group (1) of the time server alone,
// on CORE_HI_TASK's manager: the phone's other members of the group, terminal
// control's server among them, are not part of this scenario.
const std::uint16_t kBasicMembers[] = {TIME_SERVER_OBJECT};
const CM_GroupCm kBasicManagers[] = {{kCoreHiManager, kBasicMembers, 1}};
const CM_GroupInfo kBasic = {1, kBasicManagers, 1, "BASIC"};

void BasicGroupUse() {
    static std::array<const CM_GroupInfo*, CM_GROUP_COUNT> table;
    for (unsigned i = 0; i < CM_GROUP_COUNT; ++i) table[i] = cm_group_arr[i];
    table[1] = &kBasic;
    CM_Group_TableUse(table.data(), CM_GROUP_COUNT);
}

// Terminal control's task: creates and activates the basic group. CORE_HI's
// manager makes the time server by its start table's create function, then
// starts it and completes its activation.
void GroupStart() {
    CM_Group* group = CM_Group_Create(nullptr, 1);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(CM_Group_Activate(group), 0);
    EXPECT_TRUE(time_srv_rtc_present());
    g_time_up.store(true);
    for (;;) os_msg_receive();
}

// CORE_HI_TASK's row and timers as the phone has them.
void CoreHiRows(kt::Tables& t) {
    t.tasks[kCoreHi - OS_FIRST_STATIC_TASK] = os_builtin_tables.tasks[kCoreHi - OS_FIRST_STATIC_TASK];
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        if (os_builtin_tables.timers[i].owner != kCoreHi) continue;
        t.timers[i] = os_builtin_tables.timers[i];
        t.timer_names[i] = os_builtin_tables.timer_names[i];
    }
}

// ---- The SIM server's client ----

// Terminal control's start-up complete, in the normal state: the SIM server
// sends what it kept; the time server takes the state as the phone's.
void StartUpCompleteNormal() {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    ASSERT_NE(m, nullptr);
    const std::uint8_t b[4] = {0, 0xC0, kNormalState, 4};
    std::memcpy(m, b, sizeof b);
    CM_ComMgr_SendInd(simclient::g_mtc, m);
}

void SimScript() {
    using namespace simclient;
    // The basic group is up before the phone reports its start complete.
    ASSERT_TRUE(AwaitUntil([] { return g_time_up.load(); }));
    StartUpCompleteNormal();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
    g_sim_ready.store(true);
    Serve();
}

// ---- UI_TASK's place ----

// The time server's client: keeps its answers and its changed-time
// indications (csp::Kept).
struct TestObj {
    ConnLayer cl;
};
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, csp::ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(TestObj), "TimeClient"};
TestObj g_client;
const std::uint16_t kTimeIndications[] = {0xFFFF, TIME_RESOURCE << 8 | TIME_CHANGED_IND, 0};
const std::uint16_t* const kClientSubscriptions[] = {kTimeIndications, nullptr};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[16];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_UI", 16, 0, kUiManager};
const CM_TimerPair kTimerPairs[] = {{kShortTimer, CM_TIMER_KIND_SHORT}, {kMediumTimer, CM_TIMER_KIND_SHORT}};
const CM_TaskLoopConfig kLoop = {&kInstance, kTimerPairs, 2, nullptr, csp::UiSimpleEvent, nullptr};

void UiTask() {
    CM_TaskLoop_Init(kLoop);
    ASSERT_NE(phonebook_server_standin_create(PHONEBOOK_SERVER_OBJECT), nullptr);
    ASSERT_NE(security_server_standin_create(kSecurityObject), nullptr);
    ASSERT_NE(terminal_state_standin_create(kTerminalObject), nullptr);
    class_serv_simatk* server = simatk_server_create(SIMATK_SRV_OBJECT);
    ASSERT_NE(server, nullptr);
    ooc_send0(server, CL_START);
    ooc_send0(server, CL_ACTIVATION_COMPLETE);
    simatk_call_module* call = simatk_call_module_create(SIMATK_CALL_MODULE_OBJECT);
    ASSERT_NE(call, nullptr);
    ooc_send0(call, CL_START);
    simatk_ss_module* ss = simatk_ss_module_create(SIMATK_SS_MODULE_OBJECT);
    ASSERT_NE(ss, nullptr);
    ooc_send0(ss, CL_START);
    g_client.cl = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_NE(CM_ComMgr_Register(&g_client, kClientObject, 0), 0);
    CM_ComMgr_SetReady(&g_client);
    CM_ComMgr_SetSubscriptions(&g_client, kClientSubscriptions);
    CM_ComMgr_UpdateSubscriptions();
    ASSERT_NE(ui::create(kProviderObject), nullptr);
    g_ui_ready.store(true);
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

// ---- The PC side ----

constexpr std::uint16_t TimeKey(std::uint8_t id) { return static_cast<std::uint16_t>(TIME_RESOURCE << 8 | id); }

// The time server's answer (id + 1) to the client's request.
Bytes TimeAsk(const Bytes& request) {
    const std::size_t from = csp::Kept().size();
    csp::InUi([request] { CM_ComMgr_SendToResource(TIME_RESOURCE, &g_client, csp::Msg(request)); });
    const auto got = csp::Until(from, TimeKey(static_cast<std::uint8_t>(request[1] + 1)), request[0]);
    const csp::Got* answer = csp::Find(got, TimeKey(static_cast<std::uint8_t>(request[1] + 1)), request[0]);
    return answer ? answer->bytes : Bytes{};
}

// The network's time indication (resource 0x0A): universal time of 20YY and
// the zone byte (quarter hours, bit 7 west of Greenwich).
void NetworkTime(const std::array<std::uint8_t, 6>& utc, std::uint8_t zone) {
    Bytes b = {0, kNetworkTimeInd, 0, 0, 0, 0};
    b.insert(b.end(), utc.begin(), utc.end());
    b.push_back(zone);
    csp::InUi([b] { CM_ComMgr_SendIndWithResource(&g_client, kNetworkResource, csp::Msg(b)); });
}

// Queues the proactive command on the card (from the UI task, as the
// function key's script would).
void Queue(const Bytes& command) {
    csp::InUi([command] {
        EXPECT_EQ(sim_simulator_if_atk_command(static_cast<std::uint32_t>(command.size()), command.data()), SIM_OK);
    });
}

// The TERMINAL RESPONSE APDU of `body` as the card answers it, 90 00.
Bytes TerminalResponse(const Bytes& body) {
    Bytes apdu = {0xA0, 0x14, 0x00, 0x00, static_cast<std::uint8_t>(body.size())};
    apdu.insert(apdu.end(), body.begin(), body.end());
    apdu.push_back(0x90);
    apdu.push_back(0x00);
    return apdu;
}

bool CardAnswered(const Bytes& apdu) {
    return kt::wait_until([&] { return sim_apdu::capture_holds(apdu); }, kWaitMs);
}

bool QueueEmpty() {
    return kt::wait_until(
        [] {
            const SimCard& c = sim_card();
            return c.queue_count == 0 && c.pending_slot == 0 && c.fetched_slot == 0;
        },
        kWaitMs);
}

std::uint32_t g_live_at_start = 0;

// The PC side waits for the phone: the basic group, the UI task's objects,
// the card read and the provider registered.
void PhoneUp() {
    ASSERT_TRUE(kt::wait_until([] { return g_time_up.load(); }, kWaitMs));
    ASSERT_TRUE(kt::wait_until([] { return g_ui_ready.load(); }, kWaitMs));
    ASSERT_TRUE(kt::wait_until([] { return g_sim_ready.load(); }, kSimWaitMs));
    constexpr std::uint16_t reg = ZN_SIM_ATK << 8 | SIMATK_UI_REG_RESP;
    ASSERT_TRUE(kt::wait_until(
        [] {
            for (const ui::Got& g : ui::kept())
                if (g.key == reg) return true;
            return false;
        },
        kWaitMs));
    g_live_at_start = kt::live_blocks();
}

void BlocksBack() {
    EXPECT_TRUE(kt::wait_until([] { return kt::live_blocks() <= g_live_at_start; }, kWaitMs))
        << kt::live_blocks() << " blocks live, " << g_live_at_start << " once the phone was up";
}

// PROVIDE LOCAL INFORMATION, date, time and time zone.
const Bytes kLocalDateTime = {0xD0, 0x09, 0x81, 0x03, 0x01, 0x26, 0x03, 0x82, 0x02, 0x81, 0x82};

// The network's time: 2026-12-28 12:15:00 universal time, zone +5:30 (22
// quarter hours); the phone's local time 17:45:00. (A time with seconds would
// be taken as its minute, the next minute once the seconds have passed.)
constexpr std::array<std::uint8_t, 6> kUtc = {26, 12, 28, 12, 15, 0};
constexpr std::uint8_t kZone = 22;

void LocalDateTimePc() {
    PhoneUp();
    // The clock not set since the server's first start (no time of its
    // own, no zone): the phone cannot give the date, the card gets
    // "currently unable to process command", no specific cause.
    Queue(kLocalDateTime);
    EXPECT_TRUE(CardAnswered(TerminalResponse(
        {0x81, 0x03, 0x01, 0x26, 0x03, 0x02, 0x02, 0x82, 0x81, 0x03, 0x02, 0x20, 0x00})));
    EXPECT_TRUE(QueueEmpty());
    // The clock follows the network's time on its own (setting 8, 1). The
    // start-up complete in the normal state reached the time server before
    // the card was read, ahead of these requests in its task's mailbox.
    const Bytes set = TimeAsk({1, TIME_SETTING_SET_REQ, 8, 0, 0, 1});
    ASSERT_GE(set.size(), 3u);
    EXPECT_EQ(set[2], TIME_OK);
    const std::size_t from = csp::Kept().size();
    NetworkTime(kUtc, kZone);
    const auto changed = csp::Until(from, TimeKey(TIME_CHANGED_IND));
    const csp::Got* ind = csp::Find(changed, TimeKey(TIME_CHANGED_IND));
    ASSERT_NE(ind, nullptr);
    // Its time sub-block: date and time, 2026-12-28 17:45:00.
    ASSERT_GE(ind->bytes.size(), 16u);
    EXPECT_EQ(Bytes(ind->bytes.begin() + 4, ind->bytes.begin() + 15),
              (Bytes{TIME_SB_TIME, 12, TIME_KIND_CURRENT, TIME_FMT_DATE_TIME, 0x07, 0xEA, 12, 28, 17, 45, 0}));
    // The SIM server's query goes to the time server; its answer becomes
    // the TERMINAL RESPONSE with the date, time and time zone object (tag
    // 0x26, 7 bytes, swapped BCD: 26-12-28 17:45:00, zone 22) that the card
    // takes with 90 00.
    Queue(kLocalDateTime);
    EXPECT_TRUE(CardAnswered(TerminalResponse({0x81, 0x03, 0x01, 0x26, 0x03, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01,
                                               0x00, 0x26, 0x07, 0x62, 0x21, 0x82, 0x71, 0x54, 0x00, 0x22})));
    EXPECT_TRUE(QueueEmpty());
    BlocksBack();
}

// What tshark's etsi_cat dissector reads in the TERMINAL RESPONSEs the card
// took, with the clock unset and then set: the command, the result, and the
// date, time and time zone object's fields one by one (tshark gives each as
// its byte, in the object's swapped BCD).
void LocalDateTimeDecode(const simcard::Phone& phone) {
    if (!sim_apdu::tshark_available()) GTEST_SKIP() << "tshark is not installed";
    const auto rows = sim_apdu::tshark_fields(
        phone.capture_file(),
        {"gsm_sim.apdu.ins", "etsi_cat.comp_tlv.cmd_type", "etsi_cat.comp_tlv.result",
         "etsi_cat.comp_tlv.date_time.yr", "etsi_cat.comp_tlv.date_time.mo", "etsi_cat.comp_tlv.date_time.day",
         "etsi_cat.comp_tlv.date_time.hr", "etsi_cat.comp_tlv.date_time.min", "etsi_cat.comp_tlv.date_time.sec",
         "etsi_cat.comp_tlv.date_time.tz", "_ws.malformed"});
    ASSERT_TRUE(rows.has_value());
    std::vector<std::vector<std::string>> toolkit;
    for (const auto& r : *rows)
        if (r[0] == "0x14") toolkit.push_back(r);
    const std::vector<std::vector<std::string>> expected = {
        {"0x14", "0x26", "0x20", "", "", "", "", "", "", "", ""},
        {"0x14", "0x26", "0x00", "0x62", "0x21", "0x82", "0x71", "0x54", "0x00", "0x22", ""},
    };
    EXPECT_EQ(toolkit, expected);
}

int RunPhone(const simcard::Card& card, void (*pc)(), void (*after)(const simcard::Phone&)) {
    simcard::alphabet_load();
    simcard::Phone phone(card);
    phone.capture(true);
    phone.permanent_memory(true);
    simclient::Prepare(phone, SimScript);
    simclient::RouteToTask(kUi, {kUiManager, SIMATK_SRV_OBJECT, SIMATK_CALL_MODULE_OBJECT, SIMATK_SS_MODULE_OBJECT,
                                 kProviderObject, kClientObject, kTerminalObject, kSecurityObject,
                                 PHONEBOOK_SERVER_OBJECT});
    simclient::RouteAlsoToTask(kCoreHi, {kCoreHiManager, TIME_SERVER_OBJECT});
    BasicGroupUse();
    phone.task(kUi, "UI_TASK", UiTask, 101, 100, 10);
    phone.tables().timer(kShortTimer, "UI_TIMER_SHORT", kUi);
    phone.tables().timer(kMediumTimer, "UI_TIMER_MEDIUM", kUi);
    phone.task(kCoreHi, "CORE_HI_TASK", CORE_HI_TASK_entry, 130);
    CoreHiRows(phone.tables());
    phone.task(kMtcCtrl, "MTC_CTRL_TASK", GroupStart, 100);
    phone.pc(pc);
    const int rc = phone.run(240000);
    CM_Group_TableUse(nullptr, 0);
    simclient::RouteToTask(0, {});
    if (rc == 0 && after) after(phone);
    return rc;
}

TEST(SimToolkitTimeOnThePhone, ProvideLocalInformationGivesTheTimeServersDateTimeAndZone) {
    EXPECT_EQ(RunPhone(simcard::test_card(), LocalDateTimePc, LocalDateTimeDecode), 0);
}

}  // namespace
