// The application skeleton on a test application in the running UI task:
// creation (one instance at a time), construction (registered, ready, the
// initial event), the panel life cycle through the panel state byte on the
// real panel server, the timer, the state stack, and termination with and
// without a panel.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "cm_timer.h"
#include "dialog_harness.h"
#include "gen_app.h"
#include "panel.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace gen_app_cases {

using namespace dialog_test;

// ---- The test application ----

constexpr std::uint16_t kEvWaiting = 1, kEvKey = 2, kEvTimeout = 3;
constexpr std::uint8_t kWaiting = 1, kFirst = 2, kSecond = 3;
constexpr std::uint16_t kNtfKey = 0x90;
constexpr std::uint8_t kPurpose = 4;

struct TestApp {
    GenApp g;
    SM_StateStackN<3> stack;
    std::uint32_t mine;  // a field of its own, cleared by the construction
};

std::mutex g_lock;
std::vector<std::string> g_log;
bool g_single = false;

void Log(const std::string& s) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_log.push_back(s);
}
std::vector<std::string> TakeLog() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::string> l;
    l.swap(g_log);
    return l;
}

const PanelActionWord kKey[] = {pa_head(PA_NOTIFY, kNtfKey, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kMap[] = {
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kKey},
    {0, 0, nullptr},
};
const ucs2_char kEmpty[] = {0};
const AttrWord kAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x03 | PANEL_ZONE_LAST, 0, kAttrs, nullptr, 0},
};
const PANEL_DEFINITION kPanelA = {kChildren, kMap, 0x1C1};
const PANEL_DEFINITION kPanelB = {kChildren, kMap, 0x1C1};

void Dispatch(GenApp* a, std::uint16_t event, OocWord x1, OocWord, OocWord) {
    Log("event " + std::to_string(event) + " in " + std::to_string(a->state) + " x1 " + std::to_string(x1));
    if (event == kEvWaiting) a->state = kWaiting;
}
void Fill(GenApp*, std::uint8_t owner) { Log("fill " + std::to_string(owner)); }
void Notified(GenApp* a, std::uint16_t code, OocWord, OocWord) {
    Log("notified " + std::to_string(code) + " for " + std::to_string(a->panel_owner));
    GenApp_Dispatch(a, kEvKey, code);
}
void TimedOut(GenApp* a, std::uint8_t purpose) { GenApp_Dispatch(a, kEvTimeout, purpose); }
void Freeing(GenApp*) { Log("freed"); }

extern const OocClass kTestClass;
const GenAppKind kKind = {&kTestClass, &g_single, offsetof(TestApp, stack), 3, /*timer=*/true, nullptr,
                          kEvWaiting,  SM_PANEL_OPEN_RELEASABLE, Dispatch, Fill, Notified, TimedOut, Freeing};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, GenApp_PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {0, nullptr},
};
const OocClass kTestClass = {&kTestClass, &PanelApp_Class, kEvents, 6, sizeof(TestApp), "gen_test_app"};

TestApp* g_app = nullptr;

TestApp* Create() {
    TestApp* a = nullptr;
    InUi([&] { a = static_cast<TestApp*>(GenApp_Create(&kKind, 0, Caller())); });
    return a;
}

std::uint8_t PanelState() {
    std::uint8_t s = 0;
    InUi([&] { s = g_app ? g_app->g.panel_state : 0; });
    return s;
}

bool Gone() { return GenApp_LiveCount() == 0; }

void Open(std::uint8_t owner, const PANEL_DEFINITION* panel) {
    InUi([&] {
        g_app->g.state = owner;
        GenApp_RequestPanel(&g_app->g, SM_REQUEST_OPEN, owner, panel, 0);
    });
}

// Terminated and freed; nothing left of it.
void ExpectFreed() {
    ASSERT_TRUE(SettleUntil(Gone));
    EXPECT_FALSE(g_single);
    g_app = nullptr;
}

// ---- Cases ----

