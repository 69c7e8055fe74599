// The GSM call server on a kernel of the test's own, in a process of its
// own, against the simulated call network: a task in UI_TASK's place hosts
// the server (object 0x46, resource 0x01), a test client that sends CALL
// requests and records every reply and indication, the tests'
// phonebook (resource 3) and small servers of the test's own in the places
// of the SIM server (resource 9: fixed-dialling state, emergency codes and
// its status indication), the security server (resource 8) and the
// terminal state server (resource 7). The runtime's remote-call task runs
// the network's function keys, which a host thread presses through their
// ports; every wait is for an event, bounded.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pb_test_responder.h"
#include "call_msg.h"
#include "call_server_phone_support.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "gsm_call_server.h"
#include "kavo_cs_call.h"
#include "kavo_ports.h"
#include "kavo_rpc.h"
#include "kavo_start.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "simulation_ext_if.h"
#include "tasks.h"
#include "zn.h"

namespace gsm_call_server_phone_test {

namespace {

constexpr os_task_id kUi = 28;
constexpr std::uint16_t kCallServerObject = 0x46;
constexpr std::uint16_t kClientObject = 0x50;
constexpr std::uint16_t kTerminalObject = 0x51;
constexpr std::uint16_t kSecurityObject = 0x52;
constexpr std::uint16_t kSimObject = 0x32;
constexpr std::uint16_t kNetworkObject = 0x53;
using csp::Bytes;
using csp::Create;
using csp::Find;
using csp::Got;
using csp::Keys;
using csp::kWaitMs;
using csp::Msg;
using csp::NumberOf;
using csp::Until;

std::mutex g_lock;

// ---- What the SIM server was asked ----

std::vector<Bytes> g_sim_requests;
std::uint8_t g_fdn_state = 0x2F;  // the answer to the fixed-dialling state query: 0x2E on

std::vector<Got> Client() { return csp::Kept(); }

// ---- Objects of the UI task ----

struct TestObj {
    ConnLayer cl;
};

Bytes PayloadOf(const std::uint8_t* p) { return Bytes(p, p + kmf_payload_available(p)); }

OocWord ServerIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* self = static_cast<TestObj*>(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    void* sender = ooc_as<void>(a1);
    const Bytes got = PayloadOf(p);
    CM_KMFMes_Free(p);
    Bytes answer;
    switch (self->cl.object) {
    case kSimObject:
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_sim_requests.push_back(got);
        }
        if (got.size() >= 2 && got[1] == 0x58) answer = {got[0], 0x59, 9, g_fdn_state};
        if (got.size() >= 3 && got[1] == 0x2F) {  // CPHS information: both lines' profiles may be read
            answer = {got[0], 0x30, 0x3F, 1};
            answer.resize(16, 0);
            answer[15] = 3;
        }
        if (got.size() >= 5 && got[1] == 0x31) {  // customer service profile: line 1 hides the caller
            answer = {got[0], 0x32, 0x3B, 1};
            answer.resize(40, 0);
            answer[39] = got[4] == 0 ? 0x00 : 0x20;
        }
        if (got.size() >= 2 && got[1] == 0x3D) {
            answer = {got[0], 0x3E, 0xFA, 1};
            answer.resize(4 + 40, 0);
            std::memcpy(answer.data() + 4, "118", 3);
        }
        break;
    case kSecurityObject:
        if (got.size() >= 2 && got[1] == 0x11) answer = {got[0], 0x10, 0, 0, 0, 0, 0};
        break;
    case kTerminalObject:
        if (got.size() >= 2 && got[1] == 0x07) answer = {got[0], 0x1C, GSM_CALL_TERMINAL_OK, 0};
        break;
    default: break;
    }
    if (!answer.empty() && sender) ConnLayer_SendResponse(sender, o, Msg(answer));
    return 0;
}

const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, csp::ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(TestObj), "TestClient"};
const OocEvent kServerEvents[] = {{CL_MESSAGE_IN, ServerIn}, {0, nullptr}};
const OocClass kServerClass = {&kServerClass, &ConnLayer_Class, kServerEvents, 1, sizeof(TestObj), "TestServer"};

TestObj g_client_obj, g_sim, g_security, g_terminal, g_network;

const std::uint16_t kCallIndications[] = {0xFFFF, 0x0102, 0x0103, 0x0104, 0x0105, 0x0107, 0x0109, 0x010A, 0x010B, 0x0154,
                                          0x010C, 0x0111, 0x0112, 0x0113, 0x0123, 0x0153, 0x0159, 0x015E, 0};
const std::uint16_t* const kClientSubscriptions[] = {kCallIndications, nullptr};

