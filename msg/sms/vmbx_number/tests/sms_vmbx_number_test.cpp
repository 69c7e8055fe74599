// The voice mailbox number delegate on a running UI task (the common
// dialogs' harness): the tests' phonebook (resource 3) with its mailbox
// table, the settings store's stand-in with the current line, the real
// number query (answered as its panel would), recorders in the places of
// the SIM server and the menu server, and a recorder in the call server's
// place that answers the number check with the call server's own emergency
// number search. The test caller is the owner; a note's end is given to the
// delegate as the note service reports it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "pb_test_responder.h"
#include "SettingsChanged.h"
#include "call_repeat.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "ooc.h"
#include "os.h"
#include "panel_app.h"
#include "panel_server.h"
#include "query_deleg_driver.h"
#include "service_recorder.h"
#include "srvms.h"
#include "srvms_msgmenu.h"
#include "sms_vmbx_number.h"
#include "sms_vmbx_number_internal.h"
#include "sms_vmbx_number_msgs.h"
#include "text.h"
#include "ui_services.h"

namespace sms_vmbx_number_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kMenu = 0, kSim = 1, kCall = 2 };
constexpr std::uint16_t kSimObject = 0x32, kCallObject = 0x46;

std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s && out.size() < 200; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}
const ucs2_char* U(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

// ---- The servers' places ----

std::atomic<bool> g_sim_mailboxes{false};

void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (n < 2) return;
    if (slot == kSim && p[1] == SMSVMBX_SIM_INFO) {
        Bytes answer(16, 0);
        answer[1] = SMSVMBX_SIM_INFO_RESP;
        answer[2] = SMSVMBX_SIM_INFO_SELECTOR;
        answer[3] = 1;
        answer[12] = g_sim_mailboxes ? 0x33 : 0x03;
        rec::Reply(self, sender, p, answer);
    } else if (slot == kSim && p[1] == SMSVMBX_SIM_CHECK) {
        rec::Reply(self, sender, p, {0, SMSVMBX_SIM_CHECK_RESP, 0x2F, 1});
    } else if (slot == kCall && p[1] == SMSVMBX_CALL_CHECK && n >= 3 && n >= 3u + 2u * p[2] + 1u) {
        std::vector<ucs2_char> number;
        for (unsigned i = 0; i < p[2]; ++i) number.push_back(static_cast<ucs2_char>(p[3 + 2 * i] << 8 | p[4 + 2 * i]));
        const std::uint8_t network[3] = {0xFF, 0xFF, 0xFF};
        CallSimEmergencyCodes codes = {};
        const std::size_t found = call_emergency_search(number.data(), number.size(), p[3 + 2 * p[2]], network, codes,
                                                        nullptr);
        rec::Reply(self, sender, p, {0, SMSVMBX_CALL_CHECK_RESP, static_cast<std::uint8_t>(found ? 1 : 0), 0});
    }
}

void Servers() {
    if (CM_ComMgr_Record(rec::Object(kMenu))) return;
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    routes[MENU_SERVER_OBJECT] = routes[kSimObject] = routes[kCallObject] = routes[PHONEBOOK_SERVER_OBJECT] = here;
    rec::UseRoutes();
    rec::SetHooks(Hook, nullptr);
    ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
    ASSERT_NE(rec::Register(kSim, kSimObject, SMSVMBX_RES_SIM), 0);
    ASSERT_NE(rec::Register(kCall, kCallObject, SMSVMBX_RES_CALL), 0);
    ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
    // The language's shared text buffers, made by their first use.
    text_get(TEXT_ID(SMSVMBX_TXT_NO_NUMBER), text_current_language);
    text_format(TEXT_ID(SMSVMBX_TXT_TOO_LONG), 20);
}

// ---- The owner's view ----

struct Answer {
    std::uint16_t event = 0;
    OocWord arg = 0;
    bool has_number = false;
    std::u16string number;
};
std::mutex g_lock;
std::vector<Answer> g_answers;

std::vector<Answer> Answers() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_answers;
}

// The notes shown, read while they are shown (their text records are the
// delegate's): text ids, 0 for a string, with the strings.
std::vector<std::uint16_t> g_notes;
std::vector<std::u16string> g_note_strings;
std::size_t g_notes_taken = 0;

