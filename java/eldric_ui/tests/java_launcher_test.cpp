// The Java launcher on a running UI task with the panel server: the Java
// panel opens with the Java widget; the tests play the widget's part with
// the panel notifications and read the launcher's commands to its panel,
// its notes and indicators (the UI services' probe) and its one report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "java_info_deleg.h"
#include "java_launcher_deleg.h"
#include "java_query.h"
#include "java_wait_note.h"
#include "layout.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "service_recorder.h"
#include "sm_runtime.h"
#include "text.h"
#include "ucs2.h"
#include "ui_types.h"
#include "wgt_core.h"
#include "wgt_label.h"

namespace java_launcher_test {

namespace {

using namespace dialog_test;

void* g_launcher = nullptr;
std::vector<std::uint32_t> g_exits;

void Record() {
    g_exits.clear();
    OnResult([](const Result& r) {
        if (r.event == LAUNCHER_DELEG_EXIT) g_exits.push_back(*reinterpret_cast<const std::uint32_t*>(r.a1));
    });
}

// A launcher of suite folder `folder` (none there: its name is "...") with
// its panel open and the VM reported starting by the widget.
bool Launch(std::uint32_t folder = 0x5A5A) {
    Record();
    java_launcher_deleg_commands_clear();
    java_launcher_deleg_notices_clear();
    service_recorder::reset();
    InUi([folder] {
        g_launcher = java_launcher_delegApplication_Create(0, Caller());
        ASSERT_NE(g_launcher, nullptr);
        // A second launcher is refused while one exists.
        EXPECT_EQ(java_launcher_delegApplication_Create(0, Caller()), nullptr);
        const JavaLauncherStart start{folder, 7, 0};
        ooc_send1(g_launcher, StartLauncher, ooc_ptr(&start));
    });
    EXPECT_EQ(JavaWidgetParams.suite, folder);
    EXPECT_EQ(JavaWidgetParams.display, 2u);
    EXPECT_EQ(JavaWidgetParams.midlet, 5000);
    // The widget reports the VM starting once its panel is drawn.
    return SettleUntil([] {
        for (const JavaLauncherNotice& n : java_launcher_deleg_notices())
            if (n.code == PNL_KVM_STARTING) return true;
        return false;
    });
}

void Notify(std::uint16_t code, OocWord a = 0, OocWord b = 0) {
    InUi([=] { ooc_send(g_launcher, PANELAPP_NOTIFIED, code, a, b); });
}

// A text as a new phone block, as the widget hands its exit texts over.
OocWord NewText(const char16_t* t) {
    if (!t) return 0;
    std::u16string s(t);
    auto* b = static_cast<char16_t*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 1) * 2)));
    std::memcpy(b, s.c_str(), (s.size() + 1) * 2);
    return ooc_ptr(b);
}

std::vector<JavaLauncherCommand> Commands(std::uint16_t code) {
    std::vector<JavaLauncherCommand> out;
    for (const JavaLauncherCommand& c : java_launcher_deleg_commands())
        if (c.code == code) out.push_back(c);
    return out;
}
std::vector<std::uint16_t> Codes() {
    std::vector<std::uint16_t> out;
    for (const JavaLauncherCommand& c : java_launcher_deleg_commands()) out.push_back(c.code);
    return out;
}

// The text ids of the notes asked for, in order.
std::vector<std::uint16_t> NoteTexts() {
    std::vector<std::uint16_t> ids;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        if (ps_get16(m.code) != 1) continue;
        const auto* content = reinterpret_cast<const OocWord*>(m.a2);
        ids.push_back(static_cast<std::uint16_t>(reinterpret_cast<const ucs2_char*>(content[2]) - TEXT_ID(0)));
    }
    return ids;
}

// The indicator requests: "+ID" set, "-ID" removed.
std::vector<std::string> Indicators() {
    std::vector<std::string> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS)) {
        const auto* d = reinterpret_cast<const PANEL_CHILD_ENTRY*>(m.a1);
        const std::uint16_t code = ps_get16(m.code);
        if (d && (code == 1 || code == 3)) out.push_back((code == 1 ? "+" : "-") + std::to_string(d->id));
    }
    return out;
}

