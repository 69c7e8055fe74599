// PROVIDE LOCAL INFORMATION (date, time and time zone) on the running phone
// (simatk_phone_harness.h): the real SIM tasks on the simulated card,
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

#include "call_server_phone_support.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "kernel_harness.h"
#include "os.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "simatk_phone_harness.h"
#include "tasks.h"
#include "time_msg.h"
#include "time_server.h"
#include "time_srv.h"
#include "zn.h"

namespace {

using namespace simatk_phone;

constexpr os_task_id kMtcCtrl = CM_MTC_TASK;  // the group answers come to its mailbox
constexpr os_task_id kCoreHi = 17;
constexpr std::uint16_t kCoreHiManager = 14;  // CM_CORE_HI
constexpr std::uint8_t kNetworkResource = 0x0A;
constexpr std::uint8_t kNetworkTimeInd = 0x27;
constexpr std::uint8_t kNormalState = 1;  // terminal control's state of a normal start

std::atomic<bool> g_time_up{false};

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

// The basic group is up before the phone reports its start complete.
void StartUpOnceTheGroupIsUp() {
    ASSERT_TRUE(simclient::AwaitUntil([] { return g_time_up.load(); }));
    StartUpCompleteNormal();
}

// ---- UI_TASK's place ----

// The time server's client (Client()): keeps its answers and its
// changed-time indications (csp::Kept).
const std::uint16_t kTimeIndications[] = {0xFFFF, TIME_RESOURCE << 8 | TIME_CHANGED_IND, 0};
const std::uint16_t* const kClientSubscriptions[] = {kTimeIndications, nullptr};

// ---- The PC side ----

constexpr std::uint16_t TimeKey(std::uint8_t id) { return static_cast<std::uint16_t>(TIME_RESOURCE << 8 | id); }

// The time server's answer (id + 1) to the client's request.
Bytes TimeAsk(const Bytes& request) {
    const std::size_t from = csp::Kept().size();
    csp::InUi([request] { CM_ComMgr_SendToResource(TIME_RESOURCE, Client(), csp::Msg(request)); });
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
    csp::InUi([b] { CM_ComMgr_SendIndWithResource(Client(), kNetworkResource, csp::Msg(b)); });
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
    ExpectTerminalResponsesDecoded(
        phone,
        {"gsm_sim.apdu.ins", "etsi_cat.comp_tlv.cmd_type", "etsi_cat.comp_tlv.result",
         "etsi_cat.comp_tlv.date_time.yr", "etsi_cat.comp_tlv.date_time.mo", "etsi_cat.comp_tlv.date_time.day",
         "etsi_cat.comp_tlv.date_time.hr", "etsi_cat.comp_tlv.date_time.min", "etsi_cat.comp_tlv.date_time.sec",
         "etsi_cat.comp_tlv.date_time.tz", "_ws.malformed"},
        {
            {"0x14", "0x26", "0x20", "", "", "", "", "", "", "", ""},
            {"0x14", "0x26", "0x00", "0x62", "0x21", "0x82", "0x71", "0x54", "0x00", "0x22", ""},
        });
}

// Ahead of UI_TASK's task: the time server's routes to CORE_HI_TASK and the
// group table with the basic group; after it CORE_HI_TASK and terminal
// control's task, which starts the group.
void TimeRoutes(simcard::Phone&) {
    simclient::RouteAlsoToTask(kCoreHi, {kCoreHiManager, TIME_SERVER_OBJECT});
    BasicGroupUse();
}

void TimeTasks(simcard::Phone& phone) {
    phone.task(kCoreHi, "CORE_HI_TASK", CORE_HI_TASK_entry, 130);
    CoreHiRows(phone.tables());
    phone.task(kMtcCtrl, "MTC_CTRL_TASK", GroupStart, 100);
}

void GroupTableBack() { CM_Group_TableUse(nullptr, 0); }

bool TimeUp() { return kt::wait_until([] { return g_time_up.load(); }, kWaitMs); }

int RunPhone(const simcard::Card& card, void (*pc)(), void (*after)(const simcard::Phone&)) {
    Extras x;
    x.start_up = StartUpOnceTheGroupIsUp;
    x.client_subscriptions = kClientSubscriptions;
    x.client_name = "TimeClient";
    x.permanent_memory = true;
    x.before_ui = TimeRoutes;
    x.after_ui = TimeTasks;
    x.after_run = GroupTableBack;
    x.up = TimeUp;
    return simatk_phone::RunPhone(x, card, pc, after);
}

TEST(SimToolkitTimeOnThePhone, ProvideLocalInformationGivesTheTimeServersDateTimeAndZone) {
    EXPECT_EQ(RunPhone(simcard::test_card(), LocalDateTimePc, LocalDateTimeDecode), 0);
}

}  // namespace
