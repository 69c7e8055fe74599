// The charge server against the real SIM server on the emulator's test card
// with a call meter of 40 units, no ACMmax and no PUCT, the call server
// beside it. The SIM tasks run as in the SIM layer's
// scenarios (sim_card_client.h); the SIM server's client task plays
// terminal control and gives the card the PIN2 when the PC side has seen
// the writes refused. A task in UI_TASK's place hosts the charge server
// (resource 7), the call server (0x46, resource 1), the tests' phonebook
// (resource 3), a test object in the security server's place (resource 8: the
// call server's start query answered, the PIN2 query answered as the PC
// side sets) and a test client that sends the requests and keeps every
// answer and indication with the phone's tick. A host thread (the PC side)
// drives it through the runtime's remote-call task and the network's
// function keys. Every wait is for an event, bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "pb_test_responder.h"
#include "aoc_server.h"
#include "call_msg.h"
#include "call_server_phone_support.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "gsm_call_server.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "sec_msg.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "tasks.h"

namespace aoc_server_card_test {

namespace {

constexpr os_task_id kUi = 28;
constexpr std::uint16_t kUiManager = 17;
constexpr std::uint16_t kCallServerObject = 0x46;
constexpr std::uint16_t kSecurityObject = 0x47;
constexpr std::uint16_t kClientObject = 0x53;
// The charge server: an object of the routes the SIM tasks' table holds.
constexpr std::uint16_t kChargeObject = 0x52;
constexpr os_timer_id kShortTimer = 2, kMediumTimer = 3;

using csp::Bytes;
using csp::Create;
using csp::Find;
using csp::Got;
using csp::InUi;
using csp::kWaitMs;
using csp::Press;
using csp::Until;

constexpr std::uint32_t kSimWaitMs = 60000;

std::atomic<int> g_pc_done{0};
std::atomic<int> g_sim_done{0};
std::atomic<bool> g_ui_ready{false};

// ---- The SIM server's client (its task) ----

void SimScript() {
    using namespace simclient;
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
    g_sim_done.store(1);
    // The PIN2, once the PC side has seen the writes refused without it.
    ASSERT_TRUE(simclient::AwaitUntil([] { return g_pc_done.load() >= 1; }));
    EXPECT_EQ(Ask(Pin2(4, "5678")), (Bytes{4, 0x02, 0x02, 0x01}));
    g_sim_done.store(2);
    Serve();
}

// ---- UI_TASK's place ----

struct TestObj {
    ConnLayer cl;
};

// The security server's place: the state query answered (start-up
// complete, the card accepted), the PIN2 query given or left as the PC
// side sets (left: the error answer of an entry left with back, 16).
std::atomic<bool> g_pin2_given{false};
std::mutex g_lock;
std::vector<Bytes> g_security_requests;

OocWord SecurityIn(void* self, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    {
        std::lock_guard<std::mutex> l(g_lock);
        g_security_requests.emplace_back(p, p + n);
    }
    std::uint8_t* m = nullptr;
    if (n >= 2 && p[1] == SEC_STATE_REQ) {
        m = csp::Msg({p[0], SEC_STATE_INFO_RESP, SEC_STATE_STARTUP_COMPLETE, SEC_CARD_SIM_ACCEPTED, 0, 0, 0, 0});
    } else if (n >= 3 && p[1] == SEC_CODE_GET_REQ) {
        m = g_pin2_given.load() ? csp::Msg({p[0], SEC_CODE_GET_DONE_RESP, 0, 0})
                                : csp::Msg({p[0], SEC_CODE_GET_ERROR_RESP, 16, 0});
    }
    if (m) ConnLayer_SendWithResource(ooc_as<void>(a1), self, ZN_SECURITY, m);
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kSecurityEvents[] = {{CL_MESSAGE_IN, SecurityIn}, {0, nullptr}};
const OocClass kSecurityClass = {&kSecurityClass, &ConnLayer_Class, kSecurityEvents, 1, sizeof(TestObj),
                                 "TestSecurity"};
TestObj g_security;

const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, csp::ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(TestObj), "TestClient"};
TestObj g_client;

const std::uint16_t kCallIndications[] = {0xFFFF, 0x0102, 0x0103, 0x0105, 0x0107, 0x010A, 0x010C, 0x0153, 0x0154, 0};
const std::uint16_t kChargeIndications[] = {0xFFFF, 0x0719, 0x071C, 0};
const std::uint16_t* const kClientSubscriptions[] = {kCallIndications, kChargeIndications, nullptr};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_UI", 8, 0, kUiManager};
const CM_TimerPair kTimerPairs[] = {{kShortTimer, CM_TIMER_KIND_SHORT}, {kMediumTimer, CM_TIMER_KIND_SHORT}};
const CM_TaskLoopConfig kLoop = {&kInstance, kTimerPairs, 2, nullptr, csp::UiSimpleEvent, nullptr};

void UiTask() {
    EXPECT_NE(sim_srv_server(), nullptr);
    CM_TaskLoop_Init(kLoop);
    g_client.cl = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_NE(CM_ComMgr_Register(&g_client, kClientObject, 0), 0);
    CM_ComMgr_SetReady(&g_client);
    CM_ComMgr_SetSubscriptions(&g_client, kClientSubscriptions);
    g_security.cl = ConnLayer{&kSecurityClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_NE(CM_ComMgr_Register(&g_security, kSecurityObject, ZN_SECURITY), 0);
    CM_ComMgr_SetReady(&g_security);
    ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
    ASSERT_NE(AocServer_create(kChargeObject), nullptr);
    GSMCallServer* server = gsm_call_server_create(kCallServerObject);
    ASSERT_NE(server, nullptr);
    ooc_send0(server, CL_START);
    CM_ComMgr_UpdateSubscriptions();
    g_ui_ready.store(true);
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

// ---- The PC side ----

// A request to resource `resource` from the client.
void SendTo(std::uint8_t resource, const Bytes& b) {
    InUi([resource, b] { CM_ComMgr_SendToResource(resource, &g_client, csp::Msg(b)); });
}
// The client's answer `key` of transaction `tid`.
Got AskFor(std::uint8_t resource, const Bytes& request, std::uint16_t key) {
    const std::size_t from = csp::Kept().size();
    SendTo(resource, request);
    const auto got = Until(from, key, request.at(0));
    const Got* g = Find(got, key, request.at(0));
    return g ? *g : Got{};
}
Bytes Charge(const Bytes& request, std::uint8_t answer) {
    return AskFor(AOC_RESOURCE, request, static_cast<std::uint16_t>(AOC_RESOURCE << 8 | answer)).bytes;
}

// A write {transaction, 0x05, code, size, big-endian UCS-2 with its
// terminator, size mod 4 zero bytes}, in a 66-byte payload.
Bytes Write(std::uint8_t tid, std::uint8_t code, const std::u16string& text) {
    Bytes b(4 + AOC_WRITE_PAYLOAD - 4, 0);
    b[0] = tid;
    b[1] = AOC_WRITE_REQ;
    b[2] = code;
    b[3] = static_cast<std::uint8_t>(2 * text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        b[4 + 2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
        b[5 + 2 * i] = static_cast<std::uint8_t>(text[i]);
    }
    return b;
}
Bytes Status(std::uint8_t tid, std::uint8_t id, std::uint8_t code, std::uint8_t cause) {
    return {tid, id, code, static_cast<std::uint8_t>(cause ? 1 : 0), 0, 0, 0, cause};
}

Bytes Block(std::uint8_t id, const std::u16string& text) {
    const std::uint8_t length = static_cast<std::uint8_t>(2 * text.size() + 2);
    Bytes b = {id, 0, length, 0};
    for (char16_t c : text) b.insert(b.end(), {static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
    b.insert(b.end(), {0, 0});
    b.insert(b.end(), length % 4, 0);
    return b;
}
Bytes Tariff(const std::u16string& currency, const std::u16string& price) {
    Bytes a = Block(AOC_SB_TARIFF, currency), b = Block(AOC_SB_TARIFF, price);
    a[3] = b[2];
    a.insert(a.end(), b.begin() + 4, b.end());
    return a;
}
// Long answers compared as hex text (the whole of them in a failure).
std::string Hex(const Bytes& b) {
    std::string s;
    char x[4];
    for (std::uint8_t v : b) {
        std::snprintf(x, sizeof x, "%02X ", v);
        s += x;
    }
    return s;
}

Bytes Values(std::uint8_t tid, std::uint8_t code, const std::vector<Bytes>& blocks) {
    Bytes b = {tid, AOC_READ_VALUES_RESP, code, static_cast<std::uint8_t>(blocks.size())};
    for (const Bytes& x : blocks) b.insert(b.end(), x.begin(), x.end());
    return b;
}

// The first indication of the charge server since `from` of id `id` and
// byte 2 `code`; null when none came within the bound.
const Got* ChargeInd(std::size_t from, std::uint8_t id, std::uint8_t code, std::vector<Got>* keep) {
    const std::uint16_t key = static_cast<std::uint16_t>(AOC_RESOURCE << 8 | id);
    EXPECT_TRUE(kt::wait_until(
        [&] {
            const auto all = csp::Kept();
            for (std::size_t i = from; i < all.size(); ++i)
                if (all[i].key == key && all[i].bytes.size() >= 3 && all[i].bytes[2] == code) return true;
            return false;
        },
        kWaitMs));
    *keep = csp::Kept();
    for (std::size_t i = from; i < keep->size(); ++i)
        if ((*keep)[i].key == key && (*keep)[i].bytes.size() >= 3 && (*keep)[i].bytes[2] == code) return &(*keep)[i];
    return nullptr;
}

std::size_t SecurityQueries() {
    std::lock_guard<std::mutex> l(g_lock);
    std::size_t n = 0;
    for (const Bytes& b : g_security_requests)
        if (b.size() >= 3 && b[1] == SEC_CODE_GET_REQ && b[2] == SEC_CODE_PIN2) ++n;
    return n;
}

void NetworkReleases() {
    const std::size_t from = csp::Kept().size();
    Press(15);
    Until(from, 0x010C);
}

void UnitsAndNoGrant() {
    ASSERT_TRUE(kt::wait_until([] { return g_sim_done.load() >= 1; }, kSimWaitMs));
    EXPECT_EQ(Charge({1, AOC_START_REQ, 0, 0}, AOC_START_RESP), (Bytes{1, AOC_START_RESP, 16, 26}));
    EXPECT_EQ(Hex(Charge({2, AOC_READ_VALUES_REQ, AOC_READ_MENU_VALUES, 0}, AOC_READ_VALUES_RESP)),
              Hex(Values(2, AOC_READ_MENU_VALUES,
                     {Block(AOC_SB_METER, u"40"), Block(AOC_SB_LAST_CALL, u"0"), Block(AOC_SB_LIMIT, u"0"),
                      Tariff(u"", u"0"), Block(AOC_SB_IDLE, u"40")})));
    // Without the PIN2 a write fails.
    EXPECT_EQ(Charge(Write(3, AOC_WRITE_LIMIT, u"50"), AOC_WRITE_RESP),
              Status(3, AOC_WRITE_RESP, AOC_WRITE_LIMIT, AOC_CAUSE_NOT_GRANTED));
    // The limit menu asks for the PIN2; the query left: the failure flag,
    // cause 0x36, and the write after it fails as well.
    const std::size_t queries = SecurityQueries();
    EXPECT_EQ(Charge({4, AOC_LIMIT_STATUS_REQ, 0, 0}, AOC_LIMIT_STATUS_RESP),
              Status(4, AOC_LIMIT_STATUS_RESP, 0, AOC_CAUSE_CANCELLED));
    EXPECT_EQ(SecurityQueries(), queries + 1);
    EXPECT_EQ(Charge(Write(5, AOC_WRITE_LIMIT, u"50"), AOC_WRITE_RESP),
              Status(5, AOC_WRITE_RESP, AOC_WRITE_LIMIT, AOC_CAUSE_NOT_GRANTED));
    // The card's ACMmax is untouched.
    const Bytes max = AskFor(AOC_SIM_RESOURCE, {6, 0x15, 0x16, 0}, 0x0916).bytes;
    EXPECT_EQ(max, (Bytes{6, 0x16, 0x16, 0x01, 0, 0, 0, 0}));
}

void LimitAndCurrencyWithThePin2() {
    ASSERT_TRUE(kt::wait_until([] { return g_sim_done.load() >= 2; }, kSimWaitMs));
    g_pin2_given.store(true);
    EXPECT_EQ(Charge({10, AOC_LIMIT_STATUS_REQ, 0, 0}, AOC_LIMIT_STATUS_RESP),
              Status(10, AOC_LIMIT_STATUS_RESP, 0, 0));
    // The grant holds: the currency menu does not ask again.
    const std::size_t queries = SecurityQueries();
    std::size_t from = csp::Kept().size();
    EXPECT_EQ(Charge(Write(11, AOC_WRITE_LIMIT, u"50"), AOC_WRITE_RESP), Status(11, AOC_WRITE_RESP, AOC_WRITE_LIMIT, 0));
    std::vector<Got> kept;
    const Got* set = ChargeInd(from, AOC_VALUE_CHANGE_IND, AOC_CHANGE_LIMIT_SET, &kept);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->bytes, (Bytes{0, AOC_VALUE_CHANGE_IND, AOC_CHANGE_LIMIT_SET, 0}));
    EXPECT_EQ(AskFor(AOC_SIM_RESOURCE, {12, 0x15, 0x16, 0}, 0x0916).bytes, (Bytes{12, 0x16, 0x16, 0x01, 0, 0, 0, 50}))
        << "ACMmax written on the card";
    EXPECT_EQ(Hex(Charge({13, AOC_READ_VALUES_REQ, AOC_READ_LIMIT_EDITOR, 0}, AOC_READ_VALUES_RESP)),
              Hex(Values(13, AOC_READ_LIMIT_EDITOR,
                     {Block(AOC_SB_METER, u"40"), Block(AOC_SB_LAST_CALL, u"0"), Block(AOC_SB_LIMIT, u"50"),
                      Tariff(u"", u"0"), Block(AOC_SB_IDLE, u"10")})));

    // Currency: the currency, then the price per unit.
    EXPECT_EQ(Charge({14, AOC_CURRENCY_STATUS_REQ, 0, 0}, AOC_CURRENCY_STATUS_RESP),
              Status(14, AOC_CURRENCY_STATUS_RESP, 0, 0));
    EXPECT_EQ(SecurityQueries(), queries);
    EXPECT_EQ(Charge(Write(15, AOC_WRITE_CURRENCY, u"GBP"), AOC_WRITE_RESP),
              Status(15, AOC_WRITE_RESP, AOC_WRITE_CURRENCY, 0));
    from = csp::Kept().size();
    EXPECT_EQ(Charge(Write(16, AOC_WRITE_PRICE, u"0.25"), AOC_WRITE_RESP), Status(16, AOC_WRITE_RESP, AOC_WRITE_PRICE, 0));
    ASSERT_NE(ChargeInd(from, AOC_VALUE_CHANGE_IND, AOC_CHANGE_CURRENCY, &kept), nullptr);
    const Bytes puct = AskFor(AOC_SIM_RESOURCE, {17, 0x17, 0x14, 0}, 0x0918).bytes;
    EXPECT_EQ(puct, (Bytes{17, 0x18, 0x14, 0x01, 0, 'G', 0, 'B', 0, 'P', 0, 0, 0, 25, 0xFE, 0})) << "PUCT on the card";
    EXPECT_EQ(Hex(Charge({18, AOC_READ_VALUES_REQ, AOC_READ_MENU_VALUES, 0}, AOC_READ_VALUES_RESP)),
              Hex(Values(18, AOC_READ_MENU_VALUES,
                     {Block(AOC_SB_METER, u"GBP 10.00"), Block(AOC_SB_LAST_CALL, u"GBP 0.00"),
                      Block(AOC_SB_LIMIT, u"GBP 12.50"), Tariff(u"GBP", u"0.25"), Block(AOC_SB_IDLE, u"GBP 2.50")})));
}

void TheMeterAtTheLimit() {
    // The call server's fixed-dialling state is known: set-ups go through.
    EXPECT_TRUE(kt::wait_until(
        [] {
            std::uint16_t r = GSM_CALL_RESTRICT_FDN_UNKNOWN;
            InUi([&r] { r = gsm_call_server()->base.restriction; });
            return (r & GSM_CALL_RESTRICT_FDN_UNKNOWN) == 0;
        },
        kWaitMs));
    std::size_t from = csp::Kept().size();
    csp::Send(&g_client, Create(30, "0124", 5));
    auto got = Until(from, 0x0153, 30);
    ASSERT_NE(Find(got, 0x0153, 30), nullptr) << "under the limit a call is set up";
    NetworkReleases();

    // Ten units more: the meter at ACMmax.
    from = csp::Kept().size();
    bool sent = false;
    InUi([&sent] { sent = aoc_server_meter_increase(10); });
    ASSERT_TRUE(sent);
    std::vector<Got> kept;
    const Got* limit = ChargeInd(from, AOC_LIMIT_IND, AOC_AT_LIMIT, &kept);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->bytes, (Bytes{0, AOC_LIMIT_IND, AOC_AT_LIMIT, 0}));
    const std::uint32_t limit_tick = limit->tick;
    const Got* values = ChargeInd(from, AOC_VALUE_CHANGE_IND, AOC_CHANGE_VALUES, &kept);
    ASSERT_NE(values, nullptr);
    Bytes expected = {0, AOC_VALUE_CHANGE_IND, AOC_CHANGE_VALUES, 3};
    for (const Bytes& b : {Block(AOC_SB_METER, u"GBP 12.50"), Block(AOC_SB_LAST_CALL, u"GBP 0.00"),
                           Block(AOC_SB_IDLE, u"GBP 0.00")})
        expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(values->bytes, expected);
    EXPECT_TRUE(kt::wait_until(
        [] {
            std::uint8_t t = 0;
            InUi([&t] { t = gsm_call_server()->terminal_state; });
            return t == GSM_CALL_TERMINAL_REFUSES;
        },
        kWaitMs));
    EXPECT_EQ(Charge({31, AOC_START_REQ, 0, 0}, AOC_START_RESP), (Bytes{31, AOC_START_RESP, 16, 25}));

    // A new call is refused with cause 130; "112" is still set up.
    from = csp::Kept().size();
    csp::Send(&g_client, Create(32, "0123", 5));
    got = Until(from, 0x0104, 32);
    const Got* refused = Find(got, 0x0104, 32);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->bytes, (Bytes{32, CALL_TERMINATED_RESP, 0, CALL_CAUSE_TYPE_PHONE, 130, 0, 0}));
    EXPECT_EQ(Find(got, 0x0153), nullptr);
    EXPECT_GE(refused->tick, limit_tick);
    from = csp::Kept().size();
    csp::Send(&g_client, Create(33, "112", 5));
    got = Until(from, 0x0153, 33);
    const Got* emergency = Find(got, 0x0153, 33);
    ASSERT_NE(emergency, nullptr);
    EXPECT_EQ(csp::NumberOf(emergency->bytes, 4), "112");
    NetworkReleases();

    // The menus left: the grant ends, a write fails again.
    EXPECT_EQ(Charge(Write(34, AOC_WRITE_MENUS_LEFT, u""), AOC_WRITE_RESP),
              Status(34, AOC_WRITE_RESP, AOC_WRITE_MENUS_LEFT, 0));
    EXPECT_EQ(Charge(Write(35, AOC_WRITE_LIMIT, u"80"), AOC_WRITE_RESP),
              Status(35, AOC_WRITE_RESP, AOC_WRITE_LIMIT, AOC_CAUSE_NOT_GRANTED));
}

void PcSide() {
    ASSERT_TRUE(kt::wait_until([] { return g_ui_ready.load(); }, kWaitMs));
    UnitsAndNoGrant();
    g_pc_done.store(1);
    if (::testing::Test::HasFatalFailure()) return;
    LimitAndCurrencyWithThePin2();
    if (::testing::Test::HasFatalFailure()) return;
    TheMeterAtTheLimit();
}

simcard::Card ChargeCard() {
    simcard::Card card = simcard::test_card();
    // ACM: 40 units in every record (whichever the card holds as the
    // latest).
    card.ef(0x6F39)->data = {0, 0, 0x28, 0, 0, 0x28, 0, 0, 0x28, 0, 0, 0x28, 0, 0, 0x28};
    return card;
}

TEST(AocServerWithTheSimCard, UnitsTheLimitAndTheCurrencyWithThePin2AndCallsRefusedAtTheLimit) {
    simcard::Phone phone(ChargeCard());
    phone.permanent_memory(true);
    simclient::Prepare(phone, SimScript);
    simclient::RouteToTask(kUi, {kUiManager, kCallServerObject, kClientObject, kChargeObject, kSecurityObject,
                                 PHONEBOOK_SERVER_OBJECT});
    phone.task(kUi, "UI_TASK", UiTask, 101, 100, 10);
    phone.tables().timer(kShortTimer, "UI_TIMER_SHORT", kUi);
    phone.tables().timer(kMediumTimer, "UI_TIMER_MEDIUM", kUi);
    phone.pc(PcSide);
    EXPECT_EQ(phone.run(), 0);
    simclient::RouteToTask(0, {});
}

}  // namespace

}  // namespace aoc_server_card_test