std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&s] { s = java_launcher_deleg_state(java_launcher_deleg_instance()); });
    return s;
}

bool Gone() {
    return SettleUntil([] {
        void* l = nullptr;
        InUi([&l] { l = java_launcher_deleg_instance(); });
        return l == nullptr;
    });
}

// The wait note keeps a block from its first use on: shown and ended once
// before a test counts the blocks.
void WarmUpWaitNote() {
    static void* note = nullptr;
    InUi([] {
        note = java_waitnote_delegApplication_Create(0, Caller());
        static const JavaWaitNoteRequest r{TEXT_ID(789), nullptr};
        if (note) ooc_send1(note, JAVA_WAIT_NOTE_START, ooc_ptr(&r));
    });
    Settle();
    InUi([] { if (note) ooc_send0(note, JAVA_WAIT_NOTE_END); });
    EXPECT_TRUE(SettleUntil([] { return !java_waitnote_exists(); }));
    Settle();
}

// Ends a launcher whose VM has stopped: it leaves after its time-out.
void EndRun() {
    Notify(PNL_KVM_DESTROYED);
    EXPECT_TRUE(Gone());
}

struct KeyRecord {
    std::uint8_t bytes[8];
};
KeyRecord KeyEvent(std::uint16_t key) {
    KeyRecord k{};
    std::memcpy(k.bytes + 2, &key, 2);
    return k;
}
KeyRecord g_keys[8];
void Press(unsigned slot, std::uint16_t key) {
    g_keys[slot] = KeyEvent(key);
    Notify(PNL_KEY_PRESSED, ooc_ptr(g_keys[slot].bytes), key);
}
void Release(std::uint16_t key) { Notify(PNL_KEY_RELEASED, 0, key); }
std::vector<std::uint16_t> Forwarded(std::uint16_t code) {
    std::vector<std::uint16_t> keys;
    for (const JavaLauncherCommand& c : Commands(code)) {
        std::uint16_t k;
        std::memcpy(&k, reinterpret_cast<const std::uint8_t*>(c.argument) + 2, 2);
        keys.push_back(k);
    }
    return keys;
}

// ---- The run: wait notes, the indicator, the soft keys and layouts ----

void StartShowsWaitNoteAndIndicator() {
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(SettleUntil([] { return java_waitnote_exists(); }));
    EXPECT_EQ(java_launcher_deleg_wait_note_status(java_launcher_deleg_instance()), 0);
    Notify(PNL_KVM_READY);
    // The wait note is ended; the Java-running indicator shown.
    EXPECT_TRUE(SettleUntil([] { return !java_waitnote_exists(); }));
    EXPECT_EQ(Indicators(), (std::vector<std::string>{"+" + std::to_string(JAVA_INDICATOR_RUNNING_ID)}));
    // Soft keys 0 and 2 only; layouts 0 to 3 only, the canvas with the
    // suite's name in the status bar.
    static const ucs2_char kLabel[] = {'G', 'o', 0};
    java_launcher_deleg_commands_clear();
    Notify(PNL_SET_SOFTKEY_TEXT, 0, ooc_ptr(kLabel));
    Notify(PNL_SET_SOFTKEY_TEXT, 1, ooc_ptr(kLabel));
    Notify(PNL_SET_SOFTKEY_TEXT, 2, ooc_ptr(kLabel));
    for (OocWord layout : {0, 1, 2, 3, 4}) Notify(PNL_SET_LAYOUT, layout);
    // (The screen's indications may add releases of no key in between.)
    std::vector<std::uint16_t> codes;
    for (std::uint16_t c : Codes())
        if (c != HIDE_JAVA_WIDGET && c != PNL_STOP_TIMERS) codes.push_back(c);
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{SET_LEFT_SOFTKEY_TEXT, SET_RIGHT_SOFTKEY_TEXT, SET_LAYOUT_SCREEN,
                                                   SET_LAYOUT_TIMED_ALERT, SET_LAYOUT_CANVAS, SET_STATUSBAR_TEXT,
                                                   SET_LAYOUT_FULL_CANVAS}));
    const auto* header = reinterpret_cast<const OocWord*>(Commands(SET_STATUSBAR_TEXT).at(0).argument);
    EXPECT_EQ(header[0], 3u);
    EXPECT_EQ(header[1], 0x30040002u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(header[2])), u"...");
    // Index 1 to 99 as a number, anything else empty.
    service_recorder::reset();
    Notify(PNL_SET_STATUSBAR_INDEX, 99);
    Notify(PNL_SET_STATUSBAR_INDEX, 100);
    EXPECT_EQ(Indicators(), (std::vector<std::string>{"+33", "+33"}));
    // The MIDlet ends itself: indicators off, closing wait note, owner told 0.
    service_recorder::reset();
    Notify(PNL_KVM_EXITING);
    EXPECT_EQ(State(), STATE_ExitingGracefully);
    EXPECT_EQ(Indicators(), (std::vector<std::string>{"-33", "-" + std::to_string(JAVA_INDICATOR_RUNNING_ID)}));
    EXPECT_TRUE(SettleUntil([] { return java_waitnote_exists(); }));
    EndRun();
    EXPECT_EQ(g_exits, (std::vector<std::uint32_t>{JAVA_LAUNCHER_EXIT_NORMAL}));
    EXPECT_FALSE(java_waitnote_exists());
}
TEST(JavaLauncher, StartShowsWaitNoteAndIndicator) { dialog_test::Run(StartShowsWaitNoteAndIndicator); }