void Make(TestObj* o, const OocClass* cls, std::uint16_t object, std::uint8_t resource) {
    o->cl = ConnLayer{cls, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_NE(CM_ComMgr_Register(o, object, resource), 0);
    CM_ComMgr_SetReady(o);
}

// ---- UI_TASK's place ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_UI", 8, 0, 17};

constexpr os_timer_id kShortTimer = 2, kMediumTimer = 3;
const CM_TimerPair kTimerPairs[] = {{kShortTimer, CM_TIMER_KIND_SHORT}, {kMediumTimer, CM_TIMER_KIND_SHORT}};
const CM_TaskLoopConfig kLoop = {&kInstance, kTimerPairs, 2, nullptr, csp::UiSimpleEvent, nullptr};

void PcSide();

std::string g_folder;  // the permanent memory's folder of the run

void UiTask() {
    csp::UiPlaceStart(g_folder, kUi,
                      {kCallServerObject, kClientObject, kTerminalObject, kSecurityObject, kSimObject, kNetworkObject,
                       PHONEBOOK_SERVER_OBJECT});
    CM_TaskLoop_Init(kLoop);
    Make(&g_client_obj, &kClientClass, kClientObject, 0x60);
    CM_ComMgr_SetSubscriptions(&g_client_obj, kClientSubscriptions);
    Make(&g_sim, &kServerClass, kSimObject, 9);
    Make(&g_security, &kServerClass, kSecurityObject, 8);
    Make(&g_terminal, &kServerClass, kTerminalObject, 7);
    Make(&g_network, &kServerClass, kNetworkObject, 0x0A);
    ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
    GSMCallServer* server = gsm_call_server_create(kCallServerObject);
    ASSERT_NE(server, nullptr);
    ooc_send0(server, CL_START);
    std::thread(PcSide).detach();
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

// ---- The PC side ----

using csp::InUi;
using csp::Press;

// A CALL request of the client, and the reply of `key` to one.
void Send(const Bytes& b) { csp::Send(&g_client_obj, b); }
Bytes Ask(const Bytes& request, std::uint16_t key) { return csp::Ask(&g_client_obj, request, key); }

Bytes Ucs2Be(const std::string& text) {
    Bytes b;
    for (char c : text) b.push_back(0), b.push_back(static_cast<std::uint8_t>(c));
    return b;
}

void SimIndication(std::uint8_t detail, std::uint8_t status) {
    InUi([detail, status] { CM_ComMgr_SendInd(&g_sim, Msg({0, 0xEF, detail, status, 0})); });
}

std::uint16_t Restriction() {
    std::uint16_t r = 0;
    InUi([&r] { r = gsm_call_server()->base.restriction; });
    return r;
}

void CheckBeforeFixedDiallingState() {
    // The start queries went out and the restriction word waits for the
    // fixed-dialling state.
    EXPECT_EQ(Restriction() & GSM_CALL_RESTRICT_FDN_UNKNOWN, GSM_CALL_RESTRICT_FDN_UNKNOWN);
    std::size_t from = Client().size();
    Send(Create(7, "0123", 5));
    auto got = Until(from, 0x0104, 7);
    const Got* t = Find(got, 0x0104, 7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->bytes, (Bytes{7, CALL_TERMINATED_RESP, 0, CALL_CAUSE_TYPE_PHONE, 0x6F, 0, 0}));
    EXPECT_EQ(Find(got, 0x0153), nullptr);
    // An emergency number goes through.
    from = Client().size();
    Send(Create(8, "112", 5));
    got = Until(from, 0x0153);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].key, 0x010C);
    EXPECT_EQ(got[0].bytes[2], 1);
    const Got* i = Find(got, 0x0153);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->bytes[0], 8);
    EXPECT_EQ(i->bytes[3], 11);  // the emergency call mode
    EXPECT_EQ(NumberOf(i->bytes, 4), "112");
    from = Client().size();
    Press(15);
    Until(from, 0x010C);  // the last call is gone
}

void CheckFixedDiallingStateFromTheSim() {
    // Status 0x0B with detail 9: the server asks the fixed-dialling state.
    SimIndication(9, 0x0B);
    EXPECT_TRUE(kt::wait_until([] { return (Restriction() & GSM_CALL_RESTRICT_FDN_UNKNOWN) == 0; }, kWaitMs));
    std::lock_guard<std::mutex> lock(g_lock);
    bool asked = false;
    for (const Bytes& r : g_sim_requests) asked = asked || (r.size() >= 3 && r[1] == 0x58 && r[2] == 9);
    EXPECT_TRUE(asked);
}

