// The save dialog on a running UI task (the dialogs' harness): with the
// phonebook server in its own task on a fresh permanent memory (entries
// written through its write request) and the real text query,
// confirmation query and number type dialog; and, for the SIM memory and
// the statuses the phone memory never gives, with a scripted phonebook,
// SIM and security server in the UI task. Notes reach the harness's notes
// recorder and are ended as the notes service ends them.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "kmf_params.h"
#include "msave_dlg_app.h"
#include "msave_fuzz_entry.h"
#include "nbrtype.h"
#include "object_recorder.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "pb_test_phone.h"
#include "query_deleg_driver.h"
#include "text.h"
#include "ui_scenario.h"

namespace msave_test {

using namespace dialog_test;
namespace rec = object_recorder;

constexpr std::uint16_t kSettingsObject = 0x41;
constexpr std::uint16_t kSoftA = 0xE003, kBack = 0xE004;

// ---- The dialog as its owner meets it ----

struct Got {
    bool reported = false;
    std::uint32_t code = 0xFF;
    std::uint8_t field_index = 0, status = 0, memory = 0;
    std::uint16_t location = 0;
    std::vector<std::pair<std::uint8_t, std::u16string>> fields;  // the entry read back
    bool entry = false;
};
Got g_got;
MsaveStart g_start{};
kmf_sb_node* g_fields = nullptr;
msave_dlgApplication* g_dialog = nullptr;

struct Field {
    std::uint8_t id, index;
    std::u16string text;
    std::uint8_t number_type = 1;
};
// A field list of `memory` and `location` with the fields (UI task).
kmf_sb_node* FieldList(std::uint8_t memory, std::uint16_t location, const std::vector<Field>& fields) {
    kmf_sb_node* seq = kmf_sb_seq_new();
    std::uint8_t* h = kmf_sb_bytes(seq);
    h[4] = 2, h[PB_REC_MEMORY] = memory;
    std::memcpy(h + PB_REC_LOCATION, &location, 2);
    for (const Field& f : fields) {
        const auto* t = reinterpret_cast<const ucs2_char*>(f.text.c_str());
        if (f.id == PB_FT_NAME) pb_sb_name_to_seq(t, seq, f.index);
        else if (f.id == PB_FT_NUMBER) pb_sb_number_to_seq(t, f.number_type, seq, f.index);
        else pb_sb_text_to_seq(t, f.id, seq, f.index);
    }
    return seq;
}

std::u16string Text(const kmf_sb_node* f) {
    ucs2_char t[MSAVE_OTHER_UNITS];
    msave_field_text(f, t, MSAVE_OTHER_UNITS);
    return reinterpret_cast<const char16_t*>(t);
}

// The text fields of an entry (the server adds others of its own).
bool Texty(std::uint8_t id) { return id == PB_FT_NAME || id == PB_FT_NUMBER || (id >= 8 && id <= 10) || id == 44; }

void Start(std::int32_t mode, std::uint8_t field_index, std::uint8_t memory, std::uint16_t location,
           const std::vector<Field>& fields, std::uint8_t notes = 1) {
    g_got = Got{};
    ClearResults();
    rec::Clear();
    OnResult([](const Result& r) {
        if (r.event != MSAVE_DLG_RESULT) return;
        auto* res = ooc_as<MsaveResult>(r.a1);
        g_got.reported = true;
        if (!res) return;
        g_got.code = res->code;
        g_got.field_index = res->field_index;
        g_got.status = res->status;
        if (res->entry) {
            g_got.entry = true;
            g_got.memory = kmf_sb_bytes(res->entry)[PB_REC_MEMORY];
            std::memcpy(&g_got.location, kmf_sb_bytes(res->entry) + PB_REC_LOCATION, 2);
            for (kmf_sb_node* f = kmf_sb_seq_first(res->entry); f; f = f->next)
                if (Texty(kmf_sb_id(f))) g_got.fields.push_back({kmf_sb_id(f), Text(f)});
            kmf_sb_seq_free(res->entry);
        }
        os_block_dealloc(res);
    });
    InUi([&] {
        if (g_fields) kmf_sb_seq_free(g_fields);
        g_fields = FieldList(memory, location, fields);
        g_start = MsaveStart{mode, field_index, g_fields, notes, 0};
        g_dialog = static_cast<msave_dlgApplication*>(msave_dlgApplication_create(0, Caller()));
        ASSERT_NE(g_dialog, nullptr);
        EXPECT_EQ(msave_dlgApplication_create(0, Caller()), nullptr) << "one at a time";
        ooc_send(g_dialog, MSAVE_DLG_START, ooc_ptr(&g_start), 0, 0);
    });
}

std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = msave_dlg_exists() ? g_dialog->g.state : 0xFF; });
    return s;
}
void Finished(std::uint32_t code, const char* what) {
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = !msave_dlg_exists(); });
        return g_got.reported && gone;
    }, 40)) << what << ": state " << int(State());
    EXPECT_EQ(g_got.code, code) << what;
}

