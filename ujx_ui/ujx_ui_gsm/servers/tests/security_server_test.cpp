// The security server on a running UI task (the dialog harness): two test
// clients send their requests to resource 8 and hear its SEC_EVENT_IND, a
// test SIM server on resource 9 keeps every request and answers as each
// case gives, a test object on resource 0x30 sends the factory restore; the
// permanent records live in a fresh data folder for each phone. The
// waiting period's timer is the framework's: the tests read its ticks and
// expire it themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "kavo_vexo_trace.h"
#include "kmf_msg.h"
#include "mon_prod.h"
#include "object_recorder.h"
#include "os.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "security_server.h"

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kClient, kOther, kSim, kFactory };
constexpr std::uint16_t kClientObject = 0x7D, kOtherObject = 0x7E, kSimObject = 0x32, kFactoryObject = 0x7F;
constexpr std::uint8_t T = 0xA5;  // in an answer: the SIM request's own tid

// ---- The SIM server's answers ----

std::mutex g_lock;
std::deque<std::vector<Bytes>> g_answers;  // per request, in order

void SimHook(int slot, void* self, OocWord, const std::uint8_t* p, std::uint32_t n) {
    if (slot != kSim) return;
    std::vector<Bytes> answers;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_answers.empty()) return;
        answers = std::move(g_answers.front());
        g_answers.pop_front();
    }
    for (Bytes a : answers) {
        if (!a.empty() && a[0] == T) a[0] = n ? p[0] : 0;
        rec::SendFrom(self, SEC_SIM_RESOURCE, ZN_OBJ_SECURITY_SERV, a);
    }
}
// The answers to the next SIM requests, one list per request.
void SimAnswers(std::deque<std::vector<Bytes>> answers) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers = std::move(answers);
}

// ---- The phone ----

std::uint8_t g_startup_reason = 0;
std::uint8_t g_mtc_target = 0;
std::uint8_t StartupReason() { return g_startup_reason; }
std::uint8_t MtcState() { return 3; }
std::uint8_t MtcTarget() { return g_mtc_target; }
const SecurityServerSources kSources = {StartupReason, MtcState, MtcTarget};

// Bytes of the 38-byte production block with the production code's field
// (offset 8, five bytes of two digits each) set from `code`, or unset
// (0xFF) without one.
void ProductionCode(const char* code) {
    std::uint8_t data[38];
    std::memset(data, 0xFF, sizeof data);
    if (code)
        for (int i = 0; i < 5; ++i) data[8 + i] = static_cast<std::uint8_t>((code[2 * i] - '0') << 4 | (code[2 * i + 1] - '0'));
    mon_prod_block_set(data);
}

void Objects();

struct Stored {
    std::uint8_t group;
    std::uint16_t record;
    Bytes bytes;
};

// In the UI task: a fresh data folder with `stored` records, the clients,
// the SIM server and the factory restore's sender, then the server.
void Phone(const std::vector<Stored>& stored = {}, std::uint8_t startup_reason = 0, std::uint8_t target = 0) {
    g_startup_reason = startup_reason;
    g_mtc_target = target;
    SimAnswers({});
    rec::Clear();
    ProductionCode("1234567890");
    security_server_sources_set(&kSources);
    InUi([&] {
        // Once per phone: the data folder anew and the test objects; then
        // for each start the server's records as the case gives them.
        const bool made = CM_ComMgr_Record(rec::Object(kClient)) != nullptr;
        if (!made) {
            pmm_test_folder_anew();
            pmm_init();
        }
        for (const auto& [group, record] : {std::pair<std::uint8_t, std::uint16_t>{SEC_PMM_CODE, 0},
                                            {SEC_PMM_KNOWN_SIMS, 0}, {SEC_PMM_SETTINGS, 0}, {SEC_PMM_SETTINGS, 1},
                                            {SEC_PMM_WRONG_CODES, 0}})
            pmm_record_delete(group, record);
        for (const Stored& s : stored) {
            Bytes b = s.bytes;
            ASSERT_EQ(pmm_record_write(s.group, s.record, b.data(), static_cast<std::int32_t>(b.size())), PMM_OK);
        }
        if (!made) Objects();
        ASSERT_NE(security_server_create(ZN_OBJ_SECURITY_SERV), nullptr);
        CM_ComMgr_UpdateSubscriptions();
    });
    Settle();
    rec::Clear();
}

// In the UI task, once per phone: the test objects registered and routed.
void Objects() {
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    for (std::uint16_t o : {kClientObject, kOtherObject, kSimObject, kFactoryObject, ZN_OBJ_SECURITY_SERV})
        routes[o] = here;
    rec::UseRoutes();
    rec::SetHooks(SimHook, nullptr);
    ASSERT_NE(rec::Register(kClient, kClientObject, 0), 0);
    ASSERT_NE(rec::Register(kOther, kOtherObject, 0), 0);
    ASSERT_NE(rec::Register(kSim, kSimObject, SEC_SIM_RESOURCE), 0);
    ASSERT_NE(rec::Register(kFactory, kFactoryObject, SEC_FACTORY_RESOURCE), 0);
    static const std::uint16_t events[] = {0};
    static const std::uint16_t indications[] = {0xFFFF, 0x0810, 0};
    static const std::uint16_t* lists[] = {events, indications, nullptr};
    CM_ComMgr_SetSubscriptions(rec::Object(kClient), lists);
}

void End() {
    InUi([] { security_server_delete(); });
    security_server_sources_set(nullptr);
}

// In the UI task.
SecurityServer* Server() { return security_server_instance(); }
// A copy of the server's fields, taken in the UI task.
SecurityServer Snap() {
    SecurityServer copy{};
    InUi([&] {
        if (SecurityServer* s = Server()) copy = *s;
    });
    return copy;
}

// What reached a slot since the last look, by key.
std::vector<Bytes> Take(int slot, std::uint16_t key) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.key == key) out.push_back(m.payload);
    return out;
}
std::vector<Bytes> Answers(int slot = kClient) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if ((m.key >> 8) == ZN_SECURITY && m.payload.size() >= 2 && m.payload[1] != SEC_EVENT_IND) out.push_back(m.payload);
    return out;
}
std::vector<Bytes> Events() { return Take(kClient, ZN_SECURITY << 8 | SEC_EVENT_IND); }
std::vector<Bytes> SimRequests() {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(kSim)) out.push_back(m.payload);
    return out;
}