void CheckCallThroughAlertingAndConnection() {
    std::size_t from = Client().size();
    Send(Create(9, "0123", 5));
    auto got = Until(from, 0x0153);
    EXPECT_EQ(Keys(got), (std::vector<std::uint16_t>{0x010C, 0x0153}));
    const Got* i = Find(got, 0x0153);
    ASSERT_NE(i, nullptr);
    const std::uint8_t id = i->bytes[2];
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 8);
    EXPECT_EQ(i->bytes[3], 5);
    EXPECT_EQ(NumberOf(i->bytes, 4), "0123");
    from = Client().size();
    Press(12);
    got = Until(from, 0x0102);
    EXPECT_EQ(Find(got, 0x0102)->bytes[2], id);
    from = Client().size();
    Press(11);
    got = Until(from, 0x0103);
    EXPECT_EQ(Find(got, 0x0103)->bytes[2], id);
    // The status reply holds one 212-byte sub-block.
    from = Client().size();
    Send({10, CALL_STATUS_REQ});
    got = Until(from, 0x0121);
    const Got* st = Find(got, 0x0121);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->bytes[2], 1);
    EXPECT_EQ(st->bytes.size(), 4u + 212u);
    // Release of the active call.
    from = Client().size();
    Send({11, CALL_RELEASE_REQ, CALL_ID_ACTIVE, 0});
    Until(from, 0x010C);
    got = Until(from, 0x0109);
    EXPECT_NE(Find(got, 0x010A), nullptr);
    EXPECT_NE(Find(got, 0x0109), nullptr);
}

void CheckDialledExtensionAndBadNumbers() {
    std::size_t from = Client().size();
    Send(Create(12, "123p45", 5));
    auto got = Until(from, 0x0153);
    const Got* i = Find(got, 0x0153);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(NumberOf(i->bytes, 4), "123");
    const std::size_t ext = 4 + 1 + 2 * 3;
    EXPECT_EQ(NumberOf(i->bytes, ext), "p45");
    from = Client().size();
    Press(15);
    Until(from, 0x010C);

    std::uint8_t tid = 60;
    for (const char* bad : {"p12", "w1", ""}) {
        EXPECT_EQ(Ask(Create(++tid, bad, 5), 0x0104)[4], 0x99) << bad;
    }
}

void CheckNoCallIdAfterEightAllocations() {
    InUi([] {
        for (int i = 0; i < 8; ++i) {
            std::uint8_t id = 0;
            EXPECT_EQ(cs_sim_call_id_alloc(&id), 1);
        }
    });
    std::size_t from = Client().size();
    Send(Create(14, "0123", 5));
    auto got = Until(from, 0x0104, 14);
    EXPECT_EQ(Find(got, 0x0104, 14)->bytes[4], 0x80);
    EXPECT_EQ(Restriction() & GSM_CALL_RESTRICT_NO_ID, 0);  // cleared by the refusal
    InUi([] {
        for (std::uint8_t id = 1; id <= 8; ++id) call_server_call_delete(&gsm_call_server()->base, id);
    });
}

void CheckEmergencyDuringACall() {
    std::size_t from = Client().size();
    Send(Create(15, "0123", 5));
    Until(from, 0x0153);
    Press(12);
    Press(11);
    Until(from, 0x0103);
    from = Client().size();
    Send(Create(16, "112", 5));
    // Every call is released first, then the emergency call is set up.
    auto got = Until(from, 0x0153);
    const auto keys = Keys(got);
    std::size_t release = keys.size(), initiated = keys.size();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k] == 0x010A && release == keys.size()) release = k;
        if (keys[k] == 0x0153) initiated = k;
    }
    EXPECT_LT(release, initiated);
    EXPECT_EQ(Find(got, 0x0153)->bytes[0], 16);
    EXPECT_EQ(Find(got, 0x0153)->bytes[3], 11);
    from = Client().size();
    Press(15);
    Until(from, 0x010C);
}

void CheckFixedDialling() {
    InUi([] { CM_ComMgr_SendInd(&g_sim, Msg({0, 0xEF, 9, 0x1E, 8, 1})); });
    EXPECT_TRUE(kt::wait_until([] {
        bool on = false;
        InUi([&on] { on = gsm_call_server()->fixed_dialling == 1; });
        return on;
    }, kWaitMs));
    pb_test_responder_reset();
    pb_test_responder_read_answer(false, 0, u"");
    std::size_t from = Client().size();
    Send(Create(17, "0123", 5));
    auto got = Until(from, 0x0104, 17);
    EXPECT_EQ(Find(got, 0x0104, 17)->bytes[4], 0xA0);
    // A listed number is set up; presentation 4 puts "*31#" before it.
    pb_test_responder_fdn_list({u"*31#0456"});
    from = Client().size();
    Send(Create(18, "0456", 5, CALL_PRESENTATION_SHOWN_CALL));
    got = Until(from, 0x0153);
    EXPECT_EQ(NumberOf(Find(got, 0x0153)->bytes, 4), "0456");
    const auto requests = pb_test_responder_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].tid, GSM_CALL_PB_FDN_CHECK);
    EXPECT_EQ(requests[1].header[0], 1);
    bool prefixed = false;
    for (const PbTestField& f : requests[1].fields) prefixed = prefixed || f.text == u"*31#0456";
    EXPECT_TRUE(prefixed);
    from = Client().size();
    Press(15);
    Until(from, 0x010C);
    SimIndication(9, 0x1F);
}