// Created, constructed, ready: one instance at a time.
void Construction() {
    TakeLog();
    g_app = Create();
    ASSERT_NE(g_app, nullptr);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"event 1 in 0 x1 0"}));
    InUi([] {
        EXPECT_EQ(g_app->g.state, kWaiting);
        EXPECT_EQ(g_app->g.owner, Caller());
        EXPECT_NE(g_app->g.app.base.app_index, COMMMGR_NOT_REGISTERED_INDEX);
        EXPECT_NE(g_app->g.timer, 0u);
        EXPECT_EQ(g_app->g.stack, g_app->stack.stack());
        EXPECT_EQ(g_app->stack.capacity, 3);
        EXPECT_EQ(g_app->mine, 0u);
    });
    EXPECT_TRUE(g_single);
    EXPECT_EQ(Create(), nullptr) << "a second instance of a single-instance class";
    EXPECT_EQ(GenApp_LiveCount(), 1u);
}

// The stack keeps three return points; the timer's expiry reaches the
// dispatcher once, only for its own handle while it runs.
void StackAndTimer() {
    InUi([] {
        for (std::uint16_t id = 11; id <= 14; ++id) GenApp_Push(&g_app->g, id);
        EXPECT_EQ(GenApp_Pop(&g_app->g), 13);
        EXPECT_EQ(GenApp_Pop(&g_app->g), 12);
        EXPECT_EQ(GenApp_Pop(&g_app->g), 11);
        EXPECT_EQ(GenApp_Pop(&g_app->g), 0);
        GenApp_StartTimer(&g_app->g, 60000, kPurpose);
    });
    TakeLog();
    std::uint32_t timer = 0;
    ASSERT_TRUE(SettleUntil([&] {
        InUi([&] { timer = CM_Timer_Started(g_app->g.timer) ? g_app->g.timer : 0; });
        return timer != 0;
    }));
    InUi([&] {
        ooc_send(g_app, CM_TIMER_EXPIRY, timer + 1, 1, 0);  // not its timer
        ooc_send(g_app, CM_TIMER_EXPIRY, timer, 1, 0);
        ooc_send(g_app, CM_TIMER_EXPIRY, timer, 1, 0);      // no longer running
    });
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"event 3 in 1 x1 4"}));
}

// A notification reaches the dispatcher while the panel has an owner
// state, not after the panel was released.
void LateNotification() {
    Open(kFirst, &kPanelA);
    ASSERT_TRUE(SettleUntil([] { return PanelState() == SM_PANEL_OPEN_RELEASABLE; }));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"fill 2"}));
    Key(0xE003);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"notified 144 for 2", "event 2 in 2 x1 144"}));
    InUi([] {
        GenApp_ReleasePanel(&g_app->g);
        EXPECT_EQ(g_app->g.panel_state, SM_PANEL_CLOSING);
        // Late: from the panel that is closing.
        EXPECT_EQ(ooc_send(g_app, PANELAPP_NOTIFIED, kNtfKey, 0, 0), 0u);
    });
    EXPECT_TRUE(TakeLog().empty());
    ASSERT_TRUE(SettleUntil([] { return PanelState() == SM_PANEL_NONE; }));
}

// A new panel asked for while the old one closes opens after it has closed.
void NewPanelWhileClosing() {
    Open(kFirst, &kPanelA);
    ASSERT_TRUE(SettleUntil([] { return PanelState() == SM_PANEL_OPEN_RELEASABLE; }));
    TakeLog();
    void* first = nullptr;
    InUi([&] {
        first = PanelOf(g_app);
        GenApp_ReleasePanel(&g_app->g);
        g_app->g.state = kSecond;
        GenApp_RequestPanel(&g_app->g, SM_REQUEST_OPEN, kSecond, &kPanelB, 0);
        EXPECT_EQ(g_app->g.panel_state, SM_PANEL_CLOSING_REOPEN);
        EXPECT_EQ(g_app->g.pending_descriptor, &kPanelB);
    });
    ASSERT_TRUE(SettleUntil([] { return PanelState() == SM_PANEL_OPEN_RELEASABLE; }));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"fill 3"}));
    InUi([&] {
        EXPECT_NE(PanelOf(g_app), nullptr);
        EXPECT_EQ(g_app->g.pending_descriptor, nullptr);
    });
    InUi([] { GenApp_ReleasePanel(&g_app->g); });
    ASSERT_TRUE(SettleUntil([] { return PanelState() == SM_PANEL_NONE; }));
}

