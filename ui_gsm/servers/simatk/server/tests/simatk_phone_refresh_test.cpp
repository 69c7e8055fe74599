// The SIM toolkit's commands that reach the network server, on the running
// phone (simatk_phone_harness.h): the real SIM tasks on the simulated card,
// UI_TASK's place with the toolkit server, its call and SS modules, the test
// UI provider and the stand-ins they ask, and the network server on
// CS_MAIN_TASK with the radio-resource side's RM_CONTROL_TASK, which answers
// its service-mode and information requests itself (the SMS server of the
// task's start table beside it, with the network simulation's SMS_TASK). What the network server
// sends is kept with the phone's tick, what reaches the card is read from
// the capture of its APDUs. Each scenario is a process of its own; every
// wait is for an event, bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "pb_test_responder.h"
#include "call_server_phone_support.h"
#include "cm_commgr.h"
#include "cs_main_task.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "net_server.h"
#include "ooc.h"
#include "os.h"
#include "rm_net.h"
#include "rm_sim.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "sim_simulator.h"
#include "simatk_phone_harness.h"
#include "simatk_test_ui.h"
#include "sms_sim.h"
#include "srv_atk.h"
#include "srv_simatk_msg.h"
#include "tasks.h"
#include "upl_atk_response.h"
#include "zn.h"

