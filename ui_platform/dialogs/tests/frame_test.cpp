// The dialog frame on a running UI task with a probe dialog: the request
// sent in the creating handler, terminate while the panel opens, a request
// twice, an end without a panel, the continuation stack and the timer.
#include <gtest/gtest.h>

#include "dialog_frame.h"
#include "dialog_harness.h"
#include "os_hw.h"
#include "panel.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace frame_test {

namespace {

using namespace dialog_test;

// ---- The probe: a dialog with a stack of 2, a timer and one panel ----

constexpr std::uint16_t kRequest = 0x9A00, kChosen = 0x9A01, kGone = 0x9A02, kTimed = 0x9A03, kStartTimer = 0x9A04,
                        kStack = 0x9A05, kPopped = 0x9A06;
// The numbers start at 1 because 0 is the state the tests find in a dialog that has ended.
constexpr std::uint8_t kWaiting = 1, kShown = 2;

// The 77 has to match the code Notified compares with; it is what ties the left soft key to the
// probe's event 7.
const PanelActionWord kNotifyLeft[] = {pa_head(PA_NOTIFY, 77, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kMap[] = {{0xE003 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNotifyLeft}, {0, 0, nullptr}};
const ucs2_char kText[] = {'P', 'r', 'o', 'b', 'e', 0};
const AttrWord kLabelAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kText)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {1, 0, &LabelWidget_Class.base, 15 | PANEL_ZONE_LAST, 0, kLabelAttrs, nullptr, 0}};
const PANEL_DEFINITION kPanel = {kChildren, kMap, 0x143};

// The frame must stay the first member: the hooks get a DialogFrame* and cast it back to Probe*.
struct Probe {
    DialogFrame frame;
    unsigned configured;
};
// Counts event 5 over all probes and is not reset between scenarios.
int g_started = 0;

// The probe's state machine. Event 5 comes from the frame during creation, 6 from Request and 7
// from Notified, so ending by key takes the path key map, notification 77, Notified, event 7.
void Dispatch(DialogFrame* d, std::uint16_t event, OocWord a1, OocWord, OocWord) {
    switch (event) {
        case 5: d->state = kWaiting; ++g_started; break;
        case 6:
            // Set before anything returns to the caller, so a second kRequest in the same handler
            // no longer finds kWaiting and gets 0.
            d->state = kShown;
            DialogFrame_RequestPanel(d, SM_REQUEST_OPEN_ANEW, kShown, &kPanel);
            break;
        case 7:
            // Reported first, while the state is still kShown and the panel open, as the test
            // checks. After the end the state is 0, and kGone follows from Cleanup once the panel
            // has closed.
            DialogFrame_Report(d, kChosen, a1);
            DialogFrame_ReleasePanel(d);
            DialogFrame_End(d);
            break;
        default: break;
    }
}
void Configure(DialogFrame* d, std::uint8_t wanted) {
    EXPECT_EQ(wanted, kShown);
    ++reinterpret_cast<Probe*>(d)->configured;
}
void Notified(DialogFrame* d, std::uint16_t code, OocWord, OocWord) {
    // The state check drops a notification that arrives before the panel is requested or after the
    // end. The code goes on as a1, so kChosen carries 77.
    if (code == 77 && d->state == kShown) Dispatch(d, 7, code, 0, 0);
}
void TimerExpired(DialogFrame* d, std::uint8_t waited) { DialogFrame_Report(d, kTimed, waited); }

// The last hook to run, with the probe's memory still readable. Sending the count in the event
// lets a test check it after the dialog has been freed.
void Cleanup(DialogFrame* d) { DialogFrame_Report(d, kGone, reinterpret_cast<Probe*>(d)->configured); }

// The leading 2 is the stack depth that StackAndTimer overruns, and the 5 is the start event
// Dispatch receives. The mask is indexed by state number: 1u << kShown is 4.
const DialogTraits kTraits = {2, true, 1u << kShown, 5, Dispatch, Configure, Notified, TimerExpired, Cleanup, 0, nullptr};
// Needed ahead of its definition because Construct passes the class's address while the class's
// event table names Construct. Without extern a const object would need its initializer here.
extern const OocClass kProbeClass;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return DialogFrame_Construct(o, &kTraits, &kProbeClass, a1, a2, a3);
}
// Answers 1 when the request is taken and 0 in any state but kWaiting, which is how a caller tells
// a refused request.
OocWord Request(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DialogFrame* d = DialogFrame_Of(o);
    if (d->state != kWaiting) return 0;
    Dispatch(d, 6, 0, 0, 0);
    return 1;
}
// a1 is the time in ticks, cut to 16 bits; a2 is cut to 8 bits and comes back to TimerExpired as
// the state waited for.
OocWord StartTimer(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    DialogFrame_StartTimer(DialogFrame_Of(o), static_cast<std::uint16_t>(a1), static_cast<std::uint8_t>(a2));
    return 0;
}
// Pushes a1 ids 1, 2, 3 ...; then pops everything, reporting each id.
OocWord Stack(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    DialogFrame* d = DialogFrame_Of(o);
    for (OocWord i = 1; i <= a1; ++i) DialogFrame_Push(d, static_cast<std::uint16_t>(i));
    // The bound is inclusive, so there is one pop more than there were pushes. An empty stack pops
    // 0, which is why the pushed ids start at 1.
    for (OocWord i = 0; i <= a1; ++i) DialogFrame_Report(d, kPopped, DialogFrame_Pop(d));
    return 0;
}
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {CM_TIMER_EXPIRY, DialogFrame_TimerExpired},
    {kRequest, Request},
    {kStartTimer, StartTimer},
    {kStack, Stack},
    {0, nullptr},
};
// The 9 counts the entries of kEvents without the closing one and must follow any change there.
// The size is that of Probe, not of the frame, so that the counter has room.
const OocClass kProbeClass = {&kProbeClass, &PanelApp_Class, kEvents, 9, sizeof(Probe), "Probe"};

