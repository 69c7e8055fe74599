// The MIDlet explorer on a running UI task with the panel server: the wait
// panel and its two timers, the suite list and the empty list through the
// real options list, the suite options delegate's start record and report,
// and the exit values its owner hears.
#include <gtest/gtest.h>

#include <cstring>

#include "dialog_harness.h"
#include "dialog_frame.h"
#include "fs.h"
#include "gdi.h"
#include "golden.h"
#include "java_explorer.h"
#include "java_explorer_support.h"
#include "java_options_deleg.h"
#include "opt_app.h"
#include "panel_app.h"

namespace java_explorer_test {

namespace {

using namespace explorer_test;
using dialog_test::InUi;
using dialog_test::Key;
using dialog_test::SettleUntil;

constexpr std::uint16_t kSoftKeyA = 0xE003, kSendKey = 0xE005, kClearKey = 0xE006;

java_explorer_delegApplication* g_e = nullptr;
std::vector<int> g_exits;  // the exit values the owner heard

void Listen() {
    g_exits.clear();
    dialog_test::ClearResults();
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event == JAVA_EXPLORER_REPORT) g_exits.push_back(*ooc_as<const std::uint8_t>(r.a1));
    });
}

void Start(std::uint8_t parameter) {
    Listen();
    InUi([parameter] {
        g_e = static_cast<java_explorer_delegApplication*>(java_explorer_delegApplication_Create(0, dialog_test::Caller()));
        ASSERT_NE(g_e, nullptr);
        EXPECT_EQ(java_explorer_delegApplication_Create(0, dialog_test::Caller()), nullptr) << "one at a time";
        const std::uint8_t p = parameter;
        ooc_send1(g_e, JAVA_EXPLORER_START, ooc_ptr(&p));
    });
}

std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = java_explorer_exists() ? g_e->state : 0xEE; });
    return s;
}

// The wait panel requested or shown, the list not yet built.
bool WaitPanelPhase() {
    const std::uint8_t s = State();
    return (s == JAVA_EXPLORER_STATE_CREATE_PANEL || s == JAVA_EXPLORER_STATE_SHOW_PANEL) && !g_e->pApplicationsList &&
           g_e->stack.ids[g_e->stack.depth - 1] == 44;
}

bool Until(std::uint8_t state) {
    return SettleUntil([state] { return java_explorer_exists() && g_e->state == state && g_e->optionsList; });
}

// Waits until the explorer is gone; the exit values its owner heard.
std::vector<int> UntilGone() {
    EXPECT_TRUE(SettleUntil([] { return !java_explorer_exists(); }));
    dialog_test::OnResult(nullptr);
    g_e = nullptr;
    return g_exits;
}

void StoreEmptySuites(std::initializer_list<const char*> names) {
    InUi([names] {
        ClearFolder(FS_APPLICATIONS);
        for (const char* n : names) StoreSuite(FS_APPLICATIONS, n, nullptr, nullptr);
    });
}

// The suite options delegate's report as it gives it, after ending the
// delegate when one runs.
void SuiteOptionsReport(std::uint8_t result, std::uint8_t change) {
    InUi([=] {
        if (g_e->optionsDeleg) ooc_send0(g_e->optionsDeleg, JAVA_DELEG_KILL);
        const std::uint8_t report[2] = {result, change};
        ooc_send1(g_e, JAVA_OPTIONS_REPORT, ooc_ptr(report));
    });
}

