// Automatic redial on a running UI task (the common dialogs' harness, whose
// settings store is the stand-in): Dial GSM Common itself, a test object in
// the call server's place (the call request answered with its initiation,
// the status request with the calls the case sets), the security double,
// and recorders in the places of the menu server, the network server and
// the tone server. The network's release causes and the call's end are
// sent from the call server's object as the call server sends them; the
// countdown's and the no-network framework timers are stepped through
// their expiry event, never waited out; the failure notes are ended by the
// note service's notification as it sends it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "SettingsChanged.h"
#include "call_msg.h"
#include "call_server_double.h"
#include "cm_commgr.h"
#include "call_screens.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "outgoing_call.h"
#include "object_recorder.h"
#include "os.h"
#include "panel_server.h"
#include "redial_app.h"
#include "sec_server_double.h"
#include "service_recorder.h"
#include "text.h"
#include "wgt_label.h"

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kMenu, kNetwork, kTone };
constexpr std::uint16_t kNetworkObject = 0x4F, kToneObject = 0x4A, kSecurityObject = 0x47;

RedialApplication* App() { return redial_app_get(); }

template <class F>
auto InUiValue(F f) {
    decltype(f()) value{};
    InUi([&] { value = f(); });
    return value;
}
std::uint8_t State() {
    return InUiValue([] { return redial_state(App()); });
}
DialCommonView Common() {
    return InUiValue([] { return dial_gsm_common_view(); });
}

// The call server's answer to the call request: initiated, call id 1.
void CallRequest(const Bytes& request) {
    if (request.size() >= 2 && request[1] == CALL_CREATE_REQ)
        CM_ComMgr_SendInd(call_double::Object(), call_double::detail::Message({0, CALL_CREATE_INITIATED_IND, 1, 5, 0, 0, 0}));
}

void CallInd(const Bytes& b) {
    InUi([&] { CM_ComMgr_SendIndWithResource(call_double::Object(), CALL_RESOURCE, call_double::detail::Message(b)); });
    Settle();
}
void SettingInd(std::uint8_t on) {
    InUi([&] {
        CM_ComMgr_SendIndWithResource(call_double::Object(), REDIAL_RES_STORE,
                                      call_double::detail::Message({0, 0x01, REDIAL_RECORD, on}));
    });
    Settle();
}
// The network server's registration answer: sub-block 0 with the state.
void Network(std::uint8_t registration, std::uint8_t id = 0x01) {
    InUi([&] { rec::SendFrom(rec::Object(kNetwork), REDIAL_RES_NETWORK, REDIAL_APP_OBJECT, {0, id, 0, 1, 0, 4, registration, 2}); });
    Settle();
}
void Choose(std::uint16_t item) {
    InUi([&] {
        rec::SendFrom(rec::Object(kMenu), REDIAL_RES_MENU, REDIAL_APP_OBJECT,
                      {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 1, 0});
    });
    Settle();
}
void Notify(std::uint16_t code, OocWord arg = 0) {
    InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, code, arg, 0); });
    Settle();
}

// The notes shown (request 1) and taken away (request 3), in order.
struct Note {
    std::uint16_t code;
    const void* definition;
    int text;  // -1: none
};
std::vector<Note> Notes() {
    std::vector<Note> out;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        const auto* record = ooc_as<const AttrWord>(m.a2);
        const auto* text = record ? reinterpret_cast<const std::uint16_t*>(record[2]) : nullptr;
        const int id = text && text_is_id(text) ? static_cast<int>(text - TEXT_ID(0)) : -1;
        out.push_back({static_cast<std::uint16_t>(m.code[0] << 8 | m.code[1]), ooc_as<void>(m.a1), id});
    }
    return out;
}
std::vector<int> NoteTexts() {
    std::vector<int> out;
    for (const Note& n : Notes())
        if (n.code == 1) out.push_back(n.text);
    return out;
}

std::vector<OocWord> Done() {
    std::vector<OocWord> values;
    for (const Result& r : Results())
        if (r.event == DialCommonDone) values.push_back(r.a1);
    return values;
}