// A wait note that cannot be created (another one shows) leaves the status
// "not running": the exit ends no note and waits for none.
void *g_other_note = nullptr;
void WaitNoteThatCannotBeCreated() {
    WarmUpWaitNote();
    const unsigned blocks = LiveBlocks();
    InUi([] {
        g_other_note = java_waitnote_delegApplication_Create(0, Caller());
        static const JavaWaitNoteRequest r{TEXT_ID(789), nullptr};
        ooc_send1(g_other_note, JAVA_WAIT_NOTE_START, ooc_ptr(&r));
    });
    ASSERT_TRUE(Launch());
    EXPECT_NE(java_launcher_deleg_wait_note_status(java_launcher_deleg_instance()), 0);
    Notify(PNL_KVM_EXITING);
    EndRun();
    EXPECT_EQ(g_exits.size(), 1u);
    InUi([] { ooc_send0(g_other_note, JAVA_WAIT_NOTE_END); });
    EXPECT_TRUE(SettleUntil([] { return !java_waitnote_exists(); }));
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks + 1);
}
TEST(JavaLauncher, WaitNoteThatCannotBeCreated) { dialog_test::Run(WaitNoteThatCannotBeCreated); }

// ---- Keys ----

void KeysAreForwarded() {
    ASSERT_TRUE(Launch());
    java_launcher_deleg_commands_clear();
    // Five held keys are forwarded, the timer started before the first; a
    // sixth is not, and its release is ignored.
    const std::uint16_t keys[] = {'1', '2', 0xE00D, '#', 0xE005, '9'};
    for (unsigned i = 0; i < 6; ++i) Press(i, keys[i]);
    EXPECT_EQ(Commands(PNL_START_DELAY_TIMER).size(), 1u);
    EXPECT_EQ(Forwarded(FWD_KEYACT_PRESS), (std::vector<std::uint16_t>{'1', '2', 0xE00D, '#', 0xE005}));
    Release('9');
    EXPECT_TRUE(Forwarded(FWD_KEYACT_RELEASE).empty());
    // A held navigation key pressed again is ignored; another key pressed
    // again takes a second entry (once one is free).
    Release('#');
    Release(0xE005);
    java_launcher_deleg_commands_clear();
    Press(6, 0xE00D);
    EXPECT_TRUE(Forwarded(FWD_KEYACT_PRESS).empty());
    Press(6, '1');
    EXPECT_EQ(Forwarded(FWD_KEYACT_PRESS), (std::vector<std::uint16_t>{'1'}));
    // The first repeat forwards nothing; the second one repeat per held key.
    java_launcher_deleg_commands_clear();
    Notify(PNL_KEY_REPEATED);
    EXPECT_TRUE(Commands(FWD_KEYACT_REPEAT).empty());
    Notify(PNL_KEY_REPEATED);
    EXPECT_EQ(Forwarded(FWD_KEYACT_REPEAT), (std::vector<std::uint16_t>{'1', '2', 0xE00D, '1'}));
    // Released: the held entry of the key goes (the first of two '1's).
    java_launcher_deleg_commands_clear();
    for (std::uint16_t k : {std::uint16_t{'1'}, std::uint16_t{'1'}, std::uint16_t{'2'}, std::uint16_t{0xE00D}}) Release(k);
    EXPECT_EQ(Forwarded(FWD_KEYACT_RELEASE), (std::vector<std::uint16_t>{'1', '1', '2', 0xE00D}));
    // A repeat with no key held stops the timers.
    Notify(PNL_KEY_REPEATED);
    EXPECT_EQ(Codes().back(), PNL_STOP_TIMERS);
    Notify(PNL_KVM_EXITING);
    EndRun();
}
TEST(JavaLauncher, KeysAreForwarded) { dialog_test::Run(KeysAreForwarded); }