void Send(int slot, const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(slot), ZN_SECURITY, ZN_OBJ_SECURITY_SERV, b); });
    Settle();
}
void SimIndicate(const Bytes& b) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        std::memcpy(m, b.data(), b.size());
        CM_ComMgr_SendInd(rec::Object(kSim), m);
    });
    Settle();
}

Bytes Code(const std::string& code) {
    Bytes b(SEC_CODE_FIELD, 0);
    std::memcpy(b.data(), code.data(), std::min(code.size(), b.size()));
    return b;
}
Bytes Verify(std::uint8_t tid, std::uint8_t type, const std::string& code, const std::string& next = "") {
    Bytes b = {tid, SEC_CODE_VERIFY_REQ, type};
    for (const Bytes& c : {Code(code), Code(next)}) b.insert(b.end(), c.begin(), c.end());
    return b;
}
Bytes Change(std::uint8_t tid, std::uint8_t type, const std::string& old_code, const std::string& next) {
    Bytes b = Verify(tid, type, old_code, next);
    b[1] = SEC_CODE_CHANGE_REQ;
    return b;
}
Bytes State(std::uint8_t tid, std::uint8_t type, std::uint8_t op, const std::string& code = "") {
    Bytes b = {tid, SEC_CODE_STATE_REQ, type, op};
    const Bytes c = Code(code);
    b.insert(b.end(), c.begin(), c.end());
    return b;
}
Bytes Resp(std::uint8_t tid, std::uint8_t id, std::uint8_t value = 0) { return {tid, id, value, 0}; }
Bytes Ev(std::uint8_t kind, std::uint8_t type, std::uint8_t state, std::uint8_t v5, std::uint8_t v6) {
    return {0, SEC_EVENT_IND, kind, type, state, v5, v6, 0};
}
Bytes StateInfo(std::uint8_t tid) {
    Send(kClient, {tid, SEC_STATE_REQ, 0, 0});
    const auto a = Answers();
    rec::Clear();
    return a.size() == 1 ? a[0] : Bytes{};
}

std::uint8_t Stored1(std::uint8_t group, std::uint16_t record) {
    std::uint8_t v = 0xEE;
    InUi([&] { pmm_record_read(group, record, 0, 1, &v); });
    return v;
}
Bytes StoredBytes(std::uint8_t group, std::uint16_t record, std::size_t n) {
    Bytes b(n, 0xEE);
    InUi([&] { pmm_record_read(group, record, 0, static_cast<std::int32_t>(n), b.data()); });
    return b;
}
std::uint32_t TimerLeft() {
    std::uint32_t left = 0;
    InUi([&] { left = CM_Timer_Remaining(Server()->timer); });
    return left;
}
// The waiting period runs out (the phone's clock is not run for 300 s).
void Expire() {
    InUi([] {
        CM_Timer_Stop(Server()->timer);
        ooc_send1(Server(), CM_TIMER_EXPIRY, Server()->timer);
    });
    Settle();
}

constexpr const char* kDefault = "40716";

// ---- The wrong-entry count and the waiting period ----

// Four wrong codes give 6 each, the fifth 8 and the period; during it the
// right code is refused with 8 (and starts it again) and the production
// code is accepted; after its expiry the count is 0 and the right code
// is accepted.
void WrongCodes() {
    Phone();
    for (std::uint8_t i = 1; i <= 4; ++i) {
        Send(kClient, Verify(i, SEC_CODE_SECURITY, "11111"));
        EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(i, SEC_CODE_VERIFY_ERROR_RESP, 6)})) << int(i);
        EXPECT_EQ(Stored1(SEC_PMM_WRONG_CODES, 0), i);
        EXPECT_EQ(Snap().lockout, 0);
        rec::Clear();
    }
    Send(kClient, Verify(5, SEC_CODE_POWER_ON, "11111"));
    EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(5, SEC_CODE_VERIFY_ERROR_RESP, 8)}));
    EXPECT_EQ(Stored1(SEC_PMM_WRONG_CODES, 0), 5);
    EXPECT_EQ(Snap().lockout, 1);
    EXPECT_GT(TimerLeft(), SEC_LOCKOUT_TICKS - 200u);
    EXPECT_LE(TimerLeft(), SEC_LOCKOUT_TICKS);
    EXPECT_TRUE(Events().empty()) << "a refusal sends no event";
    rec::Clear();
    Send(kClient, Verify(6, SEC_CODE_SECURITY, kDefault));
    EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(6, SEC_CODE_VERIFY_ERROR_RESP, 8)})) << "the right code, blocked";
    rec::Clear();
    Send(kClient, Verify(7, SEC_CODE_SECURITY, "1234567890"));
    EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(7, SEC_CODE_VERIFY_DONE_RESP)})) << "the production code";
    EXPECT_EQ(Stored1(SEC_PMM_WRONG_CODES, 0), 0);
    rec::Clear();
    // Wrong again up to five: the period again; its end clears the count.
    for (std::uint8_t i = 0; i < 5; ++i) Send(kClient, Verify(8, SEC_CODE_SECURITY, "22222"));
    EXPECT_EQ(Snap().lockout, 1);
    Expire();
    EXPECT_EQ(Snap().lockout, 0);
    EXPECT_EQ(Stored1(SEC_PMM_WRONG_CODES, 0), 0);
    rec::Clear();
    Send(kClient, Verify(9, SEC_CODE_SECURITY, kDefault));
    EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(9, SEC_CODE_VERIFY_DONE_RESP)}));
    End();
}
TEST(SecurityServer, WrongCodesCountUpToTheWaitingPeriod) { dialog_test::Run(WrongCodes); }