// The call requests, and among them the redial attempts (flag 1 in the
// last byte of sub-block 1).
struct Calls {
    unsigned creates = 0, attempts = 0, status = 0, finish = 0, clear = 0;
};
Calls TakeCalls() {
    Calls c;
    for (const Bytes& b : call_double::Take()) {
        if (b.size() < 2) continue;
        if (b[1] == CALL_CREATE_REQ) {
            ++c.creates;
            // {0, 1, n, 2n number bytes, kind, count, 1, 8, 0, mode, word, 1, redial}
            const std::size_t at = 3 + 2u * b[2] + 2 + 7;
            if (at < b.size() && b[at] == 1) ++c.attempts;
        } else if (b[1] == CALL_STATUS_REQ) {
            ++c.status;
        } else if (b[1] == 0x60) {
            ++c.finish;
        } else if (b[1] == 0x1E) {
            ++c.clear;
        }
    }
    return c;
}

// The phone: the dialler, the redial application with the setting `on`
// in the store, the network answering with service (`service`).
void Phone(bool on = true, bool service = true) {
    settings_store_standin_reset();
    settings_store_standin_item_set(REDIAL_RECORD, {static_cast<std::uint8_t>(on ? 1 : 0)});
    call_double::Reset();
    call_double::SetHandler(CallRequest);
    sec_double::Reset();
    sec_double::SetState(sec_double::kStartupComplete);
    InUi([] {
        if (!CM_ComMgr_Record(rec::Object(kMenu))) {
            const auto here = static_cast<std::uint8_t>(os_running_task_get());
            std::uint8_t* routes = rec::Routes();
            routes[MENU_SERVER_OBJECT] = routes[kNetworkObject] = routes[kToneObject] = here;
            routes[REDIAL_APP_OBJECT] = routes[CLEAR_BLACKLIST_OBJECT] = here;
            rec::UseRoutes();
            rec::SetHooks(nullptr, nullptr);
            ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, REDIAL_RES_MENU), 0);
            ASSERT_NE(rec::Register(kNetwork, kNetworkObject, REDIAL_RES_NETWORK), 0);
            ASSERT_NE(rec::Register(kTone, kToneObject, REDIAL_RES_TONE), 0);
            ASSERT_TRUE(call_double::Create());
            ASSERT_TRUE(sec_double::Create(kSecurityObject));
            EditorApp_create(EDITOR_APP_OBJECT);
            ooc_send0(EditorApp_object(), CL_START);
            dial_gsm_common_create(DIAL_GSM_COMMON_OBJECT);
            ooc_send0(dial_gsm_common_object(), CL_START);
        }
        rec::Clear();
        RedialApplication_create(REDIAL_APP_OBJECT);
        ooc_send0(App(), CL_START);
        ClearBlackListApp_create(CLEAR_BLACKLIST_OBJECT);
    });
    ASSERT_TRUE(SettleUntil([] { return redial_state(App()) != REDIAL_UNREAD; })) << "the setting was never read";
    if (service) Network(0);
    call_double::Take();
    service_recorder::reset();
    ClearResults();
}
void Finish() {
    // A redial still under way is stopped as the user stops it, so that
    // the dialler is idle for the next case.
    const bool stopped = InUiValue([] {
        if (!App() || !App()->record) return false;
        ooc_send(App(), PANELAPP_NOTIFIED, REDIAL_NTF_STOP_USER, 0, 0);
        return true;
    });
    if (stopped) EXPECT_TRUE(SettleUntil([] { return dial_gsm_common_view().state == DIAL_COMMON_IDLE; }));
    InUi([] {
        redial_app_destroy();
        clear_blacklist_destroy();
        ooc_send(dial_gsm_common_find(), DIAL_COMMON_REDIAL_CONTROL, DIAL_REDIAL_REGISTER, 0, 0);
    });
    Settle();
}

void Dial(const char16_t* number) {
    InUi([&] {
        const dial_request r{nullptr, reinterpret_cast<const ucs2_char*>(number), DIAL_CALL_KIND_VOICE, 0, Caller()};
        ooc_send(dial_gsm_common_find(), DIAL_COMMON_DIAL, ooc_ptr(&r), 0, 0);
    });
    Settle();
}