DialogFrame* NewProbe() { return static_cast<DialogFrame*>(DialogFrame_Create(&kProbeClass, 0, Caller())); }

// ---- Scenarios ----

void RequestInTheCreatingHandler() {
    const unsigned blocks = LiveBlocks();
    DialogFrame* d = nullptr;
    OocWord first = 0, second = 0;
    // Creation and both requests share one UI task action, so the panel's opening cannot be
    // handled between them.
    InUi([&] {
        d = NewProbe();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->state, kWaiting) << "the start event ran inside the create function";
        first = ooc_send0(d, kRequest);
        second = ooc_send0(d, kRequest);
        EXPECT_EQ(d->panel_state, SM_PANEL_OPENING);
    });
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 0u) << "a request twice serves only the first";
    EXPECT_EQ(g_started, 1);
    Watch(d);
    ASSERT_TRUE(SettleUntil([&] { return d->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    EXPECT_EQ(reinterpret_cast<Probe*>(d)->configured, 1u) << "configured once, for the wanted state";
    EXPECT_EQ(d->wanted, kShown);
    EXPECT_NE(PanelOf(d), nullptr);

    // The left soft key ends it: the result with the panel still open, then
    // the panel closes and the frame frees the dialog.
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return Events().size() >= 2; }));
    const auto r = Results();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].event, kChosen);
    EXPECT_EQ(r[0].state, kShown);
    EXPECT_EQ(r[0].panel_state, SM_PANEL_OPEN_REPLACEABLE);
    EXPECT_EQ(r[1].event, kGone);
    EXPECT_EQ(r[1].a1, 1u);
    EXPECT_EQ(r[1].state, 0);
    EXPECT_EQ(r[1].panel_state, SM_PANEL_CLOSING_END) << "freed only once the panel has closed";
    // The dialog is freed by now, and a later result must not read its frame.
    Watch(nullptr);
    EXPECT_EQ(DialogFrame_LiveCount(), 0u);
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

void TerminateWhileThePanelOpens() {
    const unsigned blocks = LiveBlocks();
    ClearResults();
    DialogFrame* d = nullptr;
    InUi([&] {
        d = NewProbe();
        ooc_send0(d, kRequest);
        ooc_send0(d, DLG_TERMINATE);
        // A panel still being opened cannot be closed yet: the end is only noted in the panel
        // state, and the dialog lives on until the panel has opened and closed.
        EXPECT_EQ(d->panel_state, SM_PANEL_OPENING_END);
        EXPECT_EQ(d->state, 0);
        ooc_send0(d, DLG_TERMINATE);  // a second terminate changes nothing
        EXPECT_EQ(d->panel_state, SM_PANEL_OPENING_END);
        EXPECT_EQ(DialogFrame_LiveCount(), 1u);
        EXPECT_TRUE(Events().empty());
        Watch(d);
    });
    ASSERT_TRUE(SettleUntil([] { return !Events().empty(); }));
    const auto r = Results();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].event, kGone);
    EXPECT_EQ(r[0].a1, 0u) << "opened and closed again without being configured";
    EXPECT_EQ(r[0].panel_state, SM_PANEL_CLOSING_END);
    Watch(nullptr);
    EXPECT_EQ(DialogFrame_LiveCount(), 0u);
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