void CheckIncomingCallsAndAnswer() {
    pb_test_responder_reset();
    pb_test_responder_read_answer(false, 0, u"");
    std::size_t from = Client().size();
    Press(10);
    auto got = Until(from, 0x0105);
    EXPECT_EQ(Keys(got), (std::vector<std::uint16_t>{0x010C, 0x0105}));
    const Got* in = Find(got, 0x0105);
    ASSERT_NE(in, nullptr);
    const std::uint8_t first = in->bytes[2];
    EXPECT_EQ(NumberOf(in->bytes, 4), cs_sim_callers[0].number);
    EXPECT_EQ(NumberOf(in->bytes, 4 + 1 + 2 * std::strlen(cs_sim_callers[0].number)), CS_SIM_CALLER_NAME);
    std::uint8_t state = 0;
    InUi([&state, first] { state = gsm_call_server()->base.calls[first]->state; });
    EXPECT_EQ(state, 4);
    // The phonebook was asked for the caller's name.
    const auto asked = pb_test_responder_requests();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().tid, GSM_CALL_PB_CALLER_NAME);
    // Answered: the network connects it at once.
    from = Client().size();
    Send({20, CALL_ANSWER_REQ});
    got = Until(from, 0x0103);
    EXPECT_EQ(Find(got, 0x0107)->bytes, (Bytes{20, CALL_ANSWER_RESP, first}));
    EXPECT_EQ(Find(got, 0x0103)->bytes[0], 20);
    EXPECT_EQ(Find(got, 0x0103)->bytes[3], 5);
    // A second call waits.
    from = Client().size();
    Press(10);
    got = Until(from, 0x0105);
    const std::uint8_t second = Find(got, 0x0105)->bytes[2];
    EXPECT_NE(second, first);
    InUi([&state, second] { state = gsm_call_server()->base.calls[second]->state; });
    EXPECT_EQ(state, 1);
    // Answering the waiting call holds the active one first.
    from = Client().size();
    Send({21, CALL_ANSWER_REQ});
    got = Until(from, 0x0103);
    EXPECT_EQ(Find(got, 0x0107)->bytes, (Bytes{21, CALL_ANSWER_RESP, second}));
    EXPECT_EQ(Find(got, 0x0103)->bytes[2], second);
    std::uint8_t active = 0, held = 0;
    InUi([&] {
        active = gsm_call_server()->base.active_call;
        held = gsm_call_server()->base.held_call;
    });
    EXPECT_EQ(active, second);
    EXPECT_EQ(held, first);
    from = Client().size();
    Send({22, CALL_RELEASE_REQ, CALL_ID_ALL, 0});
    Until(from, 0x010C);
}