// The network releases the call being set up with `cause`, then the call
// server ends it.
void NetworkRelease(std::uint8_t cause) {
    CallInd({0, CALL_RELEASING_IND, 1, cause, 0, 0, 0});
    CallInd({0, CALL_TERMINATED_RESP, 1, 101, cause, 0, 0});
}

bool CountdownOpen() {
    return InUiValue([] {
        const RedialApplication* a = App();
        return redial_state(a) == REDIAL_COUNTDOWN && a->panel_shown == &redial_wait_panel && !a->panel_opening &&
               a->countdown_timer != 0;
    });
}

struct Countdown {
    std::uint16_t seconds;
    std::uint32_t step;  // the ticks its one-second step was started with
};
// The countdown as it opened, its timer then held (the test steps it).
Countdown CountdownHeld() {
    return InUiValue([] {
        const Countdown c{App()->seconds_left, CM_Timer_Started(App()->countdown_timer)};
        CM_Timer_Stop(App()->countdown_timer);
        return c;
    });
}

// `n` seconds of the countdown.
void Seconds(unsigned n) {
    InUi([n] {
        for (unsigned k = 0; k < n && App()->countdown_timer; ++k)
            ooc_send(App(), CM_TIMER_EXPIRY, App()->countdown_timer, REDIAL_TIMER_COUNTDOWN, 0);
    });
    Settle();
}

std::u16string Shown(std::uint16_t item);

// ---- Causes ----

// A failed call per cause, redialled as the cause allows: each failure a
// network release while the call is set up; the countdown run to its end.
struct CauseCase {
    std::uint8_t cause;
    unsigned attempts;  // redials made
    int first_note;     // the redial's note of the first failure, -1 none
};

void Causes() {
    const CauseCase cases[] = {
        {17, 10, 2320},  // user busy: ten redials
        {1, 1, 2942},    // unassigned number: once
        {21, 0, -1},     // call rejected: never
    };
    for (const CauseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "cause " << int(c.cause));
        Phone();
        Dial(u"0123");
        EXPECT_EQ(TakeCalls().creates, 1u);
        unsigned made = 0;
        std::vector<std::uint16_t> waits;
        for (unsigned round = 0; round <= c.attempts; ++round) {
            NetworkRelease(c.cause);
            if (round == c.attempts) break;
            if (round == 0) {
                EXPECT_EQ(NoteTexts(), (std::vector<int>{c.first_note}));
                EXPECT_EQ(InUiValue([] { return App()->record->note.kind; }), 5u) << "before the first attempt";
            }
            ASSERT_TRUE(SettleUntil(CountdownOpen)) << "no countdown after failure " << round + 1;
            const Countdown at = CountdownHeld();
            waits.push_back(at.seconds);
            // A second's step: started with 200 ticks, not yet over.
            EXPECT_EQ(at.step, REDIAL_TICKS_PER_SECOND);
            // One second before its end the countdown still runs.
            Seconds(at.seconds - 1u);
            EXPECT_EQ(State(), REDIAL_COUNTDOWN);
            EXPECT_EQ(TakeCalls().attempts, 0u);
            Seconds(1);
            EXPECT_EQ(State(), REDIAL_ATTEMPT);
            const Calls calls = TakeCalls();
            EXPECT_EQ(calls.attempts, 1u);
            made += calls.attempts;
        }
        EXPECT_EQ(made, c.attempts);
        // The redial has ended: the dialler asked for the call list and
        // the requester had 2 (no call left).
        EXPECT_EQ(State(), REDIAL_IDLE);
        EXPECT_EQ(InUiValue([] { return App()->record == nullptr; }), true);
        EXPECT_EQ(Common().state, DIAL_COMMON_IDLE);
        EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_FAILED}));
        if (c.attempts >= 5) {
            // The first countdown is the panel's own; 61 after one to three
            // attempts, 181 after four or more.
            const std::vector<std::uint16_t> expected = {REDIAL_WAIT_FIRST, 61, 61, 61, 181, 181, 181, 181, 181, 181};
            EXPECT_EQ(waits, expected);
        }
        Finish();
    }
}
TEST(Redial, CausesDecideHowOftenACallIsRedialled) { dialog_test::Run(Causes); }

