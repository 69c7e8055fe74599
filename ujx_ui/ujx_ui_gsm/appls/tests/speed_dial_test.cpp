// Speed dialling on a running UI task (the common dialogs' harness): the
// idle editor, the tests' phonebook with the speed-dial locations of a
// case, the confirmation query's and the save application's stand-ins, the
// speed dials (which store a number for an empty key), a test object in
// Dial GSM Common's place and recorders of the menu server, the call server
// and the accessory server. The panels' notifications are
// sent to the application as its panels send them; its framework timer is
// stepped (the ticks it was started with read first), never waited out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "pb_test_responder.h"
#include "SettingsChanged.h"
#include "memsave_drive.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dial_common_double.h"
#include "dial_gsm.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "os.h"
#include "os_mem.h"
#include "speed_dial.h"
#include "spdmem.h"
#include "text.h"

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kMenu, kCall, kAccessory };
constexpr std::uint16_t kCallObject = 0x46, kAccessoryObject = 0x1F;

dial_speedApplication* App() { return dial_speed_get(); }

template <class F>
auto InUiValue(F f) {
    decltype(f()) v{};
    InUi([&] { v = f(); });
    return v;
}
std::u16string Str(const ucs2_char* t) { return t ? std::u16string(t, t + ucs2_strlen(t)) : std::u16string(); }
// A text id as the confirmation query's stand-in records it.
std::uint8_t State() { return InUiValue([] { return App()->state; }); }

void Servers() {
    if (CM_ComMgr_Record(rec::Object(kMenu))) return;
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    routes[MENU_SERVER_OBJECT] = routes[kCallObject] = routes[kAccessoryObject] = routes[DIAL_SPEED_OBJECT] =
        routes[PHONEBOOK_SERVER_OBJECT] = here;
    rec::UseRoutes();
    rec::SetHooks(nullptr, nullptr);
    ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, SPD_RES_MENU), 0);
    ASSERT_NE(rec::Register(kCall, kCallObject, SPD_RES_CALL), 0);
    ASSERT_NE(rec::Register(kAccessory, kAccessoryObject, SPD_RES_ACCESSORY), 0);
    ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
    ASSERT_TRUE(dial_double::Create());
    EditorApp_create(EDITOR_APP_OBJECT);
    ooc_send0(EditorApp_object(), CL_START);
}

// The phone with speed dialling `on` (record 4) and the `listed`
// locations; the application made, started and resting.
void Phone(bool on, const std::vector<PbTestListEntry>& listed = {}) {
    settings_store_standin_reset();
    settings_store_standin_item_set(SPD_RECORD_SETTING, {static_cast<std::uint8_t>(on ? 1 : 0)});
    pb_test_responder_reset();
    pb_test_responder_list_entries(listed);
    confq_test::Mark();
    dial_double::Reset();
    dial_double::AnswerWith(0);
    InUi([] {
        Servers();
        if (testing::Test::HasFatalFailure()) return;
        ooc_send1(EditorApp_object(), EDITOR_CLEAR_TEXT, 0);
        rec::Clear();
        dial_speedApplication_create(DIAL_SPEED_OBJECT);
        ooc_send0(App(), CL_START);
    });
    ASSERT_TRUE(SettleUntil([on] { return App()->state == (on ? SPD_STATE_IDLE_PANEL : SPD_STATE_IDLE); }))
        << "the setting never read";
}
void Finish() {
    InUi([] {
        ooc_send1(EditorApp_object(), EDITOR_CLEAR_TEXT, 0);
        dial_speed_destroy();
    });
    Settle();
}

void Type(const char16_t* text) {
    InUi([text] { ooc_send(EditorApp_object(), EDITOR_SET_TEXT, 0, ooc_ptr(text), 0); });
    Settle();
}
std::u16string Editor() { return InUiValue([] { return EditorApp_text(); }); }
void Notify(std::uint16_t code) {
    InUi([code] { ooc_send(App(), PANELAPP_NOTIFIED, code, 0, 0); });
    Settle();
}
// The ticks the running timer was started with, then its expiry.
std::uint32_t Expire() {
    const std::uint32_t left = InUiValue([] {
        const std::uint32_t r = CM_Timer_Started(App()->timer);
        CM_Timer_Stop(App()->timer);
        ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, 1, 0);
        return r;
    });
    Settle();
    return left;
}
void ExpectTicks(std::uint32_t started, std::uint32_t asked) { EXPECT_EQ(started, asked); }
void From(Slot slot, std::uint8_t resource, const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(slot), resource, DIAL_SPEED_OBJECT, b); });
    Settle();
}

