// The emergency call delegate on a running UI task (the dialog harness):
// the test caller object is its requester and records every call status;
// a test object in the call server's place answers the emergency number
// checks with the call server's own search and packer; a test object in
// Dial GSM Common's place records the dial requests. The panels' key
// notifications are sent to the delegate as its panels would send them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_msg.h"
#include "call_repeat.h"
#include "call_server_double.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dial_common_double.h"
#include "dial_gsm.h"
#include "dialog_harness.h"
#include "emerg_deleg.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "panel_app.h"

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;
using Keys = std::vector<std::uint16_t>;

constexpr std::uint16_t E = EMERG_NO_KEY;

// What the next check answer is: the call server's search, or an answer
// of the case's own (outside input that must not be trusted).
Bytes g_scripted;

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

// The call server's answer to a check: its own search over the six keys
// (search mode 1, no network or SIM codes known), packed as it packs it.
void CheckAnswer(const Bytes& request) {
    if (request.size() < 2 || request[1] != UI_EMERG_DELEG_NBR_CHECK_REQ) return;
    std::uint8_t* answer = nullptr;
    if (!g_scripted.empty()) {
        answer = Message(g_scripted);
    } else {
        ucs2_char keys[EMERG_KEYS] = {};
        const std::size_t n = request.size() >= 3 ? request[2] : 0;
        for (std::size_t i = 0; i < n && i < EMERG_KEYS && 4 + 2 * i < request.size(); ++i)
            keys[i] = static_cast<ucs2_char>(request[3 + 2 * i] << 8 | request[4 + 2 * i]);
        const std::uint8_t network[3] = {0xFF, 0xFF, 0xFF};
        const CallSimEmergencyCodes sim{};
        std::size_t start = 0;
        const std::size_t found =
            call_emergency_search(keys, n, request.back(), network, sim, &start);
        CallMsgEmergencyCheckResp r{};
        r.transaction = request[0];
        r.id = CALL_EMERGENCY_CHECK_RESP;
        r.result = found ? 1 : 0;
        r.number_length = static_cast<std::uint8_t>(found);
        r.number = found ? keys + start : nullptr;
        answer = call_msg_pack1(0, &r);
    }
    ConnLayer* from = call_double::Object();
    void* to = ujx2_ui_emerg_deleg_current();
    if (to && answer) ConnLayer_SendResponse(to, from, answer);
}

// The checks the call server got: the six keys of each, its count and
// last byte checked.
std::vector<Keys> Checks() {
    std::vector<Keys> out;
    for (const Bytes& b : call_double::Take()) {
        if (b.size() < 2 || b[1] != UI_EMERG_DELEG_NBR_CHECK_REQ) continue;
        EXPECT_EQ(b.size(), EMERG_CHECK_REQ_LEN);
        if (b.size() != EMERG_CHECK_REQ_LEN) continue;
        EXPECT_EQ(b[0], 0);
        EXPECT_EQ(b[2], EMERG_KEYS);
        EXPECT_EQ(b[15], 1) << "a number at the end of the keys";
        Keys k;
        for (unsigned i = 0; i < EMERG_KEYS; ++i) k.push_back(static_cast<std::uint16_t>(b[3 + 2 * i] << 8 | b[4 + 2 * i]));
        out.push_back(k);
    }
    return out;
}

ujx2_ui_emerg_delegApplication* Deleg() { return ujx2_ui_emerg_deleg_current(); }
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = Deleg() ? Deleg()->state : 0xFF; });
    return s;
}
Keys Buffer() {
    Keys k;
    InUi([&] {
        if (Deleg() && Deleg()->keys) k.assign(Deleg()->keys, Deleg()->keys + EMERG_KEYS);
    });
    return k;
}
std::u16string Number() {
    std::u16string s;
    InUi([&] {
        for (const ucs2_char* p = Deleg() ? Deleg()->number : nullptr; p && *p; ++p) s += static_cast<char16_t>(*p);
    });
    return s;
}