// The first failure of each cause: the redial's note and its limit, or no
// redial (the dialler's own note, if its table has one).
void CauseTable() {
    struct Case {
        std::uint8_t kind, cause;
        int note;           // the redial's note; -1: not redialled
        std::uint8_t limit;
        int dialler_note;   // when not redialled; -1 none
    };
    const Case cases[] = {
        {101, 1, 2942, 1, -1},   {101, 22, 2942, 1, -1},  {101, 3, 2282, 1, -1},   {101, 38, 2282, 1, -1},
        {101, 27, 2282, 10, -1}, {101, 47, 2282, 10, -1}, {101, 17, 2320, 10, -1}, {101, 18, 2301, 10, -1},
        {101, 19, 2301, 10, -1}, {101, 28, 2157, 1, -1},  {101, 34, 2281, 10, -1}, {101, 41, 2281, 10, -1},
        {101, 42, 2281, 10, -1}, {101, 44, 2281, 10, -1}, {101, 16, -1, 0, -1},    {101, 21, -1, 0, -1},
        {101, 8, -1, 0, 1816},   {102, 5, 2312, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " cause " << int(c.cause));
        Phone();
        Dial(u"0123");
        if (c.kind == 101) {
            NetworkRelease(c.cause);
        } else {
            CallInd({0, CALL_TERMINATED_RESP, 1, c.kind, c.cause, 0, 0});
        }
        if (c.note >= 0) {
            EXPECT_EQ(NoteTexts(), (std::vector<int>{c.note}));
            ASSERT_TRUE(SettleUntil(CountdownOpen));
            EXPECT_EQ(InUiValue([] { return App()->record->limit; }), c.limit);
            EXPECT_TRUE(Done().empty());
        } else {
            EXPECT_EQ(State(), REDIAL_IDLE);
            EXPECT_EQ(NoteTexts(), c.dialler_note < 0 ? std::vector<int>{} : std::vector<int>{c.dialler_note});
            EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_FAILED}));
            EXPECT_EQ(Common().state, DIAL_COMMON_IDLE);
        }
        Finish();
    }
}
TEST(Redial, EachCauseItsNoteAndItsLimit) { dialog_test::Run(CauseTable); }

// A cause of the phone's own call server with network service is not
// redialled: the dialler shows its note, asks for the call list and the
// requester has 2; the dialler is idle again (it was left waiting for a
// redial decision that had come inside its own report).
void PhoneCause() {
    Phone();
    Dial(u"0123");
    TakeCalls();
    CallInd({0, CALL_TERMINATED_RESP, 1, 100, 130, 0, 0});
    EXPECT_EQ(State(), REDIAL_IDLE);
    EXPECT_EQ(NoteTexts(), (std::vector<int>{2302}));
    EXPECT_EQ(TakeCalls().status, 1u);
    EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_FAILED}));
    EXPECT_EQ(Common().state, DIAL_COMMON_IDLE);
    // And the next call goes out.
    Dial(u"0456");
    EXPECT_EQ(TakeCalls().creates, 1u);
    EXPECT_EQ(Common().state, DIAL_COMMON_CALL_REQUESTED);
    CallInd({0, CALL_RELEASE_RESP, 1, 1});
    EXPECT_EQ(Common().state, DIAL_COMMON_IDLE);
    Finish();
}
TEST(Redial, APhoneCauseWithNetworkIsNotRedialled) { dialog_test::Run(PhoneCause); }

