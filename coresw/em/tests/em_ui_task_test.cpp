// The energy management UI application in a running task: it asks the
// terminal-control and energy management servers (test objects that answer),
// shows its panels through the panel requests, plays the charger tone
// through the tone server and asks the call server about calls.
#include <array>
#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

#include "call_test_server.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "em_ui.h"
#include "sm_runtime.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "zn.h"

namespace {

using namespace fwt;

CM_ComMgrDyn dyn;
CM_ComMgrRecord recs[10];
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInst = {&dyn, recs, kStart, nullptr, "CM_U", 10, 0, kCmX};
const CM_TaskLoopConfig kLoop = {&kInst, nullptr, 0, nullptr, nullptr, nullptr};

TestObj terminal_mem, energy_mem;
std::vector<Seen> to_terminal, to_energy;

std::uint8_t* Payload(std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(p, bytes.begin(), bytes.size());
    return p;
}

// The terminal-control server: state 1.
void Terminal(TestObj* self, void* sender, std::uint8_t* p, std::uint16_t) {
    if (p[1] == 0x02) ConnLayer_SendResponse(sender, self, Payload({p[0], 0x65, 0, 1}));
    CM_KMFMes_Free(p);
}
// The energy management server: not charging, battery good with 5 bars, a
// charger connected.
void Energy(TestObj* self, void* sender, std::uint8_t* p, std::uint16_t) {
    switch (p[1]) {
        case 0x08: ConnLayer_SendResponse(sender, self, Payload({p[0], 0x09, 1, 1, 19, 4, 1, 0})); break;
        case 0x0A:
            ConnLayer_SendResponse(sender, self, Payload({p[0], 0x0B, 1, 2, 21, 4, 1, 0, 22, 4, 7, 5}));
            break;
        case 0x00: ConnLayer_SendResponse(sender, self, Payload({p[0], 0x01, 1, 1, 0, 4, 1, 0})); break;
        default: break;
    }
    CM_KMFMes_Free(p);
}

std::uint8_t StartupMode() { return 1; }

void Settle() {
    while (CM_ComMgr_DrainLocalQueue() != 0) CM_ComMgr_UpdateSubscriptions();
    CM_ComMgr_UpdateSubscriptions();
}

// The servers' fixed link names: terminal control 0x28, energy management
// 0x23, call server 0x46, tone server 0x4A; all of them in this task.
void Routes() {
    static const std::array<std::uint8_t, 0x50> table = [] {
        std::array<std::uint8_t, 0x50> t{};
        t.fill(ZN_TASK_NONE);
        t[kCmX] = kTaskX;
        for (int o = 0x20; o < 0x30; ++o) t[o] = kTaskX;
        t[0x46] = kTaskX;
        t[0x4A] = kTaskX;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

void Run();

void Task() {
    Run();
    kt::finish();
}

void Run() {
    Routes();
    zn_init();
    CM_TaskLoop_Init(kLoop);
    TestObj* terminal = make_obj(&terminal_mem, 0x28, 0x15, &to_terminal);
    TestObj* energy = make_obj(&energy_mem, 0x23, 0x17, &to_energy);
    terminal->hook = Terminal;
    energy->hook = Energy;
    CM_ComMgr_SetReady(terminal);
    CM_ComMgr_SetReady(energy);
    srvtone_tunecontrol_create(0x4A);
    ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
    void* call = call_test_server_create(0x46);
    ASSERT_NE(call, nullptr);
    srvtone_tunecontrol_requests_reset();
    call_test_server_reset();

    em_app_uiApplication* app = em_ui_create(0x2C, StartupMode);
    ASSERT_NE(app, nullptr);
    Settle();
    EmUiMachine* m = em_ui_machine(app);
    // Terminal-control state, charging query, battery status: panel A.
    EXPECT_EQ(m->state(), 6);
    EXPECT_EQ(m->bars(), 5);
    // Panel B asked for, then panel A in its place: with no panel server
    // the open stays pending and panel A is opened anew once it answers.
    EXPECT_EQ(em_ui_panel_state(app), SM_PANEL_OPENING_REOPEN);
    EXPECT_EQ(em_ui_wanted_panel(app), EM_UI_PANEL_A);
    ASSERT_EQ(to_energy.size(), 2u);
    EXPECT_EQ(to_energy[0].key, 0x1708);
    EXPECT_EQ(to_energy[1].key, 0x170A);

    // The charger is plugged: the indication brings the charger query (0x00)
    // and the tone; the tone server follows the charger too and asks the
    // energy state with the same request.
    CM_ComMgr_SendInd(energy, Payload({0, 0x21, 0, 1, 0, 0, 0, 1, 0, 4, 1, 0}));
    Settle();
    ASSERT_EQ(to_energy.size(), 4u) << int(m->state());
    EXPECT_EQ(std::count_if(to_energy.begin() + 2, to_energy.end(), [](const Seen& s) { return s.key == 0x1700; }), 2)
        << "the charger query and the tone server's energy state request";
    const auto tones = srvtone_tunecontrol_requests();
    ASSERT_EQ(tones.size(), 1u);
    ASSERT_GE(tones[0].size(), 12u);
    EXPECT_EQ(std::vector<std::uint8_t>(tones[0].begin(), tones[0].begin() + 12),
              (std::vector<std::uint8_t>{0, 0x01, 0, 18, 8, 0, 0, 0, 255, 0, 0, 0}));
    EXPECT_EQ(m->state(), 6);

    // A call begins: the call server is asked and answers "active".
    call_test_server_active_set(1);
    CM_ComMgr_SendInd(call, Payload({0, 0x05, 0, 0}));
    Settle();
    const auto calls = call_test_server_requests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::uint8_t>{0, 0x20}));
    EXPECT_EQ(m->call_flag(), 11);
    EXPECT_EQ(m->state(), 6);

    // During the call a new charger gives no tone.
    CM_ComMgr_SendInd(energy, Payload({0, 0x21, 0, 1, 0, 0, 0, 1, 0, 4, 1, 0}));
    Settle();
    EXPECT_EQ(srvtone_tunecontrol_requests().size(), 1u);

    ooc_send0(app, OOC_FINALIZE);
    call_test_server_delete();
    srvtone_tunecontrol_delete();
}

TEST(EmUiTask, QueriesPanelsToneAndCalls) {
    kt::Tables t;
    t.task(kTaskX, "TASK_U", Task, 10, 16, 4);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