// The list through the wait panel, and the exit by the clear key (end
// value 2); the list is built only when the 20-tick timer fires and shown
// only when the wait panel's timer has run out.
void ListThroughTheWaitPanel() {
    StoreEmptySuites({"one", "two"});
    Start(JAVA_EXPLORER_APPLICATIONS);
    EXPECT_TRUE(WaitPanelPhase());
    ASSERT_TRUE(SettleUntil([] { return java_explorer_exists() && g_e->state == JAVA_EXPLORER_STATE_SHOW_PANEL; }));
    EXPECT_EQ(g_e->timerState, JAVA_EXPLORER_STATE_SHOW_PANEL);
    EXPECT_EQ(g_e->pApplicationsList, nullptr) << "not built before the timer";
    InUi([] {
        for (std::uint16_t id = 1; id <= 14; ++id) EXPECT_NE(dialog_test::ChildOf(g_e, id), nullptr) << id;
        EXPECT_EQ(dialog_test::ChildOf(g_e, 15), nullptr);
    });
    // The wait panel's timer running out first restarts both timers.
    InUi([] { ooc_send(g_e, PANELAPP_NOTIFIED, JAVA_EXPLORER_PNL_TIMER_EXPIRED, 0, 0); });
    EXPECT_EQ(State(), JAVA_EXPLORER_STATE_SHOW_PANEL);
    EXPECT_EQ(g_e->pApplicationsList, nullptr);
    ASSERT_TRUE(SettleUntil([] { return java_explorer_exists() && g_e->state == JAVA_EXPLORER_STATE_LIST_READY; }));
    ASSERT_NE(g_e->pApplicationsList, nullptr);
    EXPECT_EQ(g_e->pApplicationsList->count, 2);
    EXPECT_EQ(g_e->optionsList, nullptr) << "shown only after the wait panel's timer";
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_LIST_APPLICATIONS));
    EXPECT_EQ(g_e->stack.depth, 1);
    EXPECT_EQ(g_e->stack.ids[0], 46);
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_Of(g_e->optionsList)->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    EXPECT_TRUE(golden::MatchesGolden("java_explorer_list", gdi_lcd_disp));
    Key(kClearKey);
    EXPECT_EQ(UntilGone(), (std::vector<int>{JAVA_EXPLORER_EXIT_END}));
    StoreEmptySuites({});
}

// Leaving the wait panel while a list waits to be shown ends with 2.
void LeavingTheWaitPanel() {
    StoreEmptySuites({"one"});
    Start(JAVA_EXPLORER_APPLICATIONS);
    ASSERT_TRUE(SettleUntil([] { return java_explorer_exists() && g_e->state == JAVA_EXPLORER_STATE_LIST_READY; }));
    InUi([] { ooc_send(g_e, PANELAPP_NOTIFIED, JAVA_EXPLORER_PNL_EXIT, 0, 0); });
    EXPECT_EQ(UntilGone(), (std::vector<int>{JAVA_EXPLORER_EXIT_END}));
    StoreEmptySuites({});
}

// No suites: the empty list; its ok shows it again, its exit key ends with 2.
void EmptyList() {
    StoreEmptySuites({});
    Start(JAVA_EXPLORER_GAMES);
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_EMPTY_LIST));
    EXPECT_EQ(TextOf(g_e->pApplicationsList->items[0]), u"#1959");
    EXPECT_EQ(TextOf(g_e->pApplicationsList->title), u"#2057");
    EXPECT_EQ(g_e->stack.ids[0], 47);
    Key(kSoftKeyA);
    ASSERT_TRUE(SettleUntil([] { return g_e->state == JAVA_EXPLORER_STATE_EMPTY_LIST && g_e->optionsList; }));
    Key(kClearKey);
    EXPECT_EQ(UntilGone(), (std::vector<int>{JAVA_EXPLORER_EXIT_END}));

    // A start parameter other than 0, 1 and 2 shows the empty list at once.
    Start(7);
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_EMPTY_LIST));
    Key(kClearKey);
    EXPECT_EQ(UntilGone(), (std::vector<int>{JAVA_EXPLORER_EXIT_END}));
}