// A start with the stored count at 5 is in the waiting period from its
// construction; at 4 it is not.
void StartLocked() {
    for (const std::uint8_t count : {4, 5}) {
        Phone({{SEC_PMM_WRONG_CODES, 0, {count}}});
        EXPECT_EQ(Snap().lockout, count == 5 ? 1 : 0) << int(count);
        Send(kClient, Verify(1, SEC_CODE_SECURITY, kDefault));
        EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(1, count == 5 ? SEC_CODE_VERIFY_ERROR_RESP
                                                                  : SEC_CODE_VERIFY_DONE_RESP,
                                                       count == 5 ? 8 : 0)}))
            << int(count);
        if (count == 5) EXPECT_GT(TimerLeft(), 0u);
        End();
    }
}
TEST(SecurityServer, AStoredCountOfFiveLocksFromTheStart) { dialog_test::Run(StartLocked); }

// The state request's and the change's security code checks count towards
// the waiting period as the verification's do.
void EveryPathCounts() {
    const struct {
        const char* what;
        Bytes wrong;
        std::uint8_t answer;
        std::uint8_t cause;  // of the first four; the fifth gives its own
        std::uint8_t fifth;
    } cases[] = {
        {"level", State(1, SEC_CODE_SECURITY, 2, "99999"), SEC_CODE_STATE_ERROR_RESP, 6, 8},
        {"power-on lock", State(1, SEC_CODE_POWER_ON, 1, "99999"), SEC_CODE_STATE_ERROR_RESP, 6, 8},
        {"change", Change(1, SEC_CODE_SECURITY, "99999", "55555"), SEC_CODE_CHANGE_ERROR_RESP, 7, 7},
    };
    for (const auto& c : cases) {
        Phone();
        for (int i = 1; i <= 5; ++i) {
            Send(kClient, c.wrong);
            EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(1, c.answer, i == 5 ? c.fifth : c.cause)})) << c.what << i;
            EXPECT_EQ(Stored1(SEC_PMM_WRONG_CODES, 0), i) << c.what;
            rec::Clear();
        }
        EXPECT_EQ(Snap().lockout, 1) << c.what;
        Send(kClient, Verify(2, SEC_CODE_SECURITY, kDefault));
        EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(2, SEC_CODE_VERIFY_ERROR_RESP, 8)})) << c.what;
        End();
    }
}
TEST(SecurityServer, EveryPathOfTheSecurityCodeCountsTowardsTheLockOut) { dialog_test::Run(EveryPathCounts); }

// The production check is asked only with ten digits: "??????????" maps to
// an unset code field (0xFF bytes) and is refused.
void UnsetProductionCode() {
    Phone();
    ProductionCode(nullptr);
    for (const char* code : {"??????????", ":?:?:?:?:?"}) {
        Send(kClient, Verify(1, SEC_CODE_SECURITY, code));
        EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(1, SEC_CODE_VERIFY_ERROR_RESP, 6)})) << code;
        rec::Clear();
    }
    ProductionCode("0987654321");
    Send(kClient, Verify(2, SEC_CODE_SECURITY, "0987654321"));
    EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(2, SEC_CODE_VERIFY_DONE_RESP)}));
    End();
}
TEST(SecurityServer, AnUnsetProductionCodeMatchesNothing) { dialog_test::Run(UnsetProductionCode); }

// ---- Code changes, levels, the power-on lock and the factory restore ----

void ChangesAndLevels() {
    Phone();
    const struct {
        Bytes request;
        Bytes answer;
    } cases[] = {
        {Change(1, SEC_CODE_SECURITY, kDefault, "1234"), Resp(1, SEC_CODE_CHANGE_ERROR_RESP, 7)},
        {Change(2, SEC_CODE_SECURITY, kDefault, "12345678901"), Resp(2, SEC_CODE_CHANGE_ERROR_RESP, 7)},
        {Change(3, SEC_CODE_SECURITY, kDefault, "1234567890"), Resp(3, SEC_CODE_CHANGE_DONE_RESP)},
        {Change(4, SEC_CODE_SECURITY, "1234567890", "12345"), Resp(4, SEC_CODE_CHANGE_DONE_RESP)},
        {Change(5, 3, "1234", "5678"), Resp(5, SEC_CODE_CHANGE_ERROR_RESP, 7)},
        {State(6, SEC_CODE_SECURITY, 1, "12345"), Resp(6, SEC_CODE_STATE_ERROR_RESP, 7)},
        {State(7, SEC_CODE_SECURITY, 4), Resp(7, SEC_CODE_STATE_DONE_RESP, 0)},
        {State(8, SEC_CODE_POWER_ON, 4), Resp(8, SEC_CODE_STATE_DONE_RESP, 0)},
        {State(9, 11, 4), Resp(9, SEC_CODE_STATE_ERROR_RESP, 7)},
        {State(10, SEC_CODE_PUK, 4), Resp(10, SEC_CODE_STATE_ERROR_RESP, 7)},
        {Verify(11, 0, "1234"), Resp(11, SEC_CODE_VERIFY_ERROR_RESP, 7)},
        {Verify(12, 9, "1234"), Resp(12, SEC_CODE_VERIFY_ERROR_RESP, 7)},
    };
    for (const auto& c : cases) {
        Send(kClient, c.request);
        EXPECT_EQ(Answers(), (std::vector<Bytes>{c.answer})) << int(c.request[0]);
        EXPECT_TRUE(SimRequests().empty()) << int(c.request[0]);
        rec::Clear();
    }
    Bytes stored = StoredBytes(SEC_PMM_CODE, 0, SEC_STORED_CODE);
    EXPECT_EQ(stored, (Bytes{'1', '2', '3', '4', '5', 0, 0, 0, 0, 0}));

    // Levels 0 and 2, and the power-on lock, with their events.
    const struct {
        Bytes request;
        std::uint8_t value;
        Bytes event;
        std::uint8_t group_record;
    } settings[] = {
        {State(20, SEC_CODE_SECURITY, 2, "12345"), 2, Ev(6, 1, 12, 99, 99), 0},
        {State(21, SEC_CODE_SECURITY, 3, "12345"), 3, Ev(6, 1, 12, 99, 99), 0},
        {State(22, SEC_CODE_SECURITY, 0, "12345"), 0, Ev(6, 1, 11, 99, 99), 0},
        {State(23, SEC_CODE_POWER_ON, 1, "12345"), 1, Ev(6, 6, 12, 99, 99), 1},
        {State(24, SEC_CODE_POWER_ON, 0, "12345"), 0, Ev(6, 6, 11, 99, 99), 1},
    };
    for (const auto& c : settings) {
        Send(kClient, c.request);
        EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(c.request[0], SEC_CODE_STATE_DONE_RESP, c.value)}));
        EXPECT_EQ(Events(), (std::vector<Bytes>{c.event})) << int(c.request[0]);
        EXPECT_EQ(Stored1(SEC_PMM_SETTINGS, c.group_record), c.value);
        rec::Clear();
    }
    Send(kClient, State(25, SEC_CODE_SECURITY, 2, "12345"));
    Send(kClient, State(26, SEC_CODE_POWER_ON, 1, "12345"));
    rec::Clear();

    // A factory restore of part changes nothing; of everything brings the
    // default code back and clears the settings and the known SIMs.
    const auto restore = [](std::uint8_t extent) {
        InUi([extent] {
            std::uint8_t* m = CM_KMFMes_Alloc(4);
            const std::uint8_t b[4] = {0, 0x01, extent, 0};
            std::memcpy(m, b, 4);
            CM_ComMgr_SendInd(rec::Object(kFactory), m);
        });
        Settle();
    };
    InUi([] {
        std::uint8_t list[40];
        std::memset(list, 0x31, sizeof list);
        pmm_record_write(SEC_PMM_KNOWN_SIMS, 0, list, 40);
    });
    restore(1);
    EXPECT_EQ(StoredBytes(SEC_PMM_CODE, 0, 5), (Bytes{'1', '2', '3', '4', '5'}));
    EXPECT_EQ(Stored1(SEC_PMM_SETTINGS, 0), 2);
    EXPECT_EQ(Stored1(SEC_PMM_SETTINGS, 1), 1);
    restore(0xFF);
    EXPECT_EQ(StoredBytes(SEC_PMM_CODE, 0, SEC_STORED_CODE), (Bytes{'4', '0', '7', '1', '6', 0, 0, 0, 0, 0}));
    EXPECT_EQ(Stored1(SEC_PMM_SETTINGS, 0), 0);
    EXPECT_EQ(Stored1(SEC_PMM_SETTINGS, 1), 0);
    EXPECT_EQ(StoredBytes(SEC_PMM_KNOWN_SIMS, 0, 40), Bytes(40, 0));
    EXPECT_TRUE(Answers().empty());
    End();
}
TEST(SecurityServer, CodeChangesLevelsAndTheFactoryRestore) { dialog_test::Run(ChangesAndLevels); }