// The query editing, its prompt and text; then the answer.
void Query(std::uint16_t prompt, const std::u16string& shown, const std::u16string& typed, const char* what) {
    ASSERT_TRUE(SettleUntil(query_driver::Shown, 40)) << what << ": state " << int(State());
    InUi([&] {
        const QueryParams* q = query_driver::Params();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->prompt, TEXT_ID(prompt)) << what;
    });
    EXPECT_EQ(query_driver::ShownText(), shown) << what;
    bool ok = false;
    InUi([&] { ok = query_driver::Accept(typed); });
    ASSERT_TRUE(ok) << what;
}
void QueryEnds(OocWord reason, const char* what) {
    ASSERT_TRUE(SettleUntil(query_driver::Shown, 40)) << what << ": state " << int(State());
    bool ok = false;
    InUi([&] { ok = query_driver::Cancel(reason); });
    ASSERT_TRUE(ok) << what;
}

// The note the dialog shows: its text id (0 for a formatted string, whose
// text is then in `string`); then ended as the notes service ends it
// (`exit`: with the end key).
int NoteShown(std::u16string* string = nullptr) {
    const auto notes = rec::Notes();
    if (notes.empty()) return -1;
    if (string && notes.back().string) *string = reinterpret_cast<const char16_t*>(notes.back().string);
    return notes.back().text;
}
std::u16string Formatted(std::uint16_t id, unsigned n) {
    std::u16string s;
    InUi([&] {
        s = n == ~0u ? reinterpret_cast<const char16_t*>(text_format(TEXT_ID(id)))
                     : reinterpret_cast<const char16_t*>(text_format(TEXT_ID(id), n));
    });
    return s;
}
void EndNote(int text, const char* what, bool exit = false) {
    ASSERT_TRUE(SettleUntil([] { return State() == MSAVE_S_NOTE && !rec::Notes().empty(); }, 40))
        << what << ": state " << int(State());
    std::u16string string;
    const int shown = NoteShown(&string);
    // A note's text is given by its id or formatted from it.
    if (shown >= 0) EXPECT_EQ(shown, text) << what;
    else EXPECT_EQ(string, Formatted(static_cast<std::uint16_t>(text), ~0u)) << what;
    rec::Clear();
    InUi([&] { ooc_send(g_dialog, PANELAPP_NOTIFIED, 65, exit ? 1 : 2, 2); });
}
void EndFormattedNote(const std::u16string& text, const char* what) {
    ASSERT_TRUE(SettleUntil([] { return State() == MSAVE_S_NOTE && !rec::Notes().empty(); }, 40))
        << what << ": state " << int(State());
    std::u16string shown;
    NoteShown(&shown);
    EXPECT_EQ(shown, text) << what;
    rec::Clear();
    InUi([&] { ooc_send(g_dialog, PANELAPP_NOTIFIED, 65, 2, 2); });
}

// ---- On the phonebook server ----

void UpReal() {
    pb_test_phone::UiUp(kSettingsObject);
    pb_test_phone::Up();
}
void OnRealPhone(void (*body)()) { pb_test_phone::OnPhone(UpReal, body, nullptr, kSettingsObject); }

// Mode 3 with both texts left empty: note 2232, then result 1, or 3 when
// the note was left with the end key.
void NothingToSave() {
    for (bool exit : {false, true}) {
        SCOPED_TRACE(exit ? "note left with the end key" : "note timed out");
        Start(MSAVE_MODE_NEW, 128, PB_MEM_DEFAULT, 0xFFFF, {});
        Query(MSAVE_TXT_NAME_PROMPT, u"", u"", "name");
        Query(MSAVE_TXT_NUMBER_PROMPT, u"", u"", "number");
        EndNote(MSAVE_TXT_NOTHING, "nothing to save", exit);
        Finished(exit ? MSAVE_LEFT : MSAVE_NOTHING, "reported");
        EXPECT_EQ(g_got.status, 1);
        EXPECT_FALSE(g_got.entry);
    }
}
TEST(MsaveDialog, NothingToSaveGivesTheNoteAndResultOne) { OnRealPhone(NothingToSave); }

