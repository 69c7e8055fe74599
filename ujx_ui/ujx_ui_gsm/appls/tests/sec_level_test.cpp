// The security settings application on a running UI task (the common
// dialogs' harness): recorders in the places of the menu server, the SIM
// server, the security server and the tone server, which answer as the
// tests say; the application made by its start-table function and started.
// The code entry panel's notifications are sent to the application as the
// panel sends them (0x7227), its notes read from the notes service.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "os.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "panel_app.h"
#include "query_code_panel.h"
#include "query_entry_field.h"
#include "sec_common.h"
#include "sec_level.h"
#include "sec_msg.h"
#include "sec_card_fixture.h"
#include "security_server.h"
#include "text.h"

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kMenu, kSim, kSec, kTone };
constexpr std::uint16_t kSimObject = 0x32, kSecObject = 0x47;

second_sec_levelApplication* App() { return sec_level_get(); }

// Once per phone: the recorders, the application's object routed to the
// UI task.
void Recorders() {
    if (CM_ComMgr_Record(rec::Object(kMenu))) return;
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    routes[MENU_SERVER_OBJECT] = routes[kSimObject] = routes[kSecObject] = routes[SRVTONE_OBJECT] =
        routes[SEC_LEVEL_OBJECT] = here;
    rec::UseRoutes();
    rec::SetHooks(nullptr, nullptr);
    ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, SEC_LEVEL_RES_MENU), 0);
    ASSERT_NE(rec::Register(kSim, kSimObject, SEC_LEVEL_RES_SIM), 0);
    ASSERT_NE(rec::Register(kSec, kSecObject, ZN_SECURITY), 0);
    ASSERT_NE(rec::Register(kTone, SRVTONE_OBJECT, SRVTONE_RESOURCE), 0);
}

// The application made and started: its first question asked.
void Make() {
    InUi([] {
        Recorders();
        if (testing::Test::HasFatalFailure()) return;
        rec::Clear();
        second_sec_levelApplication_create(SEC_LEVEL_OBJECT);
        ooc_send0(sec_level_get(), CL_START);
    });
}
// The application's panel closed (the panel server's answer waited for),
// then the application unregistered.
void Finish() {
    InUi([] {
        second_sec_levelApplication* a = App();
        if (a && a->panel_state == SM_PANEL_OPEN_REPLACEABLE) {
            ooc_send0(a, PANELAPP_CLOSE);
            a->panel_state = SM_PANEL_CLOSING;
        }
    });
    EXPECT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_NONE; })) << "the panel never closed";
    InUi([] { sec_level_destroy(); });
}

void ToApp(Slot slot, std::uint8_t resource, const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(slot), resource, SEC_LEVEL_OBJECT, b); });
}
void FromSec(const Bytes& b) { ToApp(kSec, ZN_SECURITY, b); }
void FromSim(const Bytes& b) { ToApp(kSim, SEC_LEVEL_RES_SIM, b); }
void FromMenu(const Bytes& b) { ToApp(kMenu, SEC_LEVEL_RES_MENU, b); }
void Chosen(std::uint16_t item, std::uint8_t activation = 1) {
    FromMenu({0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
              activation, 0});
}
void StateDone(std::uint8_t state) { FromSec({0, SEC_CODE_STATE_DONE_RESP, state, 0}); }
void StateError(std::uint8_t cause) { FromSec({0, SEC_CODE_STATE_ERROR_RESP, cause, 0}); }

// The code entry panel's notification, as the panel sends it.
void Notify(std::uint16_t code, const std::u16string& text = u"") {
    InUi([&] {
        std::vector<ucs2_char> t(text.begin(), text.end());
        t.push_back(0);
        ooc_send(App(), PANELAPP_NOTIFIED, code, ooc_ptr(t.data()), 0);
    });
    Settle();
}
void Entered(const std::u16string& code) { Notify(QUERY_CODE_NOTIFY_ENTERED, code); }