struct Read {
    std::uint8_t memory, list;
    std::uint16_t location;
    bool operator==(const Read&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Read& r) {
    return o << int(r.memory) << "/" << int(r.list) << "/" << r.location;
}
std::vector<Read> Reads() {
    std::vector<Read> out;
    for (const PbTestRequestSeen& s : pb_test_responder_requests()) {
        if (s.id != PB_READ_REQ || s.header.size() < 14) continue;
        // The speed dials' own reads of an entry (byte 6 zero, the memory in
        // byte 7) are not speed dialling's.
        if (s.header[6] == 0) continue;
        std::uint16_t location;
        std::memcpy(&location, s.header.data() + 12, sizeof location);
        EXPECT_EQ(Bytes(s.header.begin() + 2, s.header.begin() + 6), (Bytes{1, 1, 0, 1}));
        out.push_back({s.header[6], s.header[7], location});
    }
    return out;
}
constexpr Read Location(std::uint16_t key) { return {SPD_PB_MEMORY, SPD_PB_LIST, key}; }

PbTestListEntry Direct(std::uint16_t key, const std::u16string& number, const std::u16string& name = u"",
                       std::uint8_t type = 0) {
    PbTestListEntry e;
    e.location = key;
    e.name = name;
    e.numbers.push_back({1, type, number});
    return e;
}

// The number shown for 300 ticks, then dialled (the dialler's double
// answers inside the request).
void DialledAfterShowing() {
    ASSERT_EQ(State(), SPD_STATE_SHOWING);
    EXPECT_EQ(InUiValue([] { return App()->panel_owner; }), SPD_STATE_SHOWING);
    EXPECT_TRUE(dial_double::Requests().empty()) << "not before its time";
    ExpectTicks(Expire(), SPD_SHOW_TICKS);
}

// ---- The digits ----

// Only a single digit 2 to 9 is speed dialling: '1', '0' and '22' never
// reach the phonebook, whether held or confirmed; '5' does both ways.
void OnlyASingleDigitTwoToNine() {
    struct Case {
        const char16_t* text;
        bool speed;
    };
    for (const Case c : {Case{u"1", false}, Case{u"0", false}, Case{u"22", false}, Case{u"5", true},
                         Case{u"9", true}, Case{u"2", true}}) {
        SCOPED_TRACE(std::u16string(c.text).size() == 1 ? std::string(1, char(c.text[0])) : "22");
        // Held on the idle panel: the key goes down, the editor takes it,
        // the key is held.
        Phone(true, {Direct(c.text[0] - u'0', u"0201")});
        Notify(SPD_NTF_DOWN);
        EXPECT_EQ(State(), SPD_STATE_KEY_HELD);
        Type(c.text);
        Notify(SPD_NTF_HOLD);
        if (c.speed) {
            EXPECT_EQ(State(), SPD_STATE_HELD);
            ExpectTicks(Expire(), SPD_HOLD_TICKS);
            EXPECT_EQ(State(), SPD_STATE_SHOWING);
            EXPECT_EQ(Reads(), (std::vector<Read>{Location(c.text[0] - u'0'), Location(c.text[0] - u'0')}));
        } else {
            EXPECT_EQ(State(), SPD_STATE_IDLE) << "no speed dialling, no panel";
            EXPECT_TRUE(Reads().empty());
        }
        Finish();
        // Typed and confirmed (setting off: no idle panel, the dial panel
        // still comes for the digit).
        Phone(false, {Direct(c.text[0] - u'0', u"0201")});
        Type(c.text);
        EXPECT_EQ(State(), c.speed ? SPD_STATE_DIGIT : SPD_STATE_IDLE);
        EXPECT_EQ(InUiValue([] { return App()->panel_owner; }), c.speed ? SPD_STATE_DIGIT : 0);
        Notify(SPD_NTF_CALL);
        EXPECT_EQ(Reads().size(), c.speed ? 2u : 0u);
        EXPECT_TRUE(dial_double::Requests().empty()) << "not before the number was shown";
        Finish();
    }
}

// The digit on the dial panel is confirmed by the panel's call action,
// the menu's call selection (2224, byte 4 = 1, byte 5 = 19) or an
// accessory's call button (bit 0x40 of byte 2 clear); any other menu
// message or the accessory's hook bit only reopen the dial panel.
void WaysToConfirmADigit() {
    struct Case {
        const char* name;
        int source;  // 0 the panel, 1 the menu server, 2 the accessory
        Bytes message;
        bool looked_up;
    };
    const Case cases[] = {
        {"call action", 0, {}, true},
        {"menu call selection", 1, {0, MENU_OWNER_CLOSED, 2224 >> 8, 2224 & 0xFF, 1, 19}, true},
        {"menu, other byte 5", 1, {0, MENU_OWNER_CLOSED, 2224 >> 8, 2224 & 0xFF, 1, 18}, false},
        {"menu, other item", 1, {0, MENU_OWNER_CLOSED, 2225 >> 8, 2225 & 0xFF, 1, 19}, false},
        {"accessory call button", 2, {0, 0x26, 0x00}, true},
        {"accessory hook", 2, {0, 0x26, 0x40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Phone(false, {Direct(5, u"0201")});
        Type(u"5");
        ASSERT_EQ(State(), SPD_STATE_DIGIT);
        if (c.source == 0) Notify(SPD_NTF_CALL);
        else From(c.source == 1 ? kMenu : kAccessory, c.source == 1 ? SPD_RES_MENU : SPD_RES_ACCESSORY, c.message);
        EXPECT_EQ(State(), c.looked_up ? SPD_STATE_SHOWING : SPD_STATE_DIGIT);
        EXPECT_EQ(Reads().size(), c.looked_up ? 2u : 0u);
        if (!c.looked_up)
            EXPECT_TRUE(SettleUntil([] { return App()->panel_owner == SPD_STATE_DIGIT && App()->panel_state == SM_PANEL_OPEN_REPLACEABLE; }))
                << "the dial panel again";
        Finish();
    }
}

// The keys as the user meets them: with the idle panel up, a digit still
// reaches the idle editor; the digit's dial panel takes the call key.
void KeysReachTheEditorAndTheDialPanel() {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        Phone(on, {Direct(5, u"0201")});
        if (on) ASSERT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
        // On the idle panel the digit's going down and up are told: the
        // idle check after the key is up, no pause timer.
        if (on) InUi([] { rec::Clear(); });
        Key('5');
        EXPECT_TRUE(SettleUntil([] { return EditorApp_text() == u"5"; })) << "the digit reached the editor";
        if (on) {
            // Taken from the key, not from the editor's change: no pause
            // timer runs, the digit's panel is asked for at once.
            EXPECT_EQ(InUiValue([] { return App()->timer_use; }), 0) << "no pause after the change";
            EXPECT_EQ(State(), SPD_STATE_DIGIT);
        }
        ASSERT_TRUE(SettleUntil([] {
            return App()->state == SPD_STATE_DIGIT && App()->panel_owner == SPD_STATE_DIGIT &&
                   App()->panel_state == SM_PANEL_OPEN_REPLACEABLE;
        }));
        Key(0xE005);
        EXPECT_TRUE(SettleUntil([] { return App()->state == SPD_STATE_SHOWING; })) << "the call key looked it up";
        EXPECT_EQ(Reads().size(), 2u);
        Finish();
    }
}

// Let go (151) or another key typed before the 160 ticks: nothing is read
// or dialled, the digit stays with its dial panel. One tick short of the
// hold is still a release; the expiry is the hold.
void ReleasedBeforeTheHold() {
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how == 0 ? "let go" : "another key");
        Phone(true, {Direct(5, u"0201")});
        Notify(SPD_NTF_DOWN);
        Type(u"5");
        Notify(SPD_NTF_HOLD);
        ASSERT_EQ(State(), SPD_STATE_HELD);
        EXPECT_EQ(InUiValue([] { return App()->panel_owner; }), SPD_STATE_HELD);
        const std::uint32_t started = InUiValue([] { return CM_Timer_Started(App()->timer); });
        ExpectTicks(started, SPD_HOLD_TICKS);
        if (how == 0) {
            Notify(SPD_NTF_RELEASED);
            EXPECT_EQ(State(), SPD_STATE_DIGIT) << "the digit is on the dial panel";
        } else {
            Type(u"56");
            EXPECT_EQ(State(), SPD_STATE_IDLE);
        }
        EXPECT_EQ(InUiValue([] { return CM_Timer_Remaining(App()->timer); }), 0u) << "the timer stopped";
        // A late expiry of the stopped timer changes nothing.
        InUi([] { ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, 1, 0); });
        Settle();
        EXPECT_TRUE(Reads().empty());
        EXPECT_TRUE(dial_double::Requests().empty());
        Finish();
    }
}

