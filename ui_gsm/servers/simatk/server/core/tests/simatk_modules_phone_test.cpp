// The toolkit call and SS modules as the UI task's start table creates them,
// on a kernel of the test's own in a process of its own, against the
// simulated call network: a task in UI_TASK's place hosts both modules
// (objects 0x46 and 0x48, resources 0x01 and 6), a toolkit server of the
// test's own on resource 0x5A that reports call control in service and
// answers each SIMATK_CALL_CONTROL_REQ with the answer the PC side scripted,
// a test client of CALL and SS requests that records every reply and
// indication, the tests' phonebook and small servers in the places of
// the SIM server, the security server, the terminal state server and the
// network server. Every wait is for an event, bounded.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pb_test_responder.h"
#include "ss_server.h"
#include "call_msg.h"
#include "call_server_phone_support.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "kavo_cs_call.h"
#include "kavo_rpc.h"
#include "kavo_start.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "simatk_call_module.h"
#include "simatk_modules_test_support.h"
#include "simatk_ss_module.h"
#include "simulation_ext_if.h"
#include "tasks.h"
#include "zn.h"

namespace {

constexpr os_task_id kUi = 28;
constexpr std::uint16_t kClientObject = 0x50, kTerminalObject = 0x51, kSecurityObject = 0x52, kSimObject = 0x32,
                        kNetworkObject = 0x53, kToolkitObject = 0x49;
using csp::Bytes;
using csp::Find;
using csp::Got;
using csp::kWaitMs;
using csp::Msg;
using csp::Until;

std::mutex g_lock;
std::deque<SimatkCallControl> g_script;  // the toolkit server's next answers
std::vector<SimatkCallControl> g_asked;  // the call-control requests it got
std::vector<Bytes> g_numbers;            // the BCD numbers of the set-up records

struct TestObj {
    ConnLayer cl;
};

Bytes PayloadOf(const std::uint8_t* p) { return Bytes(p, p + kmf_payload_available(p)); }

OocWord ServerIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* self = static_cast<TestObj*>(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    void* sender = ooc_as<void>(a1);
    const Bytes got = PayloadOf(p);
    Bytes answer;
    std::uint8_t* out = nullptr;
    switch (self->cl.object) {
    case kSimObject:
        if (got.size() >= 2 && got[1] == 0x58) answer = {got[0], 0x59, 9, 0x2F};
        break;
    case kSecurityObject:
        if (got.size() >= 2 && got[1] == 0x11) answer = {got[0], 0x10, 0, 0, 0, 0, 0};
        break;
    case kTerminalObject:
        if (got.size() >= 2 && got[1] == 0x07) answer = {got[0], 0x1C, GSM_CALL_TERMINAL_OK, 0};
        break;
    case kToolkitObject: {
        SimatkCallControl cc{};
        if (!simatk_call_control_req_unpack(p, static_cast<std::uint32_t>(got.size()), &cc)) break;
        SimatkCallControl a{};
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_asked.push_back(cc);
            a = g_script.empty() ? smt::CcAnswer(SIMATK_CC_ALLOWED) : g_script.front();
            if (!g_script.empty()) g_script.pop_front();
        }
        a.transaction = cc.transaction;
        a.message_id = SIMATK_CALL_CONTROL_RESP;
        out = simatk_call_control_resp_pack(&a);
        break;
    }
    default: break;
    }
    CM_KMFMes_Free(p);
    if (!answer.empty()) out = Msg(answer);
    if (out && sender) ConnLayer_SendResponse(sender, o, out);
    else if (out) CM_KMFMes_Free(out);
    return 0;
}

const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, csp::ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(TestObj), "TestClient"};
const OocEvent kServerEvents[] = {{CL_MESSAGE_IN, ServerIn}, {0, nullptr}};
const OocClass kServerClass = {&kServerClass, &ConnLayer_Class, kServerEvents, 1, sizeof(TestObj), "TestServer"};

TestObj g_client, g_sim, g_security, g_terminal, g_network, g_toolkit;

const std::uint16_t kClientIndications[] = {0xFFFF, 0x0104, 0x010C, 0x0153, 0x0602, 0x0604, 0x0606, 0};
const std::uint16_t* const kClientSubscriptions[] = {kClientIndications, nullptr};

void Make(TestObj* o, std::uint16_t object, std::uint8_t resource, const OocClass* cls = &kServerClass) {
    o->cl = ConnLayer{cls, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_NE(CM_ComMgr_Register(o, object, resource), 0);
    CM_ComMgr_SetReady(o);
}

// The network's set-up: the record's BCD number kept, then the simulation's.
void Select(const CsCallSetupRecord* r) {
    if (r->number) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(r->number);
        std::lock_guard<std::mutex> lock(g_lock);
        g_numbers.emplace_back(b, b + 1 + b[0]);
    }
    kavo_cs_call_select(r);
}
CallServerNetwork g_net;

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[16];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_UI", 16, 0, 17};
constexpr os_timer_id kShortTimer = 2, kMediumTimer = 3;
const CM_TimerPair kTimerPairs[] = {{kShortTimer, CM_TIMER_KIND_SHORT}, {kMediumTimer, CM_TIMER_KIND_SHORT}};
const CM_TaskLoopConfig kLoop = {&kInstance, kTimerPairs, 2, nullptr, csp::UiSimpleEvent, nullptr};

void PcSide();
std::string g_folder;