bool EntryShown() {
    bool open = false;
    InUi([&] {
        const second_sec_levelApplication* a = App();
        open = a->panel_id == SEC_PANEL_CODE_ENTRY && a->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
    return open;
}
// Until the code entry panel has opened (the panel server answers in turn).
::testing::AssertionResult EntryOpens() {
    if (SettleUntil(EntryShown)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the code entry panel never opened";
}

std::vector<Bytes> Got(Slot slot, std::uint8_t id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
Bytes Last(Slot slot, std::uint8_t id) {
    const std::vector<Bytes> all = Got(slot, id);
    return all.empty() ? Bytes{} : all.back();
}

// The item texts the menu server was given: {item, line, text reference}.
struct ItemText {
    std::uint16_t item;
    std::uint8_t line;
    OocWord text;
    bool operator==(const ItemText&) const = default;
};
std::vector<ItemText> ItemTexts() {
    std::vector<ItemText> out;
    for (const Bytes& b : Got(kMenu, MENU_REQ_ITEM_VALUE)) {
        if (b.size() < sizeof(MENU_ITEM_VALUE_REQ)) continue;
        OocWord v = 0;
        std::memcpy(&v, b.data() + offsetof(MENU_ITEM_VALUE_REQ, value), sizeof v);
        out.push_back({static_cast<std::uint16_t>(b[2] << 8 | b[3]), b[4], v});
    }
    return out;
}
OocWord Txt(std::uint16_t id) { return ooc_ptr(TEXT_ID(id)); }
OocWord Missing() { return ooc_ptr(SEC_MISSING_TEXT); }
// The items shown (request 0x04).
std::vector<std::uint16_t> Shown() {
    std::vector<std::uint16_t> out;
    for (const Bytes& b : Got(kMenu, 0x04))
        if (b.size() >= 4) out.push_back(static_cast<std::uint16_t>(b[2] << 8 | b[3]));
    return out;
}
// The security server's code state requests: {type, operation, code}.
struct StateReq {
    std::uint8_t type, operation;
    std::string code;
    bool operator==(const StateReq&) const = default;
};
std::vector<StateReq> StateReqs() {
    std::vector<StateReq> out;
    for (const Bytes& b : Got(kSec, SEC_CODE_STATE_REQ)) {
        sec_code_state_req r{};
        if (b.size() < sizeof r) continue;
        std::memcpy(&r, b.data(), sizeof r);
        out.push_back({r.code_type, r.operation, std::string(r.code, strnlen(r.code, sizeof r.code))});
    }
    return out;
}
std::vector<std::uint16_t> Notes() { return rec::NoteTextIds(); }
unsigned Tones() {
    unsigned n = 0;
    for (const Bytes& b : Got(kTone, 0x01)) n += b.size() >= 4 && b[2] == 0 && b[3] == SEC_ERROR_TONE;
    return n;
}

// Start-up with SIM state 20: the request state and the level read.
void StartUpTo(std::uint8_t request_state = 1, std::uint8_t level = 2) {
    Make();
    FromSec({0, SEC_STATE_INFO_RESP, 5, 20, 0, 0, 0, 0});
    StateDone(request_state);
    StateDone(level);
    ASSERT_EQ(App()->mode, SEC_MODE_MENU);
    rec::Clear();
}

// ---- Start-up ----

// SIM state 20: the request state of the PIN, then the level; both value
// texts set; the menu ready.
void StartUpReadsTheRequestAndTheLevel() {
    Make();
    ASSERT_EQ(Last(kSec, SEC_STATE_REQ), (Bytes{0, SEC_STATE_REQ, SEC_QUERY_SIM_STATE, 0}));
    EXPECT_EQ(App()->mode, SEC_MODE_SIM_STATE);
    EXPECT_EQ(App()->recorded_mode, SEC_MODE_CREATED) << "the start-up's modes are not recorded";
    FromSec({0, SEC_STATE_INFO_RESP, 5, 20, 0, 0, 0, 0});
    EXPECT_EQ(StateReqs(), (std::vector<StateReq>{{SEC_CODE_PIN, 4, ""}}));
    StateDone(1);
    EXPECT_EQ(App()->request_on, 1);
    EXPECT_EQ(StateReqs().back(), (StateReq{SEC_CODE_SECURITY, 4, ""}));
    EXPECT_EQ(App()->mode, SEC_MODE_LEVEL);
    StateDone(3);
    EXPECT_EQ(ItemTexts(), (std::vector<ItemText>{{SEC_ITEM_PIN_REQUEST, 1, Txt(SEC_TXT_REQUEST_ON)},
                                                  {SEC_ITEM_LEVEL, 1, Txt(SEC_TXT_LEVEL_3)}}));
    EXPECT_EQ(App()->shown_level, 3u);
    EXPECT_EQ(App()->mode, SEC_MODE_MENU);
    EXPECT_EQ(App()->recorded_mode, SEC_MODE_MENU);
    EXPECT_EQ(App()->steps.depth, 0);
    Finish();
}

// SIM state 21: the code in use asked first; the universal PIN relabels
// items 80 and 1869 and its request state is asked with type 7; a failed
// answer waits for the PIN's security event, which any other event does
// not end.
void StartUpAsksTheCodeInUse() {
    Make();
    FromSec({0, SEC_STATE_INFO_RESP, 5, 21, 0, 0, 0, 0});
    EXPECT_EQ(StateReqs(), (std::vector<StateReq>{{SEC_CODE_PIN, 0x28, ""}}));
    StateDone(42);
    EXPECT_EQ(App()->pin_type, SEC_CODE_UPIN);
    EXPECT_EQ(ItemTexts(), (std::vector<ItemText>{{SEC_ITEM_PIN_REQUEST, 0, Missing()}, {SEC_ITEM_UPIN, 1, Missing()}}));
    const Bytes title = Last(kMenu, MENU_REQ_TITLE);
    ASSERT_EQ(title.size(), MENU_TITLE_REQ_SIZE);
    OocWord v = 0;
    std::memcpy(&v, title.data() + 4, sizeof v);
    EXPECT_EQ(v, Missing());
    EXPECT_EQ(StateReqs().back(), (StateReq{SEC_CODE_UPIN, 4, ""}));
    Finish();

    Make();
    FromSec({0, SEC_STATE_INFO_RESP, 5, 21, 0, 0, 0, 0});
    StateError(SEC_CAUSE_NOT_ALLOWED);
    EXPECT_EQ(App()->mode, SEC_MODE_WAIT_PIN_EVENT);
    FromSec({0, SEC_EVENT_IND, SEC_EVENT_CODE_REQUIRED, SEC_CODE_SECURITY, 0, 0, 0, 0});
    EXPECT_EQ(App()->mode, SEC_MODE_WAIT_PIN_EVENT) << "a security code event ended the wait";
    FromSec({0, SEC_EVENT_IND, SEC_EVENT_CODE_OK, SEC_CODE_PIN, 0, 0, 0, 0});
    EXPECT_EQ(App()->pin_type, SEC_CODE_PIN);
    EXPECT_EQ(App()->mode, SEC_MODE_REQUEST_STATE);
    EXPECT_EQ(StateReqs().back(), (StateReq{SEC_CODE_PIN, 4, ""}));
    StateDone(0);
    StateDone(0);
    EXPECT_EQ(App()->mode, SEC_MODE_MENU);
    Finish();
}

// Started before the card has told the server its state (SIM state 22):
// nothing goes on, and each event of the server asks again, until a state
// it can go on with comes; then events no longer ask.
void StartUpBeforeTheCardIsRead() {
    Make();
    const auto asked = [] {
        std::size_t n = 0;
        for (const Bytes& b : Got(kSec, SEC_STATE_REQ)) n += b == Bytes{0, SEC_STATE_REQ, SEC_QUERY_SIM_STATE, 0};
        return n;
    };
    EXPECT_EQ(asked(), 1u);
    FromSec({0, SEC_STATE_INFO_RESP, 5, 22, 0, 0, 0, 0});
    EXPECT_EQ(App()->mode, SEC_MODE_SIM_STATE);
    EXPECT_TRUE(StateReqs().empty());
    FromSec({0, SEC_EVENT_IND, SEC_EVENT_STATE, SEC_NO_VALUE, 18, 0, 0, 0});
    EXPECT_EQ(asked(), 2u) << "the event asked again";
    FromSec({0, SEC_STATE_INFO_RESP, 5, 20, 0, 0, 0, 0});
    EXPECT_EQ(StateReqs(), (std::vector<StateReq>{{SEC_CODE_PIN, 4, ""}}));
    FromSec({0, SEC_EVENT_IND, SEC_EVENT_STARTED, SEC_NO_VALUE, 0, 0, 0, 0});
    EXPECT_EQ(asked(), 2u) << "asked again after the start-up went on";
    StateDone(0);
    StateDone(0);
    EXPECT_EQ(App()->mode, SEC_MODE_MENU);
    Finish();
}

// The request state query failing with the code blocked shows 1698; the
// level is then not read.
void RequestStateOfABlockedCode() {
    Make();
    FromSec({0, SEC_STATE_INFO_RESP, 5, 20, 0, 0, 0, 0});
    StateError(SEC_CAUSE_CODE_BLOCKED);
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{SEC_TXT_BLOCKED}));
    EXPECT_EQ(App()->mode, SEC_MODE_MENU);
    EXPECT_EQ(StateReqs().size(), 1u);
    Finish();
}

// ---- The PIN code request (item 80) ----

// The card's service table decides whether the request can be switched:
// service 1 must be both allocated and activated (bits 0 and 1 of byte 4).
void ServiceOneOfTheCard() {
    struct Case {
        std::uint8_t byte4;
        bool allowed;
    };
    for (const Case c : {Case{0x03, true}, Case{0xFF, true}, Case{0x01, false}, Case{0x02, false}, Case{0xFC, false}}) {
        SCOPED_TRACE(int(c.byte4));
        StartUpTo();
        Chosen(SEC_ITEM_PIN_REQUEST, SEC_ACTIVATION_PIN_REQUEST);
        EXPECT_EQ(Last(kSim, 0x13), (Bytes{0, 0x13, 0x11, 0}));
        EXPECT_EQ(App()->mode, SEC_MODE_SERVICE_TABLE);
        Bytes answer{0, 0x14, 0x11, 1, c.byte4};
        answer.resize(16, 0);
        FromSim(answer);
        if (c.allowed) {
            EXPECT_TRUE(Notes().empty());
            EXPECT_EQ(StateReqs(), (std::vector<StateReq>{{SEC_CODE_PIN, 4, ""}}));
            StateDone(1);
            EXPECT_TRUE(EntryOpens());
            EXPECT_EQ(App()->max_length, 8);
            EXPECT_EQ(App()->prompt, TEXT_ID(SEC_TXT_PIN_PROMPT));
        } else {
            EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{SEC_TXT_NOT_ALLOWED}));
            EXPECT_TRUE(StateReqs().empty());
            EXPECT_EQ(App()->mode, SEC_MODE_MENU);
            EXPECT_EQ(App()->steps.depth, 0);
        }
        Finish();
    }
}