// ---- The locations ----

// What the location gives, and what Dial GSM Common gets after the 300
// ticks: a number of its own (read twice), a reference to a phonebook
// entry (that entry's number of the referred id, with its name and type).
void TheDialRequest() {
    PbTestListEntry referring;
    referring.location = 5;
    referring.refers = true;
    referring.ref_memory = 2;
    referring.ref_list = 3;
    referring.ref_location = 17;
    referring.ref_number_id = 2;
    PbTestListEntry entry;
    entry.memory = 2;
    entry.list = 3;
    entry.location = 17;
    entry.name = u"Anna";
    entry.numbers = {{1, 2, u"0111"}, {2, 3, u"0401234567"}};
    struct Case {
        const char* name;
        std::vector<PbTestListEntry> listed;
        std::vector<Read> reads;
        std::u16string number, name_shown;
        std::uint8_t type;
        std::uint32_t graphic;
    };
    const Case cases[] = {
        {"own number", {Direct(5, u"0201")}, {Location(5), Location(5)}, u"0201", u"", 0, 0x8000009Eu},
        {"own number and name", {Direct(5, u"0202", u"Bo", 5)}, {Location(5), Location(5)}, u"0202", u"Bo", 5,
         0x80000094u},
        {"a referred entry", {referring, entry}, {Location(5), Read{2, 3, 17}}, u"0401234567", u"Anna", 3,
         0x8000009Bu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Phone(false, c.listed);
        Type(u"5");
        Notify(SPD_NTF_CALL);
        ASSERT_EQ(State(), SPD_STATE_SHOWING);
        EXPECT_EQ(Reads(), c.reads);
        EXPECT_EQ(InUiValue([] { return Str(App()->number); }),
                  c.number);
        EXPECT_EQ(InUiValue([] { return App()->graphic; }), c.graphic);
        EXPECT_TRUE(dial_double::Requests().empty());
        dial_double::AnswerWith(DIAL_DONE_SET_UP);
        DialledAfterShowing();
        const auto dials = dial_double::Requests();
        ASSERT_EQ(dials.size(), 1u);
        EXPECT_EQ(dials[0].event, DIAL_COMMON_DIAL);
        EXPECT_EQ(dials[0].number, c.number);
        EXPECT_EQ(dials[0].named, !c.name_shown.empty());
        EXPECT_EQ(dials[0].name, c.name_shown);
        EXPECT_EQ(dials[0].call_kind, DIAL_CALL_KIND_VOICE);
        EXPECT_EQ(dials[0].name_type, c.type);
        EXPECT_EQ(dials[0].requester, static_cast<void*>(App()));
        EXPECT_EQ(dials[0].name_lookup, 0u) << "no name lookup";
        EXPECT_EQ(State(), SPD_STATE_CALL) << "set up";
        EXPECT_TRUE(InUiValue([] { return !App()->name && !App()->number && !App()->blank; }))
            << "the buffers and the blank screen gone with the call";
        Finish();
    }
}

// An unusable location: an empty number notes 2310, a failed read 2491;
// the editor is cleared, nothing is dialled. An empty location (status
// 0x30, 0x33, 0x3B) asks instead.
void UnusableLocations() {
    PbTestListEntry empty_number = Direct(5, u"");
    PbTestListEntry busy;
    busy.location = 5;
    busy.status = 0x26;
    struct Case {
        const char* name;
        std::vector<PbTestListEntry> listed;
        std::uint16_t note;
    };
    for (const Case& c : {Case{"empty number", {empty_number}, SPD_TXT_NO_NUMBER},
                          Case{"not read", {busy}, SPD_TXT_NOT_READ}}) {
        SCOPED_TRACE(c.name);
        Phone(false, c.listed);
        Type(u"5");
        Notify(SPD_NTF_CALL);
        EXPECT_EQ(rec::NoteTextIds(), (std::vector<std::uint16_t>{c.note}));
        ASSERT_FALSE(rec::Notes().empty());
        EXPECT_EQ(rec::Notes()[0].definition, &NOTE_NOTICE);
        EXPECT_EQ(Editor(), u"");
        EXPECT_EQ(State(), SPD_STATE_IDLE);
        EXPECT_EQ(Reads().size(), 1u);
        EXPECT_EQ(confq_test::Asked(), 0);
        EXPECT_TRUE(dial_double::Requests().empty());
        Finish();
    }
    for (const std::uint8_t status : {0x30, 0x33, 0x3B}) {
        SCOPED_TRACE(int(status));
        PbTestListEntry e;
        e.location = 5;
        e.status = status;
        Phone(false, {e});
        Type(u"5");
        Notify(SPD_NTF_CALL);
        EXPECT_EQ(State(), SPD_STATE_QUERY);
        EXPECT_TRUE(confq_test::AnswerResult(CONFQ_QUESTION_BACK));
        Settle();
        Finish();
    }
}

// The empty location: the query (2799, its keys 2746 and 2765); yes starts
// the speed dials for the key (mode 4, the digit), which ask for a number:
// typed, saved (the save application's answer sent by the test, for an
// entry the phonebook reads back), written to the key and confirmed
// (2802), after which speed dialling is left off (its question answered
// no); 2 ticks later the location is read again and its new number
// dialled. The speed dials' number entry left with back, or back in the
// query, clears the editor.
void AnEmptyLocationOffersToStoreANumber() {
    struct Case {
        const char* name;
        OocWord query;
        bool stored;
    };
    for (const Case c : {Case{"stored", CONFQ_QUESTION_YES, true}, Case{"nothing stored", CONFQ_QUESTION_YES, false},
                         Case{"back", CONFQ_QUESTION_BACK, false}}) {
        SCOPED_TRACE(c.name);
        Phone(false);
        const unsigned blocks = LiveBlocks();
        Type(u"7");
        Notify(SPD_NTF_CALL);
        EXPECT_EQ(Reads(), (std::vector<Read>{Location(7)}));
        ASSERT_EQ(State(), SPD_STATE_QUERY);
        ASSERT_EQ(confq_test::Asked(), 1);
        const confq_test::Shown q = confq_test::Seen();
        EXPECT_EQ(q.prompt, confq_test::Text(SPD_TXT_QUERY));
        // The plain query: its yes on key B, its no on key A.
        EXPECT_EQ(q.key_b, confq_test::Text(SPD_TXT_QUERY_YES));
        EXPECT_EQ(q.key_a, confq_test::Text(SPD_TXT_QUERY_NO));
        EXPECT_TRUE(confq_test::AnswerResult(c.query));
        Settle();
        EXPECT_TRUE(SettleUntil([] { return confq_test::Alive() == 0; })) << "the query ended";
        if (c.query != CONFQ_QUESTION_YES) {
            EXPECT_EQ(InUiValue([] { return spdmem_instance(); }), nullptr) << "no speed dials";
            EXPECT_EQ(Editor(), u"");
            EXPECT_EQ(State(), SPD_STATE_IDLE);
            EXPECT_EQ(LiveBlocks(), blocks) << "the query's record freed";
            Finish();
            continue;
        }
        ASSERT_EQ(State(), SPD_STATE_ASSIGNING);
        ASSERT_TRUE(SettleUntil([] { return InUiValue([] {
            return spdmem_instance() && spdmem_instance()->g.state == SPDMEM_S_ENTRY;
        }); })) << "the speed dials' number entry";
        InUi([] {
            EXPECT_EQ(spdmem_instance()->start_copy.mode, SPDMEM_MODE_KEY);
            EXPECT_EQ(spdmem_instance()->start_copy.location, 7);
        });
        if (!c.stored) {
            InUi([] { ooc_send(spdmem_instance(), PANELAPP_NOTIFIED, SPDMEM_NTF_ENTRY_BACK, 0, 0); });
            Settle();
            EXPECT_EQ(InUiValue([] { return spdmem_instance(); }), nullptr) << "the speed dials ended";
            EXPECT_EQ(Editor(), u"");
            EXPECT_EQ(State(), SPD_STATE_IDLE);
            EXPECT_TRUE(dial_double::Requests().empty());
            EXPECT_EQ(LiveBlocks(), blocks) << "the query's and the assignment's records freed";
            Finish();
            continue;
        }
        // The number typed and saved as entry 3; the phonebook reads it
        // back and takes the key's reference.
        pb_test_responder_read_answer(true, 3, u"Cy");
        InUi([] { ooc_send(spdmem_instance(), PANELAPP_NOTIFIED, SPDMEM_NTF_NUMBER, 0, ooc_ptr(u"0207")); });
        Settle();
        // The phonebook's save application asks the name in its save
        // dialog; the empty name accepted, the test's phonebook takes the
        // write and gives entry 3 as the saved entry's read.
        const memsave_drive::Served served = memsave_drive::Serving();
        ASSERT_TRUE(served.running) << "the save application serves the request";
        EXPECT_EQ(served.fields, (std::vector<std::pair<std::uint8_t, std::u16string>>{{PB_FT_NUMBER, u"0207"}}));
        ASSERT_TRUE(memsave_drive::Type(u"")) << "the name asked";
        ASSERT_TRUE(memsave_drive::WaitIdle()) << "the save dialog ended";
        ASSERT_TRUE(SettleUntil([] { return InUiValue([] {
            return spdmem_instance() && spdmem_instance()->g.state == SPDMEM_S_ASSIGNED_NOTE;
        }); })) << "the key written";
        // What speed dialling reads from now on: the stored number.
        pb_test_responder_list_entry_set(Direct(7, u"0207", u"Cy", 4));
        // The note's end, as the notes service reports it.
        InUi([] { ooc_send(spdmem_instance(), PANELAPP_NOTIFIED, SPDMEM_NTF_NOTE_ENDED, 2, 2); });
        Settle();
        ASSERT_TRUE(confq_test::WaitShowing()) << "the speed-dialling question";
        EXPECT_TRUE(confq_test::AnswerResult(2));
        Settle();
        EXPECT_EQ(InUiValue([] { return spdmem_instance(); }), nullptr) << "the speed dials ended";
        ASSERT_EQ(State(), SPD_STATE_ASSIGNED_PAUSE);
        ExpectTicks(Expire(), SPD_PAUSE_TICKS);
        EXPECT_EQ(Reads(), (std::vector<Read>{Location(7), Location(7), Location(7)}));
        dial_double::AnswerWith(DIAL_DONE_FAILED);
        DialledAfterShowing();
        const auto dials = dial_double::Requests();
        ASSERT_EQ(dials.size(), 1u);
        EXPECT_EQ(dials[0].number, u"0207");
        EXPECT_EQ(dials[0].name, u"Cy");
        EXPECT_EQ(dials[0].name_type, 4);
        EXPECT_EQ(State(), SPD_STATE_DIGIT) << "failed: the idle check finds the digit again";
        Finish();
    }
}

// ---- Calls ----

// A call while the number is shown stops the timer: nothing is dialled;
// the call's end asks for the calls and, none left, the idle check runs.
void ACallWhileTheNumberIsShown() {
    for (const std::uint8_t indication : {0x05, 0x53}) {
        SCOPED_TRACE(int(indication));
        Phone(false, {Direct(5, u"0201")});
        Type(u"5");
        Notify(SPD_NTF_CALL);
        ASSERT_EQ(State(), SPD_STATE_SHOWING);
        From(kCall, SPD_RES_CALL, {0, indication, 1, 5, 0, 0});
        EXPECT_EQ(State(), SPD_STATE_CALL);
        EXPECT_EQ(InUiValue([] { return CM_Timer_Remaining(App()->timer); }), 0u);
        rec::Clear();
        From(kCall, SPD_RES_CALL, {0, 0x04, 1, 101, 16, 0});
        EXPECT_EQ(State(), SPD_STATE_CALL_STATUS);
        ASSERT_EQ(rec::Messages(kCall).size(), 1u);
        EXPECT_EQ(rec::Messages(kCall)[0].payload, (Bytes{0, 0x20}));
        From(kCall, SPD_RES_CALL, {0, 0x21, 1, 0xFF});
        EXPECT_EQ(State(), SPD_STATE_CALL) << "a call left";
        From(kCall, SPD_RES_CALL, {0, 0x09, 1, 0});
        From(kCall, SPD_RES_CALL, {0, 0x21, 0, 0xFF});
        EXPECT_EQ(State(), SPD_STATE_DIGIT) << "no calls: the digit is still in the editor";
        EXPECT_TRUE(dial_double::Requests().empty());
        Finish();
    }
}

// ---- The setting ----

// Record 4 read at the start sets item 76's text and choice; the menu's
// off (471) notes 2335, writes 0 and relabels the item; the store's change
// takes the idle panel away. Other slots and a short message change nothing.
void TheSettingAndItsMenu() {
    Phone(true);
    auto texts = [] {
        std::vector<std::pair<std::uint16_t, OocWord>> out;
        for (const rec::Message& m : rec::Messages(kMenu)) {
            const Bytes& b = m.payload;
            if (b.size() < sizeof(MENU_ITEM_VALUE_REQ) || b[1] != MENU_REQ_ITEM_VALUE) continue;
            EXPECT_EQ(b[4], SPD_ITEM_TEXT_SLOT);
            OocWord v = 0;
            std::memcpy(&v, b.data() + offsetof(MENU_ITEM_VALUE_REQ, value), sizeof v);
            out.emplace_back(static_cast<std::uint16_t>(b[2] << 8 | b[3]), v);
        }
        return out;
    };
    auto current = [] {
        std::vector<Bytes> out;
        for (const rec::Message& m : rec::Messages(kMenu))
            if (m.payload.size() >= 2 && m.payload[1] == MENU_REQ_CURRENT) out.push_back(m.payload);
        return out;
    };
    EXPECT_EQ(settings_store_standin_requests(), (std::vector<Bytes>{{0, 0x02, SPD_RECORD_SETTING}}));
    using T = std::vector<std::pair<std::uint16_t, OocWord>>;
    EXPECT_EQ(texts(), (T{{SPD_ITEM_SETTING, ooc_ptr(TEXT_ID(SPD_TXT_ON))}}));
    EXPECT_EQ(current(), (std::vector<Bytes>{{0, 0x0C, 470 >> 8, 470 & 0xFF, 0, 0, 0, 0}}));
    EXPECT_EQ(InUiValue([] { return App()->panel_owner; }), SPD_STATE_IDLE_PANEL);
    rec::Clear();
    From(kMenu, SPD_RES_MENU, {0, MENU_OWNER_ACTIVATED, 471 >> 8, 471 & 0xFF, 2, 0});
    From(kMenu, SPD_RES_MENU, {0, MENU_OWNER_ACTIVATED, 471 >> 8});
    EXPECT_TRUE(rec::NoteTextIds().empty()) << "another slot, a short message";
    From(kMenu, SPD_RES_MENU, {0, MENU_OWNER_ACTIVATED, 471 >> 8, 471 & 0xFF, SPD_CHOICE_SLOT, 0});
    EXPECT_EQ(rec::NoteTextIds(), (std::vector<std::uint16_t>{SPD_TXT_NOTE_OFF}));
    ASSERT_FALSE(rec::Notes().empty());
    EXPECT_EQ(rec::Notes()[0].definition, &NOTE_WAIT);
    EXPECT_TRUE(SettleUntil([] { return App()->setting_value == 0; })) << "the store's change";
    const auto requests = settings_store_standin_requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[1], (Bytes{0, 0x04, SPD_RECORD_SETTING, 0}));
    EXPECT_EQ(texts().front(), (std::pair<std::uint16_t, OocWord>{SPD_ITEM_SETTING, ooc_ptr(TEXT_ID(SPD_TXT_OFF))}));
    EXPECT_EQ(State(), SPD_STATE_IDLE) << "no idle panel while off";
    // On again: written only when it differs.
    const std::size_t before = settings_store_standin_requests().size();
    From(kMenu, SPD_RES_MENU, {0, MENU_OWNER_ACTIVATED, 471 >> 8, 471 & 0xFF, SPD_CHOICE_SLOT, 0});
    EXPECT_EQ(settings_store_standin_requests().size(), before) << "already off";
    From(kMenu, SPD_RES_MENU, {0, MENU_OWNER_ACTIVATED, 470 >> 8, 470 & 0xFF, SPD_CHOICE_SLOT, 0});
    EXPECT_TRUE(SettleUntil([] { return App()->setting_value == 1 && App()->state == SPD_STATE_IDLE_PANEL; }));
    Finish();
}