void Notify(std::uint16_t code, OocWord a2 = 0, OocWord a3 = 0) {
    InUi([&] { ooc_send(Deleg(), PANELAPP_NOTIFIED, code, a2, a3); });
    Settle();
}
void KeyPressed(std::uint16_t key) { Notify(PNL_LIB_MSG_KEY_PRESSED, key); }

void CallInd(const Bytes& b) {
    InUi([&] { CM_ComMgr_SendIndWithResource(call_double::Object(), CALL_RESOURCE, Message(b)); });
    Settle();
}

std::vector<OocWord> Statuses() {
    std::vector<OocWord> out;
    for (const Result& r : Results())
        if (r.event == EmergDeleg_CallStatus) out.push_back(r.a1);
    return out;
}

// The delegate's panel as the panel server opened it, by owner state.
bool PanelFor(std::uint8_t owner) {
    return SettleUntil([owner] {
        const auto* d = Deleg();
        return d && d->panel_owner == owner && d->panel_state == SM_PANEL_OPEN_REPLACEABLE && PanelOf(d) != nullptr;
    });
}

void Phone() {
    g_scripted.clear();
    call_double::Reset();
    call_double::SetHandler(CheckAnswer);
    dial_double::Reset();
    dial_double::AnswerWith(0);  // the dialler silent until a case answers
    InUi([] {
        ASSERT_TRUE(call_double::Create());
        ASSERT_TRUE(dial_double::Create());
    });
    ClearResults();
}

// A delegate of the caller's, activated, collecting keys.
void Activated() {
    InUi([] {
        void* d = ujx2_ui_emerg_deleg_start(0, Caller());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(ujx2_ui_emerg_deleg_start(0, Caller()), nullptr) << "one delegate at a time";
        EXPECT_EQ(Deleg()->state, EMERG_WAIT_ACTIVATION);
        ooc_send0(d, Activate_Emergency_Delegate);
    });
    ASSERT_TRUE(PanelFor(EMERG_WAIT_KEYPRESS));
    EXPECT_EQ(Buffer(), Keys(EMERG_KEYS, E));
}

void Ended() {
    InUi([] { ooc_send0(Deleg(), Deactivate_Emergency_Delegate); });
    EXPECT_TRUE(SettleUntil([] { return Deleg() == nullptr; }));
}

// ---- Cases ----

void DigitsOneOneTwo() {
    Phone();
    const unsigned blocks = LiveBlocks();
    Activated();
    KeyPressed('1');
    KeyPressed('1');
    EXPECT_EQ(State(), EMERG_WAIT_KEYPRESS) << "11 is no emergency number";
    KeyPressed('2');
    EXPECT_EQ(Checks(), (std::vector<Keys>{{E, E, E, E, E, '1'}, {E, E, E, E, '1', '1'}, {E, E, E, '1', '1', '2'}}));
    ASSERT_TRUE(PanelFor(EMERG_WAIT_PRESSING_CALL));
    EXPECT_EQ(State(), EMERG_WAIT_PRESSING_CALL);
    EXPECT_EQ(Number(), u"112");
    // The number panel shows the number and "Call".
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("emerg_number_112", gdi_lcd_disp));

    // The send key hands the number over as a voice call and closes the
    // number panel.
    Notify(PNL_SEND_KEYPRESS);
    const auto dials = dial_double::Requests();
    ASSERT_EQ(dials.size(), 1u);
    EXPECT_EQ(dials[0].event, DIAL_COMMON_DIAL);
    EXPECT_EQ(dials[0].number, u"112");
    EXPECT_FALSE(dials[0].named);
    EXPECT_EQ(dials[0].call_kind, DIAL_CALL_KIND_VOICE);
    EXPECT_EQ(dials[0].requester, static_cast<void*>(Deleg()));
    EXPECT_EQ(State(), EMERG_WAIT_CREATE);
    EXPECT_TRUE(SettleUntil([] { return Deleg()->panel_state == SM_PANEL_NONE; }));
    EXPECT_EQ(Number(), u"") << "the number is the dialler's now";
    InUi([] { ooc_send1(Deleg(), DialCommonDone, DIAL_DONE_FAILED); });
    ASSERT_TRUE(PanelFor(EMERG_WAIT_KEYPRESS));
    Ended();
    EXPECT_EQ(LiveBlocks(), blocks);
}
TEST(EmergDeleg, OneOneTwoSendsThreeChecksAndTheSendKeyDialsTheNumber) { dialog_test::Run(DigitsOneOneTwo); }