void CheckSecurityAndTerminalState() {
    InUi([] { CM_ComMgr_SendInd(&g_security, Msg({0, 0x10, 1, 1, 0, 0, 0})); });
    EXPECT_TRUE(kt::wait_until([] { return (Restriction() & GSM_CALL_RESTRICT_LOCKED) != 0; }, kWaitMs));
    EXPECT_EQ(Ask(Create(23, "0123", 5), 0x0104)[4], 0x8F);
    EXPECT_EQ(Ask(Create(24, "112", 5), 0x0153)[3], 11);  // an emergency call all the same
    std::size_t from = Client().size();
    Press(15);
    Until(from, 0x010C);
    // The security server's later report of the code given unlocks.
    InUi([] { CM_ComMgr_SendInd(&g_security, Msg({0, 0x12, 5, 0})); });
    EXPECT_TRUE(kt::wait_until([] { return (Restriction() & GSM_CALL_RESTRICT_LOCKED) == 0; }, kWaitMs));
    // Once given, the code is not asked again.
    InUi([] { CM_ComMgr_SendInd(&g_security, Msg({0, 0x10, 1, 1, 0, 0, 0})); });
    InUi([] {});
    EXPECT_EQ(Restriction() & GSM_CALL_RESTRICT_LOCKED, 0);

    InUi([] { CM_ComMgr_SendInd(&g_terminal, Msg({0, 0x1C, GSM_CALL_TERMINAL_REFUSES, 0})); });
    EXPECT_TRUE(kt::wait_until([] {
        std::uint8_t t = 0;
        InUi([&t] { t = gsm_call_server()->terminal_state; });
        return t == GSM_CALL_TERMINAL_REFUSES;
    }, kWaitMs));
    EXPECT_EQ(Ask(Create(25, "0123", 5), 0x0104)[4], 0x82);
    InUi([] { CM_ComMgr_SendInd(&g_terminal, Msg({0, 0x1C, GSM_CALL_TERMINAL_OK, 0})); });
    EXPECT_TRUE(kt::wait_until([] {
        std::uint8_t t = 0;
        InUi([&t] { t = gsm_call_server()->terminal_state; });
        return t == GSM_CALL_TERMINAL_OK;
    }, kWaitMs));

    // The state changes that come later: resource 7's 0x1D (kind 0x10) and
    // the security server's report 0x12 of the code given.
    InUi([] { CM_ComMgr_SendInd(&g_terminal, Msg({0, 0x1D, 0x10, GSM_CALL_TERMINAL_REFUSES})); });
    EXPECT_TRUE(kt::wait_until([] {
        std::uint8_t t = 0;
        InUi([&t] { t = gsm_call_server()->terminal_state; });
        return t == GSM_CALL_TERMINAL_REFUSES;
    }, kWaitMs)) << "the state change of resource 7";
    EXPECT_EQ(Ask(Create(0x60, "0123", 5), 0x0104)[4], 0x82);
    InUi([] { CM_ComMgr_SendInd(&g_terminal, Msg({0, 0x1D, 0x10, GSM_CALL_TERMINAL_OK})); });
    EXPECT_TRUE(kt::wait_until([] {
        std::uint8_t t = 0;
        InUi([&t] { t = gsm_call_server()->terminal_state; });
        return t == GSM_CALL_TERMINAL_OK;
    }, kWaitMs));
}

void CheckRepeatListThroughTheServer() {
    // The network releases an outgoing call (cause 1): the number must wait,
    // and after its wait one more failure bars it; clearing the list lets it
    // through again.
    EXPECT_NE(Ask(Create(26, "0777", 5), 0x0153).size(), 0u);
    std::size_t from = Client().size();
    Press(15);
    Until(from, 0x010C);
    EXPECT_EQ(Ask(Create(27, "0777", 5), 0x0104)[4], 0x71);
    EXPECT_EQ(Ask({28, CALL_REPEAT_LIST_CLEAR_REQ}, 0x011F), (Bytes{28, CALL_REPEAT_LIST_CLEAR_RESP}));
    EXPECT_EQ(Ask(Create(29, "0777", 5), 0x0153)[0], 29);
    from = Client().size();
    Press(15);
    Until(from, 0x010C);
    EXPECT_EQ(Ask({30, CALL_REPEAT_LIST_CLEAR_REQ}, 0x011F).size(), 2u);
}