// ---- Start-up ----

const Bytes kImsi = {8, 0x29, 0x43, 0x01, 0x00, 0x00, 0x00, 0x01, 0x10};  // count and eight bytes

// The SIM ready: the identity asked once, then its equality, then the check.
void SimReady(std::uint8_t equal) {
    Bytes imsi = {T, 0x1E, 0, 1};
    imsi.insert(imsi.end(), kImsi.begin(), kImsi.end());
    SimAnswers({{imsi}, {{0, 0x3C, 0, equal}}});
    SimIndicate({0, 0xEF, 0x0D, 0x01, 0, 0});
    const auto sim = SimRequests();
    ASSERT_EQ(sim.size(), 2u);
    EXPECT_EQ(sim[0], (Bytes{0, 0x1D, 0x2D, 0}));
    EXPECT_EQ(sim[1], (Bytes{0, 0x3B, 0xFA, 0}));
}

// Under level 2 a SIM not among the five known: card state 19 and the
// security code asked; accepted, the SIM leads the list and the oldest is
// gone. Under level 3 the same SIM gives 19 without a query; under 0 the
// equality status 42 accepts it.
void UnknownSim() {
    Bytes known;
    for (std::uint8_t i = 1; i <= 5; ++i) known.insert(known.end(), 8, i);
    const struct {
        std::uint8_t level;
        std::uint8_t equal;
        std::vector<Bytes> events;
        std::uint8_t state;  // the state query's byte 2 afterwards
        std::uint8_t detail;
    } cases[] = {
        {2, 0, {Ev(1, 1, 99, 0, 0)}, 1, 99},
        {3, 0, {Ev(5, 99, 99, 19, 3)}, 5, 19},
        {0, 42, {Ev(5, 99, 99, 18, 0)}, 5, 18},
        {0, 0, {Ev(5, 99, 99, 19, 0)}, 5, 19},
    };
    for (const auto& c : cases) {
        Phone({{SEC_PMM_SETTINGS, 0, {c.level}}, {SEC_PMM_KNOWN_SIMS, 0, known}});
        EXPECT_EQ(StateInfo(1), (Bytes{1, SEC_STATE_INFO_RESP, 7, 99, c.level, 0, 0, 0})) << "nothing required yet";
        SimReady(c.equal);
        EXPECT_EQ(Events(), c.events) << int(c.level);
        EXPECT_EQ(Snap().card_state, c.level == 0 && c.equal == 42 ? 18 : 19);
        rec::Clear();
        EXPECT_EQ(StateInfo(2), (Bytes{2, SEC_STATE_INFO_RESP, c.state, c.detail, c.level, 0, 0, 0}));
        if (c.level == 2) {
            Send(kClient, Verify(3, SEC_CODE_SECURITY, kDefault));
            EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(3, SEC_CODE_VERIFY_DONE_RESP)}));
            EXPECT_EQ(Events(), (std::vector<Bytes>{Ev(3, 1, 99, 99, 99), Ev(5, 99, 99, 19, 2)}));
            Bytes list(kImsi.begin() + 1, kImsi.end());
            list.insert(list.end(), known.begin(), known.begin() + 32);
            EXPECT_EQ(StoredBytes(SEC_PMM_KNOWN_SIMS, 0, 40), list);
        }
        // The SIM ready again after the start: 17, no second identity.
        rec::Clear();
        SimIndicate({0, 0xEF, 0x0D, 0x0B, 0, 0});
        if (Snap().started) EXPECT_EQ(Events(), (std::vector<Bytes>{Ev(2, 99, 17, 99, c.level)}));
        EXPECT_TRUE(SimRequests().empty());
        End();
    }
}
TEST(SecurityServer, AnUnknownSimByTheSecurityLevel) { dialog_test::Run(UnknownSim); }