struct Setup {
    std::uint8_t line = 0;
    bool sim_mailboxes = false;
    std::vector<PbTestMailboxEntry> stored;
    bool not_served = false;
    std::uint8_t write_failure = 0;
};

void Prepare(const Setup& s = {}) {
    dialog_test::ClearResults();
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_answers.clear();
    }
    g_sim_mailboxes = s.sim_mailboxes;
    settings_store_standin_reset();
    settings_store_standin_item_set(SMSVMBX_STORE_ITEM_LINE, {s.line});
    pb_test_responder_reset();
    pb_test_responder_mailboxes(s.stored, s.not_served);
    pb_test_responder_write_answer(s.write_failure);
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event < SMSVMBX_START || r.event > SMSVMBX_SAVED) return;
        Answer a{r.event, r.a1, false, {}};
        if (r.event == SMSVMBX_NUMBER && r.a1) {
            a.has_number = true;
            a.number = S(ooc_as<const ucs2_char>(r.a1));
        }
        std::lock_guard<std::mutex> hold(g_lock);
        g_answers.push_back(a);
    });
    InUi([] {
        Servers();
        rec::Clear();
    });
    g_notes.clear();
    g_note_strings.clear();
    g_notes_taken = 0;
}

smsvmbx_numberApplication* Live() {
    smsvmbx_numberApplication* a = nullptr;
    InUi([&] { a = smsvmbx_number_live(); });
    return a;
}
std::uint8_t Wait() {
    std::uint8_t w = 0xFF;
    InUi([&] {
        if (smsvmbx_number_live()) w = smsvmbx_number_live()->wait;
    });
    return w;
}
bool WaitsIn(std::uint8_t w) {
    return SettleUntil([&] { return Wait() == w; }, 40);
}
bool Answered() {
    return SettleUntil([] { return !Answers().empty() && Live() == nullptr; }, 40);
}

void StartGet(std::uint8_t index, bool note_first, OocWord mode) {
    InUi([&] {
        void* a = smsvmbx_numberApplication_create(0, dialog_test::Caller());
        ASSERT_NE(a, nullptr);
        ooc_send(a, SMSVMBX_START, index, note_first ? 1 : 0, mode);
    });
}
void StartSave(std::uint8_t index, const std::u16string& number) {
    InUi([&] {
        void* a = smsvmbx_numberApplication_create(0, dialog_test::Caller());
        ASSERT_NE(a, nullptr);
        const SmsvmbxSaveRecord r{index, U(number)};
        ooc_send1(a, SMSVMBX_SAVE, ooc_ptr(&r));
    });
}

void TakeNotes() {
    InUi([] {
        std::size_t k = 0;
        for (const service_recorder::Seen& s : service_recorder::seen()) {
            if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
            if (k++ < g_notes_taken) continue;
            PANEL_MSG_SERVICE m;
            std::memcpy(&m, s.payload.data(), sizeof m);
            const auto* record = ooc_as<const AttrWord>(m.a2);
            const auto* text = record ? reinterpret_cast<const ucs2_char*>(record[2]) : nullptr;
            const bool id = text && text_is_id(text);
            g_notes.push_back(id ? static_cast<std::uint16_t>(text - TEXT_ID(0)) : 0);
            g_note_strings.push_back(id ? std::u16string() : S(text));
        }
        g_notes_taken = k;
    });
}
std::vector<std::uint16_t> Notes() {
    if (Wait() == SMSVMBX_NUMBER_W_NOTE) TakeNotes();
    return g_notes;
}
// The note shown ends: by itself (reason 2) or by the end key (1).
void NoteEnds(bool end_key = false) {
    ASSERT_TRUE(WaitsIn(SMSVMBX_NUMBER_W_NOTE));
    TakeNotes();
    InUi([&] { ooc_send(smsvmbx_number_live(), PANELAPP_NOTIFIED, 0x41, end_key ? 1 : 2, 2); });
}

void Accept(const std::u16string& text) {
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }, 40));
    bool ok = false;
    InUi([&] { ok = query_driver::Accept(text); });
    ASSERT_TRUE(ok);
}