// Mode 3: Back in the number editor returns to the name with the name
// kept; the entry saved, the saved note, the entry read back; Back in the
// name editor reports 2.
void NewEntry() {
    Start(MSAVE_MODE_NEW, 128, PB_MEM_DEFAULT, 0xFFFF, {});
    Query(MSAVE_TXT_NAME_PROMPT, u"", u"Ann", "name");
    ASSERT_TRUE(SettleUntil(query_driver::Shown, 40));
    InUi([] {
        const QueryParams* q = query_driver::Params();
        EXPECT_EQ(q->max_length, 48);
        EXPECT_EQ(q->editor_kind, QUERY_EDITOR_NUMBER);
    });
    QueryEnds(QUERY_BACK, "back in the number");
    Query(MSAVE_TXT_NAME_PROMPT, u"Ann", u"Ann", "the name again, kept");
    Query(MSAVE_TXT_NUMBER_PROMPT, u"", u"0401", "number");
    EndNote(MSAVE_TXT_SAVED, "saved");
    Finished(MSAVE_SAVED, "saved");
    EXPECT_EQ(g_got.status, 1);
    ASSERT_TRUE(g_got.entry);
    EXPECT_EQ(g_got.memory, PB_MEM_PHONE) << "the memory in use";
    EXPECT_NE(g_got.location, 0xFFFF);
    EXPECT_EQ(g_got.fields, (std::vector<std::pair<std::uint8_t, std::u16string>>{{PB_FT_NAME, u"Ann"},
                                                                                    {PB_FT_NUMBER, u"0401"}}));

    Start(MSAVE_MODE_NEW, 128, PB_MEM_DEFAULT, 0xFFFF, {});
    QueryEnds(QUERY_BACK, "back in the name");
    Finished(MSAVE_BACK, "back");
    Start(MSAVE_MODE_NEW, 128, PB_MEM_DEFAULT, 0xFFFF, {});
    QueryEnds(QUERY_LEFT, "left in the name");
    Finished(MSAVE_LEFT, "left");
}
TEST(MsaveDialog, NewEntryWithBackBetweenTheEditors) { OnRealPhone(NewEntry); }

// The number type dialog's list, shown.
bool TypeListShown() {
    bool shown = false;
    InUi([&] {
        auto* t = msave_dlg_exists() ? static_cast<nbrtypeApplication*>(g_dialog->type_deleg) : nullptr;
        auto* l = t && nbrtype_exists() ? static_cast<opt_delegApplication*>(t->options_deleg) : nullptr;
        shown = l && l->frame.state == OPT_STATE_SHOWN;
    });
    return shown;
}

// A new name equal to another entry's: note 2278, then the question to add
// the number to that entry (yes: the number type, the number added; no:
// the name again); for a named entry elsewhere the replace question.
void DuplicateName() {
    pb_test_phone::Write({{u"Ann", u"0401"}, {u"Bob", u"0402"}});
    Start(MSAVE_MODE_NEW, 128, PB_MEM_DEFAULT, 0xFFFF, {});
    Query(MSAVE_TXT_NAME_PROMPT, u"", u"Ann", "name");
    Query(MSAVE_TXT_NUMBER_PROMPT, u"", u"0409", "number");
    EndNote(MSAVE_TXT_NAME_USED, "in use");
    confq_test::Shown shown;
    ASSERT_TRUE(confq_test::WaitShowing(&shown));
    EXPECT_EQ(shown.prompt_id, MSAVE_TXT_ADD_TO);
    EXPECT_EQ(shown.item1, u"Ann");
    ASSERT_TRUE(confq_test::AnswerKeyB(&shown));  // yes
    ASSERT_TRUE(SettleUntil([] { return State() == MSAVE_S_TYPING; }, 40)) << "state " << int(State());
    ASSERT_TRUE(SettleUntil(TypeListShown, 40));
    Key(kSoftA);  // the preselected type
    EndNote(MSAVE_TXT_SAVED, "saved");
    Finished(MSAVE_SAVED, "added");
    ASSERT_TRUE(g_got.entry);
    EXPECT_EQ(g_got.fields, (std::vector<std::pair<std::uint8_t, std::u16string>>{
                                {PB_FT_NAME, u"Ann"}, {PB_FT_NUMBER, u"0401"}, {PB_FT_NUMBER, u"0409"}}));
    EXPECT_NE(g_got.field_index, 128);

    // The number type left with Back: the number editor again.
    Start(MSAVE_MODE_NEW, 128, PB_MEM_DEFAULT, 0xFFFF, {});
    Query(MSAVE_TXT_NAME_PROMPT, u"", u"Ann", "name");
    Query(MSAVE_TXT_NUMBER_PROMPT, u"", u"0407", "number");
    EndNote(MSAVE_TXT_NAME_USED, "in use");
    ASSERT_TRUE(confq_test::AnswerKeyB(&shown));  // yes
    ASSERT_TRUE(SettleUntil(TypeListShown, 40)) << "state " << int(State());
    Key(kBack);
    ASSERT_TRUE(SettleUntil(query_driver::Shown, 40)) << "the number editor: state " << int(State());
    EXPECT_EQ(query_driver::ShownText(), u"0407");
    QueryEnds(QUERY_LEFT, "left in the number");
    Finished(MSAVE_LEFT, "left");

    // No: the name again; left there: 3.
    Start(MSAVE_MODE_NEW, 128, PB_MEM_DEFAULT, 0xFFFF, {});
    Query(MSAVE_TXT_NAME_PROMPT, u"", u"Ann", "name");
    Query(MSAVE_TXT_NUMBER_PROMPT, u"", u"0408", "number");
    EndNote(MSAVE_TXT_NAME_USED, "in use");
    ASSERT_TRUE(confq_test::AnswerKeyA(&shown));  // no
    Query(MSAVE_TXT_NAME_PROMPT, u"Ann", u"Ann", "the name again");
    Query(MSAVE_TXT_NUMBER_PROMPT, u"0408", u"0408", "number");
    EndNote(MSAVE_TXT_NAME_USED, "in use");
    ASSERT_TRUE(confq_test::AnswerEnd(&shown));
    Finished(MSAVE_LEFT, "left at the question");

    // Bob renamed to Ann (mode 0 on an existing entry): the replace question.
    Start(MSAVE_MODE_NAME, 1, PB_MEM_PHONE, 2, {{PB_FT_NAME, 1, u"Bob"}, {PB_FT_NUMBER, 2, u"0402"}});
    Query(MSAVE_TXT_NAME_PROMPT, u"Bob", u"Ann", "rename");
    EndNote(MSAVE_TXT_NAME_USED, "in use");
    ASSERT_TRUE(confq_test::WaitShowing(&shown));
    EXPECT_EQ(shown.prompt_id, MSAVE_TXT_REPLACE);
    ASSERT_TRUE(confq_test::AnswerEnd(&shown));
    Finished(MSAVE_LEFT, "left at the replace question");
}
TEST(MsaveDialog, DuplicateNameAsksToAddOrReplace) { OnRealPhone(DuplicateName); }

