// The power state application on a running UI task with the panel server:
// its panels opened under their parents, the timed panel's time counted on
// the phone's clock, the switch-off's tone and closing panel. The server's
// answers come as the terminal-control server sends them; what the
// application sends is recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "power_i_app.h"
#include "sm_runtime.h"
#include "ui_scenario.h"

namespace power_i_ui_test {

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

struct Sent {
    std::uint8_t resource;
    Bytes bytes;
    std::uint32_t elapsed;  // phone ticks since the clock's start
};
std::vector<Sent> g_sent;
int g_started = 0;
// The phone's ticks: a framework timer of the test's, started with the
// timed panel.
constexpr std::uint16_t kClockTicks = 1000;
std::uint32_t g_clock = 0;

void Send(void*, std::uint8_t resource, std::uint8_t* m) {
    const std::uint32_t n = kmf_payload_available(m);
    const std::uint32_t elapsed = g_clock ? kClockTicks - CM_Timer_Remaining(g_clock) : 0;
    g_sent.push_back({resource, Bytes(m, m + n), elapsed});
    CM_KMFMes_Free(m);
}
void Started() { ++g_started; }
PowerIPorts g_ports;

power_iApplication* App() { return power_iApplication_get(); }

// A message of the terminal-control server to the application.
void FromServer(std::uint16_t key, Bytes bytes) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, bytes.data(), bytes.size());
        ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    });
}
bool PanelOpen(std::uint8_t kind) {
    return App()->panel_kind == kind && App()->panel_state == SM_PANEL_OPEN_REPLACEABLE && App()->base.handle != 0;
}
// The parent of the application's open panel.
void* Parent() {
    void* parent = nullptr;
    InUi([&] {
        if (auto* p = static_cast<Panel*>(PanelServer_look_up(App()->base.handle)))
            parent = p->base.core.parent;
    });
    return parent;
}
void* Slot(std::uint32_t handle) {
    void* p = nullptr;
    InUi([&] { p = PanelServer_look_up(handle); });
    return p;
}

void SwitchOffFromTheTimedPanel() {
    g_sent.clear();
    g_started = 0;
    g_clock = 0;
    g_ports = power_i_ports_phone;
    g_ports.send = Send;
    g_ports.phone_started = Started;
    InUi([] {
        power_i_ports_use(&g_ports);
        power_iApplication_create(POWER_I_APP_OBJECT);
        // As the group's activation makes it ready on the phone.
        CM_ComMgr_SetReady(App());
        ooc_send0(App(), CL_START);
    });
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].resource, POWER_I_MTC_RESOURCE);
    EXPECT_EQ(g_sent[0].bytes, (Bytes{0, 2, 0, 0}));
    FromServer(POWER_I_KEY_STATE_ANSWER, {0, 0x65, 1, 1});
    ASSERT_TRUE(SettleUntil([] { return PanelOpen(POWER_I_PANEL_POWER); }));
    EXPECT_EQ(Parent(), Slot(POWER_I_PARENT_POWER)) << "the power panel in the fixed slot 9";
    FromServer(POWER_I_KEY_STATE_IND, {0, 0xC0, 1, 4});
    EXPECT_EQ(g_started, 1);

    // Choice 1 in state 1: the timed panel and its 160 ticks, read at the
    // instant they were started.
    std::uint32_t remaining = 0;
    {
        kt::ClockHold hold;
        InUi([&] {
            g_clock = CM_Timer_Create(CM_TIMER_ONESHOT, 9, Caller());
            CM_Timer_Start(g_clock, kClockTicks);
            ooc_send(App(), PANELAPP_NOTIFIED, POWER_I_NOTIFY_YES, 0, 0);
            remaining = CM_Timer_Remaining(App()->timer);
        });
    }
    EXPECT_EQ(remaining, POWER_I_TIMED_TICKS);
    EXPECT_EQ(App()->wait_state, POWER_I_WAIT_TIMED_PANEL);
    ASSERT_TRUE(SettleUntil([] { return PanelOpen(POWER_I_PANEL_TIMED); }));
    EXPECT_EQ(Parent(), Slot(POWER_I_PARENT_TIMED)) << "the timed panel in the fixed slot 8";
    EXPECT_EQ(g_sent.size(), 1u) << "nothing asked before the time is up";

    // Its end on the phone's clock asks for the switch-off.
    ASSERT_TRUE(SettleUntil([] { return g_sent.size() == 2; }));
    EXPECT_EQ(g_sent[1].resource, POWER_I_MTC_RESOURCE);
    EXPECT_EQ(g_sent[1].bytes, (Bytes{0, 3, 0, 0}));
    EXPECT_GE(g_sent[1].elapsed, POWER_I_TIMED_TICKS) << "not before the 160 ticks";
    EXPECT_EQ(App()->wait_state, POWER_I_WAIT_OFF_ANSWER);
    EXPECT_EQ(App()->timer_flag, 0);

    // Accepted: tone 19, then the closing panel under the default parent.
    FromServer(POWER_I_KEY_OFF_ANSWER, {0, 0x66, 0, 0});
    ASSERT_EQ(g_sent.size(), 3u);
    EXPECT_EQ(g_sent[2].resource, POWER_I_TONE_RESOURCE);
    EXPECT_EQ(g_sent[2].bytes, (Bytes{0, 1, 0, 19, 8, 0, 0, 0, 0xFF, 0, 0, 50, 0, 0, 0, 0}));
    ASSERT_TRUE(SettleUntil([] { return PanelOpen(POWER_I_PANEL_CLOSING); }));
    EXPECT_EQ(Parent(), Slot(POWER_I_PARENT_CLOSING));
    EXPECT_EQ(App()->wait_state, POWER_I_WAIT_CLOSING_PANEL);

    InUi([] {
        CM_Timer_Delete(g_clock);
        g_clock = 0;
        ooc_send0(App(), PANELAPP_CLOSE);
        power_i_ports_use(nullptr);
    });
}

}  // namespace

TEST(PowerIOnTheUiTask, TheTimedPanelsEndAsksForTheSwitchOffAndTheAcceptedAnswerClosesDown) {
    // The application's object number answered in the UI task.
    dialog_test::PhoneExtras extras;
    extras.routes = {{POWER_I_APP_OBJECT, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(SwitchOffFromTheTimedPanel);
}

}  // namespace power_i_ui_test