// The phonebook's requests of one id.
std::vector<PbTestRequestSeen> PbRequests(std::uint8_t id) {
    std::vector<PbTestRequestSeen> out;
    for (const PbTestRequestSeen& r : pb_test_responder_requests())
        if (r.id == id) out.push_back(r);
    return out;
}
std::u16string Stored(std::uint8_t memory, std::uint16_t location) {
    for (const PbTestMailboxEntry& e : pb_test_responder_mailboxes_get())
        if (e.memory == memory && e.location == location) return e.number;
    return u"<none>";
}
std::vector<Bytes> Got(Slot slot, std::uint8_t id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
// The menu's text of item 0x42, as the last menu request gave it.
std::u16string MenuText() {
    const std::vector<Bytes> all = Got(kMenu, MENU_REQ_ITEM_VALUE);
    if (all.empty() || all.back().size() < sizeof(MENU_ITEM_VALUE_REQ)) return u"<none>";
    MENU_ITEM_VALUE_REQ r;
    std::memcpy(&r, all.back().data(), sizeof r);
    EXPECT_EQ(r.item[0] << 8 | r.item[1], SMSVMBX_MENU_ITEM);
    EXPECT_EQ(r.slot, 1);
    EXPECT_EQ(r.value_type, 1);
    std::u16string s;
    InUi([&] { s = S(ooc_as<const ucs2_char>(r.value)); });
    return s;
}

// ---- Getting a number ----

// Where the number is read and what the owner hears without asking: the
// phone's field 9 or, when the SIM announces mailbox numbers, the SIM's
// field 19 (after the SIM check 0x19); index 0 is the current line.
void Getting() {
    struct Case {
        const char* what;
        Setup setup;
        std::uint8_t index;
        OocWord mode;
        std::uint8_t memory, field;
        std::uint16_t location;
        std::u16string answer;
    };
    const std::vector<Case> cases = {
        {"mode 2, nothing stored: an empty number, nothing shown", {}, 1, SMSVMBX_MODE_GET, 2, 9, 1, u""},
        {"mode 2, a stored number", {0, false, {{2, 1, u"+358401234"}}}, 1, SMSVMBX_MODE_GET, 2, 9, 1, u"+358401234"},
        {"mode 1, a stored number: no question", {0, false, {{2, 2, u"0401"}}}, 2, SMSVMBX_MODE_GET_ASK, 2, 9, 2,
         u"0401"},
        {"the current line 2", {1, false, {{2, 2, u"222"}}}, 0, SMSVMBX_MODE_GET, 2, 9, 2, u"222"},
        {"the current line 1", {0, false, {{2, 1, u"111"}}}, 0, SMSVMBX_MODE_GET, 2, 9, 1, u"111"},
        {"the SIM keeps them", {0, true, {{1, 4, u"+4444"}}}, 4, SMSVMBX_MODE_GET, 1, 19, 4, u"+4444"},
        {"mode 2, a phonebook error: an empty number", {0, false, {{2, 1, u"", SMSVMBX_PB_STATUS_ERROR}}}, 1,
         SMSVMBX_MODE_GET, 2, 9, 1, u""},
        {"mode 2, not served: an empty number", {0, false, {}, true}, 1, SMSVMBX_MODE_GET, 2, 9, 1, u""},
        {"a number longer than 21 is cut", {0, false, {{2, 3, u"+12345678901234567890123"}}}, 3, SMSVMBX_MODE_GET, 2,
         9, 3, u"+12345678901234567890"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.setup);
        const unsigned before = dialog_test::LiveBlocks();
        StartGet(c.index, false, c.mode);
        ASSERT_TRUE(Answered());
        const std::vector<Answer> got = Answers();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].event, SMSVMBX_NUMBER);
        EXPECT_TRUE(got[0].has_number);
        EXPECT_EQ(got[0].number, c.answer);
        EXPECT_TRUE(Notes().empty());
        EXPECT_FALSE(query_driver::Shown());
        const std::vector<PbTestRequestSeen> reads = PbRequests(SMSVMBX_PB_READ);
        ASSERT_EQ(reads.size(), 1u);
        ASSERT_GE(reads[0].header.size(), 14u);
        EXPECT_EQ(reads[0].header[6], c.memory);
        EXPECT_EQ(reads[0].header[7], c.field);
        std::uint16_t location = 0;
        std::memcpy(&location, reads[0].header.data() + 12, 2);
        EXPECT_EQ(location, c.location);
        EXPECT_EQ(Got(kSim, SMSVMBX_SIM_INFO).size(), 1u);
        EXPECT_EQ(Got(kSim, SMSVMBX_SIM_CHECK).size(), c.setup.sim_mailboxes ? 1u : 0u);
        // The menu's current number follows the answer ("(none)" for none).
        std::u16string none;
        InUi([&] { none = S(text_get(TEXT_ID(SMSVMBX_TXT_NO_NUMBER), text_current_language)).substr(0, 21); });
        EXPECT_EQ(MenuText(), c.answer.empty() ? none : c.answer);
        InUi([] {});
        EXPECT_EQ(dialog_test::LiveBlocks(), before);
    }
}
TEST(SmsVmbxNumber, Getting) { dialog_test::Run(Getting); }