// An emptied field is erased; the field erase's reply with a cause (here
// a free location) gives the cause's note and result 1 with the cause, not
// the saved note; silent, the same result without a note.
void FieldEraseFails() {
    for (std::uint8_t notes : {1, 0}) {
        SCOPED_TRACE(notes ? "with notes" : "silent");
        Start(MSAVE_MODE_NUMBER, 2, PB_MEM_PHONE, 200, {{PB_FT_NAME, 1, u"Zed"}, {PB_FT_NUMBER, 2, u"0401"}}, notes);
        Query(MSAVE_TXT_NUMBER_PROMPT, u"0401", u"", "number emptied");
        if (notes) {
            ASSERT_TRUE(SettleUntil([] { return State() == MSAVE_S_NOTE && !rec::Notes().empty(); }, 40))
                << "state " << int(State());
            EXPECT_NE(NoteShown(), MSAVE_TXT_SAVED);
            InUi([] { ooc_send(g_dialog, PANELAPP_NOTIFIED, 65, 2, 2); });
        }
        Finished(MSAVE_NOTHING, "failed erase");
        EXPECT_NE(g_got.status, 1);
        EXPECT_NE(g_got.status, 0);
        EXPECT_FALSE(g_got.entry);
    }
    // On an entry that exists the field goes and the saved note shows.
    pb_test_phone::Write({{u"Ann", u"0401"}});
    Start(MSAVE_MODE_NUMBER, 2, PB_MEM_PHONE, 1, {{PB_FT_NAME, 1, u"Ann"}, {PB_FT_NUMBER, 2, u"0401"}});
    Query(MSAVE_TXT_NUMBER_PROMPT, u"0401", u"", "number emptied");
    EndNote(MSAVE_TXT_SAVED, "erased");
    Finished(MSAVE_SAVED, "erased");
    ASSERT_TRUE(g_got.entry);
    EXPECT_EQ(g_got.fields, (std::vector<std::pair<std::uint8_t, std::u16string>>{{PB_FT_NAME, u"Ann"}}));
}
TEST(MsaveDialog, FieldEraseWithACauseIsAFailure) { OnRealPhone(FieldEraseFails); }

// A delegate that cannot be made (the number type dialog exists already):
// result 3, nothing started.
void DelegateBusy() {
    pb_test_phone::Write({{u"Ann", u"0401"}});
    void* held = nullptr;
    InUi([&] { held = nbrtypeApplication_create(0, Caller()); });
    ASSERT_NE(held, nullptr);
    Start(MSAVE_MODE_NEW, 128, PB_MEM_DEFAULT, 0xFFFF, {});
    Query(MSAVE_TXT_NAME_PROMPT, u"", u"Ann", "name");
    Query(MSAVE_TXT_NUMBER_PROMPT, u"", u"0409", "number");
    EndNote(MSAVE_TXT_NAME_USED, "in use");
    ASSERT_TRUE(confq_test::AnswerKeyB());  // yes: the number type
    Finished(MSAVE_LEFT, "no number type dialog");
    InUi([&] { ooc_send(held, GEN_APP_TERMINATE, 0, 0, 0); });
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = !nbrtype_exists(); });
        return gone;
    }, 40));
}
TEST(MsaveDialog, ADelegateThatCannotBeMadeEndsWithThree) { OnRealPhone(DelegateBusy); }

// ---- Scripted servers ----