// The request item up to the entry.
void ToThePinEntry(std::uint8_t request_state) {
    StartUpTo(request_state);
    Chosen(SEC_ITEM_PIN_REQUEST, SEC_ACTIVATION_PIN_REQUEST);
    Bytes answer{0, 0x14, 0x11, 1, 0x03};
    answer.resize(16, 0);
    FromSim(answer);
    StateDone(request_state);
    ASSERT_TRUE(EntryOpens());
}

// A PIN of three digits plays the error tone and asks again; four open the
// on/off list at the current value; the choice switches the request with
// the PIN and the answer sets the value text and the note.
void PinEntryAndTheRequestSwitched() {
    ToThePinEntry(1);
    Entered(u"123");
    EXPECT_EQ(Tones(), 1u);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(App()->mode, SEC_MODE_ENTRY);
    EXPECT_TRUE(EntryOpens()) << "the entry is asked again";
    Entered(u"1234");
    EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{SEC_ITEM_ON}));
    EXPECT_EQ(App()->mode, SEC_MODE_MENU);
    EXPECT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_NONE; }));
    Chosen(SEC_ITEM_OFF);
    EXPECT_EQ(StateReqs().back(), (StateReq{SEC_CODE_PIN, 0, "1234"}));
    EXPECT_EQ(App()->mode, SEC_MODE_CHANGE);
    StateDone(0);
    EXPECT_EQ(ItemTexts().back(), (ItemText{SEC_ITEM_PIN_REQUEST, 1, Txt(SEC_TXT_REQUEST_OFF)}));
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{SEC_TXT_NOTE_OFF}));
    EXPECT_EQ(Last(kMenu, 0x13), (Bytes{0, 0x13, 0, 0}));
    EXPECT_EQ(App()->request_on, 0);
    EXPECT_EQ(App()->mode, SEC_MODE_MENU);
    Finish();

    ToThePinEntry(0);
    Entered(u"12345678");
    EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{SEC_ITEM_OFF}));
    Chosen(SEC_ITEM_ON);
    EXPECT_EQ(StateReqs().back(), (StateReq{SEC_CODE_PIN, 1, "12345678"}));
    StateDone(1);
    EXPECT_EQ(ItemTexts().back(), (ItemText{SEC_ITEM_PIN_REQUEST, 1, Txt(SEC_TXT_REQUEST_ON)}));
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{SEC_TXT_NOTE_ON}));
    Finish();
}