// A missing number asked for: with the note first the note of the index
// shows, the query follows the note's end, the end key on the note cancels.
void MissingNumberNotes() {
    struct Case {
        std::uint8_t index;
        bool note_first;
        std::uint16_t note;  // 0 none
        bool end_key;
    };
    const Case cases[] = {
        {3, true, 0x08FF, false}, {4, true, 0x0900, false}, {1, true, 0x090A, false},
        {2, true, 0x090A, true},  {1, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << int(c.index) << " note " << c.note);
        Prepare();
        StartGet(c.index, c.note_first, SMSVMBX_MODE_GET_ASK);
        if (c.note) {
            ASSERT_TRUE(WaitsIn(SMSVMBX_NUMBER_W_NOTE));
            EXPECT_EQ(Notes(), std::vector<std::uint16_t>{c.note});
            NoteEnds(c.end_key);
        }
        if (c.end_key) {
            ASSERT_TRUE(Answered());
            EXPECT_EQ(Answers()[0].event, SMSVMBX_CANCELLED);
            EXPECT_FALSE(query_driver::Shown());
            continue;
        }
        ASSERT_TRUE(WaitsIn(SMSVMBX_NUMBER_W_QUERY));
        const QueryParams* q = nullptr;
        InUi([&] { q = query_driver::Params(); });
        ASSERT_NE(q, nullptr);
        InUi([&] {
            EXPECT_EQ(q->prompt, TEXT_ID(0x0B96));
            EXPECT_EQ(q->header, TEXT_ID(0x0ABC));
            EXPECT_EQ(q->second_label, TEXT_ID(0x0ACD));
            EXPECT_EQ(q->max_length, 21);
            EXPECT_EQ(q->editor_kind, 11);
            EXPECT_EQ(q->number_flag, 1);
            EXPECT_EQ(q->empty_opens_phonebook, 1);
            EXPECT_EQ(q->fetch_mode, 0);
            EXPECT_EQ(q->counter_mode, 0);
        });
        EXPECT_EQ(query_driver::ShownText(), u"");
        bool ok = false;
        InUi([&] { ok = query_driver::Cancel(1); });
        ASSERT_TRUE(ok);
        ASSERT_TRUE(Answered());
        EXPECT_EQ(Answers()[0].event, SMSVMBX_NOT_ACCEPTED);
    }
}
TEST(SmsVmbxNumber, MissingNumberNotes) { dialog_test::Run(MissingNumberNotes); }

// A phonebook error (status 39 or the indication 0x29) outside mode 2: the
// note 0x09BB, then cancelled.
void PhonebookErrors() {
    for (const bool not_served : {false, true}) {
        SCOPED_TRACE(not_served ? "not served" : "status 39");
        Setup s;
        if (not_served) s.not_served = true;
        else s.stored = {{2, 1, u"", SMSVMBX_PB_STATUS_ERROR}};
        Prepare(s);
        StartGet(1, true, SMSVMBX_MODE_GET_ASK);
        ASSERT_TRUE(WaitsIn(SMSVMBX_NUMBER_W_NOTE));
        EXPECT_EQ(Notes(), std::vector<std::uint16_t>{0x09BB});
        NoteEnds();
        ASSERT_TRUE(Answered());
        EXPECT_EQ(Answers()[0].event, SMSVMBX_CANCELLED);
    }
}
TEST(SmsVmbxNumber, PhonebookErrors) { dialog_test::Run(PhonebookErrors); }