enum Slot { kPb, kSim, kSec };
constexpr std::uint16_t kPbObject = PB_SERVER_OBJECT, kSimObject = 0x13A, kSecObject = 0x47;

std::map<std::uint8_t, std::deque<std::vector<std::uint8_t>>> g_script;  // by request id
std::vector<std::vector<std::uint8_t>> g_requests;                     // to the phonebook

std::vector<std::uint8_t> Bytes(kmf_msg_node* n) {
    std::uint8_t* m = nullptr;
    std::vector<std::uint8_t> out;
    if (kmf_msg_build(n, &m) && m) {
        out.assign(m, m + kmf_msg_size_get(n));
        CM_KMFMes_Free(m);
    }
    kmf_msg_node_free(n);
    return out;
}
std::vector<std::uint8_t> StatusReply(std::uint8_t id, std::uint8_t cause) {
    kmf_msg_node* n = kmf_msg_node_new(id);
    kmf_sb_node* s = kmf_sb_new(PB_SB_STATUS);
    kmf_sb_bytes(s)[4] = cause;
    kmf_sb_append(n, s);
    return Bytes(n);
}
std::vector<std::uint8_t> RefReply(std::uint8_t id, std::uint8_t sb, std::uint8_t index, std::uint16_t location,
                                   std::uint8_t memory) {
    kmf_msg_node* n = kmf_msg_node_new(id);
    kmf_sb_node* s = kmf_sb_new(sb);
    std::uint8_t* b = kmf_sb_bytes(s);
    b[PB_REF_FIELD_ID] = index;
    std::memcpy(b + PB_REF_LOCATION, &location, 2);
    b[PB_REF_MEMORY] = memory;
    kmf_sb_append(n, s);
    return Bytes(n);
}
std::vector<std::uint8_t> Plain(std::uint8_t id) { return Bytes(kmf_msg_node_new(id)); }
std::vector<std::uint8_t> EntryReply(std::uint8_t memory, std::uint16_t location, const std::vector<Field>& f) {
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_RESP);
    kmf_sb_append(n, FieldList(memory, location, f));
    return Bytes(n);
}

void Script(std::uint8_t request, std::vector<std::uint8_t> reply) { g_script[request].push_back(std::move(reply)); }

std::vector<std::uint8_t> Default(std::uint8_t id) {
    switch (id) {
    case PB_PROPERTY_GET_REQ: return Plain(PB_PROPERTY_GET_RESP);  // without sub-block 21: memory 5
    case PB_READ_REQ: return Plain(PB_READ_RESP);
    case PB_ERASE_REQ: return Plain(PB_ERASE_RESP);
    case PB_FIELD_ERASE_REQ: return Plain(PB_FIELD_ERASE_RESP);
    default: return StatusReply(pb_answer_id(id), 0x23);
    }
}

void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t size) {
    if (!p || size < 2) return;
    const std::uint8_t id = p[1];
    std::vector<std::uint8_t> reply;
    if (slot == kPb) {
        g_requests.emplace_back(p, p + size);
        auto& q = g_script[id];
        if (!q.empty()) {
            reply = q.front();
            q.pop_front();
        } else {
            reply = Default(id);
        }
    } else if (slot == kSim) {
        auto& q = g_script[0x80 | id];
        if (!q.empty()) {
            reply = q.front();
            q.pop_front();
        } else {
            reply = {0, 0x24, p[2], 1, 0};
        }
    } else if (slot == kSec) {
        reply = {0, 0x02, 1, 0};
    }
    rec::Reply(self, sender, p, reply);
}

void UpScripted() {
    InUi([] {
        ASSERT_NE(settings_changed_standin_create(kSettingsObject), nullptr);
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        for (std::uint16_t o : {kPbObject, kSimObject, kSecObject}) routes[o] = here;
        rec::UseRoutes();
        ASSERT_NE(rec::Register(kPb, kPbObject, PB_RESOURCE), 0);
        ASSERT_NE(rec::Register(kSim, kSimObject, CFRAME_RES_SIM), 0);
        ASSERT_NE(rec::Register(kSec, kSecObject, CFRAME_RES_SECURITY), 0);
        rec::SetHooks(Hook, nullptr);
    });
    g_script.clear();
    g_requests.clear();
}
void (*g_body)() = nullptr;
void ScriptedScenario() {
    UpScripted();
    if (!::testing::Test::HasFatalFailure()) g_body();
}
void OnScriptedPhone(void (*body)()) {
    g_body = body;
    PhoneExtras x;
    x.routes.push_back({kSettingsObject, ui_scenario::kUi});
    UsePhoneExtras(x);
    Run(ScriptedScenario);
}