// The entry left with the end key or the back key: the menu again (the
// back key also leaves the list).
void PinEntryLeft() {
    for (const std::uint16_t code : {QUERY_CODE_NOTIFY_LEAVE, QUERY_CODE_NOTIFY_BACK}) {
        SCOPED_TRACE(code);
        ToThePinEntry(1);
        Notify(code);
        EXPECT_EQ(App()->mode, SEC_MODE_MENU);
        EXPECT_EQ(Got(kMenu, 0x13).size(), code == QUERY_CODE_NOTIFY_BACK ? 1u : 0u);
        EXPECT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_NONE; }));
        Finish();
    }
}

// On the UI platform's code entry panel, typed with keys through the
// keyboard server: the PIN masked and held to 8 digits; three digits
// confirmed play the tone and ask again, four open the on/off list.
QueryEntryField* EntryField() {
    return static_cast<QueryEntryField*>(dialog_test::ChildOf(App(), QUERY_CODE_CHILD_FIELD));
}
std::u16string Typed(bool shown) {
    std::u16string out;
    InUi([&] {
        if (QueryEntryField* f = EntryField()) out = reinterpret_cast<const char16_t*>(shown ? f->shown : f->typed);
    });
    return out;
}
void Type(const std::string& keys) {
    for (const char k : keys) dialog_test::Key(static_cast<std::uint16_t>(k));
}