// ---- Checking and saving typed numbers ----

// "112", which the call server's check takes for an emergency number, is
// not valid; a number of two characters is not either; 21 characters pass
// with "+" and show the too-long note without; the typed number is then
// written where it was read and noted by its index.
void TypedNumbers() {
    struct Case {
        const char* what;
        std::uint8_t index;
        std::vector<std::u16string> typed;   // in order; the last one is taken
        std::vector<std::uint16_t> notes;    // 0: the too-long text
        unsigned checks;
    };
    const std::u16string plus21 = u"+12345678901234567890", digits21 = u"123456789012345678901";
    const Case cases[] = {
        {"112 is rejected", 1, {u"112", u"+4412345"}, {0x086D, 0x09BD}, 2},
        {"two characters are not valid", 2, {u"12", u"+4412345"}, {0x086D, 0x09BD}, 2},
        {"21 with + passes", 1, {plus21}, {0x09BD}, 1},
        {"20 without + pass", 1, {digits21.substr(0, 20)}, {0x09BD}, 1},
        {"21 without + is too long", 1, {digits21, u"020"}, {0, 0x09BD}, 2},
        {"index 3 saved", 3, {u"+4412345"}, {0x0744}, 1},
        {"index 4 saved", 4, {u"+4412345"}, {0x0744}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare();
        StartGet(c.index, false, SMSVMBX_MODE_GET_ASK);
        std::u16string too_long;
        InUi([&] { too_long = S(text_format(TEXT_ID(0x09B6), 20)); });
        for (std::size_t i = 0; i < c.typed.size(); ++i) {
            Accept(c.typed[i]);
            ASSERT_TRUE(WaitsIn(SMSVMBX_NUMBER_W_NOTE));
            ASSERT_EQ(Notes().size(), i + 1);
            EXPECT_EQ(Notes().back(), c.notes[i]);
            if (c.notes[i] == 0) EXPECT_EQ(g_note_strings.back(), too_long);
            NoteEnds();
        }
        ASSERT_TRUE(Answered());
        const std::vector<Answer> got = Answers();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].event, SMSVMBX_NUMBER);
        EXPECT_EQ(got[0].number, c.typed.back());
        EXPECT_EQ(Notes(), c.notes);
        EXPECT_EQ(Got(kCall, SMSVMBX_CALL_CHECK).size(), c.checks);
        EXPECT_EQ(Stored(2, c.index), c.typed.back());
        const std::vector<PbTestRequestSeen> writes = PbRequests(SMSVMBX_PB_WRITE);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].memory, PB_MEM_VOICE_MAILBOX);  // the phone's mailbox numbers
        EXPECT_EQ(writes[0].location, c.index);
        EXPECT_EQ(MenuText(), c.typed.back());
    }
    // The check's request: the length, the number big-endian, search mode 0.
    const Bytes check = Got(kCall, SMSVMBX_CALL_CHECK).back();
    EXPECT_EQ(check, (Bytes{0, 0x61, 8, 0, '+', 0, '4', 0, '4', 0, '1', 0, '2', 0, '3', 0, '4', 0, '5', 0}));
}
TEST(SmsVmbxNumber, TypedNumbers) { dialog_test::Run(TypedNumbers); }