void EndWithoutAPanel() {
    const unsigned blocks = LiveBlocks();
    ClearResults();
    InUi([&] {
        DialogFrame* d = NewProbe();
        // Watched and released within the action, because the dialog does not outlive the
        // terminate; with no panel requested there is nothing to wait for.
        Watch(d);
        ooc_send0(d, DLG_TERMINATE);
        Watch(nullptr);
        EXPECT_EQ(DialogFrame_LiveCount(), 0u) << "freed inside the terminate";
        EXPECT_EQ(Events(), std::vector<std::uint16_t>{kGone});
    });
    EXPECT_EQ(LiveBlocks(), blocks);
}

void StackAndTimer() {
    const unsigned blocks = LiveBlocks();
    ClearResults();
    DialogFrame* d = nullptr;
    InUi([&] {
        d = NewProbe();
        ooc_send1(d, kStack, 3);  // the third push is dropped
    });
    std::vector<OocWord> popped;
    for (const Result& r : Results()) popped.push_back(r.a1);
    // Pushes 1 and 2 fill the stack and 3 is lost, so the four pops give 2, 1 and then 0 twice.
    EXPECT_EQ(popped, (std::vector<OocWord>{2, 1, 0, 0}));

    // The timer: its expiry reaches the hook once, with the state waited
    // for, not before its ticks have passed on the phone's clock (less the
    // kernel's tick grain).
    ClearResults();
    std::uint32_t started = 0, expired = 0;
    // Takes the time inside the dialog's send; read after SettleUntil it would include the polling
    // delay.
    OnResult([&](const Result&) { expired = os_hw_time_get(); });
    InUi([&] {
        started = os_hw_time_get();
        ooc_send(d, kStartTimer, 3, 9, 0);
    });
    ASSERT_TRUE(SettleUntil([] { return !Events().empty(); }));
    // The handler holds a reference to a local of this function, so it must be gone before the
    // function returns.
    OnResult(nullptr);
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].event, kTimed);
    EXPECT_EQ(Results()[0].a1, 9u);
    EXPECT_EQ(d->timer_state, DLG_TIMER_IDLE);
    // Of the 3 ticks asked for, the first may be partly over at the start, so the clock may show a
    // difference of only 2.
    EXPECT_GE(expired - started, 2u);
    // Expired once only.
    for (int i = 0; i < 3; ++i) Tick();
    Settle();
    // Three more ticks are another full period of this timer, so a repeating one would have added
    // a second result.
    EXPECT_EQ(Results().size(), 1u);

    // A timer running when the dialog ends goes with it.
    ClearResults();
    // The timer id outlives the expiry, so the dialog's end has a timer to give back even when it
    // is idle; the block count below covers that.
    EXPECT_NE(d->timer, 0u);
    // Both sends share one action, so the 2-tick timer's expiry cannot be handled before the
    // terminate. d must not be used afterwards.
    InUi([&] {
        ooc_send(d, kStartTimer, 2, 4, 0);
        ooc_send0(d, DLG_TERMINATE);
    });
    for (int i = 0; i < 10; ++i) {
        Tick();
        Settle();
    }
    // Ten ticks are well past the timer's 2, so a surviving timer would have shown up as kTimed.
    EXPECT_EQ(Events(), std::vector<std::uint16_t>{kGone});
    EXPECT_EQ(LiveBlocks(), blocks);
}

// RequestInTheCreatingHandler has to run first: it expects g_started to be 1 and does not clear
// earlier results.
void FrameScenario() {
    RequestInTheCreatingHandler();
    TerminateWhileThePanelOpens();
    EndWithoutAPanel();
    StackAndTimer();
}

TEST(DialogFrame, PanelLifeCycleTerminateStackAndTimerOnTheUiTask) { dialog_test::Run(FrameScenario); }

}  // namespace

}  // namespace frame_test