// Without network service any failure is redialled with text 2312; the
// countdown waits for service, which starts the attempt at once.
void NoService() {
    Phone(true, false);
    Dial(u"0123");
    TakeCalls();
    CallInd({0, CALL_TERMINATED_RESP, 1, 100, 163, 0, 0});
    EXPECT_EQ(NoteTexts(), (std::vector<int>{2312}));
    EXPECT_EQ(TakeCalls().status, 1u) << "the call list asked for";
    ASSERT_TRUE(SettleUntil(CountdownOpen));
    // The 30 s timer and the countdown's one-second step run together.
    const std::pair<std::uint32_t, std::uint32_t> started = InUiValue([] {
        const std::pair<std::uint32_t, std::uint32_t> p{CM_Timer_Started(App()->record->no_network_timer),
                                                        CM_Timer_Started(App()->countdown_timer)};
        CM_Timer_Stop(App()->record->no_network_timer);
        CM_Timer_Stop(App()->countdown_timer);
        return p;
    });
    EXPECT_EQ(started.first, REDIAL_NO_NETWORK_TICKS);
    EXPECT_EQ(started.second, REDIAL_TICKS_PER_SECOND);
    EXPECT_EQ(Shown(REDIAL_ITEM_TIME), u"#2312") << "No network service";
    Seconds(REDIAL_WAIT_FIRST);
    EXPECT_EQ(State(), REDIAL_WAIT_NETWORK);
    EXPECT_EQ(TakeCalls().attempts, 0u);
    Network(1, 0x02);
    EXPECT_EQ(State(), REDIAL_ATTEMPT);
    EXPECT_EQ(TakeCalls().attempts, 1u);
    // The attempt connects: the redial ends without a report.
    CallInd({0, CALL_CONNECTED_IND, 1, 5, 0, 0});
    EXPECT_EQ(State(), REDIAL_IDLE);
    EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_SET_UP}));
    Finish();

    // 30 s without service in the countdown: it stops waiting (state 8)
    // and ends on the tone server's indication 13.
    Phone(true, false);
    Dial(u"0123");
    CallInd({0, CALL_TERMINATED_RESP, 1, 100, 163, 0, 0});
    ASSERT_TRUE(SettleUntil(CountdownOpen));
    InUi([] {
        CM_Timer_Stop(App()->countdown_timer);
        ooc_send(App(), CM_TIMER_EXPIRY, App()->record->no_network_timer, REDIAL_TIMER_NO_NETWORK, 0);
    });
    Settle();
    EXPECT_EQ(State(), REDIAL_NO_NETWORK);
    InUi([] { rec::SendFrom(rec::Object(kTone), REDIAL_RES_TONE, REDIAL_APP_OBJECT, {0, 0x06, 12}); });
    Settle();
    EXPECT_EQ(State(), REDIAL_NO_NETWORK) << "another tone indication";
    InUi([] { rec::SendFrom(rec::Object(kTone), REDIAL_RES_TONE, REDIAL_APP_OBJECT, {0, 0x06, 13}); });
    Settle();
    EXPECT_EQ(State(), REDIAL_IDLE);
    EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_FAILED}));
    Finish();
}
TEST(Redial, WithoutNetworkServiceTheAttemptWaits) { dialog_test::Run(NoService); }

// Service lost during the countdown: the line says so and the 30 s timer
// runs; service back: the timer goes and the countdown starts again.
void ServiceChanges() {
    Phone();
    Dial(u"0123");
    NetworkRelease(17);
    ASSERT_TRUE(SettleUntil(CountdownOpen));
    CountdownHeld();
    Seconds(2);
    EXPECT_EQ(Shown(REDIAL_ITEM_TIME), u"Redial in 3 s");
    auto Timers = [] {
        return InUiValue([] {
            const bool no_network = App()->record && App()->record->no_network_timer != 0;
            CM_Timer_Stop(App()->countdown_timer);
            return std::make_pair(no_network, App()->seconds_left);
        });
    };
    Network(2, 0x02);
    EXPECT_EQ(Shown(REDIAL_ITEM_TIME), u"#2312");
    EXPECT_EQ(Timers(), std::make_pair(true, REDIAL_WAIT_FIRST));
    Network(1, 0x02);
    EXPECT_EQ(Shown(REDIAL_ITEM_TIME), u"Redial in 5 s");
    EXPECT_EQ(Timers(), std::make_pair(false, REDIAL_WAIT_FIRST));
    EXPECT_EQ(State(), REDIAL_COUNTDOWN);
    Seconds(REDIAL_WAIT_FIRST);
    EXPECT_EQ(State(), REDIAL_ATTEMPT);
    Finish();
}
TEST(Redial, ServiceLostAndFoundDuringTheCountdown) { dialog_test::Run(ServiceChanges); }