// ---- The answer's reader ----

// Outside input: every prefix of a real answer and a few bytes changed
// read without a fault; what cannot be read is no record.
void TheAnswerReaderTakesAnyBytes() {
    SpeedDialRead r;
    speed_dial_answer_read(nullptr, 0, &r);
    EXPECT_EQ(r.result, SPD_READ_NO_RECORD);
    kmf_msg_node* msg = kmf_msg_node_new(0x08);
    ASSERT_NE(msg, nullptr);
    kmf_sb_node* seq = kmf_sb_seq_new();
    kmf_sb_node* number = kmf_sb_new(SPD_SB_NUMBER);
    ASSERT_TRUE(seq && number);
    std::uint8_t* b = kmf_sb_bytes(number);
    b[4] = 1;
    b[5] = 6;
    for (unsigned i = 0; 10 + 2 * i + 1 < kmf_sb_table_size(SPD_SB_NUMBER); ++i) b[10 + 2 * i] = '3';  // no terminator
    kmf_sb_seq_append(seq, number);
    // A name filling its sub-block, longer than the text limit.
    kmf_sb_node* name = kmf_sb_new(SPD_SB_NAME);
    ASSERT_NE(name, nullptr);
    ASSERT_GT((kmf_sb_table_size(SPD_SB_NAME) - 6) / 2, SPD_TEXT_MAX);
    for (unsigned i = 0; 6 + 2 * i + 1 < kmf_sb_table_size(SPD_SB_NAME); ++i) kmf_sb_bytes(name)[6 + 2 * i] = 'N';
    kmf_sb_seq_append(seq, name);
    kmf_sb_append(msg, seq);
    std::uint8_t* payload = nullptr;
    ASSERT_TRUE(kmf_msg_build(msg, &payload));
    kmf_msg_node_free(msg);
    speed_dial_answer_read(payload, 0, &r);
    EXPECT_EQ(r.result, SPD_READ_NUMBER);
    // Read up to the sub-block's end, never past the text limit.
    EXPECT_GE(ucs2_strlen(r.number), 40u);
    EXPECT_LE(ucs2_strlen(r.number), SPD_TEXT_MAX);
    EXPECT_EQ(r.number_type, 6);
    EXPECT_EQ(ucs2_strlen(r.name), SPD_TEXT_MAX) << "the name cut at the text limit";
    speed_dial_answer_read(payload, 2, &r);
    EXPECT_EQ(r.result, SPD_READ_EMPTY_NUMBER) << "not the referred number id";
    const std::uint32_t n = kmf_payload_available(payload);
    const Bytes whole(payload, payload + n);
    CM_KMFMes_Free(payload);
    for (std::uint32_t len = 2; len < n; ++len) {
        std::uint8_t* m = CM_KMFMes_Alloc(len);
        std::memcpy(m, whole.data(), len);
        speed_dial_answer_read(m, 0, &r);
        EXPECT_NE(r.result, SPD_READ_NUMBER) << "cut at " << len;
        CM_KMFMes_Free(m);
    }
}

}  // namespace