namespace {

using namespace simatk_phone;
namespace ui = simatk_test_ui;

constexpr os_task_id kRm = RM_CONTROL_TASK_ID;
constexpr os_task_id kCs = CS_MAIN_TASK_ID;
constexpr std::uint16_t kCsManager = 24;  // CS_MAIN_TASK's communication manager
constexpr os_timer_id kCsTimer = 132;  // CM_SMS_SRV_TIMER1

std::atomic<bool> g_cs_ready{false};

// ---- What the network server sends ----

struct NetSent {
    NetServerSent sent;
    std::uint32_t tick;
};
std::mutex g_net_lock;
std::vector<NetSent> g_net_sent;

std::uint32_t Tick() { return os_hw_time_ms_get() / OS_TICK_MS; }

void NetObserve(const NetServerSent& sent) {
    std::lock_guard<std::mutex> lock(g_net_lock);
    g_net_sent.push_back({sent, Tick()});
}

// What reached the network server's task from the SIM server (resource 9
// messages, their payloads, kept as kind 4), in order.
std::vector<NetSent> g_net_got;

void NetGot(SimWord word) {
    if (word < 0x1000 || !os_block_known(reinterpret_cast<void*>(word))) return;
    const auto* header = reinterpret_cast<const std::uint8_t*>(word);
    if (header[0] == CM_SIMPLE_EVENT_KIND || header[3] != SIM_SRV_RESOURCE) return;
    const std::uint8_t* payload = header + 8;
    const Bytes bytes(payload, payload + kmf_payload_available(payload));
    std::lock_guard<std::mutex> lock(g_net_lock);
    g_net_got.push_back({{4, SIM_SRV_RESOURCE, bytes}, Tick()});
}

std::vector<NetSent> NetGotKept() {
    std::lock_guard<std::mutex> lock(g_net_lock);
    return g_net_got;
}

std::vector<NetSent> NetKept() {
    std::lock_guard<std::mutex> lock(g_net_lock);
    return g_net_sent;
}

// The first message the network server sent from index `from` on of
// `kind` (0 response, 2 to a resource) with message id `id`, to `resource`
// for kind 2; null when none.
const NetSent* NetFind(const std::vector<NetSent>& kept, std::size_t from, std::uint8_t kind, std::uint8_t id,
                       std::uint8_t resource = 0) {
    for (std::size_t i = from; i < kept.size(); ++i) {
        const NetServerSent& s = kept[i].sent;
        if (s.kind == kind && s.bytes.size() >= 2 && s.bytes[1] == id && (kind != 2 || s.resource == resource))
            return &kept[i];
    }
    return nullptr;
}

// The index in `kept` from `from` on of the first RM request of id `id`,
// bare or wrapped (the phone's byte order); the count when none.
std::size_t RmAt(const std::vector<NetSent>& kept, std::size_t from, std::uint16_t id) {
    const auto at = [](const Bytes& b, std::size_t i) { return static_cast<std::uint16_t>(b[i] | b[i + 1] << 8); };
    for (std::size_t i = from; i < kept.size(); ++i) {
        const Bytes& b = kept[i].sent.bytes;
        if (kept[i].sent.kind != 3 || b.size() < 2) continue;
        if (at(b, 0) == id || (at(b, 0) == RM_WRAPPED_REQUEST && b.size() >= 4 && at(b, 2) == id)) return i;
    }
    return kept.size();
}

std::size_t IndexIn(const std::vector<NetSent>& kept, const NetSent* s) {
    return s ? static_cast<std::size_t>(s - kept.data()) : kept.size();
}

// ---- CS_MAIN_TASK's place: the network server of the task's start table ----

void CsTask() {
    net_server_observer_set(NetObserve);
    cs_main_task_init();
    for (const CM_StartEntry* e = cs_main_task_start_table(); e->create; ++e) e->create(e->object);
    ASSERT_EQ(static_cast<ConnLayer*>(NETServer_object())->cls, &NETServer_Class);
    // Started and ready, as the state-control task's activation leaves it.
    ooc_send0(NETServer_object(), CL_START);
    CM_ComMgr_SetReady(NETServer_object());
    g_cs_ready.store(true);
    for (;;) {
        const SimWord word = os_msg_receive();
        NetGot(word);
        cs_main_task_handle(word);
    }
}

// ---- UI_TASK's place ----

// The phonebook server's indication that it has read the card again
// (0x033C), in the UI task; the tick it went at.
std::uint32_t PhonebookReady() {
    std::uint32_t at = 0;
    csp::InUi([&at] {
        at = Tick();
        EXPECT_TRUE(pb_test_responder_sim_loaded_indicate());
    });
    return at;
}

// The upper layer's refresh state, read in the phone: SIM_UPL_TASK keeps it
// without a lock (no other task touches it), so the PC side, a host thread
// of its own, reads it in UI_TASK's place, which runs only once the upper
// layer's task has handed the processor over.
UplRefreshState RefreshState() {
    UplRefreshState state{};
    csp::InUi([&state] { state = upl_refresh_state(); });
    return state;
}

// ---- The PC side ----

// The index of the first APDU from `from` on with instruction `ins` (and,
// when given, whose data begins with `data`); the count when none.
std::size_t ApduAt(const std::vector<Bytes>& apdus, std::size_t from, std::uint8_t ins, const Bytes& data = {}) {
    for (std::size_t i = from; i < apdus.size(); ++i) {
        const Bytes& a = apdus[i];
        if (a.size() < 2 || a[1] != ins) continue;
        if (data.empty() || (a.size() >= 5 + data.size() && std::equal(data.begin(), data.end(), a.begin() + 5)))
            return i;
    }
    return apdus.size();
}

// For failure messages: what the network server sent and the card's last
// APDUs.
std::string Seen() {
    std::string out = "network server:";
    for (const NetSent& n : NetKept())
        out += " [" + std::to_string(n.sent.kind) + "/" + std::to_string(n.sent.resource) + " " +
               ::testing::PrintToString(n.sent.bytes) + " @" + std::to_string(n.tick) + "]";
    out += "\nfrom the SIM server:";
    for (const NetSent& n : NetGotKept())
        out += " [" + ::testing::PrintToString(n.sent.bytes) + " @" + std::to_string(n.tick) + "]";
    const auto apdus = Apdus();
    out += "\ncard:";
    for (std::size_t i = apdus.size() > 12 ? apdus.size() - 12 : 0; i < apdus.size(); ++i)
        out += "\n  " + ::testing::PrintToString(apdus[i]);
    return out;
}

// The network server's and the RM side's tasks (ahead of UI_TASK's) and
// the SMS server's timer in CS_MAIN_TASK; SMS_TASK, the network
// simulation's task, to which the SMS server of the start table posts its
// primitives once it has read the card at start (without the task,
// CS_MAIN_TASK would wait on its waiting send for good).
void NetworkTasks(simcard::Phone& phone) {
    simclient::RouteAlsoToTask(kCs, {kCsManager, NET_SERVER_OBJECT, SMS_SERVER_OBJECT});
    phone.task(kRm, "RM_CONTROL_TASK", rm_control_task_entry, 82, 32, 5);
    phone.task(kCs, "CS_MAIN_TASK", CsTask, 83, 32, 5);
    const os_task_table_entry& sms = os_builtin_tables.tasks[SMS_SIM_TASK_ID - OS_FIRST_STATIC_TASK];
    phone.task(SMS_SIM_TASK_ID, "SMS_TASK", sms_sim_task_entry, sms.priority, sms.normal_length, sms.fast_length);
}

void NetworkTimer(simcard::Phone& phone) {
    phone.tables().timer(kCsTimer, "CM_SMS_SRV_TIMER1", kCs);
    phone.tables().timer(SMS_SIM_TIMER, "SMS_SIMULATION_TIMER", SMS_SIM_TASK_ID);
}

bool NetworkUp() { return kt::wait_until([] { return g_cs_ready.load(); }, kWaitMs); }

// The phone with the SIM tasks on `card`, the UI task's place, the network
// server's and the RM side's tasks, and the PC side `pc`; the card's APDUs
// captured.
int RunPhone(const simcard::Card& card, void (*pc)(), void (*after)(const simcard::Phone&) = nullptr) {
    Extras x;
    x.before_ui = NetworkTasks;
    x.after_ui = NetworkTimer;
    x.up = NetworkUp;
    return simatk_phone::RunPhone(x, card, pc, after);
}

// What tshark's etsi_cat dissector reads in the TERMINAL RESPONSEs the card
// took: the command type, the qualifier of a REFRESH or a PROVIDE LOCAL
// INFORMATION, the result and the additional information of a terminal
// that cannot process the command now, the devices.
void DecodedResponses(const simcard::Phone& phone, const std::vector<std::vector<std::string>>& expected) {
    ExpectTerminalResponsesDecoded(
        phone,
        {"gsm_sim.apdu.ins", "etsi_cat.comp_tlv.cmd_type", "etsi_cat.comp_tlv.cmd_qual.refresh",
         "etsi_cat.comp_tlv.cmd_qual.loci", "etsi_cat.comp_tlv.result", "etsi_cat.comp_tlv.result.term",
         "etsi_cat.comp_tlv.src_dev", "etsi_cat.comp_tlv.dst_dev", "_ws.malformed"},
        expected);
}

// ---- REFRESH with a file list ----

// REFRESH, file change notification, of EF ONS (3F00 7F20 6F14), the
// operator name string that the network server reads through the SIM
// server (0x33, service 62).
const Bytes kRefresh = {0xD0, 0x12, 0x81, 0x03, 0x01, 0x01, 0x01, 0x82, 0x02, 0x81, 0x82,
                        0x92, 0x07, 0x01, 0x3F, 0x00, 0x7F, 0x20, 0x6F, 0x14};
// Its TERMINAL RESPONSE: performed, with the listed files read.
const Bytes kRefreshDone = {0x81, 0x03, 0x01, 0x01, 0x01, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x03};

// The test card with the listed file: an operator name string, "R740 Net".
simcard::Card NamedCard() {
    simcard::Card c = simcard::test_card();
    simcard::Ef ons;
    ons.id = 0x6F14;
    ons.parent = 0x7F20;
    ons.size = 8;
    ons.data = {'R', '7', '4', '0', ' ', 'N', 'e', 't'};
    c.put(ons);
    return c;
}

void RefreshPc() {
    // The provider lets the refresh go on.
    ui::script(SIMATK_REFRESH_CONS,
               [](const Bytes& got) { return ui::response(got.at(0), SIMATK_REFRESH_CONS_RESP, 1); });
    PhoneUp();
    const std::size_t provider_from = ui::kept().size();
    const std::size_t net_from = NetKept().size();
    Queue(kRefresh);
    const auto got = UntilProvider(provider_from, Key(SIMATK_REFRESH_CONS));
    const ui::Got* cons = FindKey(got, Key(SIMATK_REFRESH_CONS));
    ASSERT_NE(cons, nullptr);
    EXPECT_EQ(cons->bytes.at(3), 0);  // no card reset
    // The refresh step: the network server asked the RM side for service
    // mode 1 (file change only) and answered the SIM server's 0x32 with
    // 0x33, success, the mode back.
    std::vector<NetSent> kept;
    std::size_t step = 0;
    ASSERT_TRUE(kt::wait_until(
        [&] {
            kept = NetKept();
            step = IndexIn(kept, NetFind(kept, net_from, 0, NET_SERVICE_MODE_RESP));
            return step < kept.size();
        },
        kWaitMs))
        << Seen();
    const std::size_t asked = RmAt(kept, net_from, RM_SERVICE_MODE_0 + 1);
    ASSERT_LT(asked, step);
    EXPECT_EQ(kept[step].sent.bytes, (Bytes{0, NET_SERVICE_MODE_RESP, 0, 1}));
    EXPECT_GE(kept[asked].tick, cons->tick);
    // The upper layer has read the card again (EF ONS among the files); the
    // response waits for the phonebook, still when the card's next STATUS
    // poll (the idle period, 5000 ticks) has come and gone.
    ASSERT_TRUE(kt::wait_until([] { return (RefreshState().bits & UPL_REFRESH_READ_DONE) != 0; }, kWaitMs));
    std::vector<Bytes> apdus = Apdus();
    const std::size_t fetched = ApduAt(apdus, 0, 0x12);
    ASSERT_LT(fetched, apdus.size());
    const std::size_t ons = ApduAt(apdus, fetched, 0xA4, {0x6F, 0x14});
    EXPECT_LT(ons, apdus.size()) << "EF ONS not read again";
    const std::size_t read_so_far = apdus.size();
    std::size_t polled = 0;
    ASSERT_TRUE(kt::wait_until(
        [&] {
            apdus = Apdus();
            polled = ApduAt(apdus, read_so_far, 0xF2);
            return polled < apdus.size();
        },
        kSimWaitMs));
    EXPECT_EQ(RefreshState().pending, 1);
    EXPECT_EQ(ApduAt(apdus, fetched, 0x14), apdus.size()) << "the TERMINAL RESPONSE went before the phonebook was ready";
    // The phonebook has read the card again: now the response reaches the
    // card, and the session ends.
    const std::uint32_t ready_at = PhonebookReady();
    EXPECT_GE(ready_at, kept[step].tick);
    EXPECT_TRUE(CardAnswered(TerminalResponse(kRefreshDone))) << Seen();
    EXPECT_TRUE(QueueEmpty());
    apdus = Apdus();
    const std::size_t response = ApduAt(apdus, fetched, 0x14);
    ASSERT_LT(response, apdus.size());
    EXPECT_LT(ons, response);
    EXPECT_LT(polled, response);
    const auto ended = UntilProvider(provider_from, Key(SIMATK_CC_STATUS_IND));
    const ui::Got* end = FindKey(ended, Key(SIMATK_CC_STATUS_IND));
    ASSERT_NE(end, nullptr);
    EXPECT_GE(end->tick, ready_at);
    BlocksBack();
}

void RefreshDecode(const simcard::Phone& phone) {
    DecodedResponses(phone, {{"0x14", "0x01", "0x01", "", "0x03", "", "0x82", "0x81", ""}});
}

TEST(SimToolkitNetworkOnThePhone, RefreshWithAFileListRespondsAfterTheRereadingAndThePhonebook) {
    EXPECT_EQ(RunPhone(NamedCard(), RefreshPc, RefreshDecode), 0);
}

// ---- PROVIDE LOCAL INFORMATION 0 and 2 without service ----

constexpr std::uint8_t kMeasurementSb = 14;  // network measurement results

// PROVIDE LOCAL INFORMATION with `qualifier`.
Bytes LocalInformation(std::uint8_t qualifier) {
    return {0xD0, 0x09, 0x81, 0x03, 0x01, 0x26, qualifier, 0x82, 0x02, 0x81, 0x82};
}

void NoServicePc() {
    PhoneUp();
    // Location information, then network measurement results: the query to
    // the network server, the RM request it makes (none for the first: the
    // server answers from its registration state) and its answer, without
    // a cell sub-block (id 9) or a measurement one (id 14).
    const struct {
        std::uint8_t qualifier;
        std::uint8_t answer_id;
        int rm_request;  // -1: none
    } cases[] = {
        {0, NET_REG_QUERY_RESP, -1},
        {2, NET_INFO_QUERY_RESP, RM_INFO_REQ},
    };
    for (const auto& c : cases) {
        const std::size_t net_from = NetKept().size();
        Queue(LocalInformation(c.qualifier));
        // No network: result 0x20, additional information 0x04 (no service).
        EXPECT_TRUE(CardAnswered(TerminalResponse(
            {0x81, 0x03, 0x01, 0x26, c.qualifier, 0x02, 0x02, 0x82, 0x81, 0x03, 0x02, 0x20, 0x04})))
            << int(c.qualifier) << "\n" << Seen();
        EXPECT_TRUE(QueueEmpty());
        const auto kept = NetKept();
        const NetSent* answer = NetFind(kept, net_from, 0, c.answer_id);
        ASSERT_NE(answer, nullptr) << int(c.qualifier);
        const Bytes& a = answer->sent.bytes;
        ASSERT_GE(a.size(), 4u);
        EXPECT_EQ(a[2], 0) << int(c.qualifier);
        std::size_t at = 4;
        for (unsigned i = 0; i < a[3] && at + 1 < a.size() && a[at + 1] >= 2; ++i, at += a[at + 1])
            EXPECT_TRUE(a[at] != NET_SB_CELL && a[at] != kMeasurementSb) << int(c.qualifier) << ": sub-block " << int(a[at]);
        if (c.qualifier == 2) EXPECT_EQ(a, (Bytes{0, NET_INFO_QUERY_RESP, 0, 0}));
        if (c.rm_request >= 0)
            EXPECT_LT(RmAt(kept, net_from, static_cast<std::uint16_t>(c.rm_request)), IndexIn(kept, answer));
    }
    // The RM side has the mobile in no cell.
    EXPECT_EQ(rm_net_current().bytes[RM_REC_NO_CELL], 1);
    BlocksBack();
}

void NoServiceDecode(const simcard::Phone& phone) {
    DecodedResponses(phone, {{"0x14", "0x26", "", "0x00", "0x20", "0x04", "0x82", "0x81", ""},
                             {"0x14", "0x26", "", "0x02", "0x20", "0x04", "0x82", "0x81", ""}});
}

TEST(SimToolkitNetworkOnThePhone, ProvideLocalInformationWithoutServiceAnswersNoService) {
    EXPECT_EQ(RunPhone(simcard::test_card(), NoServicePc, NoServiceDecode), 0);
}

}  // namespace