void UiTask() {
    csp::UiPlaceStart(g_folder, kUi,
                      {SIMATK_CALL_MODULE_OBJECT, SIMATK_SS_MODULE_OBJECT, kClientObject, kTerminalObject,
                       kSecurityObject, kSimObject, kNetworkObject, kToolkitObject, PHONEBOOK_SERVER_OBJECT});
    CM_TaskLoop_Init(kLoop);
    Make(&g_client, kClientObject, 0x60, &kClientClass);
    CM_ComMgr_SetSubscriptions(&g_client, kClientSubscriptions);
    Make(&g_sim, kSimObject, 9);
    Make(&g_security, kSecurityObject, 8);
    Make(&g_terminal, kTerminalObject, 7);
    Make(&g_network, kNetworkObject, 0x0A);
    Make(&g_toolkit, kToolkitObject, ZN_SIM_ATK);
    ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
    g_net = call_server_network();
    g_net.select = Select;
    call_server_network_set(&g_net);
    simatk_call_module* call = simatk_call_module_create(SIMATK_CALL_MODULE_OBJECT);
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(simatk_call_module_get(), call);
    ooc_send0(call, CL_START);
    ASSERT_NE(simatk_ss_module_create(SIMATK_SS_MODULE_OBJECT), nullptr);
    std::thread(PcSide).detach();
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

using csp::InUi;

void Script(SimatkCallControl answer) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_script.push_back(answer);
}
std::size_t Asked() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_asked.size();
}
std::vector<Bytes> Numbers() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_numbers;
}
void SendTo(std::uint8_t resource, const Bytes& b) {
    InUi([resource, b] { CM_ComMgr_SendToResource(resource, &g_client, Msg(b)); });
}

void PcSide() {
    const std::uint32_t live = kt::live_blocks();
    // The SIM tells its fixed-dialling state; the toolkit server reports
    // call control in service (an indication both modules subscribe to).
    // (The indication is sent again until it is heard: the subscriptions
    // of the objects made at start take effect in the task's loop.)
    std::uint16_t restriction = 0xFFFF;
    EXPECT_TRUE(kt::wait_until([&restriction] {
        InUi([&restriction] {
            CM_ComMgr_SendInd(&g_sim, Msg({0, 0xEF, 9, 0x0B, 0}));
            restriction = simatk_call_module_get()->base.base.restriction;
        });
        return restriction == 0;
    }, kWaitMs)) << std::hex << restriction;
    InUi([] { CM_ComMgr_SendInd(&g_toolkit, Msg({SIMATK_OWN_TRANSACTION, SIMATK_CC_STATUS_IND, 1})); });
    EXPECT_TRUE(kt::wait_until([] {
        std::uint8_t on = 0;
        InUi([&on] { on = simatk_call_module_get()->call_control; });
        return on == 1;
    }, kWaitMs));

    // Allowed with the card's number: the client's set-up is initiated and
    // the network gets the card's number.
    Script(smt::CcAnswer(SIMATK_CC_MODIFIED, SIMATK_CC_KIND_CALL, "0456", 0));
    std::size_t from = csp::Kept().size();
    SendTo(CALL_RESOURCE, csp::Create(9, "0123", 5));
    auto got = Until(from, 0x0153, 9);
    const Got* i = Find(got, 0x0153, 9);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(Asked(), 1u);
    ASSERT_EQ(Numbers().size(), 1u);
    EXPECT_EQ(Numbers()[0], smt::Bcd("0456"));
    from = csp::Kept().size();
    SendTo(CALL_RESOURCE, {11, CALL_RELEASE_REQ, CALL_ID_ALL, 0});
    Until(from, 0x010C);

    // Not allowed: CALL_TERMINATED_RESP 0xA0.
    Script(smt::CcAnswer(SIMATK_CC_NOT_ALLOWED));
    from = csp::Kept().size();
    SendTo(CALL_RESOURCE, csp::Create(12, "0123", 5));
    got = Until(from, 0x0104, 12);
    EXPECT_EQ(Find(got, 0x0104, 12)->bytes, (Bytes{12, CALL_TERMINATED_RESP, 0, CALL_CAUSE_TYPE_PHONE, 0xA0, 0, 0}));
    EXPECT_EQ(Asked(), 2u);

    // An SS request let through reaches the SS server, whose answer carries
    // the client's transaction; one refused with an alpha gets the module's
    // refusal indication.
    Script(smt::CcAnswer(SIMATK_CC_ALLOWED));
    from = csp::Kept().size();
    SendTo(SS_RESOURCE, smt::SsReq(20, SS_REQ_OP_INTERROGATE, 43, 0));
    got = Until(from, 0x0602, 20);
    EXPECT_EQ(Asked(), 3u);
    Script(smt::CcAnswer(SIMATK_CC_NOT_ALLOWED | SIMATK_CC_ALPHA_GIVEN));
    from = csp::Kept().size();
    SendTo(SS_RESOURCE, smt::SsReq(21, SS_REQ_OP_INTERROGATE, 43, 0));
    got = Until(from, 0x0604);
    EXPECT_EQ(Find(got, 0x0604)->bytes, (Bytes{0, SS_ERROR_RESP, 1, 13, 13, 0, 0, 0}));
    EXPECT_EQ(Asked(), 4u);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_asked[2].info.dest.chars), g_asked[2].info.dest.length),
                  "*#43#");
    }
    csp::FinishWithBlocksBack(live);
}

TEST(SimatkModulesOnThePhone, CallControlOfASetUpAndOfSsRequests) {
    EXPECT_EQ(csp::RunUiPhone(kUi, UiTask, kShortTimer, kMediumTimer, &g_folder), 0);
}

}  // namespace