void CheckEmergencyRequests() {
    // The SIM's emergency codes, asked at its status 1 with detail 0x47.
    SimIndication(0x47, 1);
    EXPECT_TRUE(kt::wait_until([] {
        bool got = false;
        InUi([&got] { got = std::strcmp(gsm_call_server()->sim_codes[0], "118") == 0; });
        return got;
    }, kWaitMs));
    Bytes check = {31, CALL_EMERGENCY_CHECK_REQ, 3};
    for (std::uint8_t b : Ucs2Be("118")) check.push_back(b);
    check.push_back(0);
    Bytes expected = {31, CALL_EMERGENCY_CHECK_RESP, 1, 3};
    for (std::uint8_t b : Ucs2Be("118")) expected.push_back(b);
    EXPECT_EQ(Ask(check, 0x0162), expected);
    check = {32, CALL_EMERGENCY_CHECK_REQ, 7};
    for (std::uint8_t b : Ucs2Be("0049112")) check.push_back(b);
    check.push_back(1);
    expected = {32, CALL_EMERGENCY_CHECK_RESP, 1, 3};
    for (std::uint8_t b : Ucs2Be("112")) expected.push_back(b);
    EXPECT_EQ(Ask(check, 0x0162), expected);
    check.back() = 0;  // the whole string: not an emergency number
    check[0] = 33;
    EXPECT_EQ(Ask(check, 0x0162), (Bytes{33, CALL_EMERGENCY_CHECK_RESP, 0, 0}));
    // A list of 11 sub-blocks, or a number of 7 characters, is refused.
    const auto list = [](std::uint8_t tid, int count, const std::string& number) {
        Bytes b = {tid, CALL_EMERGENCY_LIST_SET_REQ, static_cast<std::uint8_t>(count)};
        for (int i = 0; i < count; ++i) {
            b.push_back(CALL_SB_EMERGENCY_NUMBER);
            b.push_back(static_cast<std::uint8_t>(call_sb_emergency_number_len(number.size())));
            for (std::uint8_t x : {0xFF, 0xFF, 0xFF}) b.push_back(x);
            b.push_back(static_cast<std::uint8_t>(number.size()));
            for (std::uint8_t x : Ucs2Be(number)) b.push_back(x);
        }
        return b;
    };
    EXPECT_EQ(Ask(list(34, 11, "110"), 0x0164), (Bytes{34, CALL_EMERGENCY_LIST_SET_RESP, 0}));
    EXPECT_EQ(Ask(list(35, 1, "1234567"), 0x0164), (Bytes{35, CALL_EMERGENCY_LIST_SET_RESP, 0}));
    // Without a stored list the get request answers count 0.
    EXPECT_EQ(Ask({36, CALL_EMERGENCY_LIST_GET_REQ}, 0x0166), (Bytes{36, CALL_EMERGENCY_LIST_GET_RESP, 0}));
    // Two entries stored (group 0x58), read back and checked per network;
    // an empty list deletes them.
    Bytes set = {37, CALL_EMERGENCY_LIST_SET_REQ, 2};
    const auto entry = [&set](std::array<std::uint8_t, 3> code, const std::string& number) {
        set.push_back(CALL_SB_EMERGENCY_NUMBER);
        set.push_back(static_cast<std::uint8_t>(call_sb_emergency_number_len(number.size())));
        set.insert(set.end(), code.begin(), code.end());
        set.push_back(static_cast<std::uint8_t>(number.size()));
        for (std::uint8_t x : Ucs2Be(number)) set.push_back(x);
    };
    entry({0x62, 0xF2, 0xFF}, "110");
    entry({0xFF, 0xFF, 0xFF}, "19222");
    EXPECT_EQ(Ask(set, 0x0164), (Bytes{37, CALL_EMERGENCY_LIST_SET_RESP, 1}));
    Bytes expected_get = set;
    expected_get[0] = 38;
    expected_get[1] = CALL_EMERGENCY_LIST_GET_RESP;
    EXPECT_EQ(Ask({38, CALL_EMERGENCY_LIST_GET_REQ}, 0x0166), expected_get);
    check = {39, CALL_EMERGENCY_CHECK_REQ, 5};
    for (std::uint8_t b : Ucs2Be("19222")) check.push_back(b);
    check.push_back(0);
    EXPECT_EQ(Ask(check, 0x0162)[2], 1);
    check = {40, CALL_EMERGENCY_CHECK_REQ, 3};
    for (std::uint8_t b : Ucs2Be("110")) check.push_back(b);
    check.push_back(0);
    EXPECT_EQ(Ask(check, 0x0162)[2], 0);  // the network code is not known yet
    EXPECT_EQ(Ask({41, CALL_EMERGENCY_LIST_SET_REQ, 0}, 0x0164), (Bytes{41, CALL_EMERGENCY_LIST_SET_RESP, 1}));
    std::uint32_t size = 0;
    std::uint8_t status = 0;
    InUi([&] { status = pmm_record_size_get(CALL_EMERGENCY_PMM_GROUP, 0, &size); });
    EXPECT_NE(status, PMM_OK);
    EXPECT_EQ(Ask({42, CALL_EMERGENCY_LIST_GET_REQ}, 0x0166), (Bytes{42, CALL_EMERGENCY_LIST_GET_RESP, 0}));
}

// The network server's status 0x0A02 with one sub-block 9: the network code
// at its bytes 8 to 10, its bytes 14 and 15 the service (3, 0: none).
void NetworkStatus(std::array<std::uint8_t, 3> code, bool service) {
    Bytes m = {0, 0x02, 0, 1, 9, 16};
    m.resize(4 + 16, 0);
    std::memcpy(m.data() + 4 + 8, code.data(), 3);
    m[4 + 14] = service ? 0 : 3;
    InUi([m] { CM_ComMgr_SendInd(&g_network, Msg(m)); });
    InUi([] {});
}

