// The GSM call server against the real SIM server on the emulator's test
// card, with the simulated call network. The SIM tasks run as in the SIM
// layer's scenarios (sim_card_client.h): the link layer and the upper layer
// on the simulated card, the SIM server with its services in
// SIM_SERVER_TASK, and the SIM server's client task, which plays terminal
// control and asks the SIM server for what the scenario needs of it (the
// second code, fixed dialling). A task in UI_TASK's place hosts the call
// server (object 0x46, resource 0x01), a test client that sends CALL
// requests and keeps every reply and indication (the SIM server's status
// indications too, as the call server gets them), the phonebook server
// (resource 3) over its configured memories, its fixed dialling numbers
// loaded from the card's EF FDN through the SIM server, a test object in the security server's place (resource 8,
// answering the start query) and the charge server (resource 7, over the
// real SIM server). A host thread (the PC side) drives the call server through
// the runtime's remote-call task and the network's function keys; the two
// sides take turns through two counters. Every wait is for an event,
// bounded; the order of what came and the phone's ticks it came at are
// checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstring>
#include <string>
#include <vector>

#include "aoc_server.h"
#include "sec_server_double.h"
#include "call_msg.h"
#include "call_server_phone_support.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "gsm_call_server.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "os_mem.h"
#include "collation_tables.h"
#include "pb_collate.h"
#include "pmm.h"
#include "pb_entry.h"
#include "pb_field.h"
#include "pb_lmem.h"
#include "pb_server.h"
#include "pb_wiring.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "srv_dial.h"
#include "tasks.h"
#include "zn.h"