// The panel server's screen indication 0x0E54: payload byte 14 zero means
// the Java panel is covered, held keys are released; a payload too short for
// byte 14 is dropped.
void ScreenIndication(std::uint32_t length, std::uint8_t byte14) {
    InUi([=] {
        std::uint8_t* m = CM_KMFMes_Alloc(length);
        std::memset(m, 0, length);
        m[1] = 0x54;
        if (length > 14) m[14] = byte14;
        ooc_send(g_launcher, CL_MESSAGE_IN, 0, ooc_ptr(m), 0x0E54);
    });
}
void CoveringReleasesHeldKeys() {
    ASSERT_TRUE(Launch());
    Settle();  // the screen's own indications of the opening are through
    Press(0, '7');
    java_launcher_deleg_commands_clear();
    ScreenIndication(14, 0);
    ScreenIndication(52, 1);
    EXPECT_TRUE(Codes().empty());
    ScreenIndication(52, 0);
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{HIDE_JAVA_WIDGET, FWD_KEYACT_RELEASE, PNL_STOP_TIMERS}));
    EXPECT_EQ(Forwarded(FWD_KEYACT_RELEASE), (std::vector<std::uint16_t>{'7'}));
    Notify(PNL_KVM_EXITING);
    EndRun();
}
TEST(JavaLauncher, CoveringReleasesHeldKeys) { dialog_test::Run(CoveringReleasesHeldKeys); }

// ---- The End key ----

void EndKeyHeldGivesExitValue3() {
    WarmUpWaitNote();
    const unsigned blocks = LiveBlocks();
    ASSERT_TRUE(Launch());
    Notify(PNL_END_KEY_PRESSED);
    Notify(PNL_END_KEY_REPEATED);
    Notify(PNL_KVM_DESTROY_DENIED);
    const std::vector<JavaLauncherCommand> d = Commands(DESTROY_KVM);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].argument, 5000u);
    EXPECT_EQ(d[1].argument, 0u);
    EXPECT_EQ(d[2].argument, 0u);
    Notify(PNL_KVM_EXITING);
    EndRun();
    EXPECT_EQ(g_exits, (std::vector<std::uint32_t>{JAVA_LAUNCHER_EXIT_END_KEY}));
    // All freed but the widget's endpoint, kept for the Java server's
    // answer to its start (there is no Java server here).
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks + 1);
}
TEST(JavaLauncher, EndKeyHeldGivesExitValue3) { dialog_test::Run(EndKeyHeldGivesExitValue3); }