std::vector<std::vector<std::uint8_t>> Requests(std::uint8_t id) {
    std::vector<std::vector<std::uint8_t>> out;
    InUi([&] {
        for (const auto& r : g_requests)
            if (r[1] == id) out.push_back(r);
    });
    return out;
}
// The record of a write request: its memory, location and fields.
struct Written {
    std::uint8_t memory = 0;
    std::uint16_t location = 0;
    std::vector<std::pair<std::uint8_t, std::u16string>> fields;
};
Written WrittenRecord(const std::vector<std::uint8_t>& request) {
    Written w;
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        std::memcpy(m, request.data(), request.size());
        if (kmf_sb_node* e = msave_reply_entry(m)) {
            w.memory = kmf_sb_bytes(e)[PB_REC_MEMORY];
            std::memcpy(&w.location, kmf_sb_bytes(e) + PB_REC_LOCATION, 2);
            for (kmf_sb_node* f = kmf_sb_seq_first(e); f; f = f->next) w.fields.push_back({kmf_sb_id(f), Text(f)});
            kmf_sb_seq_free(e);
        }
        CM_KMFMes_Free(m);
    });
    return w;
}

// A full phone memory offers the SIM once (2464): yes writes there; its
// failure does not ask again but gives the number to edit again. The
// memory-in-use reply without its sub-block counts as the phone memory.
void FullMemory() {
    for (bool sim_takes_it : {true, false}) {
        SCOPED_TRACE(sim_takes_it ? "the SIM takes it" : "the SIM is full too");
        g_script.clear();
        InUi([] { g_requests.clear(); });
        Script(PB_WRITE_REQ, StatusReply(PB_WRITE_RESP, 47));
        Script(PB_WRITE_REQ, sim_takes_it ? RefReply(PB_WRITE_RESP, PB_SB_RECORD_REF, 1, 4, PB_MEM_SIM)
                                          : StatusReply(PB_WRITE_RESP, 47));
        Script(PB_READ_REQ, Plain(PB_READ_RESP));  // the name checks in both memories
        Script(PB_READ_REQ, Plain(PB_READ_RESP));
        if (sim_takes_it)
            Script(PB_READ_REQ, EntryReply(PB_MEM_SIM, 4, {{PB_FT_NAME, 1, u"Ann"}, {PB_FT_NUMBER, 2, u"0401"}}));
        Start(MSAVE_MODE_NEW, 128, PB_MEM_DEFAULT, 0xFFFF, {});
        Query(MSAVE_TXT_NAME_PROMPT, u"", u"Ann", "name");
        Query(MSAVE_TXT_NUMBER_PROMPT, u"", u"0401", "number");
        EndNote(MSAVE_TXT_PHONE_FULL, "phone full");
        confq_test::Shown shown;
        ASSERT_TRUE(confq_test::WaitShowing(&shown));
        EXPECT_EQ(shown.prompt_id, MSAVE_TXT_OTHER_MEMORY);
        ASSERT_TRUE(confq_test::AnswerKeyB(&shown));  // yes
        const auto before = confq_test::Started();
        if (sim_takes_it) {
            EndNote(MSAVE_TXT_SAVED_SIM, "saved on the SIM");
            Finished(MSAVE_SAVED, "saved");
            EXPECT_EQ(g_got.memory, PB_MEM_SIM);
            EXPECT_EQ(g_got.field_index, 2) << "the SIM entry's number";
        } else {
            EndNote(MSAVE_TXT_SIM_FULL, "SIM full");
            ASSERT_TRUE(SettleUntil(query_driver::Shown, 40)) << "the number again: state " << int(State());
            EXPECT_EQ(query_driver::ShownText(), u"0401");
            EXPECT_EQ(confq_test::Started(), before) << "no second question";
            QueryEnds(QUERY_LEFT, "left in the number");
            Finished(MSAVE_LEFT, "left");
        }
        const auto writes = Requests(PB_WRITE_REQ);
        ASSERT_GE(writes.size(), 2u);
        EXPECT_EQ(WrittenRecord(writes[0]).memory, PB_MEM_PHONE) << "0x22 without sub-block 21";
        EXPECT_EQ(WrittenRecord(writes[1]).memory, PB_MEM_SIM);
        EXPECT_EQ(WrittenRecord(writes[1]).location, 0xFFFF);
    }
}
TEST(MsaveDialog, FullPhoneMemoryOffersTheSimOnce) { OnScriptedPhone(FullMemory); }