TEST(SpeedDial, OnlyASingleDigitTwoToNine) { dialog_test::Run(OnlyASingleDigitTwoToNine); }
TEST(SpeedDial, WaysToConfirmADigit) { dialog_test::Run(WaysToConfirmADigit); }
TEST(SpeedDial, KeysReachTheEditorAndTheDialPanel) { dialog_test::Run(KeysReachTheEditorAndTheDialPanel); }
TEST(SpeedDial, ReleasedBeforeTheHold) { dialog_test::Run(ReleasedBeforeTheHold); }
TEST(SpeedDial, TheDialRequest) { dialog_test::Run(TheDialRequest); }
TEST(SpeedDial, UnusableLocations) { dialog_test::Run(UnusableLocations); }
TEST(SpeedDial, AnEmptyLocationOffersToStoreANumber) { dialog_test::Run(AnEmptyLocationOffersToStoreANumber); }
TEST(SpeedDial, ACallWhileTheNumberIsShown) { dialog_test::Run(ACallWhileTheNumberIsShown); }
TEST(SpeedDial, TheSettingAndItsMenu) { dialog_test::Run(TheSettingAndItsMenu); }
TEST(SpeedDial, TheAnswerReaderTakesAnyBytes) { dialog_test::Run(TheAnswerReaderTakesAnyBytes); }