namespace gsm_call_server_card_test {

namespace {

constexpr os_task_id kUi = 28;
constexpr std::uint16_t kUiManager = 17;
// The call server, the phonebook and the security server on the objects of
// their resources' fixed names; the client without a resource.
constexpr std::uint16_t kCallServerObject = 0x46;
constexpr std::uint16_t kSecurityObject = 0x47;
constexpr std::uint16_t kChargeObject = 0x52;
constexpr std::uint16_t kClientObject = 0x53;
constexpr os_timer_id kShortTimer = 2, kMediumTimer = 3;

using csp::Bytes;
using csp::Create;
using csp::Find;
using csp::Got;
using csp::InUi;
using csp::kWaitMs;
using csp::NumberOf;
using csp::Press;
using csp::Until;

// The bound of the waits for the SIM server, whose start reads the card.
constexpr std::uint32_t kSimWaitMs = 60000;

// The SIM status indication (resource 9, id 0xEF) as the client keeps it.
constexpr std::uint16_t kSimStatus = SIM_SRV_RESOURCE << 8 | 0xEF;

// The turns of the two sides: the PC side's checks done, the SIM client's.
std::atomic<int> g_pc_done{0};
std::atomic<int> g_sim_done{0};
// The phone's tick at which the SIM client asked for fixed dialling on.
std::atomic<std::uint32_t> g_fdn_on_tick{0};
std::atomic<bool> g_ui_ready{false};

std::uint32_t Tick() { return os_hw_time_ms_get() / OS_TICK_MS; }

bool HasHead(const Bytes& b, const Bytes& head) {
    return b.size() >= head.size() && std::equal(head.begin(), head.end(), b.begin());
}

// ---- The card's fixed dialling numbers ----

// EF FDN records (30 bytes: a 16-byte alpha identifier, then the number's
// length, its type and ten bytes of semi-octets, '*' 0xA and '#' 0xB, the
// capability and extension identifiers).
Bytes FdnRecord(const char* name, const char* digits) {
    Bytes r(30, 0xFF);
    for (std::size_t i = 0; name[i] && i < 16; ++i) r[i] = static_cast<std::uint8_t>(name[i]);
    Bytes bcd;
    for (std::size_t i = 0; digits[i]; i += 2) {
        auto nibble = [](char c) -> std::uint8_t { return c == '*' ? 0xA : c == '#' ? 0xB : c - '0'; };
        const std::uint8_t lo = nibble(digits[i]);
        const std::uint8_t hi = digits[i + 1] ? nibble(digits[i + 1]) : 0xF;
        bcd.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
        if (!digits[i + 1]) break;
    }
    r[16] = static_cast<std::uint8_t>(bcd.size() + 1);
    r[17] = 0x81;
    std::copy(bcd.begin(), bcd.end(), r.begin() + 18);
    return r;
}

// The test card with two fixed dialling numbers in EF FDN.
simcard::Card FdnCard() {
    simcard::Card c = simcard::test_card();
    simcard::Ef fdn = *c.ef(0x6F3B);
    fdn.data = FdnRecord("Home", "0789");
    const Bytes second = FdnRecord("Clip", "*31#0456");
    fdn.data.insert(fdn.data.end(), second.begin(), second.end());
    c.put(fdn);
    return c;
}

// ---- The phonebook's requests as UI_TASK's place sends them ----

struct PbAsked {
    std::uint8_t tid;
    Bytes header;
    std::vector<std::u16string> numbers;  // the number sub-blocks' texts
};
std::mutex g_pb_lock;
std::vector<PbAsked> g_pb_asked;

std::u16string NumberText(const kmf_sb_node* sb) {
    Field* f = ooc_as<Field>(ooc_send1(const_cast<OocClass*>(&Field_Class), FIELD_FROM_SB, ooc_ptr(sb)));
    std::u16string s;
    for (const ucs2_char* t = f ? pb_field_text(f) : nullptr; t && *t; ++t) s.push_back(static_cast<char16_t>(*t));
    if (f) pb_field_delete(f);
    return s;
}

// The comm manager's send trace (codes 0x15 and 0x19): every request to
// resource 3 but the phonebook's own.
void PbSent(std::uint8_t code, const std::uint8_t* h, const std::uint8_t* payload) {
    if ((code != 0x15 && code != 0x19) || !h || !payload || zn_resource(h) != PB_RESOURCE) return;
    if (kmf_payload_available(payload) < 2 || payload[PB_HDR_MESSAGE_ID] != PB_READ_REQ) return;
    kmf_msg_node* tree = nullptr;
    PbAsked a{payload[PB_HDR_TRANSACTION], {}, {}};
    if (kmf_msg_parse(payload, &tree) && tree) {
        a.header.assign(tree->header, tree->header + kmf_msg_header_size(PB_READ_REQ));
        for (kmf_sb_node* n = tree->first; n; n = n->next)
            if (kmf_sb_id(n) == PB_FT_NUMBER) a.numbers.push_back(NumberText(n));
    }
    kmf_msg_node_free(tree);
    std::lock_guard<std::mutex> lock(g_pb_lock);
    g_pb_asked.push_back(std::move(a));
}

std::vector<PbAsked> PbRequests() {
    std::lock_guard<std::mutex> lock(g_pb_lock);
    return g_pb_asked;
}

// ---- The SIM server's client (its task) ----

void SimScript() {
    using namespace simclient;
    // The SIM server starts once the PC side has seen the call server
    // without the fixed-dialling state.
    ASSERT_TRUE(simclient::AwaitUntil([] { return g_pc_done.load() >= 1; }));
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, SIM_DN_FDN, 0x0B, 8}));
    g_sim_done.store(1);

    ASSERT_TRUE(simclient::AwaitUntil([] { return g_pc_done.load() >= 2; }));
    EXPECT_EQ(Ask({1, 0x58, SIM_DN_FDN}), (Bytes{1, 0x59, SIM_DN_FDN, 0x2F}));
    // Without the second code the card keeps EF ADN valid: refused 0x16
    // (activation not allowed), no indication.
    g_inds.clear();
    EXPECT_EQ(Ask({2, 0x0B, SIM_DN_FDN, 0, 1}), (Bytes{2, 0x0C, SIM_DN_FDN, 0x16}));
    EXPECT_EQ(Ask({3, 0x58, SIM_DN_FDN}), (Bytes{3, 0x59, SIM_DN_FDN, 0x2F}));
    for (const Bytes& ind : g_inds) EXPECT_FALSE(HasHead(ind, {0, 0xEF, SIM_DN_FDN})) << ::testing::PrintToString(ind);
    // After PIN2: the answer, then the indication.
    EXPECT_EQ(Ask(Pin2(4, "5678")), (Bytes{4, 0x02, 0x02, 0x01}));
    g_inds.clear();
    g_fdn_on_tick.store(Tick());
    EXPECT_EQ(Ask({5, 0x0B, SIM_DN_FDN, 0, 1}), (Bytes{5, 0x0C, SIM_DN_FDN, 0x1E}));
    EXPECT_TRUE(AwaitIndHead({0, 0xEF, SIM_DN_FDN, 0x1E, 8, 1}));
    EXPECT_EQ(Ask({6, 0x58, SIM_DN_FDN}), (Bytes{6, 0x59, SIM_DN_FDN, 0x2E}));
    g_sim_done.store(2);
    // The PC side ends the run.
    Serve();
}

