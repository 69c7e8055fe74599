#include "simatk_phone_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "pb_test_responder.h"
#include "aoc_server.h"
#include "sec_server_double.h"
#include "call_server_phone_support.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "host/thread.h"
#include "kernel_harness.h"
#include "ooc.h"
#include "sim_apdu_capture.h"
#include "sim_card_client.h"
#include "sim_msg.h"
#include "sim_simulator.h"
#include "sim_simulator_if.h"
#include "simatk_call_module.h"
#include "simatk_server.h"
#include "simatk_ss_module.h"
#include "srv_simatk_msg.h"
#include "tasks.h"

namespace simatk_phone {

namespace ui = simatk_test_ui;

namespace {

// What the program adds, copied before the run: the child's tasks read it.
Extras g_extras;

std::atomic<bool> g_sim_ready{false};
std::atomic<bool> g_ui_ready{false};
// A start that ends early (a failed step or check) before its ready flag
// ends the scenario, failed: its task's thread ends with it and the phone
// would stand still, the PC side waiting to its bounds.
struct EndUnlessReady {
    std::atomic<bool>& ready;
    ~EndUnlessReady() {
        if (!ready.load()) kt::finish();
    }
};

// The turns of the PC side and the SIM server's client (scenarios with
// work for the client).
std::atomic<int> g_pc_done{0};
std::atomic<int> g_sim_done{0};

std::uint32_t g_live_at_start = 0;

// ---- The SIM server's client: starts the server, then serves ----

void SimScript() {
    using namespace simclient;
    const EndUnlessReady guard{g_sim_ready};
    if (g_extras.start_up) {
        g_extras.start_up();
        if (::testing::Test::HasFatalFailure()) return;
    } else {
        StartUpComplete();
    }
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
    if (g_extras.sim_first) g_extras.sim_first();
    g_sim_ready.store(true);
    if (g_extras.sim_then) {
        ASSERT_TRUE(simclient::AwaitUntil([] { return g_pc_done.load() >= 1; }));
        g_extras.sim_then();
        g_sim_done.store(1);
    }
    Serve();
}

// ---- UI_TASK's place ----

// The test client: keeps the replies and indications that reach it
// (csp::Kept).
struct TestObj {
    ConnLayer cl;
};
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, csp::ClientIn}, {0, nullptr}};
// Its name is the program's (Extras::client_name).
OocClass g_client_class = {&g_client_class, &ConnLayer_Class, kClientEvents, 1, sizeof(TestObj), "TestClient"};
TestObj g_client;

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[16];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_UI", 16, 0, kUiManager};
const CM_TimerPair kTimerPairs[] = {{kShortTimer, CM_TIMER_KIND_SHORT}, {kMediumTimer, CM_TIMER_KIND_SHORT}};
const CM_TaskLoopConfig kLoop = {&kInstance, kTimerPairs, 2, nullptr, csp::UiSimpleEvent, nullptr};

// A step of the program's; false when it failed fatally.
bool Step(void (*step)()) {
    if (!step) return true;
    step();
    return !::testing::Test::HasFatalFailure();
}

void UiTask() {
    const EndUnlessReady guard{g_ui_ready};
    if (!Step(g_extras.ui_first)) return;
    CM_TaskLoop_Init(kLoop);
    ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
    ASSERT_TRUE(sec_double::Create(kSecurityObject));
    ASSERT_NE(AocServer_create(kChargeObject), nullptr);
    class_serv_simatk* server = simatk_server_create(SIMATK_SRV_OBJECT);
    ASSERT_NE(server, nullptr);
    ooc_send0(server, CL_START);
    ooc_send0(server, CL_ACTIVATION_COMPLETE);
    if (!Step(g_extras.ui_server_started)) return;
    simatk_call_module* call = simatk_call_module_create(SIMATK_CALL_MODULE_OBJECT);
    ASSERT_NE(call, nullptr);
    ooc_send0(call, CL_START);
    simatk_ss_module* ss = simatk_ss_module_create(SIMATK_SS_MODULE_OBJECT);
    ASSERT_NE(ss, nullptr);
    ooc_send0(ss, CL_START);
    if (!Step(g_extras.ui_modules_started)) return;
    if (g_extras.client_subscriptions) {
        g_client_class.name = g_extras.client_name;
        g_client.cl = ConnLayer{&g_client_class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_client, kClientObject, 0), 0);
        CM_ComMgr_SetReady(&g_client);
        CM_ComMgr_SetSubscriptions(&g_client, g_extras.client_subscriptions);
        CM_ComMgr_UpdateSubscriptions();
    }
    ASSERT_NE(ui::create(kProviderObject), nullptr);
    g_ui_ready.store(true);
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

}  // namespace

int RunPhone(const Extras& extras, const simcard::Card& card, void (*pc)(), void (*after)(const simcard::Phone&)) {
    g_extras = extras;
    simcard::alphabet_load();
    simcard::Phone phone(card);
    phone.capture(true);
    if (extras.permanent_memory) phone.permanent_memory(true);
    simclient::Prepare(phone, SimScript);
    std::vector<std::uint16_t> routes = {kUiManager, SIMATK_SRV_OBJECT, SIMATK_CALL_MODULE_OBJECT,
                                         SIMATK_SS_MODULE_OBJECT, kProviderObject};
    if (extras.client_subscriptions) routes.push_back(kClientObject);
    routes.insert(routes.end(), {kChargeObject, kSecurityObject, PHONEBOOK_SERVER_OBJECT});
    routes.insert(routes.end(), extras.ui_routes.begin(), extras.ui_routes.end());
    simclient::RouteToTask(kUi, routes);
    if (extras.before_ui) extras.before_ui(phone);
    phone.task(kUi, "UI_TASK", UiTask, 101, 100, 10);
    phone.tables().timer(kShortTimer, "UI_TIMER_SHORT", kUi);
    phone.tables().timer(kMediumTimer, "UI_TIMER_MEDIUM", kUi);
    if (extras.after_ui) extras.after_ui(phone);
    phone.pc(pc);
    const int rc = phone.run(240000);
    if (extras.after_run) extras.after_run();
    simclient::RouteToTask(0, {});
    if (rc == 0 && after) after(phone);
    return rc;
}