void CheckNetworkCodeAndService() {
    NetworkStatus({0x32, 0xF4, 0x51}, true);  // 234 15
    Bytes i = Ask(Create(40, "999", 5), 0x0153);
    EXPECT_EQ(i[3], 11);
    std::size_t from = Client().size();
    Press(15);
    Until(from, 0x010C);
    NetworkStatus({0x62, 0xF2, 0x10}, true);  // 262 01: 999 is an ordinary number
    // The released emergency call left its number in the repeat list, which
    // holds it back now that it is an ordinary number.
    EXPECT_EQ(Ask(Create(50, "999", 5), 0x0104)[4], 0x71);
    EXPECT_EQ(Ask({51, CALL_REPEAT_LIST_CLEAR_REQ}, 0x011F).size(), 2u);
    i = Ask(Create(41, "999", 5), 0x0153);
    EXPECT_EQ(i[3], 5);
    from = Client().size();
    Send({42, CALL_RELEASE_REQ, CALL_ID_ACTIVE, 0});
    Until(from, 0x010C);
    EXPECT_EQ(Ask({43, CALL_REPEAT_LIST_CLEAR_REQ}, 0x011F).size(), 2u);
    NetworkStatus({0x62, 0xF2, 0x10}, false);
    EXPECT_EQ(Ask(Create(44, "0123", 5), 0x0104)[4], 0xAD);
    EXPECT_EQ(Ask(Create(45, "112", 5), 0x0153)[3], 11);
    from = Client().size();
    Press(15);
    Until(from, 0x010C);
    NetworkStatus({0x62, 0xF2, 0x10}, true);
}

void CheckSecondCalls() {
    // A second call of mode 5 during an active call of mode 5 holds it first.
    EXPECT_EQ(Ask(Create(46, "0123", 5), 0x0153)[0], 46);
    std::size_t from = Client().size();
    Press(12);
    Press(11);
    Until(from, 0x0103);
    from = Client().size();
    Send(Create(47, "0456", 5));
    auto got = Until(from, 0x0153);
    EXPECT_EQ(Find(got, 0x0153)->bytes[0], 47);
    std::uint8_t active = 0, held = 0, held_state = 0;
    InUi([&] {
        active = gsm_call_server()->base.active_call;
        held = gsm_call_server()->base.held_call;
        held_state = held ? gsm_call_server()->base.calls[held]->state : 0;
    });
    EXPECT_EQ(active, Find(got, 0x0153)->bytes[2]);
    EXPECT_NE(held, 0);
    EXPECT_EQ(held_state, 6);
    // A call from the network while the new call alerts the other party is
    // refused 0x68 and deleted.
    from = Client().size();
    Press(12);
    Until(from, 0x0102);
    from = Client().size();
    Press(10);
    got = Until(from, 0x0104);
    const Got* t = Find(got, 0x0104);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->bytes[0], 0);
    EXPECT_EQ(t->bytes[3], CALL_CAUSE_TYPE_PHONE);
    EXPECT_EQ(t->bytes[4], 0x68) << ::testing::PrintToString(Keys(got));
    const std::uint8_t refused = t->bytes[2];
    bool kept = true;
    InUi([&kept, refused] { kept = gsm_call_server()->base.calls[refused] != nullptr; });
    EXPECT_FALSE(kept);
    from = Client().size();
    Send({48, CALL_RELEASE_REQ, CALL_ID_ALL, 0});
    Until(from, 0x010C);
    EXPECT_EQ(Ask({49, CALL_REPEAT_LIST_CLEAR_REQ}, 0x011F).size(), 2u);
    // With the network's reject switch on, the hold a new call needs fails:
    // the set-up is refused 0x98 and the active call stays.
    EXPECT_EQ(Ask(Create(56, "0123", 5), 0x0153)[0], 56);
    from = Client().size();
    Press(12);
    Press(11);
    Until(from, 0x0103);
    csp::RejectSwitch(1);
    EXPECT_EQ(Ask(Create(57, "0456", 5), 0x0104), (Bytes{57, CALL_TERMINATED_RESP, 0, 0x64, 0x98, 0, 0}));
    csp::RejectSwitch(0);
    std::uint8_t phase = 0, internal = 1;
    InUi([&] {
        phase = gsm_call_server()->base.phase;
        internal = gsm_call_server()->base.internal_dispatch;
        active = gsm_call_server()->base.active_call;
    });
    EXPECT_EQ(phase, 1);
    EXPECT_EQ(internal, 0);
    EXPECT_NE(active, 0);
    from = Client().size();
    Send({58, CALL_RELEASE_REQ, CALL_ID_ALL, 0});
    Until(from, 0x010C);
}

void CheckDtmfOnAConnectedCall() {
    EXPECT_EQ(Ask(Create(52, "0123", 5), 0x0153)[0], 52);
    std::size_t from = Client().size();
    Press(12);
    Press(11);
    Until(from, 0x0103);
    const Bytes reply = Ask({53, CALL_DTMF_SEND_REQ, 3, '1', '2', '3', 0, 1}, 0x0151);
    EXPECT_EQ(reply, (Bytes{53, CALL_DTMF_SEND_RESP, CALL_DTMF_STATUS_SENT, CALL_CAUSE_DTMF_OK}));
    from = Client().size();
    Send({54, CALL_RELEASE_REQ, CALL_ID_ALL, 0});
    Until(from, 0x010C);
}