void DummyKeysClear() {
    Phone();
    Activated();
    KeyPressed('9');
    EXPECT_EQ(Buffer(), (Keys{E, E, E, E, E, '9'}));
    // Star, hash and the soft, send and end keys clear the keys and check
    // nothing; another key is a number key.
    for (std::uint16_t key : {std::uint16_t{'*'}, std::uint16_t{'#'}, std::uint16_t{0xE003}, std::uint16_t{0xE004},
                              std::uint16_t{0xE005}, std::uint16_t{0xE008}, std::uint16_t{0xE00C},
                              std::uint16_t{0xE00E}}) {
        SCOPED_TRACE(key);
        KeyPressed('9');
        Checks();
        KeyPressed(key);
        EXPECT_TRUE(Checks().empty());
        EXPECT_EQ(Buffer(), Keys(EMERG_KEYS, E));
        EXPECT_EQ(State(), EMERG_WAIT_KEYPRESS);
    }
    for (std::uint16_t key : {std::uint16_t{0xE009}, std::uint16_t{0xE00F}, std::uint16_t{'0'}}) {
        SCOPED_TRACE(key);
        KeyPressed(key);
        ASSERT_EQ(Checks().size(), 1u) << "a number key is checked";
    }
    // A key while a check is out is ignored.
    dial_double::Reset();
    call_double::SetHandler(nullptr);
    KeyPressed('4');
    EXPECT_EQ(State(), EMERG_WAIT_CALL_RESPONSE);
    KeyPressed('5');
    EXPECT_EQ(Checks().size(), 1u);
    call_double::SetHandler(CheckAnswer);
    Ended();
}
TEST(EmergDeleg, StarHashAndTheOtherDummyKeysClearTheKeys) { dialog_test::Run(DummyKeysClear); }