// Operation 2 while the first panel still opens: it is closed as soon as
// it has opened, unfilled, and the new one opens.
void OpenAnewWhileOpening() {
    TakeLog();
    InUi([] {
        GenApp_RequestPanel(&g_app->g, SM_REQUEST_OPEN, kFirst, &kPanelA, 0);
        EXPECT_EQ(g_app->g.panel_state, SM_PANEL_OPENING);
        GenApp_RequestPanel(&g_app->g, SM_REQUEST_OPEN_ANEW, kSecond, &kPanelB, 0);
        EXPECT_EQ(g_app->g.panel_state, SM_PANEL_OPENING_REOPEN);
    });
    ASSERT_TRUE(SettleUntil([] { return PanelState() == SM_PANEL_OPEN_RELEASABLE; }));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"fill 3"}));
    InUi([] { GenApp_ReleasePanel(&g_app->g); });
    ASSERT_TRUE(SettleUntil([] { return PanelState() == SM_PANEL_NONE; }));
}

// Terminate while the panel opens: it opens, closes at once, unfilled,
// and the instance is freed once it has closed; a second terminate
// meanwhile changes nothing.
void TerminateWhileOpening() {
    TakeLog();
    InUi([] {
        GenApp_RequestPanel(&g_app->g, SM_REQUEST_OPEN, kFirst, &kPanelA, 0);
        ooc_send0(g_app, GEN_APP_TERMINATE);
        EXPECT_EQ(g_app->g.panel_state, SM_PANEL_OPENING_END);
        EXPECT_EQ(g_app->g.state, 0);
        EXPECT_EQ(g_app->g.timer, 0u);
        ooc_send0(g_app, GEN_APP_TERMINATE);
        EXPECT_EQ(g_app->g.panel_state, SM_PANEL_OPENING_END);
    });
    ExpectFreed();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"freed"}));
}

// Terminate with no panel frees the instance at once; a new one can then
// be created.
void TerminateWithoutPanel() {
    g_app = Create();
    ASSERT_NE(g_app, nullptr);
    TakeLog();
    InUi([] {
        ooc_send0(g_app, GEN_APP_TERMINATE);
        EXPECT_EQ(GenApp_LiveCount(), 0u) << "freed inside the terminate";
    });
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"freed"}));
    EXPECT_FALSE(g_single);
    g_app = nullptr;
}

// Terminate with an open panel: closed, then freed.
void TerminateWithOpenPanel() {
    g_app = Create();
    ASSERT_NE(g_app, nullptr);
    Open(kFirst, &kPanelA);
    ASSERT_TRUE(SettleUntil([] { return PanelState() == SM_PANEL_OPEN_RELEASABLE; }));
    TakeLog();
    InUi([] {
        ooc_send0(g_app, GEN_APP_TERMINATE);
        EXPECT_EQ(g_app->g.panel_state, SM_PANEL_CLOSING_END);
    });
    ExpectFreed();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"freed"}));
}

void Scenario() {
    const unsigned blocks = LiveBlocks();
    Construction();
    StackAndTimer();
    LateNotification();
    NewPanelWhileClosing();
    OpenAnewWhileOpening();
    TerminateWhileOpening();
    TerminateWithoutPanel();
    TerminateWithOpenPanel();
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

}  // namespace gen_app_cases

TEST(GenApp, LifeCycleOnTheUiTask) { dialog_test::Run(gen_app_cases::Scenario); }