void* Client() { return &g_client; }

// ---- The PC side ----

namespace {

// Why the phone is not up; null once it is (the provider registered).
const char* NotUp() {
    if (g_extras.up && !g_extras.up()) return "the program's own tasks did not come up";
    if (!kt::wait_until([] { return g_ui_ready.load(); }, kWaitMs)) return "UI_TASK's place did not start";
    if (!kt::wait_until([] { return g_sim_ready.load(); }, kSimWaitMs))
        return "the SIM server did not indicate the card read";
    const bool registered = kt::wait_until(
        [] { return FindKey(ui::kept(), Key(SIMATK_UI_REG_RESP)) != nullptr; }, kSimWaitMs);
    if (!registered) return "the toolkit server did not answer the provider's registration";
    return nullptr;
}

}  // namespace

void PhoneUp() {
    if (const char* why = NotUp()) {
        // Nothing of the scenario can run on a phone that is not up: it ends
        // here, failed, with the reason (the process is the scenario's own).
        ADD_FAILURE() << "the phone did not come up: " << why;
        std::fflush(stdout);
        std::fflush(stderr);
        host::exit_now(1);
    }
    const auto got = ui::kept();
    const ui::Got* reg = FindKey(got, Key(SIMATK_UI_REG_RESP));
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->bytes, (Bytes{1, SIMATK_UI_REG_RESP, SIMATK_UI_REG_DONE}));
    g_live_at_start = kt::live_blocks();
}

void BlocksBack() {
    EXPECT_TRUE(kt::wait_until([] { return kt::live_blocks() <= g_live_at_start; }, kWaitMs))
        << kt::live_blocks() << " blocks live, " << g_live_at_start << " once the phone was up";
}

void PcTurnDone() { g_pc_done.store(1); }

bool SimTurnDone() {
    return kt::wait_until([] { return g_sim_done.load() >= 1; }, kSimWaitMs);
}

// A command queued while the phone is idle reaches the provider once the
// phone fetches it, at the next STATUS poll: the idle period, 25 s of the
// phone's time, whose 5 ms ticks fall behind the host's clock on a loaded
// host (the SIM's wait bound).
std::vector<ui::Got> UntilProvider(std::size_t from, std::uint16_t key, std::size_t count) {
    std::vector<ui::Got> got;
    const bool came = kt::wait_until(
        [&] {
            const auto kept = ui::kept();
            got.assign(kept.begin() + static_cast<std::ptrdiff_t>(std::min(from, kept.size())), kept.end());
            std::size_t n = 0;
            for (const ui::Got& g : got) n += g.key == key;
            return n >= count;
        },
        kSimWaitMs);
    EXPECT_TRUE(came) << "no " << count << " of " << std::hex << key << " at the provider";
    return got;
}

const ui::Got* FindKey(const std::vector<ui::Got>& got, std::uint16_t key) {
    for (const ui::Got& g : got)
        if (g.key == key) return &g;
    return nullptr;
}

std::size_t IndexOf(const std::vector<ui::Got>& got, std::uint16_t key) {
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i].key == key) return i;
    return got.size();
}

void Queue(const Bytes& command) {
    csp::InUi([command] {
        EXPECT_EQ(sim_simulator_if_atk_command(static_cast<std::uint32_t>(command.size()), command.data()), SIM_OK);
    });
}

Bytes TerminalResponse(const Bytes& body) {
    Bytes apdu = {0xA0, 0x14, 0x00, 0x00, static_cast<std::uint8_t>(body.size())};
    apdu.insert(apdu.end(), body.begin(), body.end());
    apdu.push_back(0x90);
    apdu.push_back(0x00);
    return apdu;
}

// A command's answer: the command queued while the phone is idle is fetched
// at the next STATUS poll first (the SIM's wait bound, as UntilProvider).
bool CardAnswered(const Bytes& apdu) {
    return kt::wait_until([&] { return sim_apdu::capture_holds(apdu); }, kSimWaitMs);
}

bool QueueEmpty() {
    return kt::wait_until(
        [] {
            const SimCard& c = sim_card();
            return c.queue_count == 0 && c.pending_slot == 0 && c.fetched_slot == 0;
        },
        kWaitMs);
}

std::vector<Bytes> Apdus() { return sim_apdu::capture_read(simcard::folder() + "/apdu.pcap"); }

void ExpectTerminalResponsesDecoded(const simcard::Phone& phone, const std::vector<std::string>& fields,
                                    const std::vector<std::vector<std::string>>& expected) {
    if (!sim_apdu::tshark_available()) GTEST_SKIP() << "tshark is not installed";
    const auto rows = sim_apdu::tshark_fields(phone.capture_file(), fields);
    ASSERT_TRUE(rows.has_value());
    std::vector<std::vector<std::string>> toolkit;
    for (const auto& r : *rows)
        if (r[0] == "0x14") toolkit.push_back(r);
    EXPECT_EQ(toolkit, expected);
}

}  // namespace simatk_phone