// ---- UI_TASK's place ----

struct TestObj {
    ConnLayer cl;
};

const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, csp::ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(TestObj), "TestClient"};
TestObj g_client;

const std::uint16_t kCallIndications[] = {0xFFFF, 0x0102, 0x0103, 0x0104, 0x0105, 0x0107, 0x0109, 0x010A, 0x010B, 0x0154,
                                          0x010C, 0x0111, 0x0112, 0x0113, 0x0123, 0x0153, 0x0159, 0x015E, 0};
const std::uint16_t kSimIndications[] = {0xFFFF, kSimStatus, 0};
const std::uint16_t* const kClientSubscriptions[] = {kCallIndications, kSimIndications, nullptr};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_UI", 8, 0, kUiManager};

const CM_TimerPair kTimerPairs[] = {{kShortTimer, CM_TIMER_KIND_SHORT}, {kMediumTimer, CM_TIMER_KIND_SHORT}};
const CM_TaskLoopConfig kLoop = {&kInstance, kTimerPairs, 2, nullptr, csp::UiSimpleEvent, nullptr};

void UiTask() {
    // The SIM server's task has made the object table and the names before
    // this task runs.
    EXPECT_NE(sim_srv_server(), nullptr);
    CM_TaskLoop_Init(kLoop);
    g_client.cl = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_NE(CM_ComMgr_Register(&g_client, kClientObject, 0), 0);
    CM_ComMgr_SetReady(&g_client);
    CM_ComMgr_SetSubscriptions(&g_client, kClientSubscriptions);
    // The phonebook server as PND_TASK makes it, on the phone's collation
    // tables; its start (PB_INIT_REQ to itself) initialises the memories,
    // the SIM's once the SIM server reports its lists.
    if (!pmm_started()) pmm_init();
    ASSERT_TRUE(pmm_started());
    static std::vector<std::uint8_t> collation;
    for (auto& [id, t] : ppmgen::pack_collation_tables())
        if (collation.empty() || id == 1) collation = t;
    pb_collate_use_tables(collation.data(), collation.size(), nullptr, 0, nullptr, 0);
    pb_lmem_config_reset();
    pb_wiring_tables_set(&PbMemoryTablesConfig);
    void* phonebook = Phonebook_create(PHONEBOOK_SERVER_OBJECT);
    ASSERT_NE(phonebook, nullptr);
    CM_ComMgr_SetReady(phonebook);
    ooc_send0(phonebook, CL_START);
    g_dyn.trace = PbSent;
    g_dyn.trace_mask |= 0x15 | 0x19;
    ASSERT_TRUE(sec_double::Create(kSecurityObject));
    ASSERT_NE(AocServer_create(kChargeObject), nullptr);
    GSMCallServer* server = gsm_call_server_create(kCallServerObject);
    ASSERT_NE(server, nullptr);
    ooc_send0(server, CL_START);
    CM_ComMgr_UpdateSubscriptions();
    g_ui_ready.store(true);
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

// ---- The PC side ----

void Send(const Bytes& b) { csp::Send(&g_client, b); }

std::uint16_t Restriction() {
    std::uint16_t r = 0;
    InUi([&r] { r = gsm_call_server()->base.restriction; });
    return r;
}

std::uint8_t FixedDialling() {
    std::uint8_t on = 0xFF;
    InUi([&on] { on = gsm_call_server()->fixed_dialling; });
    return on;
}

// The index in `got` of the first SIM status indication that begins with
// `head`; got.size() when there is none.
std::size_t SimStatusAt(const std::vector<Got>& got, const Bytes& head) {
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i].key == kSimStatus && HasHead(got[i].bytes, head)) return i;
    return got.size();
}