// The send key starts the chosen suite at once (start mode 1), the options
// key shows its options (0); the options' reports: deleted, unchanged,
// updated (through the wait panel again) and to the idle screen.
void ChosenSuiteAndItsOptions() {
    StoreEmptySuites({"a", "b"});
    // A first round makes what the dialogs make on first use.
    Start(JAVA_EXPLORER_APPLICATIONS);
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_LIST_APPLICATIONS));
    Key(kClearKey);
    UntilGone();
    const unsigned blocks = dialog_test::LiveBlocks();
    Start(JAVA_EXPLORER_APPLICATIONS);
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_LIST_APPLICATIONS));
    const std::uint32_t first = g_e->entries[0].folder, second = g_e->entries[1].folder;
    Key(kSendKey);
    ASSERT_TRUE(SettleUntil([] { return g_e->state == JAVA_EXPLORER_STATE_OPTIONS_RUNNING; }));
    auto* jold = static_cast<const JavaOptionsStart*>(g_e->JoldStartParam);
    ASSERT_NE(jold, nullptr);
    EXPECT_EQ(jold->mode, JAVA_OPTIONS_MODE_LAUNCH);
    EXPECT_EQ(jold->kind, JAVA_OPTIONS_KIND_APPLICATIONS);
    EXPECT_EQ(jold->folder, first);
    EXPECT_EQ(g_e->stack.ids[g_e->stack.depth - 1], 17);

    // Nothing changed: the list again.
    SuiteOptionsReport(1, JAVA_OPTIONS_CHANGE_NONE);
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_LIST_APPLICATIONS));
    EXPECT_EQ(g_e->JoldStartParam, nullptr);
    EXPECT_EQ(g_e->pApplicationsList->count, 2);

    // The options key on the first; it was deleted: one suite left.
    Key(kSoftKeyA);
    ASSERT_TRUE(SettleUntil([] { return g_e->state == JAVA_EXPLORER_STATE_OPTIONS_RUNNING; }));
    jold = static_cast<const JavaOptionsStart*>(g_e->JoldStartParam);
    EXPECT_EQ(jold->mode, JAVA_OPTIONS_MODE_LIST);
    SuiteOptionsReport(1, JAVA_OPTIONS_CHANGE_DELETED);
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_LIST_APPLICATIONS));
    EXPECT_EQ(g_e->pApplicationsList->count, 1);
    EXPECT_EQ(g_e->entries[0].folder, second);

    // Updated: the whole list anew through the wait panel.
    Key(kSoftKeyA);
    ASSERT_TRUE(SettleUntil([] { return g_e->state == JAVA_EXPLORER_STATE_OPTIONS_RUNNING; }));
    SuiteOptionsReport(1, JAVA_OPTIONS_CHANGE_UPDATED);
    EXPECT_TRUE(WaitPanelPhase());
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_LIST_APPLICATIONS));
    EXPECT_EQ(g_e->pApplicationsList->count, 2) << "read from the folder again";

    // To the idle screen: exit value 2.
    Key(kSoftKeyA);
    ASSERT_TRUE(SettleUntil([] { return g_e->state == JAVA_EXPLORER_STATE_OPTIONS_RUNNING; }));
    SuiteOptionsReport(0, JAVA_OPTIONS_CHANGE_NONE);
    EXPECT_EQ(UntilGone(), (std::vector<int>{JAVA_EXPLORER_EXIT_END}));
    // What the killed options delegate had shown (its list, a note) closes
    // on its own time.
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    EXPECT_EQ(dialog_test::LiveBlocks(), blocks) << "every list, entry and start record freed";
    StoreEmptySuites({});
}

// A game chosen with the send key: kind 1 in the start record.
void GameStartRecord() {
    InUi([] {
        ClearFolder(FS_GAMES);
        StoreSuite(FS_GAMES, "game", nullptr, nullptr);
    });
    Start(JAVA_EXPLORER_GAMES);
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_LIST_APPLICATIONS));
    EXPECT_EQ(TextOf(g_e->pApplicationsList->title), u"#2057");
    const std::uint32_t game = g_e->entries[0].folder;
    Key(kSendKey);
    ASSERT_TRUE(SettleUntil([] { return g_e->state == JAVA_EXPLORER_STATE_OPTIONS_RUNNING; }));
    const auto* jold = static_cast<const JavaOptionsStart*>(g_e->JoldStartParam);
    ASSERT_NE(jold, nullptr);
    EXPECT_EQ(jold->mode, JAVA_OPTIONS_MODE_LAUNCH);
    EXPECT_EQ(jold->kind, JAVA_OPTIONS_KIND_GAMES);
    EXPECT_EQ(jold->folder, game);
    SuiteOptionsReport(0, JAVA_OPTIONS_CHANGE_NONE);
    EXPECT_EQ(UntilGone(), (std::vector<int>{JAVA_EXPLORER_EXIT_END}));
    InUi([] { ClearFolder(FS_GAMES); });
}