void CheckCallingNumberDisplay() {
    // Status 0x0B with detail 0x0D: the fixed-dialling state and the CPHS
    // information are asked; the profile of line 1 hides the calling number.
    SimIndication(0x0D, 0x0B);
    EXPECT_TRUE(kt::wait_until([] {
        std::uint8_t d0 = 1, d1 = 0;
        InUi([&] {
            d0 = gsm_call_server()->display[0];
            d1 = gsm_call_server()->display[1];
        });
        return d0 == 0 && d1 == 1;
    }, kWaitMs));
    std::size_t from = Client().size();
    Press(10);
    auto got = Until(from, 0x0105);
    const Got* in = Find(got, 0x0105);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->bytes[4], 0);  // no number
    from = Client().size();
    Send({55, CALL_RELEASE_REQ, CALL_ID_ALL, 0});
    Until(from, 0x010C);
}

void CheckMalformedAndIdleRequests() {
    // A set-up whose number runs past the message is refused 0x99.
    EXPECT_EQ(Ask({70, CALL_CREATE_REQ, 5, 0, '1'}, 0x0104), (Bytes{70, CALL_TERMINATED_RESP, 0, 0x64, 0x99, 0, 0}));
    EXPECT_EQ(Ask({71, CALL_CREATE_REQ}, 0x0104)[4], 0x99);
    // A check whose number runs past the message finds nothing.
    EXPECT_EQ(Ask({72, CALL_EMERGENCY_CHECK_REQ, 10, 0, '1'}, 0x0162), (Bytes{72, CALL_EMERGENCY_CHECK_RESP, 0, 0}));
    EXPECT_EQ(Ask({73, CALL_EMERGENCY_CHECK_REQ, 0, 1}, 0x0162), (Bytes{73, CALL_EMERGENCY_CHECK_RESP, 0, 0}));
    // A list whose sub-block runs past the message stores nothing.
    EXPECT_EQ(Ask({74, CALL_EMERGENCY_LIST_SET_REQ, 2, CALL_SB_EMERGENCY_NUMBER, 200, 0xFF, 0xFF}, 0x0164),
              (Bytes{74, CALL_EMERGENCY_LIST_SET_RESP, 0}));
    EXPECT_EQ(Ask({75, CALL_EMERGENCY_LIST_SET_REQ}, 0x0164), (Bytes{75, CALL_EMERGENCY_LIST_SET_RESP, 0}));
    // Nothing to release: refused 0xAB with the request's call id.
    EXPECT_EQ(Ask({76, CALL_RELEASE_ALL_REQ, CALL_ID_ALL}, 0x0104),
              (Bytes{76, CALL_TERMINATED_RESP, CALL_ID_ALL, 0x64, 0xAB, 0, 0}));
    EXPECT_EQ(Ask({79, CALL_RELEASE_ALL_REQ, 0xFF}, 0x0104), (Bytes{79, CALL_TERMINATED_RESP, 0xFF, 0x64, 0xAB, 0, 0}));
    // An answer without a call is dropped: the next request's reply comes
    // first and alone.
    const std::size_t from = Client().size();
    Send({77, CALL_ANSWER_REQ});
    Send({78, CALL_STATUS_REQ});
    const auto got = Until(from, 0x0121, 78);
    for (const Got& g : got) EXPECT_NE(g.bytes[0], 77) << std::hex << g.key;
}

void PcSide() {
    const std::uint32_t live = kt::live_blocks();
    CheckBeforeFixedDiallingState();
    CheckFixedDiallingStateFromTheSim();
    CheckCallThroughAlertingAndConnection();
    CheckDialledExtensionAndBadNumbers();
    CheckNoCallIdAfterEightAllocations();
    CheckEmergencyDuringACall();
    CheckFixedDialling();
    CheckIncomingCallsAndAnswer();
    CheckSecurityAndTerminalState();
    CheckRepeatListThroughTheServer();
    CheckEmergencyRequests();
    CheckNetworkCodeAndService();
    CheckSecondCalls();
    CheckDtmfOnAConnectedCall();
    CheckCallingNumberDisplay();
    CheckMalformedAndIdleRequests();
    // Every call record, text, request and message went back (a message in
    // flight at the start may have gone as well).
    csp::FinishWithBlocksBack(live);
}

TEST(GsmCallServerOnThePhone, SetUpRefusalsEmergencyAndFixedDialling) {
    EXPECT_EQ(csp::RunUiPhone(kUi, UiTask, kShortTimer, kMediumTimer, &g_folder), 0);
}

}  // namespace

}  // namespace gsm_call_server_phone_test