// With the power-on lock on the power-on code is asked (the state query
// answers 6 meanwhile), but not on a start-up of reason 13, nor of reason
// 13 turned into 2 by the state control's target 2.
void PowerOnCode() {
    const struct {
        std::uint8_t reason, target;
        bool asked;
    } cases[] = {{0, 0, true}, {13, 0, false}, {13, 2, true}, {2, 2, true}};
    for (const auto& c : cases) {
        Phone({{SEC_PMM_SETTINGS, 1, {1}}}, c.reason, c.target);
        SimReady(42);
        const auto events = Events();
        rec::Clear();
        if (c.asked) {
            EXPECT_EQ(events, (std::vector<Bytes>{Ev(1, 6, 99, 0, 0)})) << int(c.reason);
            EXPECT_EQ(StateInfo(1), (Bytes{1, SEC_STATE_INFO_RESP, 6, 99, 0, 0, 0, 0}));
            Send(kClient, Verify(2, SEC_CODE_POWER_ON, kDefault));
            EXPECT_EQ(Events(), (std::vector<Bytes>{Ev(3, 1, 99, 99, 99), Ev(5, 99, 99, 18, 0)}));
        } else {
            EXPECT_EQ(events, (std::vector<Bytes>{Ev(5, 99, 99, 18, 0)})) << int(c.reason);
        }
        rec::Clear();
        EXPECT_EQ(StateInfo(3), (Bytes{3, SEC_STATE_INFO_RESP, 5, 18, 0, 0, 0, 0}));
        End();
    }
}
TEST(SecurityServer, ThePowerOnCodeByTheStartUpReason) { dialog_test::Run(PowerOnCode); }

// The SIM's indications: the required codes, the card states and the SIM
// state that query kind 30 reads.
void SimIndications() {
    Phone({{SEC_PMM_SETTINGS, 0, {2}}});
    EXPECT_EQ(StateInfo(1), (Bytes{1, SEC_STATE_INFO_RESP, 7, 99, 2, 0, 0, 0}));
    Send(kClient, {2, SEC_STATE_REQ, SEC_QUERY_SIM_STATE, 0});
    EXPECT_EQ(Answers(), (std::vector<Bytes>{{2, SEC_STATE_INFO_RESP, 99, 22, 2, 0, 0, 0}}));
    rec::Clear();
    const struct {
        Bytes indication;
        Bytes event;
        std::uint8_t state;  // byte 2 of the state answer afterwards
    } cases[] = {
        {{0, 0xEF, 0x01, 0x02}, Ev(1, 2, 99, 99, 2), 2},
        {{0, 0xEF, 0x05, 0x04}, Ev(1, 3, 99, 99, 2), 3},
        {{0, 0xEF, 0x97, 0x02}, Ev(1, 7, 99, 99, 2), 44},
        {{0, 0xEF, 0x97, 0x04}, Ev(1, 8, 99, 99, 2), 45},
        {{0, 0xEF, 0x05, 0x27, 5}, Ev(2, 99, 99, 99, 2), 45},
        {{0, 0xEF, 0x96, 0x97}, Ev(2, 99, 99, 99, 2), 45},
        {{0, 0xEF, 0x05, 0x27, 6, 2}, Ev(2, 99, 31, 99, 2), 31},
        {{0, 0xEF, 0x05, 0x05, 0, 3}, Ev(2, 99, 30, 99, 2), 30},
        {{0, 0xEF, 0x05, 0x07}, Ev(2, 99, 26, 99, 2), 26},
        {{0, 0xEF, 0x05, 0x06}, Ev(2, 99, 22, 99, 2), 22},
    };
    for (const auto& c : cases) {
        SimIndicate(c.indication);
        EXPECT_EQ(Events(), (std::vector<Bytes>{c.event})) << int(c.indication[2]) << "/" << int(c.indication[3]);
        rec::Clear();
        EXPECT_EQ(StateInfo(3)[2], c.state) << int(c.indication[2]) << "/" << int(c.indication[3]);
    }
    Send(kClient, {4, SEC_STATE_REQ, SEC_QUERY_SIM_STATE, 0});
    EXPECT_EQ(Answers(), (std::vector<Bytes>{{4, SEC_STATE_INFO_RESP, 99, 21, 2, 0, 0, 0}}));
    rec::Clear();
    // Too short, or of another service: nothing.
    SimIndicate({0, 0xEF, 0x01});
    SimIndicate({0, 0xEF, 0x44, 0x02});
    EXPECT_TRUE(Events().empty());
    End();
}
TEST(SecurityServer, TheSimIndicationsSetTheRequiredCodesAndStates) { dialog_test::Run(SimIndications); }

// ---- PIN operations through the SIM server ----

