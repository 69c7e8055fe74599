// The power state application as an object: the terminal-control server's
// answers and indications, the menu server's messages, the panel server's
// answers and the timer's expiry in; requests, tones, panel requests, timer
// starts and the reports of the phone's start recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "panel.h"
#include "panel_app.h"
#include "power_i_app.h"
#include "sm_runtime.h"

namespace power_i_test {

namespace {

std::vector<std::string> g_out;
std::vector<std::vector<std::uint8_t>> g_tones;
// The panel server's answers still to come: true opened, false closed.
std::deque<bool> g_answers;

std::string Bytes(const std::uint8_t* p, std::uint32_t n) {
    std::string s;
    for (std::uint32_t i = 0; i < n; ++i) s += (i ? " " : "") + std::to_string(p[i]);
    return s;
}

std::uint16_t Register(void*, std::uint16_t) { return 1; }
void Subscribe(void*) {}
void Send(void*, std::uint8_t resource, std::uint8_t* m) {
    const std::uint32_t n = kmf_payload_available(m);
    if (resource == POWER_I_TONE_RESOURCE) {
        g_tones.emplace_back(m, m + n);
        g_out.emplace_back("tone");
    } else if (resource == POWER_I_MTC_RESOURCE) {
        g_out.push_back("mtc " + Bytes(m, n));
    } else {
        g_out.push_back("to " + std::to_string(resource));
    }
    CM_KMFMes_Free(m);
}
void Started() { g_out.emplace_back("started"); }
std::uint32_t TimerCreate(void*) { return 77; }
void TimerStart(std::uint32_t t, std::uint16_t ticks) {
    g_out.push_back("timer " + std::to_string(t) + " " + std::to_string(ticks));
}
void TimerStop(std::uint32_t t) { g_out.push_back("stop " + std::to_string(t)); }
const PowerIPorts kPorts = {Register, Subscribe, Send, Started, TimerCreate, TimerStart, TimerStop};

OocWord Open(void*, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    const auto* d = reinterpret_cast<const PANEL_DEFINITION*>(a1);
    const char* which = d == &power_i_power_panel     ? "power"
                        : d == &power_i_timed_panel   ? "timed"
                        : d == &power_i_closing_panel ? "closing"
                                                      : "?";
    g_out.push_back(std::string("open ") + which + " " + std::to_string(a3));
    g_answers.push_back(true);
    return 0;
}
OocWord Close(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_out.emplace_back("close");
    g_answers.push_back(false);
    return 0;
}
const OocEvent kEvents[] = {{PANELAPP_OPEN, Open}, {PANELAPP_CLOSE, Close}, {0, nullptr}};
const OocClass kClass = {&kClass, &power_iApplication_Class, kEvents, 2, sizeof(power_iApplication),
                         "PowerITestApp"};

using Msg = std::vector<std::uint8_t>;
struct Event {
    const char* name;
    std::uint16_t key;  // 0: a notification (its code in bytes[0]) or, with no bytes, the timer's expiry
    Msg bytes;
};
const Event kStateAnswerOn{"state answer 1", POWER_I_KEY_STATE_ANSWER, {0, 0x65, 0, 1}};
const Event kOffAccepted{"0x66 accepted", POWER_I_KEY_OFF_ANSWER, {0, 0x66, 0, 0}};
const Event kOffRefused{"0x66 refused", POWER_I_KEY_OFF_ANSWER, {0, 0x66, 1, 0}};
const Event kOnAccepted{"0x67 accepted", POWER_I_KEY_ON_ANSWER, {0, 0x67, 0, 0}};
const Event kOnRefused{"0x67 refused", POWER_I_KEY_ON_ANSWER, {0, 0x67, 1, 0}};
const Event kIndOn{"indication 1 done", POWER_I_KEY_STATE_IND, {0, 0xC0, 1, 4}};
const Event kIndOff{"indication 0 ordered", POWER_I_KEY_STATE_IND, {0, 0xC0, 0, 3}};
const Event kMenu{"menu item chosen", POWER_I_KEY_MENU_CHOSEN, {0, 0x00, 0x12, 0x34, 3, 0}};

struct PowerI : ::testing::Test {
    power_iApplication app{};
    void SetUp() override {
        power_i_ports_use(&kPorts);
        Fresh();
    }
    void TearDown() override { power_i_ports_use(nullptr); }
    void Fresh() {
        g_out.clear();
        g_tones.clear();
        g_answers.clear();
        app = power_iApplication{};
        ooc_new(&kClass, &app, POWER_I_APP_OBJECT, 0);
    }
    // The panel server answers what it was asked, in order.
    void Settle() {
        while (!g_answers.empty()) {
            const bool opened = g_answers.front();
            g_answers.pop_front();
            ooc_send0(&app, opened ? PANELAPP_OPENED : PANELAPP_CLOSED);
        }
    }
    void In(std::uint16_t key, const Msg& bytes) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        ASSERT_NE(m, nullptr);
        if (!bytes.empty()) std::memcpy(m, bytes.data(), bytes.size());
        ooc_send(&app, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    }
    void In(const Event& e) {
        if (e.key) In(e.key, e.bytes);
        else if (e.bytes.empty()) Expire();
        else Notify(e.bytes[0]);
    }
    void Notify(std::uint16_t code) { ooc_send(&app, PANELAPP_NOTIFIED, code, 0, 0); }
    void Expire() { ooc_send(&app, CM_TIMER_EXPIRY, app.timer, POWER_I_TIMER_USER, 0); }
    // What the last steps did, the panel server's answers delivered.
    std::vector<std::string> Take() {
        Settle();
        std::vector<std::string> out;
        out.swap(g_out);
        return out;
    }
    // Brings the application to a wait state by the roads the phone takes,
    // in MTC state `mtc`.
    void Reach(std::uint8_t wait, std::uint8_t mtc = 1) {
        ooc_send0(&app, CL_START);
        if (wait != POWER_I_WAIT_STATE_ANSWER) {
            In(POWER_I_KEY_STATE_ANSWER, {0, 0x65, 0, mtc});
            switch (wait) {
                case POWER_I_WAIT_OFF_ANSWER: In(kMenu); break;
                case POWER_I_WAIT_TIMED_PANEL: Settle(), Notify(POWER_I_NOTIFY_YES); break;
                case POWER_I_WAIT_CLOSING_PANEL: In(kMenu), In(kOffAccepted); break;
                case POWER_I_WAIT_ON_ANSWER:
                    In(kMenu), In(kOffAccepted), Settle(), Notify(POWER_I_NOTIFY_YES);
                    break;
                default: break;
            }
        }
        Settle();
        ASSERT_EQ(app.wait_state, wait);
        g_out.clear();
        g_tones.clear();
    }
};

using Out = std::vector<std::string>;

// ---- The start ----

TEST_F(PowerI, StartAsksForTheStateAndTheAnswerPutsUpThePowerPanel) {
    ooc_send0(&app, CL_START);
    EXPECT_EQ(Take(), (Out{"mtc 0 2 0 0"}));
    EXPECT_EQ(app.wait_state, POWER_I_WAIT_STATE_ANSWER);
    // The state is the answer's byte 3 (the server's target state).
    In(POWER_I_KEY_STATE_ANSWER, {0, 0x65, 0, 1});
    EXPECT_EQ(Take(), (Out{"open power 9"}));
    EXPECT_EQ(app.mtc_state, 1);
    EXPECT_EQ(app.wait_state, POWER_I_WAIT_POWER_PANEL);
    EXPECT_EQ(app.wait_copy, POWER_I_WAIT_POWER_PANEL);
    EXPECT_EQ(app.panel_kind, POWER_I_PANEL_POWER);
    EXPECT_EQ(app.panel_state, SM_PANEL_OPEN_REPLACEABLE);
}

// Both orders of the boot's two messages report the start once the power
// panel is up; the answer reports it only after an indication it came
// behind, and only for an on-state.
TEST_F(PowerI, TheStartIsReportedWhicheverOfAnswerAndIndicationComesFirst) {
    const struct {
        const char* what;
        std::vector<Event> in;
        Out out;
    } cases[] = {
        {"answer, then the switch-done indication", {kStateAnswerOn, kIndOn}, {"open power 9", "started"}},
        {"the indication first, then an on-state answer", {kIndOn, kStateAnswerOn}, {"open power 9", "started"}},
        {"the indication first, then answer state 0",
         {kIndOn, {"state answer 0", POWER_I_KEY_STATE_ANSWER, {0, 0x65, 0, 0}}},
         {"open power 9"}},
        {"the indication first, then answer state 2",
         {kIndOn, {"state answer 2", POWER_I_KEY_STATE_ANSWER, {0, 0x65, 0, 2}}},
         {"open power 9"}},
        {"an answer alone", {kStateAnswerOn}, {"open power 9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        ooc_send0(&app, CL_START);
        g_out.clear();
        for (const Event& e : c.in) In(e);
        EXPECT_EQ(Take(), c.out);
        EXPECT_EQ(app.wait_state, POWER_I_WAIT_POWER_PANEL);
    }
}

// Every state indication with the power panel up reports the start; the
// new state is kept, and state 0 brings the closing panel.
TEST_F(PowerI, EveryIndicationWithThePowerPanelUpReportsTheStart) {
    Reach(POWER_I_WAIT_POWER_PANEL);
    for (std::uint8_t state : {1, 4, 5, 3, 1}) {
        for (std::uint8_t step : {3, 4}) {
            In(POWER_I_KEY_STATE_IND, {0, 0xC0, state, step});
            EXPECT_EQ(Take(), (Out{"started"})) << int(state) << " " << int(step);
            EXPECT_EQ(app.mtc_state, state);
        }
    }
    // The closing panel opens once the power panel has closed.
    In(kIndOff);
    EXPECT_EQ(Take(), (Out{"close", "started", "open closing 0"}));
    EXPECT_EQ(app.wait_state, POWER_I_WAIT_CLOSING_PANEL);
    EXPECT_EQ(app.mtc_state, 0);
}

// ---- The triggers by wait state ----

// An event not listed for a wait state there changes nothing: the answers
// in other wait states are ignored.
TEST_F(PowerI, TriggersByWaitStateAndEvent) {
    constexpr std::uint8_t W2 = POWER_I_WAIT_POWER_PANEL, W3 = POWER_I_WAIT_STATE_ANSWER,
                           W4 = POWER_I_WAIT_OFF_ANSWER, W6 = POWER_I_WAIT_CLOSING_PANEL,
                           W7 = POWER_I_WAIT_TIMED_PANEL, W8 = POWER_I_WAIT_ON_ANSWER;
    const Event n144{"notification 144", 0, {144}}, n145{"notification 145", 0, {145}},
        n146{"notification 146", 0, {146}}, expiry{"timer expiry", 0, {}};
    const struct {
        std::uint8_t wait;
        std::uint8_t mtc;  // the MTC state reached
        Event event;
        Out out;
        std::uint8_t wait_after;
    } rows[] = {
        // The state answer is taken in wait state 3 only.
        {W3, 1, kStateAnswerOn, {"open power 9"}, W2},
        {W2, 1, kStateAnswerOn, {}, W2},
        {W4, 1, kStateAnswerOn, {}, W4},
        {W6, 1, kStateAnswerOn, {}, W6},
        {W7, 1, kStateAnswerOn, {}, W7},
        {W8, 1, kStateAnswerOn, {}, W8},
        // The answer to request 3 in wait state 4 only: accepted plays the
        // tone and opens the closing panel; refused brings the power panel
        // back (still up: nothing to open).
        {W4, 1, kOffAccepted, {"tone", "close", "open closing 0"}, W6},
        {W4, 1, kOffRefused, {}, W2},
        {W2, 1, kOffAccepted, {}, W2},
        {W3, 1, kOffAccepted, {}, W3},
        {W6, 1, kOffAccepted, {}, W6},
        {W7, 1, kOffAccepted, {}, W7},
        {W8, 1, kOffAccepted, {}, W8},
        // The answer to request 4 in wait state 8 only: accepted brings the
        // power panel, refused the closing panel again.
        {W8, 1, kOnAccepted, {"open power 9"}, W2},
        {W8, 1, kOnRefused, {"open closing 0"}, W6},
        {W2, 1, kOnAccepted, {}, W2},
        {W4, 1, kOnAccepted, {}, W4},
        {W6, 1, kOnRefused, {}, W6},
        // State indications.
        {W2, 1, kIndOn, {"started"}, W2},
        {W7, 1, kIndOn, {"stop 77", "close"}, W7},
        {W7, 1, kIndOff, {"stop 77", "close", "open closing 0"}, W6},
        {W6, 1, kIndOn, {"close"}, W6},
        {W6, 1, kIndOff, {"close", "open closing 0"}, W6},
        {W4, 1, kIndOn, {}, W4},
        {W8, 1, kIndOn, {}, W8},
        // A menu item chosen asks for the switch-off once the power panel
        // has been up, whatever the wait state since.
        {W2, 1, kMenu, {"mtc 0 3 0 0"}, W4},
        {W6, 1, kMenu, {"mtc 0 3 0 0"}, W4},
        {W3, 1, kMenu, {}, W3},
        // The power panel's choices: in an on-state 1 opens the timed panel
        // with its timer, 0 keeps the power panel; in the charging state 1
        // keeps it, 0 asks for the switch-on.
        {W2, 1, n144, {"timer 77 160", "close", "open timed 8"}, W7},
        {W2, 1, n146, {}, W2},
        {W2, 2, n144, {}, W2},
        {W2, 2, n146, {"mtc 0 4 0 0"}, W8},
        {W2, 1, n145, {}, W2},
        // The timed panel: left (145) brings the power panel back; its
        // timer's end asks for the switch-off in MTC states other than 0
        // and 3.
        {W7, 1, n145, {"stop 77", "close", "open power 9"}, W2},
        {W7, 1, n144, {}, W7},
        {W7, 1, expiry, {"stop 77", "close", "mtc 0 3 0 0"}, W4},
        {W7, 0, expiry, {"stop 77", "close", "open power 9"}, W2},
        {W7, 3, expiry, {"stop 77", "close", "open power 9"}, W2},
        {W7, 4, expiry, {"stop 77", "close", "mtc 0 3 0 0"}, W4},
        {W2, 1, expiry, {}, W2},
        // The closing panel's 144 asks for the switch-on.
        {W6, 1, n144, {"close", "mtc 0 4 0 0"}, W8},
        {W6, 1, n146, {}, W6},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("wait " + std::to_string(r.wait) + ", MTC state " + std::to_string(r.mtc) + ": " +
                     r.event.name);
        Fresh();
        Reach(r.wait, r.mtc);
        In(r.event);
        EXPECT_EQ(Take(), r.out);
        EXPECT_EQ(app.wait_state, r.wait_after);
    }
}

// The timed panel, then state 0 while it is up: the timer stops, the panel
// closes and the closing panel opens.
TEST_F(PowerI, StateZeroWhileTheTimedPanelIsUpOpensTheClosingPanel) {
    Reach(POWER_I_WAIT_TIMED_PANEL);
    EXPECT_EQ(app.timer_flag, POWER_I_TIMER_RUNNING);
    EXPECT_EQ(app.panel_kind, POWER_I_PANEL_TIMED);
    In(kIndOff);
    EXPECT_EQ(Take(), (Out{"stop 77", "close", "open closing 0"}));
    EXPECT_EQ(app.timer_flag, 0);
    EXPECT_EQ(app.panel_kind, POWER_I_PANEL_CLOSING);
    EXPECT_EQ(app.panel_state, SM_PANEL_OPEN_REPLACEABLE);
    // A late expiry of the stopped timer does nothing.
    Expire();
    EXPECT_TRUE(Take().empty());
}

// The accepted switch-off's tone request, byte for byte.
TEST_F(PowerI, TheAcceptedSwitchOffPlaysToneNineteen) {
    Reach(POWER_I_WAIT_OFF_ANSWER);
    In(kOffAccepted);
    ASSERT_EQ(g_tones.size(), 1u);
    EXPECT_EQ(g_tones[0], (Msg{0, 1, 0, 19, 8, 0, 0, 0, 0xFF, 0, 0, 50, 0, 0, 0, 0}));
}

// A panel wanted while the power panel is still opening replaces it once
// it is open.
TEST_F(PowerI, APanelWantedWhileThePowerPanelOpensReplacesItOnceOpen) {
    ooc_send0(&app, CL_START);
    In(kStateAnswerOn);
    In(kIndOff);  // before the panel server's answer
    EXPECT_EQ(Take(), (Out{"mtc 0 2 0 0", "open power 9", "started", "close", "open closing 0"}));
    EXPECT_EQ(app.panel_kind, POWER_I_PANEL_CLOSING);
    EXPECT_EQ(app.panel_state, SM_PANEL_OPEN_REPLACEABLE);
}

// ---- Outside input ----

// Short answers and indications, messages whose id is not their key's and
// keys of other servers change nothing; one byte more is taken.
TEST_F(PowerI, ShortOrForeignMessagesAreDropped) {
    const struct {
        std::uint8_t wait;
        std::uint16_t key;
        Msg bytes;
    } cases[] = {
        {POWER_I_WAIT_STATE_ANSWER, POWER_I_KEY_STATE_ANSWER, {0, 0x65, 0}},
        {POWER_I_WAIT_STATE_ANSWER, POWER_I_KEY_STATE_ANSWER, {0, 0x66, 0, 1}},
        {POWER_I_WAIT_STATE_ANSWER, POWER_I_KEY_STATE_ANSWER, {}},
        {POWER_I_WAIT_STATE_ANSWER, 0x1665, {0, 0x65, 0, 1}},
        {POWER_I_WAIT_OFF_ANSWER, POWER_I_KEY_OFF_ANSWER, {0, 0x66}},
        {POWER_I_WAIT_OFF_ANSWER, POWER_I_KEY_OFF_ANSWER, {0}},
        {POWER_I_WAIT_ON_ANSWER, POWER_I_KEY_ON_ANSWER, {0, 0x67}},
        {POWER_I_WAIT_POWER_PANEL, POWER_I_KEY_STATE_IND, {0, 0xC0}},
        {POWER_I_WAIT_POWER_PANEL, POWER_I_KEY_STATE_IND, {0, 0xC1, 0, 4}},
        {POWER_I_WAIT_POWER_PANEL, POWER_I_KEY_MENU_CHOSEN, {0}},
        {POWER_I_WAIT_POWER_PANEL, POWER_I_KEY_MENU_CHOSEN, {0, 1, 0, 0}},
        {POWER_I_WAIT_POWER_PANEL, 0x1900, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " of " + std::to_string(c.bytes.size()) + " bytes");
        Fresh();
        Reach(c.wait);
        const std::uint8_t mtc = app.mtc_state;
        In(c.key, c.bytes);
        EXPECT_TRUE(Take().empty());
        EXPECT_EQ(app.wait_state, c.wait);
        EXPECT_EQ(app.mtc_state, mtc);
    }
    Fresh();
    Reach(POWER_I_WAIT_STATE_ANSWER);
    In(POWER_I_KEY_STATE_ANSWER, {0, 0x65, 0, 1});
    EXPECT_EQ(Take(), (Out{"open power 9"}));
    In(POWER_I_KEY_STATE_IND, {0, 0xC0, 5});
    EXPECT_EQ(Take(), (Out{"started"}));
    In(POWER_I_KEY_MENU_CHOSEN, {0, 0});
    EXPECT_EQ(Take(), (Out{"mtc 0 3 0 0"}));
    In(POWER_I_KEY_OFF_ANSWER, {0, 0x66, 1});
    EXPECT_EQ(app.wait_state, POWER_I_WAIT_POWER_PANEL);
}

}  // namespace

}  // namespace power_i_test