// Stopping: an incoming call during the countdown gives the requester 3;
// the end key on the countdown too; switching redial off ends it without
// the dialler's note.
void Stopping() {
    struct Case {
        const char* name;
        int how;  // 0 incoming call, 1 end key (144), 2 switched off
        OocWord done;
    };
    const Case cases[] = {{"incoming call", 0, DIAL_DONE_FINISHED},
                          {"end key", 1, DIAL_DONE_FINISHED},
                          {"switched off", 2, DIAL_DONE_FAILED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Phone();
        Dial(u"0123");
        NetworkRelease(17);
        ASSERT_TRUE(SettleUntil(CountdownOpen));
        InUi([] { CM_Timer_Stop(App()->countdown_timer); });
        service_recorder::reset();
        switch (c.how) {
            case 0: CallInd({0, 0x05, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); break;
            case 1: Notify(REDIAL_NTF_STOP_USER); break;
            default: SettingInd(0); break;
        }
        EXPECT_EQ(State(), c.how == 2 ? REDIAL_OFF : REDIAL_IDLE);
        EXPECT_TRUE(NoteTexts().empty());
        EXPECT_EQ(Done(), (std::vector<OocWord>{c.done}));
        EXPECT_EQ(Common().state, DIAL_COMMON_IDLE);
        EXPECT_EQ(InUiValue([] { return App()->panel_wanted == nullptr && App()->countdown_timer == 0; }), true);
        Finish();
    }
}
TEST(Redial, AnIncomingCallTheUserOrTheSettingStopsTheRedial) { dialog_test::Run(Stopping); }

// ---- What the user sees ----

// The text a label of the countdown panel shows: its string, or "#N" for
// text id N (the harness loads no language texts).
std::u16string Shown(std::uint16_t item) {
    return InUiValue([item] {
        auto* label = static_cast<LabelWidget*>(ChildOf(App(), item));
        if (!label) return std::u16string(u"(none)");
        const ucs2_char* t = label->base.text.text;
        if (t && text_is_id(t)) {
            const std::string n = "#" + std::to_string(*t);
            return std::u16string(n.begin(), n.end());
        }
        std::u16string s;
        for (; t && *t; ++t) s += static_cast<char16_t>(*t);
        return s;
    });
}
bool OutgoingShown() {
    return InUiValue([] { return outgoing_call_instance() && PanelOf(outgoing_call_instance()) != nullptr; });
}

// Redial switched on through item 78's choice, a call the network releases
// while it is set up (cause 1, redialled once): the failure note, then the
// countdown panel (its timer held), and at its end the one further attempt
// brings the outgoing call screen back.
void FromTheMenu() {
    Phone(false);
    InUi([] {
        if (!outgoing_call_instance()) outgoing_call_create(OUTGOING_CALL_OBJECT);
    });
    Choose(REDIAL_ITEM_ON);
    ASSERT_EQ(State(), REDIAL_IDLE);
    service_recorder::reset();
    Dial(u"0123");
    ASSERT_TRUE(SettleUntil(OutgoingShown)) << "the call's outgoing screen";
    EXPECT_EQ(TakeCalls().creates, 1u);
    CallInd({0, CALL_RELEASING_IND, 1, 1, 0, 0, 0});
    const std::vector<Note> notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].definition, &NOTE_WARNING);
    EXPECT_EQ(notes[0].text, 2942) << "Number not in use";
    CallInd({0, CALL_TERMINATED_RESP, 1, 101, 1, 0, 0});
    ASSERT_TRUE(SettleUntil(CountdownOpen));
    const Countdown held = CountdownHeld();
    EXPECT_EQ(held.seconds, REDIAL_WAIT_FIRST);
    EXPECT_EQ(Shown(REDIAL_ITEM_HEADING), u"Automatic redial");
    EXPECT_EQ(Shown(REDIAL_ITEM_TIME), u"Redial in 5 s");
    EXPECT_EQ(Shown(REDIAL_ITEM_SOFT_KEY), u"#3192") << "Cancel";
    Seconds(1);
    EXPECT_EQ(Shown(REDIAL_ITEM_TIME), u"Redial in 4 s");
    // The note's end (by its time) changes nothing.
    Notify(REDIAL_NTF_NOTE_ENDED, 2);
    EXPECT_EQ(State(), REDIAL_COUNTDOWN);
    EXPECT_TRUE(Done().empty()) << "nothing for the requester yet";
    Seconds(REDIAL_WAIT_FIRST - 1);
    EXPECT_EQ(State(), REDIAL_ATTEMPT);
    EXPECT_EQ(TakeCalls().attempts, 1u);
    ASSERT_TRUE(SettleUntil([] {
        return InUiValue([] { return App()->panel_shown == &redial_attempt_panel && !App()->panel_opening; }) &&
               OutgoingShown();
    })) << "the attempt's outgoing screen";
    // It fails again: the limit of cause 1 ends the redial.
    NetworkRelease(1);
    EXPECT_EQ(State(), REDIAL_IDLE);
    EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_FAILED}));
    Finish();
}
TEST(Redial, SwitchedOnFromTheMenuACallReleasedWhileSetUpIsRedialledOnce) { dialog_test::Run(FromTheMenu); }