// Editing (mode 0): the stored number is the query's start text, the edited
// one is written and the answer carries no number. A write that fails shows
// 0x086D and asks again; the end key on a note, and leaving the query,
// cancel.
void Editing() {
    Prepare({0, true, {{1, 1, u"+35840"}}});
    StartGet(0, false, SMSVMBX_MODE_EDIT);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }, 40));
    EXPECT_EQ(query_driver::ShownText(), u"+35840");
    pb_test_responder_write_answer(PB_SB_WRITE_FAILED);
    Accept(u"+35841");
    ASSERT_TRUE(WaitsIn(SMSVMBX_NUMBER_W_NOTE));
    EXPECT_EQ(Notes(), std::vector<std::uint16_t>{0x086D});
    pb_test_responder_write_answer(0);
    NoteEnds();
    Accept(u"+35842");
    NoteEnds();
    ASSERT_TRUE(Answered());
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0].event, SMSVMBX_NUMBER);
    EXPECT_EQ(Answers()[0].arg, 0);
    EXPECT_EQ(Stored(1, 1), u"+35842");
    EXPECT_EQ(MenuText(), u"+35842");

    // The end key on the saved note; leaving the query.
    Prepare({0, false, {{2, 1, u"+35840"}}});
    StartGet(1, false, SMSVMBX_MODE_EDIT);
    Accept(u"+35843");
    NoteEnds(true);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Answers()[0].event, SMSVMBX_CANCELLED);
    Prepare({0, false, {{2, 1, u"+35840"}}});
    StartGet(1, false, SMSVMBX_MODE_EDIT);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }, 40));
    bool ok = false;
    InUi([&] { ok = query_driver::Cancel(2); });
    ASSERT_TRUE(ok);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Answers()[0].event, SMSVMBX_CANCELLED);
}
TEST(SmsVmbxNumber, Editing) { dialog_test::Run(Editing); }

// A save request (0x9921): checked and written without a question; the
// length checks fail it at once, the call server's rejection after its
// note; a failed write fails it, the phonebook's 0x29 cancels it.
void Saving() {
    struct Case {
        const char* what;
        std::uint8_t index;
        std::u16string number;
        Setup setup;
        OocWord result;
        std::uint16_t note;  // 0 none
        bool end_key;
        std::u16string stored;
    };
    const Case cases[] = {
        {"saved", 1, u"+4499887", {}, SMSVMBX_SAVE_DONE, 0, false, u"+4499887"},
        {"saved on the SIM", 3, u"+4499887", {0, true, {}}, SMSVMBX_SAVE_DONE, 0, false, u"+4499887"},
        {"too short", 1, u"12", {}, SMSVMBX_SAVE_FAILED, 0, false, u"<none>"},
        {"too long without +", 1, u"1234567890123456789012", {}, SMSVMBX_SAVE_FAILED, 0, false, u"<none>"},
        {"rejected", 1, u"112", {}, SMSVMBX_SAVE_FAILED, 0x086D, false, u"<none>"},
        {"rejected, note ended by the user", 1, u"112", {}, SMSVMBX_SAVE_CANCELLED, 0x086D, true, u"<none>"},
        {"not written", 1, u"+4499887", {0, false, {}, false, PB_SB_WRITE_FAILED}, SMSVMBX_SAVE_FAILED, 0, false,
         u"<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.setup);
        StartSave(c.index, c.number);
        if (c.note) {
            ASSERT_TRUE(WaitsIn(SMSVMBX_NUMBER_W_NOTE));
            EXPECT_EQ(Notes(), std::vector<std::uint16_t>{c.note});
            NoteEnds(c.end_key);
        }
        ASSERT_TRUE(Answered());
        const std::vector<Answer> got = Answers();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].event, SMSVMBX_SAVED);
        EXPECT_EQ(got[0].arg, c.result);
        if (!c.note) {
            EXPECT_TRUE(Notes().empty());
        }
        EXPECT_EQ(Stored(c.setup.sim_mailboxes ? 1 : 2, c.index), c.stored);
        EXPECT_TRUE(PbRequests(SMSVMBX_PB_READ).empty());
        EXPECT_FALSE(query_driver::Shown());
    }
    // The phonebook cannot serve the write: cancelled.
    Prepare();
    StartSave(1, u"+4499887");
    ASSERT_TRUE(SettleUntil([] { return !PbRequests(SMSVMBX_PB_WRITE).empty(); }, 40));
    ASSERT_TRUE(Answered());
}
TEST(SmsVmbxNumber, Saving) { dialog_test::Run(Saving); }

// The phonebook's 0x29 while writing cancels; one delegate at a time.
void NotServedAndOneAtATime() {
    Prepare();
    StartGet(1, false, SMSVMBX_MODE_GET_ASK);
    ASSERT_TRUE(WaitsIn(SMSVMBX_NUMBER_W_QUERY));
    void* second = &second;
    InUi([&] { second = smsvmbx_numberApplication_create(0, dialog_test::Caller()); });
    EXPECT_EQ(second, nullptr);
    pb_test_responder_mailboxes({}, true);
    Accept(u"+4412345");
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Answers()[0].event, SMSVMBX_CANCELLED);

    Prepare({0, false, {}, true});
    StartSave(1, u"+4412345");
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Answers()[0].event, SMSVMBX_SAVED);
    EXPECT_EQ(Answers()[0].arg, SMSVMBX_SAVE_CANCELLED);
}
TEST(SmsVmbxNumber, NotServedAndOneAtATime) { dialog_test::Run(NotServedAndOneAtATime); }