// Each request as the SIM server gets it, and the answer its status gives.
void PinOperations() {
    Phone();
    const auto sim_code = [](std::uint8_t tid, std::uint8_t id, std::uint8_t code_id, std::size_t length,
                             std::initializer_list<std::pair<std::size_t, const char*>> codes, std::uint8_t b4 = 0) {
        Bytes b(length, 0);
        b[0] = tid, b[1] = id, b[2] = code_id;
        if (id == 0x05) b[4] = b4;
        for (const auto& [at, code] : codes) std::memcpy(b.data() + at, code, std::strlen(code));
        return b;
    };
    std::uint8_t tid = 0;
    const struct {
        Bytes request;
        Bytes sim;     // the SIM's request (its tid counted from 0)
        Bytes answer;  // the SIM's answer, T its tid
        Bytes client;
        std::vector<Bytes> events;
    } cases[] = {
        {Verify(1, SEC_CODE_PIN, "1234"), sim_code(0, 0x01, 0x01, 13, {{4, "1234"}}), {T, 0x02, 0x01, 1},
         Resp(1, SEC_CODE_VERIFY_DONE_RESP), {Ev(3, 2, 99, 99, 99)}},
        {Verify(2, SEC_CODE_PIN, "1234"), sim_code(0, 0x01, 0x01, 13, {{4, "1234"}}), {T, 0x02, 0x01, 4},
         Resp(2, SEC_CODE_VERIFY_ERROR_RESP, 8), {Ev(4, 2, 3, 99, 99)}},
        {Verify(3, SEC_CODE_UPIN, "12345678"), sim_code(0, 0x01, 0x97, 13, {{4, "12345678"}}), {T, 0x02, 0x97, 4},
         Resp(3, SEC_CODE_VERIFY_ERROR_RESP, 8), {Ev(4, 7, 45, 99, 99)}},
        {Verify(4, SEC_CODE_PIN2, "1234"), sim_code(0, 0x01, 0x02, 13, {{4, "1234"}}), {T, 0x02, 0x02, 13},
         Resp(4, SEC_CODE_VERIFY_ERROR_RESP, 6), {Ev(4, 4, 99, 99, 99)}},
        {Verify(5, SEC_CODE_PIN, "1234"), sim_code(0, 0x01, 0x01, 13, {{4, "1234"}}), {T, 0x02, 0x01, 16},
         Resp(5, SEC_CODE_VERIFY_ERROR_RESP, 24), {Ev(4, 2, 99, 99, 99)}},
        {Verify(6, SEC_CODE_PUK, "12345678", "4321"),
         sim_code(0, 0x07, 0x01, 22, {{4, "12345678"}, {13, "4321"}}), {T, 0x08, 0x01, 1},
         Resp(6, SEC_CODE_VERIFY_DONE_RESP), {Ev(3, 3, 99, 99, 99)}},
        {Verify(7, SEC_CODE_PUK2, "12345678", "4321"),
         sim_code(0, 0x07, 0x02, 22, {{4, "12345678"}, {13, "4321"}}), {T, 0x08, 0x02, 21},
         Resp(7, SEC_CODE_VERIFY_ERROR_RESP, 6), {Ev(4, 5, 99, 99, 99)}},
        {Change(8, SEC_CODE_PIN, "1234", "4321"), sim_code(0, 0x03, 0x01, 22, {{4, "1234"}, {13, "4321"}}),
         {T, 0x04, 0x01, 14}, Resp(8, SEC_CODE_CHANGE_ERROR_RESP, 9), {}},
        {State(9, SEC_CODE_PIN, 1, "1234"), sim_code(0, 0x05, 0x01, 14, {{5, "1234"}}, 1), {T, 0x06, 0x01, 18},
         Resp(9, SEC_CODE_STATE_DONE_RESP, 1), {Ev(6, 2, 12, 99, 99)}},
        {State(10, SEC_CODE_USE_UPIN, 1, "1234"), sim_code(0, 0x05, 0x9A, 14, {{5, "1234"}}, 1), {T, 0x06, 0x9A, 1},
         Resp(10, SEC_CODE_STATE_DONE_RESP, 42), {Ev(6, 7, 32, 99, 99)}},
        {State(11, SEC_CODE_PIN2, 4), sim_code(0, 0x09, 0x02, 4, {}), {T, 0x0A, 0x02, 34},
         Resp(11, SEC_CODE_STATE_ERROR_RESP, 5), {}},
        {State(12, SEC_CODE_PIN, 4), sim_code(0, 0x09, 0x01, 4, {}), {T, 0x0A, 0x01, 2},
         Resp(12, SEC_CODE_STATE_DONE_RESP, 1), {}},
    };
    for (const auto& c : cases) {
        SimAnswers({{c.answer}});
        Send(kClient, c.request);
        Bytes sim = c.sim;
        sim[0] = tid++;
        EXPECT_EQ(SimRequests(), (std::vector<Bytes>{sim})) << int(c.request[0]);
        EXPECT_EQ(Answers(), (std::vector<Bytes>{c.client})) << int(c.request[0]);
        EXPECT_EQ(Events(), c.events) << int(c.request[0]);
        rec::Clear();
    }
    EXPECT_EQ(Snap().pending_count, 0);
    // The code in use is known now: its query asks the SIM no more.
    Send(kClient, State(13, SEC_CODE_PIN, 0x28));
    EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(13, SEC_CODE_STATE_DONE_RESP, 42)}));
    EXPECT_TRUE(SimRequests().empty());
    End();
}
TEST(SecurityServer, PinOperationsGoToTheSimServer) { dialog_test::Run(PinOperations); }

// The code-in-use query asks the SIM only while the code is not known.
void CodeInUse() {
    Phone();
    SimAnswers({{{T, 0x0A, 0x9B, 1}}});
    Send(kClient, State(1, SEC_CODE_PIN, 0x28));
    EXPECT_EQ(SimRequests(), (std::vector<Bytes>{{0, 0x09, 0x9B, 0}}));
    EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(1, SEC_CODE_STATE_DONE_RESP, 41)}));
    rec::Clear();
    Send(kClient, State(2, SEC_CODE_PIN, 0x28));
    EXPECT_TRUE(SimRequests().empty());
    EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(2, SEC_CODE_STATE_DONE_RESP, 41)}));
    End();
}
TEST(SecurityServer, TheCodeInUseIsAskedOnlyWhileUnknown) { dialog_test::Run(CodeInUse); }

// Codes the SIM server's fields cannot hold are refused here with 7 and
// nothing is sent; a sixth pending request is refused 7; a SIM answer of
// no pending request, or of another kind, is dropped.
void OutsideTheFields() {
    Phone();
    const Bytes refused[] = {
        Verify(1, SEC_CODE_PIN, "123456789"),
        Verify(1, SEC_CODE_PUK, "12345678", "123456789"),
        Verify(1, SEC_CODE_PUK, "123456789", "1234"),
        Change(1, SEC_CODE_PIN2, "123456789", "1234"),
        State(1, SEC_CODE_PIN, 1, "1234567890"),
    };
    for (const Bytes& r : refused) {
        Send(kClient, r);
        const std::uint8_t id = r[1] == SEC_CODE_VERIFY_REQ   ? SEC_CODE_VERIFY_ERROR_RESP
                                : r[1] == SEC_CODE_CHANGE_REQ ? SEC_CODE_CHANGE_ERROR_RESP
                                                              : SEC_CODE_STATE_ERROR_RESP;
        EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(1, id, 7)}));
        EXPECT_TRUE(SimRequests().empty());
        EXPECT_TRUE(Events().empty());
        rec::Clear();
    }
    for (std::uint8_t i = 0; i < 5; ++i) Send(kClient, Verify(i, SEC_CODE_PIN, "12345678"));
    EXPECT_EQ(SimRequests().size(), 5u) << "eight digits fit";
    EXPECT_TRUE(Answers().empty());
    rec::Clear();
    Send(kClient, Verify(5, SEC_CODE_PIN, "1234"));
    EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(5, SEC_CODE_VERIFY_ERROR_RESP, 7)}));
    EXPECT_TRUE(SimRequests().empty());
    rec::Clear();
    // Answers: unknown tid 9, the wrong kind for tid 1, then tid 3's.
    InUi([] {
        for (const Bytes& a : {Bytes{9, 0x02, 0x01, 1}, Bytes{1, 0x08, 0x01, 1}, Bytes{3, 0x02, 0x01, 1}, Bytes{2, 0x02}})
            rec::SendFrom(rec::Object(kSim), SEC_SIM_RESOURCE, ZN_OBJ_SECURITY_SERV, a);
    });
    Settle();
    EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(3, SEC_CODE_VERIFY_DONE_RESP)}));
    EXPECT_EQ(Snap().pending_count, 4);
    End();
}
TEST(SecurityServer, CodesOutsideTheSimFieldsAndUnknownAnswers) { dialog_test::Run(OutsideTheFields); }