void PinTypedOnTheEntry() {
    ToThePinEntry(1);
    bool code_panel = false;
    InUi([&] { code_panel = EntryField() && widget_class_of(EntryField()) == &QueryCodeField_Class; });
    ASSERT_TRUE(code_panel) << "the code entry panel is open";
    Type("123456789");
    EXPECT_EQ(Typed(true), u"********") << "masked, and the ninth digit refused at the length of 8";
    for (int k = 0; k < 8; ++k) dialog_test::Key(QUERY_KEY_CLEAR);
    Type("123");
    dialog_test::Key(QUERY_KEY_LEFT);
    EXPECT_EQ(Tones(), 1u);
    EXPECT_TRUE(Shown().empty());
    ASSERT_TRUE(EntryOpens()) << "the entry is asked again";
    EXPECT_EQ(Typed(false), u"") << "the new entry is empty";
    Type("4321");
    dialog_test::Key(QUERY_KEY_LEFT);
    EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{SEC_ITEM_ON}));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(App()->entered)), u"4321");
    EXPECT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_NONE; })) << "the entry closed";
    Finish();
}

// ---- The security level (item 79) ----

void ToTheCodeEntry(std::uint8_t level) {
    StartUpTo(1, level);
    Chosen(SEC_ITEM_LEVEL, SEC_ACTIVATION_LEVEL);
    ASSERT_TRUE(EntryOpens());
    EXPECT_EQ(App()->max_length, 10);
    EXPECT_EQ(App()->prompt, TEXT_ID(SEC_TXT_CODE_PROMPT));
    EXPECT_EQ(App()->entry_type, SEC_CODE_SECURITY);
}

// A wrong security code shows 1781 and asks again; the right one opens
// the level list at the shown level.
void SecurityCodeForTheLevel() {
    struct Case {
        std::uint8_t level;
        std::uint16_t list_item;
    };
    for (const Case c : {Case{0, SEC_ITEM_LEVEL_0}, Case{2, SEC_ITEM_LEVEL_2}, Case{3, SEC_ITEM_LEVEL_3}}) {
        SCOPED_TRACE(int(c.level));
        ToTheCodeEntry(c.level);
        Entered(u"12345");
        sec_code_pair_req r{};
        const Bytes v = Last(kSec, SEC_CODE_VERIFY_REQ);
        ASSERT_EQ(v.size(), sizeof r);
        std::memcpy(&r, v.data(), sizeof r);
        EXPECT_EQ(r.code_type, SEC_CODE_SECURITY);
        EXPECT_STREQ(r.code, "12345");
        EXPECT_EQ(App()->mode, SEC_MODE_VERIFY);
        FromSec({0, SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_WRONG_CODE, 0});
        EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{SEC_TXT_WRONG_CODE}));
        EXPECT_EQ(App()->mode, SEC_MODE_ENTRY);
        EXPECT_TRUE(EntryOpens()) << "the entry is asked again";
        Entered(u"40716");
        FromSec({0, SEC_CODE_VERIFY_DONE_RESP, 0, 0});
        EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{c.list_item}));
        EXPECT_EQ(App()->mode, SEC_MODE_MENU);
        EXPECT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_NONE; }));
        Finish();
    }
}

// The security code takes up to 10 digits, all sent for the check.
void SecurityCodeTypedOnTheEntry() {
    ToTheCodeEntry(2);
    Type("12345678901");
    EXPECT_EQ(Typed(true), u"**********") << "the eleventh digit refused at the length of 10";
    dialog_test::Key(QUERY_KEY_LEFT);
    sec_code_pair_req r{};
    const Bytes v = Last(kSec, SEC_CODE_VERIFY_REQ);
    ASSERT_EQ(v.size(), sizeof r);
    std::memcpy(&r, v.data(), sizeof r);
    EXPECT_STREQ(r.code, "1234567890");
    Finish();
}