// Cause 57 after the SIM's number length: 21 gives 2486 with 20, 0 gives
// 935; cause 54 with a known name length 2479 with it; a status the SIM
// does not answer with success leaves both unknown.
void TooLong() {
    struct Case {
        std::uint8_t cause, name_length, number_length;
        bool sim_ok;
        std::uint16_t text;
        unsigned n;
    };
    const Case cases[] = {
        {57, 14, 21, PB_STATUS_OK, MSAVE_TXT_NUMBER_LONG_N, 20},
        {57, 14, 0, PB_STATUS_OK, MSAVE_TXT_NUMBER_LONG, ~0u},
        {57, 14, 21, false, MSAVE_TXT_NUMBER_LONG, ~0u},
        {54, 14, 21, PB_STATUS_OK, MSAVE_TXT_NAME_LONG_N, 14},
        {54, 60, 21, PB_STATUS_OK, MSAVE_TXT_NAME_LONG_N, 50},
        {54, 0, 21, PB_STATUS_OK, MSAVE_TXT_NAME_LONG, ~0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cause " << int(c.cause) << " lengths " << int(c.name_length) << "/"
                                        << int(c.number_length) << (c.sim_ok ? "" : " refused"));
        g_script.clear();
        Script(PB_WRITE_REQ, StatusReply(PB_WRITE_RESP, c.cause));
        const std::uint8_t st = c.sim_ok ? 1 : 0x24;
        Script(0x80 | 0x23, {0, 0x24, 0x19, st, c.name_length});
        Script(0x80 | 0x23, {0, 0x24, 0x6E, st, c.number_length});
        Start(MSAVE_MODE_AS_GIVEN, 128, PB_MEM_SIM, 0xFFFF, {{PB_FT_NAME, 128, u"Ann"}, {PB_FT_NUMBER, 128, u"0401"}});
        EndFormattedNote(Formatted(c.text, c.n), "the note");
        // Silent after the note: no retry asked for the SIM here is the
        // security server's answer; the retry decision offers the phone.
        confq_test::Shown shown;
        ASSERT_TRUE(confq_test::WaitShowing(&shown));
        EXPECT_EQ(shown.prompt_id, MSAVE_TXT_OTHER_MEMORY);
        ASSERT_TRUE(confq_test::AnswerEnd(&shown));
        Finished(MSAVE_LEFT, "left");
        EXPECT_EQ(g_got.status, c.cause);
    }
}
TEST(MsaveDialog, TooLongNotesTakeTheSimsLengths) { OnScriptedPhone(TooLong); }

// A second number on a SIM entry: a new phone entry with the SIM entry's
// fields, the SIM entry erased, the number added to the new entry; the
// result's field index is the new field's. An erase reply with a cause
// ends with that cause and result 1.
void SecondNumberOnSim() {
    const std::vector<Field> sim = {{PB_FT_NAME, 1, u"Sim"}, {PB_FT_NUMBER, 2, u"0401"}, {PB_FT_NUMBER, 128, u"0409"}};
    for (bool erase_fails : {false, true}) {
        SCOPED_TRACE(erase_fails ? "the erase fails" : "moved");
        g_script.clear();
        InUi([] { g_requests.clear(); });
        Script(PB_WRITE_REQ, RefReply(PB_WRITE_RESP, PB_SB_RECORD_REF, 2, 9, PB_MEM_PHONE));
        if (erase_fails) Script(PB_ERASE_REQ, StatusReply(PB_ERASE_RESP, 0x33));
        Script(PB_FIELD_WRITE_REQ, RefReply(PB_FIELD_WRITE_RESP, PB_SB_FIELD_REF, 3, 9, PB_MEM_PHONE));
        Script(PB_READ_REQ, Plain(PB_READ_RESP));  // the name check
        Script(PB_READ_REQ, EntryReply(PB_MEM_PHONE, 9,
                                       {{PB_FT_NAME, 1, u"Sim"}, {PB_FT_NUMBER, 2, u"0401"}, {PB_FT_NUMBER, 3, u"0409"}}));
        Start(MSAVE_MODE_NUMBER, 128, PB_MEM_SIM, 3, sim);
        Query(MSAVE_TXT_NUMBER_PROMPT, u"0409", u"0409", "the number");
        if (erase_fails) {
            ASSERT_TRUE(SettleUntil([] { return State() == MSAVE_S_NOTE && !rec::Notes().empty(); }, 40));
            EXPECT_NE(NoteShown(), MSAVE_TXT_SAVED);
            InUi([] { ooc_send(g_dialog, PANELAPP_NOTIFIED, 65, 2, 2); });
            Finished(MSAVE_NOTHING, "erase failed");
            EXPECT_EQ(g_got.status, 0x33);
            EXPECT_TRUE(Requests(PB_FIELD_WRITE_REQ).empty());
            continue;
        }
        EndNote(MSAVE_TXT_SAVED, "saved");
        Finished(MSAVE_SAVED, "moved and added");
        EXPECT_EQ(g_got.field_index, 3);
        EXPECT_EQ(g_got.memory, PB_MEM_PHONE);
        const auto writes = Requests(PB_WRITE_REQ);
        ASSERT_EQ(writes.size(), 1u);
        const Written w = WrittenRecord(writes[0]);
        EXPECT_EQ(w.memory, PB_MEM_PHONE);
        EXPECT_EQ(w.location, 0xFFFF);
        EXPECT_EQ(w.fields, (std::vector<std::pair<std::uint8_t, std::u16string>>{{PB_FT_NAME, u"Sim"},
                                                                                    {PB_FT_NUMBER, u"0401"}}));
        const auto erases = Requests(PB_ERASE_REQ);
        ASSERT_EQ(erases.size(), 1u);
        const auto fw = Requests(PB_FIELD_WRITE_REQ);
        ASSERT_EQ(fw.size(), 1u);
        EXPECT_EQ(fw[0][PB_HDR_MEMORY], PB_MEM_PHONE);
        std::uint16_t l = 0;
        std::memcpy(&l, fw[0].data() + PB_HDR_LOCATION, 2);
        EXPECT_EQ(l, 9);
    }
}
TEST(MsaveDialog, SecondNumberOnASimEntryMovesItToThePhone) { OnScriptedPhone(SecondNumberOnSim); }