// An answer out of its wait is dropped; the owner may end a delegate that
// waits for its start.
void AnswersOutOfTheirWait() {
    Prepare({0, false, {{2, 1, u"555"}}});
    StartGet(1, false, SMSVMBX_MODE_GET);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Answers()[0].number, u"555");
    InUi([] {
        void* a = smsvmbx_numberApplication_create(0, dialog_test::Caller());
        ASSERT_NE(a, nullptr);
        // Not started: a query's answer is ignored.
        ooc_send1(a, 0x9093, 4);
        EXPECT_EQ(smsvmbx_number_live()->wait, SMSVMBX_NUMBER_W_START);
        ooc_send0(a, SMSVMBX_DELETE);
    });
    EXPECT_EQ(Live(), nullptr);
}
TEST(SmsVmbxNumber, AnswersOutOfTheirWait) { dialog_test::Run(AnswersOutOfTheirWait); }

// ---- The phone's menu ----

// What the voice mailbox row of the phone's menu tree shows under its label
// (its slot 1); `clear` empties it first.
OocWord MailboxRowValue(bool clear = false) {
    OocWord w = 0;
    InUi([&] {
        MENU_ELEMENT* parent = menu_find_parent(MenuServer_phone_tree(), MSGMENU_VOICE_MAILBOX, nullptr);
        const MENU_ELEMENT* row = parent ? menu_child_by_id(parent, MSGMENU_VOICE_MAILBOX) : nullptr;
        for (const MENU_ITEM* i = row ? row->items : nullptr; i && i->data; ++i) {
            if (i->slot == 1) {
                if (clear) i->data->value = 0;
                w = i->data->value;
            }
            if (menu_item_last(i)) break;
        }
    });
    return w;
}

// With the phone's menu server in the recorder's place: the number got (or
// "(none)" when there is none) is what the voice mailbox row of the message
// settings shows under its label, the delegate's current number text.
void InThePhonesMenu() {
    Prepare();
    InUi([] {
        CM_ComMgr_Unregister(rec::Object(kMenu));
        MenuServer_tree_use(nullptr, nullptr);
        MenuServer_create(MENU_SERVER_OBJECT);
        ASSERT_NE(MenuServer_object(), nullptr);
        ooc_send0(MenuServer_object(), CL_START);
    });
    const OocWord current = ooc_ptr(smsvmbx_current_number_text());
    std::u16string none;
    InUi([&] { none = S(text_get(TEXT_ID(SMSVMBX_TXT_NO_NUMBER), text_current_language)).substr(0, 21); });
    struct Case {
        std::vector<PbTestMailboxEntry> stored;
        std::u16string shown;
    };
    const Case cases[] = {{{{2, 1, u"+358401234"}}, u"+358401234"}, {{}, none}, {{{2, 1, u"0401"}}, u"0401"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown.begin(), c.shown.end()));
        pb_test_responder_reset();
        pb_test_responder_mailboxes(c.stored, false);
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_answers.clear();
        }
        EXPECT_EQ(MailboxRowValue(true), 0u);
        StartGet(1, false, SMSVMBX_MODE_GET);
        ASSERT_TRUE(Answered());
        ASSERT_TRUE(SettleUntil([&] { return MailboxRowValue() == current; }, 40));
        const OocWord value = MailboxRowValue();
        std::u16string shown;
        InUi([&] { shown = S(ooc_as<const ucs2_char>(value)); });
        EXPECT_EQ(shown, c.shown);
    }
    InUi([] { MenuServer_tree_use(nullptr, nullptr); });
}
TEST(SmsVmbxNumber, InThePhonesMenu) { dialog_test::Run(InThePhonesMenu); }

}  // namespace
}  // namespace sms_vmbx_number_test