// ---- The code query ----

// A query is answered done only when its own code is accepted (a PIN
// query not by the security code, but by the PUK); a cancel ends it with
// its cause.
void QueryAnswers() {
    Phone();
    Send(kOther, {1, SEC_CODE_GET_REQ, SEC_CODE_PIN, 0});
    EXPECT_EQ(Events(), (std::vector<Bytes>{Ev(1, 2, 33, 0, 0)}));
    rec::Clear();
    Send(kClient, Verify(2, SEC_CODE_SECURITY, kDefault));
    EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(2, SEC_CODE_VERIFY_DONE_RESP)}));
    EXPECT_TRUE(Answers(kOther).empty()) << "a PIN query, not answered by the security code";
    rec::Clear();
    SimAnswers({{{T, 0x08, 0x01, 1}}});
    Send(kClient, Verify(3, SEC_CODE_PUK, "12345678", "1234"));
    EXPECT_EQ(Answers(kOther), (std::vector<Bytes>{Resp(1, SEC_CODE_GET_DONE_RESP)}));
    EXPECT_EQ(Snap().query_requester, nullptr);
    rec::Clear();

    // Cancelled with cause 21; types outside 1 to 7 refused.
    Send(kOther, {4, SEC_CODE_GET_REQ, SEC_CODE_SECURITY, 0});
    rec::Clear();
    Send(kClient, {5, SEC_CODE_GET_CANCEL_REQ, SEC_CODE_SECURITY, 21});
    EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(5, SEC_CODE_GET_CANCEL_DONE_RESP)}));
    EXPECT_EQ(Events(), (std::vector<Bytes>{Ev(2, 1, 99, 99, 99)}));
    EXPECT_EQ(Answers(kOther), (std::vector<Bytes>{Resp(4, SEC_CODE_GET_ERROR_RESP, 21)}));
    rec::Clear();
    for (const std::uint8_t type : {0, 8}) {
        Send(kClient, {6, SEC_CODE_GET_REQ, type, 0});
        Send(kClient, {7, SEC_CODE_GET_CANCEL_REQ, type, 0});
        EXPECT_EQ(Answers(), (std::vector<Bytes>{Resp(6, SEC_CODE_GET_ERROR_RESP, 7),
                                                 Resp(7, SEC_CODE_GET_CANCEL_ERROR_RESP, 7)}));
        rec::Clear();
    }
    End();
}
TEST(SecurityServer, AQueryIsAnsweredByItsOwnCode) { dialog_test::Run(QueryAnswers); }

// A query replaced by another requester's is answered 7; one its own
// requester repeats is replaced without an answer.
void QueryReplaced() {
    Phone();
    Send(kOther, {1, SEC_CODE_GET_REQ, SEC_CODE_SECURITY, 0});
    Send(kOther, {2, SEC_CODE_GET_REQ, SEC_CODE_SECURITY, 0});
    EXPECT_TRUE(Answers(kOther).empty()) << "repeated by its own requester";
    Send(kClient, {3, SEC_CODE_GET_REQ, SEC_CODE_POWER_ON, 0});
    EXPECT_EQ(Answers(kOther), (std::vector<Bytes>{Resp(2, SEC_CODE_GET_ERROR_RESP, 7)}));
    rec::Clear();
    Send(kOther, Verify(4, SEC_CODE_SECURITY, kDefault));
    EXPECT_EQ(Answers(kClient), (std::vector<Bytes>{Resp(3, SEC_CODE_GET_DONE_RESP)}));
    EXPECT_EQ(Answers(kOther), (std::vector<Bytes>{Resp(4, SEC_CODE_VERIFY_DONE_RESP)}));
    End();
}
TEST(SecurityServer, AReplacedQueryIsToldSo) { dialog_test::Run(QueryReplaced); }

// A PIN2 query asks the SIM for the PIN2 state first: 0x22 turns it into a
// PUK2 query, 0x23 ends it with 8, another status asks for the PIN2.
void Pin2Query() {
    Phone();
    const struct {
        std::uint8_t status;
        std::vector<Bytes> events;
        std::vector<Bytes> answers;
    } cases[] = {
        {0x22, {Ev(1, 5, 33, 99, 99)}, {}},
        {0x23, {Ev(2, 5, 8, 99, 99)}, {Resp(1, SEC_CODE_GET_ERROR_RESP, 8)}},
        {0x07, {Ev(2, 5, 26, 99, 99)}, {Resp(1, SEC_CODE_GET_ERROR_RESP, 26)}},
        {0x24, {Ev(2, 5, 21, 99, 99)}, {Resp(1, SEC_CODE_GET_ERROR_RESP, 21)}},
        {0x02, {Ev(1, 4, 33, 99, 99)}, {}},
    };
    std::uint8_t tid = 0;
    for (const auto& c : cases) {
        SimAnswers({{{T, 0x0A, 0x02, c.status}}});
        Send(kClient, {1, SEC_CODE_GET_REQ, SEC_CODE_PIN2, 0});
        EXPECT_EQ(SimRequests(), (std::vector<Bytes>{{tid++, 0x09, 0x02, 0}}));
        EXPECT_EQ(Events(), c.events) << int(c.status);
        EXPECT_EQ(Answers(), c.answers) << int(c.status);
        rec::Clear();
    }
    // The PUK2 query goes on until the PUK2 unblocks.
    SimAnswers({{{T, 0x0A, 0x02, 0x22}}, {{T, 0x08, 0x02, 1}}});
    Send(kOther, {2, SEC_CODE_GET_REQ, SEC_CODE_PIN2, 0});
    Send(kClient, Verify(3, SEC_CODE_PUK2, "12345678", "1234"));
    EXPECT_EQ(Answers(kOther), (std::vector<Bytes>{Resp(2, SEC_CODE_GET_DONE_RESP)}));
    End();
}
TEST(SecurityServer, APin2QueryFollowsThePin2State) { dialog_test::Run(Pin2Query); }