// ---- The setting ----

// The menu requests the application sent: {item 78's label text id,
// the choice marked}.
struct Label {
    int text;
    std::uint16_t choice;
};
std::vector<Label> Labels() {
    std::vector<Label> out;
    int text = -1;
    for (const rec::Message& m : rec::Messages(kMenu)) {
        const Bytes& b = m.payload;
        if (b.size() >= sizeof(MENU_ITEM_VALUE_REQ) && b[1] == MENU_REQ_ITEM_VALUE) {
            MENU_ITEM_VALUE_REQ r;
            std::memcpy(&r, b.data(), sizeof r);
            EXPECT_EQ(r.item[0] << 8 | r.item[1], REDIAL_ITEM);
            EXPECT_EQ(r.slot, 2);
            EXPECT_EQ(r.value_type, 1);
            const auto* t = ooc_as<const std::uint16_t>(r.value);
            text = t && text_is_id(t) ? static_cast<int>(t - TEXT_ID(0)) : -1;
        } else if (b.size() >= 6 && b[1] == MENU_REQ_CURRENT) {
            EXPECT_EQ(b[5], REDIAL_ITEM);
            out.push_back({text, static_cast<std::uint16_t>(b[2] << 8 | b[3])});
        }
    }
    return out;
}
std::vector<Bytes> Writes() {
    std::vector<Bytes> out;
    for (const Bytes& b : settings_store_standin_requests())
        if (b.size() >= 3 && b[1] == 0x04 && b[2] == REDIAL_RECORD) out.push_back(b);
    return out;
}