// Mode 5 on an existing field that is no number: the field changed in its
// place and the whole entry written; a name keeps the given name.
void ChangeInPlace() {
    struct Case {
        Field changed;
        std::vector<std::pair<std::uint8_t, std::u16string>> written;
    };
    const Case cases[] = {
        {{PB_FT_NAME, 1, u"Anna"}, {{PB_FT_NAME, u"Anna"}, {PB_FT_NUMBER, u"0401"}}},
        {{PB_FT_EMAIL, 3, u"b@x.test"}, {{PB_FT_NAME, u"Ann"}, {PB_FT_NUMBER, u"0401"}, {PB_FT_EMAIL, u"b@x.test"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << int(c.changed.id));
        g_script.clear();
        InUi([] { g_requests.clear(); });
        Script(PB_WRITE_REQ, RefReply(PB_WRITE_RESP, PB_SB_RECORD_REF, 1, 4, PB_MEM_PHONE));
        std::vector<Field> fields = {{PB_FT_NAME, 1, u"Ann"}, {PB_FT_NUMBER, 2, u"0401"}};
        if (c.changed.id == PB_FT_NAME) fields[0] = c.changed;
        else fields.push_back(c.changed);
        Start(MSAVE_MODE_AS_GIVEN, c.changed.index, PB_MEM_PHONE, 4, fields);
        EndNote(MSAVE_TXT_SAVED, "saved");
        Finished(MSAVE_SAVED, "changed");
        const auto writes = Requests(PB_WRITE_REQ);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_TRUE(Requests(PB_FIELD_WRITE_REQ).empty());
        const Written w = WrittenRecord(writes[0]);
        EXPECT_EQ(w.location, 4);
        std::vector<std::pair<std::uint8_t, std::u16string>> texts;
        for (const auto& f : w.fields)
            if (Texty(f.first)) texts.push_back(f);
        EXPECT_EQ(texts, c.written);
    }
}
TEST(MsaveDialog, ChangeInPlaceWritesTheWholeEntry) { OnScriptedPhone(ChangeInPlace); }

// ---- Replies from outside ----

void FuzzReplay() {
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        {0, 0x08, 1, 0},
        {0, 0x22, 1, 0, 0x15, 0, 8, 0, 21, 0, 0, 0},
        {0, 0x0C, 1, 0, 0x0F, 0, 8, 0, 0, 0, 0, 0},
        {0, 0x0C, 1, 0, 4, 0, 16, 0, 2, 0, 9, 0, 0, 0, 0, 0, 5, 0, 0, 0},
        {3, 0x08, 1, 0, 1, 0, 34, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 11, 0, 18, 0, 1, 2, 0, 0, 0, 0, '1', 0, '2', 0, 0, 0},
        {1, 0x08, 1, 0, 1, 0, 32, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7, 0, 0xFF, 0xFF, 1, 0, 'A', 0, 'n', 0, 0, 0},
    };
    for (std::uint8_t kind = 0; kind < 4; ++kind)
        for (const auto& in : inputs) {
            std::vector<std::uint8_t> data = {kind};
            data.insert(data.end(), in.begin(), in.end());
            InUi([&] { EXPECT_EQ(msave_fuzz_one(data.data(), data.size()), 0); });
        }
    // The memory in use: 21 and a missing sub-block count as the phone.
    InUi([] {
        EXPECT_EQ(msave_reply_memory(nullptr), PB_MEM_PHONE);
        for (auto [value, want] : {std::pair{5, 5}, {6, 6}, {21, 5}}) {
            kmf_msg_node* n = kmf_msg_node_new(PB_PROPERTY_GET_RESP);
            kmf_sb_node* s = kmf_sb_new(PB_SB_DEFAULT_MEMORY);
            kmf_sb_bytes(s)[4] = static_cast<std::uint8_t>(value);
            kmf_sb_append(n, s);
            std::uint8_t* m = nullptr;
            ASSERT_TRUE(kmf_msg_build(n, &m));
            kmf_msg_node_free(n);
            EXPECT_EQ(msave_reply_memory(m), want) << value;
            CM_KMFMes_Free(m);
        }
    });
}
TEST(MsaveDialog, FuzzEntryReplay) { OnScriptedPhone(FuzzReplay); }

}  // namespace msave_test