// Killed by its owner while its suite starts (the starting wait note shows):
// the launcher, its panel and its wait note go and give every block back
// but the widget's endpoint, as after any run.
void KilledWhileTheSuiteStarts() {
    WarmUpWaitNote();
    const unsigned blocks = LiveBlocks();
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(SettleUntil([] { return java_waitnote_exists(); }));
    InUi([] { ooc_send0(g_launcher, JAVA_DELEG_KILL); });
    EXPECT_TRUE(Gone());
    EXPECT_TRUE(SettleUntil([] { return !java_waitnote_exists(); }));
    EXPECT_TRUE(g_exits.empty()) << "a killed launcher reports to no one";
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks + 1);
}
TEST(JavaLauncher, KilledWhileTheSuiteStarts) { dialog_test::Run(KilledWhileTheSuiteStarts); }

// The clear key on the Java panel asks the VM to stop as the End key's press
// does (the phone's screens close on it toward the idle screen), and the
// MIDlet does not get it.
void ClearKeyEndsTheMidlet() {
    ASSERT_TRUE(Launch());
    Notify(PNL_KVM_READY);
    java_launcher_deleg_commands_clear();
    Key(0xE006);
    const std::vector<JavaLauncherCommand> d = Commands(DESTROY_KVM);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].argument, 5000u);
    EXPECT_TRUE(Commands(FWD_KEYACT_PRESS).empty());
    Notify(PNL_KVM_EXITING);
    EndRun();
    EXPECT_EQ(g_exits, (std::vector<std::uint32_t>{JAVA_LAUNCHER_EXIT_NORMAL}));
}
TEST(JavaLauncher, ClearKeyEndsTheMidlet) { dialog_test::Run(ClearKeyEndsTheMidlet); }

// ---- The panel's title, soft keys and layouts ----

// The layout the Java panel has now; 0 without a panel. In the UI task.
std::uint16_t PanelLayout() {
    const auto* panel = static_cast<const Panel*>(PanelOf(g_launcher));
    return panel && panel->layout ? static_cast<std::uint16_t>(ooc_send0(panel->layout, LAYOUT_GET_ID)) : 0;
}

// A widget's text; empty without the widget or a text. In the UI task.
std::u16string TextOf(std::uint16_t child) {
    void* w = ChildOf(g_launcher, child);
    const OocWord t = w ? CoreWidget_GetWord(w, ATTR_TEXT) : 0;
    if (!t || t == ATTR_MISSING) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(t));
}

// The MIDlet's zone moves the panel to its layout (a screen and a timed
// alert with the title strip and the soft keys, a canvas with the soft keys,
// a full canvas alone); the title and the soft keys' labels reach their
// widgets; a refused layout leaves the panel where it is.
void TitleSoftKeysAndLayoutsReachThePanel() {
    ASSERT_TRUE(Launch());
    Notify(PNL_KVM_READY);
    std::uint16_t layout = 0;
    InUi([&layout] { layout = PanelLayout(); });
    EXPECT_EQ(layout, 978);
    static const ucs2_char kNext[] = {'N', 'e', 'x', 't', 0}, kQuit[] = {'Q', 'u', 'i', 't', 0},
                           kTitle[] = {'S', 'c', 'r', 'e', 'e', 'n', 's', 0};
    Notify(PNL_SET_SOFTKEY_TEXT, 0, ooc_ptr(kNext));
    Notify(PNL_SET_SOFTKEY_TEXT, 2, ooc_ptr(kQuit));
    Notify(PNL_SET_STATUSBAR_TITLE, 0, ooc_ptr(kTitle));
    std::u16string left, right, title;
    InUi([&] {
        left = TextOf(JAVA_PANEL_LEFT_SOFTKEY);
        right = TextOf(JAVA_PANEL_RIGHT_SOFTKEY);
        title = TextOf(JAVA_PANEL_TITLE);
    });
    EXPECT_EQ(left, u"Next");
    EXPECT_EQ(right, u"Quit");
    EXPECT_EQ(title, u"Screens");
    const struct {
        OocWord zone;
        std::uint16_t layout;
    } cases[] = {{2, 826}, {3, 824}, {4, 824}, {1, 978}, {3, 824}, {0, 978}};
    for (const auto& c : cases) {
        Notify(PNL_SET_LAYOUT, c.zone);
        Settle();
        InUi([&layout] { layout = PanelLayout(); });
        EXPECT_EQ(layout, c.layout) << "zone " << c.zone;
    }
    // The canvas's status bar text is the suite's name.
    Notify(PNL_SET_LAYOUT, 2);
    InUi([&title] { title = TextOf(JAVA_PANEL_TITLE); });
    EXPECT_EQ(title, u"...");
    Notify(PNL_KVM_EXITING);
    EndRun();
}
TEST(JavaLauncher, TitleSoftKeysAndLayoutsReachThePanel) { dialog_test::Run(TitleSoftKeysAndLayoutsReachThePanel); }