// The level list's items send their operations with the security code; the
// answer's level sets the value text and the note.
void LevelChosen() {
    struct Case {
        std::uint16_t item;
        std::uint8_t operation;
        std::uint16_t text, note;
    };
    const Case cases[] = {{SEC_ITEM_LEVEL_0, 0, SEC_TXT_LEVEL_0, SEC_TXT_NOTE_LEVEL_0},
                          {SEC_ITEM_LEVEL_3, 3, SEC_TXT_LEVEL_3, SEC_TXT_NOTE_LEVEL_3},
                          {SEC_ITEM_LEVEL_2, 2, SEC_TXT_LEVEL_2, SEC_TXT_NOTE_LEVEL_2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ToTheCodeEntry(c.item == SEC_ITEM_LEVEL_0 ? 2 : 0);
        Entered(u"40716");
        FromSec({0, SEC_CODE_VERIFY_DONE_RESP, 0, 0});
        Chosen(c.item);
        EXPECT_EQ(StateReqs().back(), (StateReq{SEC_CODE_SECURITY, c.operation, "40716"}));
        StateDone(c.operation);
        EXPECT_EQ(ItemTexts().back(), (ItemText{SEC_ITEM_LEVEL, 1, Txt(c.text)}));
        EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{c.note}));
        EXPECT_EQ(App()->shown_level, c.operation);
        Finish();
    }
}

// A refused change by its cause: a wrong code asks again with 1781, a
// blocked one leaves the menu (0x06) without a note, 22 and 26 leave the
// list silently, any other leaves it with 1781.
void ChangeRefused() {
    struct Case {
        std::uint8_t cause;
        bool note, entry_again, leave;
        unsigned list_left;
    };
    const Case cases[] = {{6, true, true, false, 0},  {7, true, true, false, 0},   {8, false, false, true, 0},
                          {22, false, false, false, 1}, {26, false, false, false, 1}, {9, true, false, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.cause));
        ToTheCodeEntry(2);
        Entered(u"40716");
        FromSec({0, SEC_CODE_VERIFY_DONE_RESP, 0, 0});
        Chosen(SEC_ITEM_LEVEL_3);
        StateError(c.cause);
        EXPECT_EQ(Notes().size(), c.note ? 1u : 0u);
        if (c.note) EXPECT_EQ(Notes()[0], SEC_TXT_WRONG_CODE);
        EXPECT_EQ(App()->mode, c.entry_again ? SEC_MODE_ENTRY : SEC_MODE_MENU);
        if (c.entry_again) EXPECT_TRUE(EntryOpens());
        EXPECT_EQ(Got(kMenu, 0x06).size(), c.leave ? 1u : 0u);
        EXPECT_EQ(Got(kMenu, 0x13).size(), c.list_left);
        EXPECT_EQ(App()->shown_level, 2u) << "a refused change keeps the level";
        Finish();
    }
}

// The level with the phone's security server in place of the recorder
// (its records in a fresh data folder): a wrong security code is refused
// and asked again, the right one opens the level list, and the level
// chosen is the server's from then on. The start-up's SIM state and
// request state, which the server asks the card for, are given to the
// application by the test.
std::uint8_t StartupReason() { return 0; }
std::uint8_t MtcState() { return 3; }
std::uint8_t MtcTarget() { return 0; }
const SecurityServerSources kSources = {StartupReason, MtcState, MtcTarget};

void TheLevelThroughTheSecurityServer() {
    security_server_sources_set(&kSources);
    InUi([] {
        Recorders();
        pmm_test_folder_anew();
        pmm_init();
        CM_ComMgr_Unregister(rec::Object(kSec));
        ASSERT_NE(security_server_create(ZN_OBJ_SECURITY_SERV), nullptr);
        CM_ComMgr_UpdateSubscriptions();
        rec::Clear();
        second_sec_levelApplication_create(SEC_LEVEL_OBJECT);
        ooc_send0(sec_level_get(), CL_START);
    });
    Settle();
    ASSERT_EQ(App()->mode, SEC_MODE_SIM_STATE) << "the server's SIM state before the card has reported";
    FromSec({0, SEC_STATE_INFO_RESP, 99, 20, 0, 0, 0, 0});
    EXPECT_EQ(App()->mode, SEC_MODE_REQUEST_STATE);
    StateDone(1);
    ASSERT_TRUE(SettleUntil([] { return App()->mode == SEC_MODE_MENU; })) << "the server never gave the level";
    EXPECT_EQ(ItemTexts().back(), (ItemText{SEC_ITEM_LEVEL, 1, Txt(SEC_TXT_LEVEL_0)}));
    rec::Clear();

    Chosen(SEC_ITEM_LEVEL, SEC_ACTIVATION_LEVEL);
    ASSERT_TRUE(EntryOpens());
    Type("11111");
    dialog_test::Key(QUERY_KEY_LEFT);
    EXPECT_TRUE(SettleUntil([] { return !Notes().empty(); }));
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{SEC_TXT_WRONG_CODE}));
    ASSERT_TRUE(EntryOpens()) << "the entry is asked again";
    Type("40716");
    dialog_test::Key(QUERY_KEY_LEFT);
    EXPECT_TRUE(SettleUntil([] { return !Shown().empty(); }));
    EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{SEC_ITEM_LEVEL_0}));
    EXPECT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_NONE; }));
    Chosen(SEC_ITEM_LEVEL_2);
    EXPECT_TRUE(SettleUntil([] { return App()->mode == SEC_MODE_MENU; }));
    EXPECT_EQ(ItemTexts().back(), (ItemText{SEC_ITEM_LEVEL, 1, Txt(SEC_TXT_LEVEL_2)}));
    EXPECT_EQ(Notes().back(), SEC_TXT_NOTE_LEVEL_2);
    EXPECT_EQ(App()->shown_level, 2u);
    std::uint8_t stored = 0xEE;
    InUi([&] { pmm_record_read(SEC_PMM_SETTINGS, 0, 0, 1, &stored); });
    EXPECT_EQ(stored, 2) << "the server keeps the level";
    Finish();
    InUi([] {
        security_server_delete();
        ASSERT_NE(rec::Register(kSec, kSecObject, ZN_SECURITY), 0);
    });
    security_server_sources_set(nullptr);
}