// The only suite deleted: the empty list.
void OnlySuiteDeleted() {
    StoreEmptySuites({"only"});
    Start(JAVA_EXPLORER_APPLICATIONS);
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_LIST_APPLICATIONS));
    Key(kSoftKeyA);
    ASSERT_TRUE(SettleUntil([] { return g_e->state == JAVA_EXPLORER_STATE_OPTIONS_RUNNING; }));
    SuiteOptionsReport(1, JAVA_OPTIONS_CHANGE_DELETED);
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_EMPTY_LIST));
    EXPECT_EQ(g_e->stack.ids[0], 47);
    EXPECT_EQ(TextOf(g_e->pApplicationsList->items[0]), u"#1959");
    Key(kClearKey);
    EXPECT_EQ(UntilGone(), (std::vector<int>{JAVA_EXPLORER_EXIT_END}));
    StoreEmptySuites({});
}

// Killed while the wait panel is still opening: freed only once the panel
// has opened and closed again; no report.
void KilledWhileThePanelOpens() {
    StoreEmptySuites({});
    Listen();
    InUi([] {
        g_e = static_cast<java_explorer_delegApplication*>(java_explorer_delegApplication_Create(0, dialog_test::Caller()));
        const std::uint8_t p = 0;
        ooc_send1(g_e, JAVA_EXPLORER_START, ooc_ptr(&p));
        EXPECT_EQ(g_e->panelControl, SM_PANEL_OPENING);
        ooc_send0(g_e, JAVA_DELEG_KILL);
        EXPECT_TRUE(java_explorer_exists());
        EXPECT_EQ(g_e->panelControl, SM_PANEL_OPENING_END);
    });
    EXPECT_TRUE(UntilGone().empty());
}

// Killed by its owner while the suite list is shown: the list is withdrawn
// and the explorer freed once it has gone; no report.
void KilledWhileTheListIsShown() {
    StoreEmptySuites({"one"});
    Start(JAVA_EXPLORER_APPLICATIONS);
    ASSERT_TRUE(Until(JAVA_EXPLORER_STATE_LIST_APPLICATIONS));
    InUi([] {
        ooc_send0(g_e, JAVA_DELEG_KILL);
        EXPECT_TRUE(java_explorer_exists()) << "waits for the list";
    });
    EXPECT_TRUE(UntilGone().empty());
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; })) << "the options list gone too";
    StoreEmptySuites({});
}

TEST(JavaExplorer, KilledWhileTheListIsShown) { dialog_test::Run(KilledWhileTheListIsShown); }
TEST(JavaExplorer, ListThroughTheWaitPanel) { dialog_test::Run(ListThroughTheWaitPanel); }
TEST(JavaExplorer, LeavingTheWaitPanel) { dialog_test::Run(LeavingTheWaitPanel); }
TEST(JavaExplorer, EmptyList) { dialog_test::Run(EmptyList); }
TEST(JavaExplorer, ChosenSuiteAndItsOptions) { dialog_test::Run(ChosenSuiteAndItsOptions); }
TEST(JavaExplorer, GameStartRecord) { dialog_test::Run(GameStartRecord); }
TEST(JavaExplorer, OnlySuiteDeleted) { dialog_test::Run(OnlySuiteDeleted); }
TEST(JavaExplorer, KilledWhileThePanelOpens) { dialog_test::Run(KilledWhileThePanelOpens); }

}  // namespace

}  // namespace java_explorer_test