// ---- Start errors and exceptions ----

void StartErrorsShowTheirNote() {
    struct Case {
        OocWord reason;
        std::uint16_t note;
    };
    for (const Case& c : {Case{9, 744}, Case{10, 744}, Case{0, 745}, Case{11, 745}}) {
        SCOPED_TRACE(c.reason);
        ASSERT_TRUE(Launch());
        Notify(PNL_KVM_START_ERROR, c.reason);
        EXPECT_EQ(State(), STATE_WaitingForErrorNote);
        EXPECT_EQ(NoteTexts(), (std::vector<std::uint16_t>{c.note}));
        // A VM already gone skips the exit wait.
        Notify(PNL_KVM_DESTROYED);
        Notify(PNL_NOTE_NOTELOST, 2);
        EXPECT_TRUE(Gone());
        EXPECT_EQ(g_exits, (std::vector<std::uint32_t>{0}));
    }
}
TEST(JavaLauncher, StartErrorsShowTheirNote) { dialog_test::Run(StartErrorsShowTheirNote); }

void ExceptionsShowNoteOrQuery() {
    struct Case {
        const char16_t* summary;
        const char16_t* details;
        std::uint16_t note;  // 0: the query
    };
    const Case cases[] = {
        {u"Error", u"at Midlet.startApp", 739},
        {u"Out of memory", nullptr, 741},
        {u"Out Of Memory Error", u"", 741},
        {u"", u"", 739},
        {nullptr, nullptr, 739},
        {u"java.lang.RuntimeException", nullptr, 0},
        {nullptr, u"at Midlet.paint", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary ? std::string(c.summary, c.summary + std::u16string(c.summary).size()) : "none");
        ASSERT_TRUE(Launch());
        Notify(PNL_KVM_RUNTIME_EXCEPTION, NewText(c.summary), NewText(c.details));
        if (c.note) {
            EXPECT_EQ(State(), STATE_WaitingForExceptionNote);
            EXPECT_EQ(NoteTexts(), (std::vector<std::uint16_t>{c.note}));
            Notify(PNL_NOTE_NOTELOST, 1);
        } else {
            EXPECT_EQ(State(), STATE_WaitingForConfQuery);
            EXPECT_TRUE(NoteTexts().empty());
            Settle();
            // "Details" opens the info delegate; back from it reopens the
            // query; its "exit" ends the display.
            Key(0xE003);
            ASSERT_TRUE(SettleUntil([] { return State() == STATE_WaitingForJavaInfo; }));
            EXPECT_TRUE(SettleUntil([] { return java_info_exists(); }));
            Key(0xE004);
            EXPECT_TRUE(SettleUntil([] { return State() == STATE_WaitingForConfQuery; }));
            Key(0xE004);
        }
        EXPECT_TRUE(SettleUntil([] { return State() == STATE_ExitingGracefully; }));
        EndRun();
        EXPECT_EQ(g_exits, (std::vector<std::uint32_t>{0}));
    }
}
TEST(JavaLauncher, ExceptionsShowNoteOrQuery) { dialog_test::Run(ExceptionsShowNoteOrQuery); }

}  // namespace

}  // namespace java_launcher_test