// The network releases the last call.
void NetworkReleases() {
    const std::size_t from = csp::Kept().size();
    Press(15);
    Until(from, 0x010C);
}

void CheckBeforeTheSimReports() {
    EXPECT_EQ(Restriction() & GSM_CALL_RESTRICT_FDN_UNKNOWN, GSM_CALL_RESTRICT_FDN_UNKNOWN);
    std::size_t from = csp::Kept().size();
    Send(Create(7, "0123", 5));
    auto got = Until(from, 0x0104, 7);
    const Got* t = Find(got, 0x0104, 7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->bytes, (Bytes{7, CALL_TERMINATED_RESP, 0, CALL_CAUSE_TYPE_PHONE, 0x6F, 0, 0}));
    EXPECT_EQ(Find(got, 0x0153), nullptr);
    // An emergency number goes through: the busy state first, then the
    // initiated call of the emergency mode.
    from = csp::Kept().size();
    Send(Create(8, "112", 5));
    got = Until(from, 0x0153);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].key, 0x010C);
    EXPECT_EQ(got[0].bytes.at(2), 1);
    const Got* i = Find(got, 0x0153);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->bytes.at(0), 8);
    EXPECT_EQ(i->bytes.at(3), 11);
    EXPECT_EQ(NumberOf(i->bytes, 4), "112");
    EXPECT_LE(got[0].tick, i->tick);
    NetworkReleases();
    // The SIM server, not started, has said nothing; the phonebook was not
    // asked.
    const auto kept = csp::Kept();
    EXPECT_EQ(SimStatusAt(kept, {0, 0xEF}), kept.size());
    EXPECT_TRUE(PbRequests().empty());
    EXPECT_EQ(Restriction() & GSM_CALL_RESTRICT_FDN_UNKNOWN, GSM_CALL_RESTRICT_FDN_UNKNOWN);
}

void CheckFixedDiallingStateFromTheSim() {
    ASSERT_TRUE(kt::wait_until([] { return g_sim_done.load() >= 1; }, kSimWaitMs));
    // The status 0x0B of FDN has the call server ask the state: off.
    EXPECT_TRUE(kt::wait_until([] { return (Restriction() & GSM_CALL_RESTRICT_FDN_UNKNOWN) == 0; }, kWaitMs));
    EXPECT_EQ(FixedDialling(), 0);
    const auto kept = csp::Kept();
    const std::size_t ready = SimStatusAt(kept, {0, 0xEF, 5, 0x2B, 8, 1});
    const std::size_t fdn = SimStatusAt(kept, {0, 0xEF, SIM_DN_FDN, 0x0B, 8});
    ASSERT_LT(fdn, kept.size());
    ASSERT_LT(ready, kept.size());
    EXPECT_LT(ready, fdn);
    EXPECT_LE(kept[ready].tick, kept[fdn].tick);
    // A set-up goes through without a fixed-dialling check.
    const std::size_t from = kept.size();
    Send(Create(9, "0124", 5));
    const auto got = Until(from, 0x0153, 9);
    const Got* i = Find(got, 0x0153, 9);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(NumberOf(i->bytes, 4), "0124");
    EXPECT_GE(got.front().tick, kept[fdn].tick);
    EXPECT_TRUE(PbRequests().empty());
    NetworkReleases();
    // The card's emergency codes (EF ECC: 112, 911), asked at the status
    // 0x0B of detail 0x0D.
    EXPECT_TRUE(kt::wait_until([] {
        bool got = false;
        InUi([&got] { got = std::strcmp(gsm_call_server()->sim_codes[1], "911") == 0; });
        return got;
    }, kWaitMs));
}