void Setting() {
    // Read at start: off, then the menu's choices switch it.
    Phone(false);
    EXPECT_EQ(State(), REDIAL_OFF);
    EXPECT_EQ(Common().redial_mode, 0);
    struct Case {
        std::uint16_t choice;
        std::uint8_t state;
        int note;
        std::uint8_t mode;  // the dialler's redial mode after it
        unsigned writes;    // of the record, in all so far
        bool changed;       // the label and the marked choice sent again
        std::uint16_t marked;
        int label;
    };
    const Case cases[] = {
        {REDIAL_ITEM_ON, REDIAL_IDLE, REDIAL_TXT_SWITCHED_ON, 1, 1, true, REDIAL_ITEM_ON, REDIAL_TXT_LABEL_ON},
        {REDIAL_ITEM_ON, REDIAL_IDLE, REDIAL_TXT_SWITCHED_ON, 1, 1, false, 0, 0},
        {REDIAL_ITEM_OFF, REDIAL_OFF, REDIAL_TXT_SWITCHED_OFF, 0, 2, true, REDIAL_ITEM_OFF, REDIAL_TXT_LABEL_OFF},
        {REDIAL_ITEM_OFF, REDIAL_OFF, REDIAL_TXT_SWITCHED_OFF, 0, 2, false, 0, 0},
        // Any other value switches it on.
        {0x0335, REDIAL_IDLE, REDIAL_TXT_SWITCHED_ON, 1, 3, true, REDIAL_ITEM_ON, REDIAL_TXT_LABEL_ON},
    };
    const std::vector<Label> start = Labels();
    ASSERT_EQ(start.size(), 1u) << "the label after the read";
    EXPECT_EQ(start[0].text, REDIAL_TXT_LABEL_OFF);
    EXPECT_EQ(start[0].choice, REDIAL_ITEM_OFF);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "choice " << c.choice << " to state " << int(c.state));
        rec::Clear();
        service_recorder::reset();
        Choose(c.choice);
        EXPECT_EQ(State(), c.state);
        const std::vector<Note> notes = Notes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].definition, &NOTE_WAIT);
        EXPECT_EQ(notes[0].text, c.note);
        EXPECT_EQ(Common().redial_mode, c.mode);
        const std::vector<Bytes> writes = Writes();
        ASSERT_EQ(writes.size(), c.writes);
        EXPECT_EQ(writes.back(), (Bytes{0, 0x04, REDIAL_RECORD, static_cast<std::uint8_t>(c.state == REDIAL_IDLE)}));
        const std::vector<Label> labels = Labels();
        if (!c.changed) {
            EXPECT_TRUE(labels.empty());
            continue;
        }
        // Once for the choice and once more for the store's change
        // indication that follows the write.
        ASSERT_EQ(labels.size(), 2u);
        for (const Label& l : labels) {
            EXPECT_EQ(l.text, c.label);
            EXPECT_EQ(l.choice, c.marked);
        }
    }
    Finish();
    // The store's record as it was written is read at the next start.
    Phone(true);
    EXPECT_EQ(State(), REDIAL_IDLE);
    EXPECT_EQ(Common().redial_mode, 1);
    Finish();
}
TEST(Redial, TheMenuSwitchesItAndTheStoreKeepsIt) { dialog_test::Run(Setting); }

// ---- The blacklist ----

void Blacklist() {
    Phone();
    auto Open = [] { return InUiValue([] { return clear_blacklist_get()->app.handle != 0; }); };
    CallInd({0, CALL_TERMINATED_RESP, 1, 101, 16, 0, 0});
    ASSERT_TRUE(SettleUntil(Open)) << "the key panel never opened";
    EXPECT_EQ(TakeCalls().clear, 0u);
    InUi([] { ooc_send1(EditorApp_object(), EDITOR_CLEAR_TEXT, 0); });
    Key('5');
    Key('6');
    EXPECT_EQ(TakeCalls().clear, 1u) << "only the first key";
    EXPECT_EQ(InUiValue([] { return EditorApp_text(); }), u"56") << "the keys go on to the idle editor";
    CallInd({0, 0x1F});
    EXPECT_FALSE(Open());
    Finish();
}
TEST(Redial, TheFirstKeyAfterACallClearsTheBlacklist) { dialog_test::Run(Blacklist); }

// ---- Outside input ----

TEST(Redial, TheNetworkStatusIsReadWithinItsLength) {
    struct Case {
        Bytes payload;
        int service;
    };
    const Case cases[] = {
        {{0, 1, 0, 1, 0, 4, 0, 2}, 1},
        {{0, 1, 0, 1, 0, 4, 1, 2}, 1},
        {{0, 1, 0, 1, 0, 4, 2, 2}, 0},
        {{0, 1, 0, 2, 9, 3, 0, 0, 4, 5, 1}, 0},   // sub-block 0 after another
        {{0, 1, 0, 1, 0, 4, 0}, -1},              // one byte short
        {{0, 1, 0, 2, 9, 200, 0, 0, 4, 0, 1}, -1}, // a length past the end
        {{0, 1, 0, 1, 0, 1, 0, 0}, -1},           // a length below its header
        {{0, 1, 0}, -1},
        {{0, 1, 0, 0, 0, 4, 0, 2}, -1},           // no sub-block counted
    };
    for (const Case& c : cases)
        EXPECT_EQ(redial_network_service(c.payload.data(), static_cast<std::uint32_t>(c.payload.size())), c.service);
}

}  // namespace