// A factory restore of everything (0xFF) shows level 0; a narrower one
// keeps the level.
void FactoryRestore() {
    for (const std::uint8_t extent : {0xFF, 0x01, 0x00}) {
        SCOPED_TRACE(int(extent));
        StartUpTo(1, 3);
        ToApp(kMenu, SEC_LEVEL_RES_RESTORE, {0, 0x01, extent, 0});
        EXPECT_EQ(App()->restore_extent, extent);
        if (extent == 0xFF) {
            EXPECT_EQ(ItemTexts(), (std::vector<ItemText>{{SEC_ITEM_LEVEL, 1, Txt(SEC_TXT_LEVEL_0)}}));
            EXPECT_EQ(App()->shown_level, 0u);
        } else {
            EXPECT_TRUE(ItemTexts().empty());
            EXPECT_EQ(App()->shown_level, 3u);
        }
        Finish();
    }
}

// Answers out of their mode change nothing; a menu left in the service
// table check returns to the menu.
void AnswersOutOfTheirMode() {
    StartUpTo();
    StateDone(0);
    FromSec({0, SEC_CODE_VERIFY_DONE_RESP, 0, 0});
    FromSim({0, 0x14, 0x11, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(App()->mode, SEC_MODE_MENU);
    EXPECT_TRUE(ItemTexts().empty());
    EXPECT_TRUE(Shown().empty());
    Chosen(SEC_ITEM_PIN_REQUEST, SEC_ACTIVATION_PIN_REQUEST);
    FromMenu({0, MENU_OWNER_CLOSED, 0, 80, 0, 1});
    EXPECT_EQ(App()->mode, SEC_MODE_MENU);
    EXPECT_EQ(App()->steps.depth, 0);
    FromSec({0, SEC_CODE_STATE_DONE_RESP});  // short: dropped
    EXPECT_EQ(App()->mode, SEC_MODE_MENU);
    Finish();
}

}  // namespace

TEST(SecLevel, StartUpReadsTheRequestAndTheLevel) { dialog_test::Run(StartUpReadsTheRequestAndTheLevel); }
TEST(SecLevel, StartUpAsksTheCodeInUse) { dialog_test::Run(StartUpAsksTheCodeInUse); }
TEST(SecLevel, StartUpBeforeTheCardIsRead) { dialog_test::Run(StartUpBeforeTheCardIsRead); }
TEST(SecLevel, RequestStateOfABlockedCode) { dialog_test::Run(RequestStateOfABlockedCode); }
TEST(SecLevel, ServiceOneOfTheCard) { dialog_test::Run(ServiceOneOfTheCard); }
TEST(SecLevel, PinEntryAndTheRequestSwitched) { dialog_test::Run(PinEntryAndTheRequestSwitched); }
TEST(SecLevel, PinEntryLeft) { dialog_test::Run(PinEntryLeft); }
TEST(SecLevel, PinTypedOnTheEntry) { dialog_test::Run(PinTypedOnTheEntry); }
TEST(SecLevel, SecurityCodeTypedOnTheEntry) { dialog_test::Run(SecurityCodeTypedOnTheEntry); }
TEST(SecLevel, SecurityCodeForTheLevel) { dialog_test::Run(SecurityCodeForTheLevel); }
TEST(SecLevel, LevelChosen) { dialog_test::Run(LevelChosen); }
TEST(SecLevel, ChangeRefused) { dialog_test::Run(ChangeRefused); }
TEST(SecLevel, TheLevelThroughTheSecurityServer) { dialog_test::Run(TheLevelThroughTheSecurityServer); }
TEST(SecLevel, FactoryRestore) { dialog_test::Run(FactoryRestore); }
TEST(SecLevel, AnswersOutOfTheirMode) { dialog_test::Run(AnswersOutOfTheirMode); }

// ---- With the real SIM server on the test card ----

namespace {

// The card's PIN request, read by the security server from the card, shown
// on; the request switched off with the card's PIN (2397: the card's CHV1
// disabled, the value text off); a wrong PIN spends an attempt on the card
// (1781, the PIN asked again) and leaves the request as it is; the right
// one switches it on again (2399: the card's CHV1 enabled, its attempts
// back at 3).
void CardMake() {
    ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, SEC_LEVEL_RES_MENU), 0);
    ASSERT_NE(rec::Register(kTone, SRVTONE_OBJECT, SRVTONE_RESOURCE), 0);
    ASSERT_NE(security_server_create(ZN_OBJ_SECURITY_SERV), nullptr);
}
void PinRequestSwitchedOnTheCard(const char16_t* pin) {
    Chosen(SEC_ITEM_PIN_REQUEST, SEC_ACTIVATION_PIN_REQUEST);
    ASSERT_TRUE(sec_card::CardUntil(EntryShown)) << "the service table and the request state from the card";
    Entered(pin);
    ASSERT_TRUE(sec_card::CardUntil([] { return !Shown().empty(); }));
}
void PinRequestOnTheCard() {
    security_server_sources_set(&kSources);
    sec_card::PhoneUp({SEC_LEVEL_OBJECT, ZN_OBJ_SECURITY_SERV}, CardMake, false);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    sec_card::PinVerified("1234");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    InUi([] {
        rec::Clear();
        second_sec_levelApplication_create(SEC_LEVEL_OBJECT);
        ooc_send0(sec_level_get(), CL_START);
    });
    ASSERT_TRUE(sec_card::CardUntil([] { return App()->mode == SEC_MODE_MENU; }));
    EXPECT_EQ(ItemTexts().front(), (ItemText{SEC_ITEM_PIN_REQUEST, 1, Txt(SEC_TXT_REQUEST_ON)}));
    EXPECT_EQ(App()->request_on, 1);
    rec::Clear();

    PinRequestSwitchedOnTheCard(u"1234");
    EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{SEC_ITEM_ON}));
    EXPECT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_NONE; }));
    Chosen(SEC_ITEM_OFF);
    ASSERT_TRUE(sec_card::CardUntil([] { return App()->mode == SEC_MODE_MENU; }));
    EXPECT_EQ(ItemTexts().back(), (ItemText{SEC_ITEM_PIN_REQUEST, 1, Txt(SEC_TXT_REQUEST_OFF)}));
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{SEC_TXT_NOTE_OFF}));
    EXPECT_EQ(App()->request_on, 0);
    EXPECT_FALSE(sec_card::PinRequestOnCard());
    rec::Clear();

    PinRequestSwitchedOnTheCard(u"9999");
    EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{SEC_ITEM_OFF}));
    EXPECT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_NONE; }));
    Chosen(SEC_ITEM_ON);
    ASSERT_TRUE(sec_card::CardUntil([] { return !Notes().empty(); }));
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{SEC_TXT_WRONG_CODE}));
    EXPECT_EQ(sec_card::CodeOnCard(SIM_CHV1).attempts, 2u);
    EXPECT_FALSE(sec_card::PinRequestOnCard());
    EXPECT_EQ(App()->request_on, 0);
    ASSERT_TRUE(sec_card::CardUntil(EntryShown)) << "the PIN asked again";
    rec::Clear();

    Entered(u"1234");
    ASSERT_TRUE(sec_card::CardUntil([] { return !Shown().empty(); }));
    EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{SEC_ITEM_OFF}));
    EXPECT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_NONE; }));
    Chosen(SEC_ITEM_ON);
    ASSERT_TRUE(sec_card::CardUntil([] { return !Notes().empty(); }));
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{SEC_TXT_NOTE_ON}));
    EXPECT_EQ(ItemTexts().back(), (ItemText{SEC_ITEM_PIN_REQUEST, 1, Txt(SEC_TXT_REQUEST_ON)}));
    EXPECT_EQ(App()->request_on, 1);
    EXPECT_TRUE(sec_card::PinRequestOnCard());
    EXPECT_EQ(sec_card::CodeOnCard(SIM_CHV1).attempts, 3u);
    Finish();
    InUi([] { security_server_delete(); });
    security_server_sources_set(nullptr);
}

}  // namespace

TEST(SecLevelWithTheCard, ThePinRequestSwitchedOnTheCard) {
    sec_card::Run(sec_card::TestCard(true), PinRequestOnTheCard);
}