void CheckFixedDiallingOn() {
    ASSERT_TRUE(kt::wait_until([] { return g_sim_done.load() >= 2; }, kSimWaitMs));
    // The indication {0, 0xEF, 9, 0x1E, 8, 1} reached the call server (as
    // it reached the client beside it), after the state reported off.
    EXPECT_TRUE(kt::wait_until([] { return FixedDialling() == 1; }, kWaitMs));
    const auto kept = csp::Kept();
    const std::size_t off = SimStatusAt(kept, {0, 0xEF, SIM_DN_FDN, 0x0B, 8});
    const std::size_t on = SimStatusAt(kept, {0, 0xEF, SIM_DN_FDN, 0x1E, 8, 1});
    ASSERT_LT(on, kept.size());
    EXPECT_LT(off, on);
    EXPECT_GE(kept[on].tick, g_fdn_on_tick.load());
    EXPECT_EQ(Restriction() & GSM_CALL_RESTRICT_FDN_UNKNOWN, 0);

    // The card's fixed dialling numbers in the phonebook (0789 and
    // *31#0456). The SIM's change of the fixed dialling state has the
    // phonebook load its FDN list again; until it is ready a check is
    // answered PB_STATUS_NOT_INITIALISED, which refuses the call. Each set-up is checked with the number the phonebook gets
    // (the presentation's prefix before it), but an emergency number, which
    // is not checked.
    struct Case {
        const char* number;
        int presentation;
        const char16_t* checked;  // null: no check
        bool set_up;              // else refused 0xA0
    };
    const Case cases[] = {
        {"0123", -1, u"0123", false},
        {"0789", -1, u"0789", true},
        {"0456", -1, u"0456", false},
        {"0456", CALL_PRESENTATION_SHOWN_CALL, u"*31#0456", true},
        {"112", -1, nullptr, true},
        {"911", -1, nullptr, true},  // the card's
    };
    EXPECT_TRUE(kt::wait_until([] {
        bool ready = false;
        InUi([&ready] { ready = PbMemFdn.base.access == PB_ACCESS_READY && PbMemFdn.base.used == 2; });
        return ready;
    }, kSimWaitMs)) << "the phonebook's FDN list was not loaded again";
    std::uint8_t tid = 20;
    std::uint32_t last_tick = kept[on].tick;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.number << " presentation " << c.presentation);
        ++tid;
        const std::size_t before = PbRequests().size();
        const std::size_t from = csp::Kept().size();
        Send(Create(tid, c.number, 5, c.presentation));
        const auto got = Until(from, c.set_up ? 0x0153 : 0x0104, c.set_up ? -1 : tid);
        if (c.set_up) {
            const Got* i = Find(got, 0x0153);
            ASSERT_NE(i, nullptr);
            EXPECT_EQ(i->bytes.at(0), tid);
            EXPECT_EQ(NumberOf(i->bytes, 4), c.number);
            EXPECT_EQ(i->bytes.at(3), c.checked ? 5 : 11);
            EXPECT_EQ(Find(got, 0x0104, tid), nullptr);
        } else {
            const Got* t = Find(got, 0x0104, tid);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->bytes, (Bytes{tid, CALL_TERMINATED_RESP, 0, CALL_CAUSE_TYPE_PHONE, GSM_CALL_CAUSE_FDN, 0, 0}));
            EXPECT_EQ(Find(got, 0x0153), nullptr);
        }
        EXPECT_GE(got.back().tick, last_tick);
        last_tick = got.back().tick;
        const auto asked = PbRequests();
        if (!c.checked) {
            EXPECT_EQ(asked.size(), before);
        } else {
            ASSERT_EQ(asked.size(), before + 1);
            const PbAsked& check = asked.back();
            EXPECT_EQ(check.tid, GSM_CALL_PB_FDN_CHECK);
            EXPECT_EQ(check.header.at(7), PB_MEM_FDN) << ::testing::PrintToString(check.header);
            bool number = false;
            for (const std::u16string& n : check.numbers) number = number || n == c.checked;
            EXPECT_TRUE(number);
        }
        if (c.set_up) NetworkReleases();
    }
}

void PcSide() {
    ASSERT_TRUE(kt::wait_until([] { return g_ui_ready.load(); }, kWaitMs));
    CheckBeforeTheSimReports();
    g_pc_done.store(1);
    CheckFixedDiallingStateFromTheSim();
    g_pc_done.store(2);
    CheckFixedDiallingOn();
}

TEST(GsmCallServerWithTheSimCard, SetUpBeforeTheFixedDiallingStateAndWithFixedDiallingOn) {
    simcard::Phone phone(FdnCard());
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

}  // namespace gsm_call_server_card_test