// The common message and unknown keys.
void CommonAndUnknown() {
    Phone();
    Send(kClient, {1, SEC_COMMON_MESSAGE, 0x01, 0});
    EXPECT_TRUE(Answers().empty());
    Send(kClient, {2, SEC_COMMON_MESSAGE, 0x02, 0});
    Send(kClient, {3, SEC_COMMON_MESSAGE, 0x07, 0});
    Send(kClient, {4, 0x13, 0, 0});
    const auto a = Answers();
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(a[0].size(), 137u);
    EXPECT_EQ(Bytes(a[0].begin(), a[0].begin() + 10), (Bytes{2, 0xF0, 0x03, 0, 1, 0, 1, 1, 1, a[0][9]}));
    EXPECT_EQ(a[0][10 + a[0][9]], 0) << "the identification text is terminated";
    EXPECT_EQ(a[1], (Bytes{3, 0xF0, 0x01, 0xF0, 0, 0x07, 0, 0}));
    EXPECT_EQ(a[2], (Bytes{4, 0xF0, 0x01, 0x13, 0, 0, 0, 0}));
    rec::Clear();
    // Requests shorter than their messages are dropped.
    Send(kClient, {5, SEC_CODE_VERIFY_REQ, 1, '4', '0', '7', '1', '6', 0});
    Send(kClient, {6, SEC_STATE_REQ, 0});
    EXPECT_TRUE(Answers().empty());
    End();
}
TEST(SecurityServer, TheCommonMessageAndUnknownKeys) { dialog_test::Run(CommonAndUnknown); }

// ---- Traces ----

std::mutex g_trace_lock;
std::vector<std::string> g_traces;
void TraceHook(const char* text, std::uint8_t) {
    if (!text || std::strncmp(text, "Security", 8) != 0) return;
    std::lock_guard<std::mutex> lock(g_trace_lock);
    g_traces.emplace_back(text);
}
std::vector<std::string> Traces() {
    std::lock_guard<std::mutex> lock(g_trace_lock);
    return std::exchange(g_traces, {});
}
bool Has(const std::vector<std::string>& lines, const std::vector<std::string>& run) {
    return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

// The start's values, every message's name, id and first data bytes, the
// identity and the start-up's end; never a code's digits.
void TracesAtTheirPlaces() {
    hw_vexo_trace_init();
    hw_vexo_trace_control_set(1);
    hw_vexo_puts_hook_set(TraceHook);
    Traces();
    Phone({{SEC_PMM_WRONG_CODES, 0, {5}}}, 7, 2);
    auto lines = Traces();
    EXPECT_TRUE(Has(lines, {"Security boot trace: startup_reason", "Security trace: Data[0] = 7",
                            "Security boot trace: mtc_target_state", "Security trace: Data[0] = 2",
                            "Security boot trace: mtc_current_state", "Security trace: Data[0] = 3"}));
    EXPECT_TRUE(Has(lines, {"Security: Sec code timer started at startup"}));
    SimReady(42);
    lines = Traces();
    EXPECT_TRUE(Has(lines, {"Security trace: SIM_IMSI_RESP", "Security trace: KMF->Message_id = 30",
                            "Security trace: KMF->data[0] = 0", "Security trace: KMF->data[1] = 1",
                            "Security trace: KMF->data[2] = 8", "Security trace: KMF->data[3] = 41",
                            "Security trace: IMSI", "Security trace: Data[0] = 41"}));
    EXPECT_TRUE(Has(lines, {"Security trace: imsi equal status", "Security trace: Data[0] = 42",
                            "Security trace: imsi find status", "Security trace: Data[0] = 0",
                            "Security trace: security level", "Security trace: Data[0] = 0",
                            "Security trace: startup_reason", "Security trace: Data[0] = 7"}));
    EXPECT_TRUE(Has(lines, {"Security trace: server startup OK"}));
    Send(kClient, Verify(1, SEC_CODE_SECURITY, "1234567890"));
    Send(kClient, State(2, SEC_CODE_SECURITY, 4));
    Send(kClient, {3, 0x13, 7, 8});
    lines = Traces();
    EXPECT_TRUE(Has(lines, {"Security trace: SEC_CODE_VERIFY_REQ", "Security trace: KMF->Message_id = 7",
                            "Security trace: KMF->data[0] = 1", "Security trace: SEC_CODE_STATE_REQ"}));
    EXPECT_TRUE(Has(lines, {"Security trace: SEC_CODE_STATE_REQ", "Security trace: KMF->Message_id = 1",
                            "Security trace: KMF->data[0] = 1", "Security trace: KMF->data[1] = 4"}));
    EXPECT_TRUE(Has(lines, {"Security trace: UNRECOGNIZED_MESSAGE", "Security trace: KMF->Message_id = 19",
                            "Security trace: KMF->data[0] = 7", "Security trace: KMF->data[1] = 8"}));
    for (const std::string& l : lines) {
        EXPECT_EQ(l.find("1234567890"), std::string::npos) << l;
        EXPECT_EQ(l.find("= 49"), std::string::npos) << "a code digit: " << l;
    }
    hw_vexo_puts_hook_set(nullptr);
    hw_vexo_trace_control_set(0);
    End();
}
TEST(SecurityServer, TracesAtTheirPlaces) { dialog_test::Run(TracesAtTheirPlaces); }

}  // namespace