// The number panel: a digit checks the longer sequence, a dummy key goes
// back to collecting, and check answers that do not hold what they count
// are not taken as numbers.
void NumberPanelKeys() {
    Phone();
    Activated();
    for (std::uint16_t k : {'1', '1', '2'}) KeyPressed(k);
    ASSERT_TRUE(PanelFor(EMERG_WAIT_PRESSING_CALL));
    Checks();
    Notify(PNL_NUMBER_KEYPRESS, 0, '3');
    EXPECT_EQ(Checks(), (std::vector<Keys>{{E, E, '1', '1', '2', '3'}}));
    ASSERT_TRUE(PanelFor(EMERG_WAIT_KEYPRESS)) << "1123 ends in no emergency number";
    KeyPressed('9');
    KeyPressed('1');
    KeyPressed('1');
    ASSERT_TRUE(PanelFor(EMERG_WAIT_PRESSING_CALL));
    EXPECT_EQ(Number(), u"911");
    Notify(PNL_DUMMY_KEYPRESS);
    ASSERT_TRUE(PanelFor(EMERG_WAIT_KEYPRESS));
    EXPECT_EQ(Buffer(), Keys(EMERG_KEYS, E));
    EXPECT_EQ(Number(), u"");

    struct Case {
        const char* what;
        Bytes answer;
        bool found;
    };
    const Case cases[] = {
        {"the number", {0, 0x62, 1, 3, 0, '1', 0, '1', 0, '2'}, true},
        {"one character short", {0, 0x62, 1, 3, 0, '1', 0, '1', 0}, false},
        {"found but no count", {0, 0x62, 1, 0}, false},
        {"seven characters", {0, 0x62, 1, 7, 0, '1', 0, '1', 0, '2', 0, '1', 0, '1', 0, '2', 0, '1'}, false},
        {"not found", {0, 0x62, 0, 3, 0, '1', 0, '1', 0, '2'}, false},
        {"no result byte", {0, 0x62}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_scripted = c.answer;
        KeyPressed('5');
        ASSERT_TRUE(PanelFor(c.found ? EMERG_WAIT_PRESSING_CALL : EMERG_WAIT_KEYPRESS));
        EXPECT_EQ(Number(), c.found ? u"112" : u"");
        if (c.found) Notify(PNL_DUMMY_KEYPRESS);
        ASSERT_TRUE(PanelFor(EMERG_WAIT_KEYPRESS));
    }
    g_scripted.clear();
    Ended();
}
TEST(EmergDeleg, TheNumberPanelsKeysAndCheckAnswersThatDoNotHoldTheirNumber) { dialog_test::Run(NumberPanelKeys); }

// The call's progress to the requester: 0 when set up, then 1 after a
// release and 2 after a termination, and keys collected again with an
// empty buffer.
void CallStatuses() {
    Phone();
    Activated();
    struct Case {
        std::uint8_t message;
        OocWord status;
    };
    for (const Case c : {Case{CALL_RELEASE_RESP, EMERG_STATUS_RELEASED}, Case{CALL_TERMINATED_RESP, EMERG_STATUS_TERMINATED}}) {
        SCOPED_TRACE(int(c.message));
        ClearResults();
        for (std::uint16_t k : {'1', '1', '2'}) KeyPressed(k);
        ASSERT_TRUE(PanelFor(EMERG_WAIT_PRESSING_CALL));
        Notify(PNL_SEND_KEYPRESS);
        ASSERT_EQ(State(), EMERG_WAIT_CREATE);
        // Not before the call is set up.
        CallInd({0, c.message, 1, 0, 0});
        EXPECT_EQ(State(), EMERG_WAIT_CREATE);
        CallInd({0, CALL_CREATE_INITIATED_IND, 1, 5, 0, 0, 0});
        EXPECT_EQ(State(), EMERG_WAIT_RELEASE);
        EXPECT_EQ(Statuses(), (std::vector<OocWord>{EMERG_STATUS_SET_UP}));
        // The dialler's answer now changes nothing.
        InUi([] { ooc_send1(Deleg(), DialCommonDone, DIAL_DONE_SET_UP); });
        EXPECT_EQ(State(), EMERG_WAIT_RELEASE);
        CallInd({0, c.message, 1, 0, 0});
        EXPECT_EQ(Statuses(), (std::vector<OocWord>{EMERG_STATUS_SET_UP, c.status}));
        ASSERT_TRUE(PanelFor(EMERG_WAIT_KEYPRESS));
        EXPECT_EQ(Buffer(), Keys(EMERG_KEYS, E));
        Checks();
    }
    // The dialler failing before any set-up: keys collected again.
    for (std::uint16_t k : {'1', '1', '2'}) KeyPressed(k);
    ASSERT_TRUE(PanelFor(EMERG_WAIT_PRESSING_CALL));
    ClearResults();
    dial_double::AnswerWith(DIAL_DONE_FAILED);
    Notify(PNL_SEND_KEYPRESS);
    ASSERT_TRUE(PanelFor(EMERG_WAIT_KEYPRESS));
    EXPECT_TRUE(Statuses().empty());
    dial_double::AnswerWith(0);
    Ended();
}
TEST(EmergDeleg, TheRequesterHearsSetUpThenReleasedOrTerminated) { dialog_test::Run(CallStatuses); }

// The keys as the user presses them, through the keyboard server: the key
// collector and the number panel report them.
void RealKeys() {
    Phone();
    Activated();
    for (std::uint16_t k : {'1', '1', '2'}) Key(k);
    EXPECT_EQ(Checks(), (std::vector<Keys>{{E, E, E, E, E, '1'}, {E, E, E, E, '1', '1'}, {E, E, E, '1', '1', '2'}}));
    ASSERT_TRUE(PanelFor(EMERG_WAIT_PRESSING_CALL));
    Key('5');
    EXPECT_EQ(Checks(), (std::vector<Keys>{{E, E, '1', '1', '2', '5'}}));
    ASSERT_TRUE(PanelFor(EMERG_WAIT_KEYPRESS));
    Key('*');
    EXPECT_TRUE(Checks().empty());
    EXPECT_EQ(Buffer(), Keys(EMERG_KEYS, E));
    for (std::uint16_t k : {'9', '1', '1'}) Key(k);
    ASSERT_TRUE(PanelFor(EMERG_WAIT_PRESSING_CALL));
    Key('#');
    ASSERT_TRUE(PanelFor(EMERG_WAIT_KEYPRESS)) << "a dummy key on the number panel";
    for (std::uint16_t k : {'1', '1', '2'}) Key(k);
    ASSERT_TRUE(PanelFor(EMERG_WAIT_PRESSING_CALL));
    Key(0xE005);
    const auto dials = dial_double::Requests();
    ASSERT_EQ(dials.size(), 1u);
    EXPECT_EQ(dials[0].number, u"112");
    EXPECT_EQ(State(), EMERG_WAIT_CREATE);
    InUi([] { ooc_send1(Deleg(), DialCommonDone, DIAL_DONE_FAILED); });
    ASSERT_TRUE(PanelFor(EMERG_WAIT_KEYPRESS));
    Ended();
}
TEST(EmergDeleg, TheKeysPressedReachTheDelegateThroughItsPanels) { dialog_test::Run(RealKeys); }

// Deactivated during a call it waits for the dialler's answer and ends;
// deactivated otherwise it ends at once.
void DeactivateDuringACall() {
    Phone();
    const unsigned blocks = LiveBlocks();
    Activated();
    for (std::uint16_t k : {'1', '1', '2'}) KeyPressed(k);
    ASSERT_TRUE(PanelFor(EMERG_WAIT_PRESSING_CALL));
    Notify(PNL_SEND_KEYPRESS);
    CallInd({0, CALL_CREATE_INITIATED_IND, 1, 5, 0, 0, 0});
    InUi([] { ooc_send0(Deleg(), Deactivate_Emergency_Delegate); });
    EXPECT_EQ(State(), EMERG_WAIT_DIAL_THEN_DIE);
    CallInd({0, CALL_RELEASE_RESP, 1, 0, 0});
    EXPECT_EQ(State(), EMERG_WAIT_DIAL_THEN_DIE) << "a release reports nothing now";
    InUi([] { ooc_send1(Deleg(), DialCommonDone, DIAL_DONE_FINISHED); });
    EXPECT_TRUE(SettleUntil([] { return Deleg() == nullptr; }));
    EXPECT_EQ(LiveBlocks(), blocks);

    // Ended before activation, and while the number panel is up.
    InUi([] { ASSERT_NE(ujx2_ui_emerg_deleg_start(EMERG_DELEG_OBJECT, Caller()), nullptr); });
    Ended();
    Activated();
    for (std::uint16_t k : {'1', '1', '2'}) KeyPressed(k);
    ASSERT_TRUE(PanelFor(EMERG_WAIT_PRESSING_CALL));
    Ended();
    EXPECT_EQ(LiveBlocks(), blocks);
}
TEST(EmergDeleg, DeactivatedDuringACallItEndsAfterTheDiallersAnswer) { dialog_test::Run(DeactivateDuringACall); }

}  // namespace
