// The number type dialog on a running UI task (the dialogs' harness) with
// the phonebook server's task on a fresh data folder (entries written
// through its write request), the real options list, browser and
// confirmation query driven by keys, and the real save dialog, which writes
// the field into the server; the test reads the entry back from it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "confq_test_keys.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "contacts_frame.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "msave_dlg_app.h"
#include "msave_dlg_hook.h"
#include "nbrtype.h"
#include "nbrtype_fuzz_entry.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "pb_test_phone.h"
#include "query_deleg_driver.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_scenario.h"

namespace nbrtype_test {

using namespace dialog_test;
using pb_test_phone::Entry;
using pb_test_phone::Write;

constexpr std::uint16_t kSettingsObject = 0x41;
constexpr std::uint16_t kSoftA = 0xE003, kBack = 0xE004, kDown = 0xE008;

// The save dialog as the number type dialog meets it, through the hook the
// UI task sets: each creation seen with the start record and the field list
// the dialog is handed (filled before it is created); a test may have the
// creation refuse, as while another save dialog lives.
struct MsaveFieldSeen {
    std::uint8_t id, index, number_type;
    std::u16string text;
};
struct MsaveStartSeen {
    std::int32_t mode = -1;
    std::uint8_t field_index = 0, notes = 0, follow_up = 0;
    std::uint8_t memory = 0;
    std::uint16_t location = 0;
    std::vector<MsaveFieldSeen> fields;
    std::uint8_t type_chosen = 0;  // the number type dialog's: a type taken from its list
    bool position_kept = false;    // the server's list position left among the fields
};
std::vector<MsaveFieldSeen> FieldsOf(const kmf_sb_node* seq) {
    std::vector<MsaveFieldSeen> out;
    for (kmf_sb_node* f = kmf_sb_seq_first(const_cast<kmf_sb_node*>(seq)); f; f = f->next) {
        const std::uint8_t id = kmf_sb_id(f);
        if (id != PB_FT_NAME && id != PB_FT_NUMBER && !(id >= 8 && id <= 10) && id != 44) continue;
        ucs2_char t[MSAVE_OTHER_UNITS];
        msave_field_text(f, t, MSAVE_OTHER_UNITS);
        const std::uint8_t* b = kmf_sb_bytes(f);
        out.push_back({id, b[4], id == PB_FT_NUMBER ? b[5] : std::uint8_t{0}, reinterpret_cast<const char16_t*>(t)});
    }
    return out;
}
std::vector<MsaveStartSeen> g_saves;  // the UI task's
bool g_refuse = false;
msave_dlgApplication* g_save = nullptr;
void* SaveCreate(OocWord object, void* owner) {
    auto* n = static_cast<nbrtypeApplication*>(owner);
    MsaveStartSeen seen;
    seen.type_chosen = n->type_chosen;
    if (const MsaveStart* s = n->save_request) {
        seen.mode = s->mode, seen.field_index = s->field_index, seen.notes = s->notes, seen.follow_up = s->follow_up;
        if (s->fields) {
            const std::uint8_t* h = kmf_sb_bytes(s->fields);
            seen.memory = h[PB_REC_MEMORY];
            std::memcpy(&seen.location, h + PB_REC_LOCATION, 2);
            seen.fields = FieldsOf(s->fields);
            for (kmf_sb_node* f = kmf_sb_seq_first(s->fields); f; f = f->next)
                if (kmf_sb_id(f) == PB_SB_POSITION) seen.position_kept = true;
        }
    }
    g_saves.push_back(seen);
    if (g_refuse) return nullptr;
    g_save = static_cast<msave_dlgApplication*>(msave_dlgApplication_create(object, owner));
    return g_save;
}
std::vector<MsaveStartSeen> Saves() {
    std::vector<MsaveStartSeen> out;
    InUi([&] { out = g_saves; });
    return out;
}
void Refuse(bool refuse) { InUi([refuse] { g_refuse = refuse; }); }

// The entry as the server holds it, read by memory and location through a
// connection of the test's own.
std::vector<MsaveFieldSeen> g_read;
bool g_read_done = false;
OocWord ReaderIn(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    auto* p = ooc_as<std::uint8_t>(payload);
    if (key == CFrameKey(CFRAME_RES_PHONEBOOK, PB_READ_RESP)) {
        g_read.clear();
        kmf_msg_node* n = nullptr;
        if (kmf_msg_parse(p, &n) && n)
            if (kmf_sb_node* seq = kmf_sb_find(n, 1, nullptr)) g_read = FieldsOf(seq);
        if (n) kmf_msg_node_free(n);
        g_read_done = true;
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kReaderEvents[] = {{CL_MESSAGE_IN, ReaderIn}, {0, nullptr}};
const OocClass kReaderClass = {&kReaderClass, &ConnLayer_Class, kReaderEvents, 1, sizeof(ConnLayer), "PbReader"};
ConnLayer g_reader{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
std::vector<MsaveFieldSeen> Stored(std::uint8_t memory, std::uint16_t location) {
    InUi([&] {
        g_read_done = false;
        kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
        n->header[PB_READ_HDR_WALK_MODE] = 1;
        n->header[PB_READ_HDR_ORDER_KIND] = 1;
        n->header[5] = 1;
        n->header[PB_READ_HDR_MEMORY] = memory;
        std::memcpy(n->header + PB_READ_HDR_LOCATION, &location, 2);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(n, &m));
        kmf_msg_node_free(n);
        CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, &g_reader, m);
    });
    EXPECT_TRUE(SettleUntil([] {
        bool done = false;
        InUi([&] { done = g_read_done; });
        return done;
    }, 40)) << "the read answered";
    std::vector<MsaveFieldSeen> out;
    InUi([&] { out = g_read; });
    return out;
}

void Up();
void OnPhone(void (*body)()) { pb_test_phone::OnPhone(Up, body, nullptr, kSettingsObject); }
void Up() {
    mbr_set_chunk_probe(nullptr);
    pb_test_phone::UiUp(kSettingsObject);
    InUi([] {
        g_saves.clear();
        g_refuse = false;
        g_save = nullptr;
        msave_dlg_hook_set(SaveCreate);
        g_reader = ConnLayer{&kReaderClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_reader, 0, 0), 0);
        CM_ComMgr_SetReady(&g_reader);
    });
    pb_test_phone::Up();
    // The phone memory in use (the phonebook's property 21), as the memory
    // setting leaves it.
    InUi([] {
        kmf_msg_node* node = kmf_msg_node_new(PB_PROPERTY_SET_REQ);
        kmf_sb_node* sb = kmf_sb_new(PB_SB_DEFAULT_MEMORY);
        kmf_sb_bytes(sb)[4] = PB_MEM_PHONE;
        kmf_sb_append(node, sb);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(node, &m));
        kmf_msg_node_free(node);
        CM_ComMgr_SendToResource(PB_RESOURCE, pb_test_phone::Writer(), m);
    });
    Settle();
}

// ---- The dialog as its owner meets it ----

nbrtypeApplication* g_dialog = nullptr;
NbrtypeStart g_start{};
NbrtypeResult g_result{};
bool g_reported = false;

NbrtypeStart StartRecord(std::uint8_t operation, std::uint8_t memory = PB_MEM_DEFAULT, std::int16_t location = -1,
                         const char16_t* text = u"0409999", std::uint8_t number_type = 0,
                         std::uint8_t field_type = PB_FT_NUMBER) {
    NbrtypeStart s{};
    s.field_type = field_type;
    s.read_variant = 0;
    s.memory = memory;
    s.location = location;
    s.field_index = 128;
    for (unsigned i = 0; text[i] && i < NBRTYPE_TEXT_UNITS - 1; ++i) s.text[i] = text[i];
    s.number_type = number_type;
    s.operation = operation;
    return s;
}

void Start(const NbrtypeStart& s) {
    g_start = s;
    g_reported = false;
    g_result = NbrtypeResult{};
    ClearResults();
    OnResult([](const Result& r) {
        if (r.event != NBRTYPE_RESULT) return;
        g_reported = true;
        g_result = *ooc_as<const NbrtypeResult>(r.a1);  // valid during the call only
    });
    InUi([] {
        g_dialog = static_cast<nbrtypeApplication*>(nbrtypeApplication_create(0, Caller()));
        ASSERT_NE(g_dialog, nullptr);
        EXPECT_EQ(nbrtypeApplication_create(0, Caller()), nullptr) << "one at a time";
        ooc_send(g_dialog, NBRTYPE_START, ooc_ptr(&g_start), 0, 0);
    });
}
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = nbrtype_exists() ? g_dialog->g.state : 0xFF; });
    return s;
}
std::uint8_t SaveState() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = msave_dlg_exists() && g_save ? g_save->g.state : 0xFF; });
    return s;
}
int SaveStatus() {
    int s = -1;
    InUi([&] { s = msave_dlg_exists() && g_save ? g_save->status : -1; });
    return s;
}
void WaitState(std::uint8_t state, const char* what) {
    ASSERT_TRUE(SettleUntil([&] { return State() == state; }, 40))
        << what << ": state " << int(State()) << ", the save dialog's " << int(SaveState()) << " status " << SaveStatus();
}
void WaitReported(const char* what, bool browser_too = true) {
    ASSERT_TRUE(SettleUntil([] { return g_reported; }, 40)) << what << ": state " << int(State());
    ASSERT_TRUE(SettleUntil([&] {
        bool gone = false;
        InUi([&] { gone = !nbrtype_exists() && (!browser_too || !mbr_exists()); });
        return gone;
    }, 40)) << what << ": the dialog and the browser gone";
}

// The options list shown by the dialog, open and filled.
opt_delegApplication* List() {
    return g_dialog && nbrtype_exists() ? static_cast<opt_delegApplication*>(g_dialog->options_deleg) : nullptr;
}
bool ListShown() {
    bool shown = false;
    InUi([&] {
        auto* l = List();
        shown = l && g_dialog->g.state == NBRTYPE_LISTING && l->frame.state == OPT_STATE_SHOWN &&
                PanelOf(l) != nullptr && l->model != nullptr;
    });
    return shown;
}
void WaitList(const char* what) { ASSERT_TRUE(SettleUntil(ListShown, 40)) << what << ": state " << int(State()); }
int Focused() {
    int f = -1;
    InUi([&] { f = List() ? List()->selected : -1; });
    return f;
}
struct ListSeen {
    int count = 0;
    std::u16string title;
    std::vector<OocWord> icons;
};
ListSeen SeenList() {
    ListSeen s;
    InUi([&] {
        const OptListDelegStart* p = g_dialog->options_params;
        if (!p) return;
        s.count = p->count;
        if (p->title) s.title = reinterpret_cast<const char16_t*>(text_get(p->title, 0));
        for (int i = 0; i < p->count; ++i) s.icons.push_back(p->icons[i]);
    });
    return s;
}
// Chooses item `item` from the preselected one by keys.
void Choose(int item) {
    int guard = 10;
    while (Focused() != item && guard-- > 0) Key(kDown);
    ASSERT_EQ(Focused(), item);
    Key(kSoftA);
}

// The browser the dialog runs, idle with its list shown.
mbrApplication* Browser() {
    return g_dialog && nbrtype_exists() ? static_cast<mbrApplication*>(g_dialog->browser) : nullptr;
}
bool BrowserIdle() {
    bool idle = false;
    InUi([&] {
        auto* b = Browser();
        idle = b && mbr_exists() && b->g.state == MBR_S_IDLE && !b->busy && b->panel_ready;
    });
    return idle;
}
std::string BrowserShown() {
    std::string out = "no browser, dialog state " + std::to_string(State());
    InUi([&] {
        auto* b = Browser();
        if (!b || !mbr_exists()) return;
        out = "state " + std::to_string(b->g.state) + " busy " + std::to_string(b->busy) + " ready " +
              std::to_string(b->panel_ready) + " count " + std::to_string(b->count);
    });
    return out;
}
void WaitBrowser(const char* what) { ASSERT_TRUE(SettleUntil(BrowserIdle, 40)) << what << ": " << BrowserShown(); }
std::u16string Highlighted() {
    std::u16string s;
    InUi([&] {
        auto* b = Browser();
        if (b && b->rows) s = reinterpret_cast<const char16_t*>(b->rows[b->highlight].name);
    });
    return s;
}
// Picks the highlighted entry (the browser's select).
void Pick() { InUi([] { ooc_send(Browser(), PANELAPP_NOTIFIED, MBR_NTF_SELECT, 0, 0); }); }

MsaveStartSeen LastSave() {
    const auto all = Saves();
    return all.empty() ? MsaveStartSeen{} : all.back();
}
// The save dialog's note with text `text`, ended as the notes service ends
// it.
void SaveNote(int text, const char* what) {
    ASSERT_TRUE(SettleUntil([] { return SaveState() == MSAVE_S_NOTE && !object_recorder::Notes().empty(); }, 40))
        << what << ": save dialog state " << int(SaveState()) << ", dialog " << int(State());
    EXPECT_EQ(object_recorder::Notes().back().text, text) << what;
    object_recorder::Clear();
    InUi([] { ooc_send(g_save, PANELAPP_NOTIFIED, 65, 2, 2); });
}
// Every note the save dialog shows, ended until it has gone; their texts.
std::vector<int> SaveNotesUntilGone(const char* what) {
    std::vector<int> texts;
    for (int guard = 0; guard < 6; ++guard) {
        bool gone = false;
        EXPECT_TRUE(SettleUntil([&] {
            InUi([&] { gone = !msave_dlg_exists(); });
            return gone || (SaveState() == MSAVE_S_NOTE && !object_recorder::Notes().empty());
        }, 40)) << what << ": save dialog state " << int(SaveState());
        if (gone) break;
        texts.push_back(object_recorder::Notes().back().text);
        object_recorder::Clear();
        InUi([] { ooc_send(g_save, PANELAPP_NOTIFIED, 65, 2, 2); });
    }
    return texts;
}

// The save dialog's text query: its prompt and text, then accepted with
// `typed`, or ended (`typed` null) with `reason`.
void SaveQuery(std::uint16_t prompt, const std::u16string& shown, const char16_t* typed, OocWord reason,
               const char* what) {
    ASSERT_TRUE(SettleUntil(query_driver::Shown, 40)) << what << ": save dialog state " << int(SaveState());
    InUi([&] {
        const QueryParams* q = query_driver::Params();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->prompt, TEXT_ID(prompt)) << what;
    });
    EXPECT_EQ(query_driver::ShownText(), shown) << what;
    bool ok = false;
    InUi([&] { ok = typed ? query_driver::Accept(typed) : query_driver::Cancel(reason); });
    ASSERT_TRUE(ok) << what;
}

std::vector<std::pair<const void*, int>> Notes() {
    std::vector<std::pair<const void*, int>> out;
    for (const auto& n : object_recorder::Notes()) out.push_back({n.definition, n.text});
    return out;
}

// ---- Operations 1 and 2: the type alone ----

// The list of the kind with the type of the start record preselected; the
// chosen type reported (result 1) with nothing read or saved; back gives 3,
// a key that ends the list 2.
void TypeAlone() {
    struct Case {
        std::uint8_t operation, field_type, number_type;
        int preselected, choose;  // choose: -1 back, -2 '#'
        std::uint8_t code, type;
    };
    const Case cases[] = {
        {2, 11, 2, 2, 2, NBRTYPE_DONE, 2},   {2, 11, 3, 1, 1, NBRTYPE_DONE, 3},
        {2, 11, 4, 4, 4, NBRTYPE_DONE, 4},   {2, 11, 6, 3, 3, NBRTYPE_DONE, 6},
        {2, 11, 10, 0, 0, NBRTYPE_DONE, 1},  {2, 11, 5, 0, 1, NBRTYPE_DONE, 3},
        {1, 44, 0, 1, 1, NBRTYPE_DONE, 44},  {1, 9, 0, 2, 2, NBRTYPE_DONE, 9},
        {1, 10, 0, 3, 0, NBRTYPE_DONE, 8},   {1, 8, 0, 0, 3, NBRTYPE_DONE, 10},
        {2, 11, 2, 2, -1, NBRTYPE_BACK, 0},  {1, 8, 0, 0, -2, NBRTYPE_EXIT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "operation " << int(c.operation) << " type " << int(c.number_type) << "/"
                                        << int(c.field_type) << " choice " << c.choose);
        service_recorder::reset();
        auto s = StartRecord(c.operation, PB_MEM_DEFAULT, -1, u"0401", c.number_type, c.field_type);
        for (unsigned i = 0; u"Ann"[i]; ++i) s.name[i] = u"Ann"[i];
        Start(s);
        WaitList("the type list");
        const ListSeen seen = SeenList();
        EXPECT_EQ(seen.count, c.operation == 2 ? 5 : 4);
        EXPECT_EQ(seen.title, u"Ann") << "the entry's name";
        EXPECT_EQ(seen.icons.at(0), c.operation == 2 ? 0x8000009Eu : 0x80000096u);
        EXPECT_EQ(Focused(), c.preselected);
        if (c.choose >= 0) Choose(c.choose);
        else Key(c.choose == -1 ? kBack : '#');
        WaitReported("reported");
        EXPECT_EQ(g_result.code, c.code);
        if (c.code == NBRTYPE_DONE) EXPECT_EQ(g_result.type, c.type);
        EXPECT_TRUE(Saves().empty()) << "no save dialog";
    }
    // No name: the title is text 929.
    Start(StartRecord(2, PB_MEM_DEFAULT, -1, u"0401", 0));
    WaitList("untitled");
    EXPECT_EQ(SeenList().title, reinterpret_cast<const char16_t*>(text_get(TEXT_ID(NBRTYPE_TXT_TITLE), 0)));
    Key(kBack);
    WaitReported("back");
}
TEST(NbrtypeDialog, TypeAloneWithThePreselectedItem) { OnPhone(TypeAlone); }

// ---- Browse, choose the type, save ----

// Operation 11 on a phone entry: the browser, the entry picked, the number
// type list, the given number saved as a new field of the entry; the
// result carries the new field's index, memory and location, and the
// server holds the entry with it.
void BrowseAndSave() {
    Write({{u"Ann", u"0401"}, {u"Bob", u"0402"}});
    Start(StartRecord(11, PB_MEM_DEFAULT, -1, u"0409999"));
    WaitBrowser("the browser");
    InUi([] {
        const MbrListStart* b = g_dialog->browse_params;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->memory, PB_MEM_DEFAULT);
        EXPECT_EQ(b->key4_allowed, 0);
        EXPECT_EQ(b->return_entry, 1);
        EXPECT_EQ(b->label_1, ooc_ptr(TEXT_ID(NBRTYPE_TXT_LABEL)));
        EXPECT_EQ(b->start_location, -1);
    });
    EXPECT_EQ(Highlighted(), u"Ann");
    Pick();
    WaitList("the type list after the pick");
    EXPECT_EQ(SeenList().title, u"Ann");
    Choose(1);  // mobile
    SaveNote(MSAVE_TXT_SAVED, "the saved note");
    ASSERT_EQ(Saves().size(), 1u);
    const MsaveStartSeen s = LastSave();
    EXPECT_EQ(s.mode, 5);
    EXPECT_EQ(s.field_index, 128);
    EXPECT_EQ(s.notes, 1);
    EXPECT_EQ(s.follow_up, 1);
    EXPECT_EQ(s.memory, PB_MEM_PHONE);
    // The entry as the browser read it, the new number last.
    ASSERT_GE(s.fields.size(), 3u);
    EXPECT_EQ(s.fields[0].text, u"Ann");
    EXPECT_EQ(s.fields[1].text, u"0401");
    EXPECT_EQ(s.fields.back().id, PB_FT_NUMBER);
    EXPECT_EQ(s.fields.back().index, 128);
    EXPECT_EQ(s.fields.back().number_type, 3);
    EXPECT_EQ(s.fields.back().text, u"0409999");
    WaitReported("saved");
    EXPECT_EQ(g_result.code, NBRTYPE_DONE);
    EXPECT_EQ(g_result.type, 3);
    EXPECT_EQ(g_result.memory, PB_MEM_PHONE);
    EXPECT_EQ(g_result.location, s.location);
    const auto stored = Stored(PB_MEM_PHONE, s.location);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].text, u"Ann");
    EXPECT_EQ(stored[1].text, u"0401");
    EXPECT_EQ(stored[2].id, PB_FT_NUMBER);
    EXPECT_EQ(stored[2].number_type, 3);
    EXPECT_EQ(stored[2].text, u"0409999");
    EXPECT_EQ(g_result.field_index, stored[2].index) << "the new field's";

    // Operation 10, the type list left without a choice: the browser again
    // at the entry chosen before; there back ends with 3.
    Start(StartRecord(10, PB_MEM_DEFAULT, -1, u"0408888", 4));
    WaitBrowser("the browser");
    InUi([] { ooc_send(Browser(), PANELAPP_NOTIFIED, MBR_NTF_DOWN, 0, 0); });
    WaitBrowser("moved");
    EXPECT_EQ(Highlighted(), u"Bob");
    Pick();
    WaitList("the type list");
    Key(kBack);
    WaitBrowser("the browser again");
    InUi([] {
        ASSERT_NE(g_dialog->browse_params, nullptr);
        ASSERT_NE(g_dialog->browse_params->position, nullptr) << "reopened at the position";
        EXPECT_EQ(g_dialog->browse_params->position, g_dialog->browse_position);
        EXPECT_EQ(g_dialog->preselect, 4) << "from the start record's number type";
    });
    EXPECT_EQ(Highlighted(), u"Bob");
    InUi([] { ooc_send0(Browser(), MBR_CANCEL); });
    WaitReported("the browser left");
    EXPECT_EQ(g_result.code, NBRTYPE_EXIT) << "the browser's kind 4";
}
TEST(NbrtypeDialog, BrowseChooseTheTypeAndSave) { OnPhone(BrowseAndSave); }

// Operation 5 on a phone entry: the entry read from the server, the number
// typed in the save dialog (mode 1, the text cleared); Back there reopens
// the list with the previous choice, and the second save gets the entry
// with one new field only, which the server then holds.
void BackInTheSaveDialog() {
    Write({{u"Ann", u"0401"}});
    Start(StartRecord(5, PB_MEM_PHONE, 1, u"0407777", 6));
    WaitList("the type list");
    EXPECT_EQ(Focused(), 3);
    Choose(4);  // fax
    SaveQuery(MSAVE_TXT_NUMBER_PROMPT, u"", nullptr, QUERY_BACK, "the first save: back");
    MsaveStartSeen s = LastSave();
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.follow_up, 0);
    // The entry as read, and the new field last.
    ASSERT_GE(s.fields.size(), 3u);
    const std::size_t read_fields = s.fields.size() - 1;
    EXPECT_EQ(s.fields[0].text, u"Ann");
    EXPECT_EQ(s.fields.back().id, PB_FT_NUMBER);
    EXPECT_EQ(s.fields.back().index, 128);
    EXPECT_EQ(s.fields.back().number_type, 4);
    EXPECT_EQ(s.fields.back().text, u"") << "typed in the save dialog";
    WaitList("the list again");
    EXPECT_EQ(Focused(), 4) << "the previous choice";
    Choose(0);  // general: written as 10
    SaveQuery(MSAVE_TXT_NUMBER_PROMPT, u"", u"0407777", 0, "the second save");
    s = LastSave();
    ASSERT_EQ(s.fields.size(), read_fields + 1) << "the first attempt's field is not kept";
    EXPECT_EQ(s.fields.back().number_type, 10);
    EXPECT_EQ(Saves().size(), 2u);
    SaveNote(MSAVE_TXT_SAVED, "the saved note");
    WaitReported("saved");
    EXPECT_EQ(g_result.code, NBRTYPE_DONE);
    EXPECT_EQ(g_result.type, 1);
    EXPECT_EQ(g_result.location, 1);
    auto stored = Stored(PB_MEM_PHONE, 1);
    ASSERT_EQ(stored.size(), read_fields + 1);
    EXPECT_EQ(stored.back().id, PB_FT_NUMBER);
    EXPECT_EQ(stored.back().number_type, 10);
    EXPECT_EQ(stored.back().text, u"0407777");
    EXPECT_EQ(g_result.field_index, stored.back().index) << "the new field's";

    // Operation 4: the text field types, the given field index, silent (no
    // note of the save dialog); the saved note A 2468, then result 1; the
    // server holds the text as a field of the chosen type.
    service_recorder::reset();
    auto four = StartRecord(4, PB_MEM_PHONE, 1, u"ann@example.org", 0, 8);
    four.field_index = 5;
    Start(four);
    WaitList("the text types");
    EXPECT_EQ(SeenList().title, u"ann@example.org") << "the text to save";
    Choose(0);
    WaitState(NBRTYPE_NOTE, "the saved note");
    ASSERT_EQ(Saves().size(), 3u);
    s = LastSave();
    EXPECT_EQ(s.mode, 5);
    EXPECT_EQ(s.notes, 0);
    EXPECT_EQ(s.field_index, 5);
    ASSERT_EQ(s.fields.size(), read_fields + 2) << "the number saved before and the new field";
    // The save dialog writes the whole entry back here: the list holds the
    // entry's fields only, not the server's list position read with it.
    EXPECT_FALSE(s.position_kept);
    EXPECT_EQ(s.fields.back().id, 8);
    EXPECT_EQ(s.fields.back().index, 5);
    EXPECT_EQ(s.fields.back().text, u"ann@example.org");
    ASSERT_TRUE(SettleUntil([] { return !Notes().empty(); }));
    EXPECT_EQ(Notes().back(), (std::pair<const void*, int>{&NOTE_WAIT, NBRTYPE_TXT_SAVED}));
    EXPECT_FALSE(g_reported);
    InUi([] { ooc_send(g_dialog, PANELAPP_NOTIFIED, 65, 2, 2); });
    WaitReported("after the note");
    EXPECT_EQ(g_result.code, NBRTYPE_DONE);
    stored = Stored(PB_MEM_PHONE, 1);
    ASSERT_EQ(stored.size(), read_fields + 2);
    EXPECT_EQ(stored.back().id, 8);
    EXPECT_EQ(stored.back().text, u"ann@example.org");
    // The whole entry was written: the server's write reply names the
    // entry's first number, which the save dialog reports.
    EXPECT_EQ(stored[1].id, PB_FT_NUMBER);
    EXPECT_EQ(g_result.field_index, stored[1].index);
}
TEST(NbrtypeDialog, BackInTheSaveDialogReopensTheList) { OnPhone(BackInTheSaveDialog); }

// ---- Edge cases: the question, failures, delegates that cannot run ----

void EdgeCases() {
    Write({{u"Ann", u"0401"}});
    struct Case {
        const char* what;
        std::uint8_t operation, memory;
        std::int16_t location;
        int setup;   // 0 none, 1 a browser exists, 2 the save dialog refuses
        int steps;   // 0 wait for the end, 1 choose item 0 first, 2 the question: "No" (key B), 3 "Yes" (key A) then item 0
        std::uint8_t code;
    };
    const Case cases[] = {
        {"a read reply without a record", 7, PB_MEM_PHONE, 250, 0, 1, NBRTYPE_NO_ENTRY},
        {"the browser cannot be created", 10, PB_MEM_DEFAULT, -1, 1, 0, NBRTYPE_NO_ENTRY},
        {"the save dialog cannot be created", 7, PB_MEM_PHONE, 1, 2, 1, NBRTYPE_NO_ENTRY},
        {"a SIM entry: no", 5, PB_MEM_SIM, 1, 0, 2, NBRTYPE_BACK},
        {"a SIM entry: yes, then no record", 8, PB_MEM_SIM, 1, 0, 3, NBRTYPE_NO_ENTRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* other = nullptr;
        if (c.setup == 1) InUi([&] { other = mbrApplication_create(0, Caller()); });
        if (c.setup == 2) Refuse(true);
        const auto before = Saves().size();
        Start(StartRecord(c.operation, c.memory, c.location));
        if (c.steps == 1) {
            WaitList("the list");
            Choose(0);
        } else if (c.steps >= 2) {
            confq_test::Shown shown;
            ASSERT_TRUE(confq_test::WaitShowing(&shown));
            EXPECT_EQ(shown.prompt_id, NBRTYPE_TXT_QUESTION);
            EXPECT_EQ(shown.key_a, u"Yes");
            EXPECT_EQ(shown.key_b, u"No");
            ASSERT_TRUE(confq_test::Answer(c.steps == 3, &shown));
            if (c.steps == 3) {
                WaitList("the list after yes");
                Choose(0);
            }
        }
        WaitReported("ended", c.setup != 1);
        EXPECT_EQ(g_result.code, c.code);
        EXPECT_EQ(Saves().size(), before + (c.setup == 2 ? 1 : 0)) << "no save dialog started";
        InUi([] { EXPECT_FALSE(msave_dlg_exists()); });
        if (other) InUi([&] { ooc_send0(other, CFRAME_TERMINATE); });
        ASSERT_TRUE(SettleUntil([] {
            bool gone = false;
            InUi([&] { gone = !mbr_exists(); });
            return gone;
        }));
        Refuse(false);
    }
    // The save dialog's outcomes with the number typed there (mode 1): an
    // empty number gives its note and nothing saved, which reports the
    // start record's place when the server took it, no place otherwise;
    // the query left gives 2; a number typed is saved.
    struct SaveCase {
        const char16_t* typed;  // null: the query left with the exit action
        std::vector<int> notes;
        std::uint8_t result_code;
    };
    const SaveCase saves[] = {
        {nullptr, {}, NBRTYPE_EXIT},
        {u"", {}, NBRTYPE_DONE},
        {u"0406666", {MSAVE_TXT_SAVED}, NBRTYPE_DONE},
    };
    for (const SaveCase& c : saves) {
        SCOPED_TRACE(testing::Message() << "typed " << (c.typed ? "a text" : "nothing"));
        auto s = StartRecord(7, PB_MEM_PHONE, 1);
        s.field_index = 7;
        Start(s);
        WaitList("the list");
        Choose(0);
        SaveQuery(MSAVE_TXT_NUMBER_PROMPT, u"", c.typed, QUERY_LEFT, "the number");
        const std::vector<int> notes = SaveNotesUntilGone("the save dialog");
        if (!c.notes.empty()) EXPECT_EQ(notes, c.notes);
        WaitReported("ended");
        EXPECT_EQ(g_result.code, c.result_code);
        if (c.typed && *c.typed) {
            const auto stored = Stored(PB_MEM_PHONE, 1);
            ASSERT_FALSE(stored.empty());
            EXPECT_EQ(stored.back().text, c.typed);
            EXPECT_EQ(g_result.field_index, stored.back().index);
            EXPECT_EQ(g_result.location, 1);
        }
    }
}
TEST(NbrtypeDialog, EdgeCases) { OnPhone(EdgeCases); }

// An empty phonebook: the browser fails; note B 2324, then result 4, or 2
// when the note was left with the exit action.
void EmptyPhonebook() {
    for (OocWord value : {OocWord{2}, OocWord{1}}) {
        SCOPED_TRACE(testing::Message() << "note ended with " << value);
        service_recorder::reset();
        Start(StartRecord(6));
        WaitState(NBRTYPE_NOTE, "the note");
        ASSERT_TRUE(SettleUntil([] { return !Notes().empty(); }));
        EXPECT_EQ(Notes().back(), (std::pair<const void*, int>{&NOTE_WARNING, NBRTYPE_TXT_NO_ENTRY}));
        EXPECT_FALSE(g_reported);
        InUi([&] { ooc_send(g_dialog, PANELAPP_NOTIFIED, 65, value, 0); });
        WaitReported("ended");
        EXPECT_EQ(g_result.code, value == 1 ? NBRTYPE_EXIT : NBRTYPE_NO_ENTRY);
    }
}
TEST(NbrtypeDialog, EmptyPhonebookEndsWithoutAnEntry) { OnPhone(EmptyPhonebook); }

// ---- SIM entries (the browser's result given by the test: no SIM here) ----

// A browser result for an entry of the SIM memory, as the browser makes it
// (the owner frees it).
MbrResult* SimEntry(bool with_number) {
    auto* r = static_cast<MbrResult*>(os_block_alloc(sizeof(MbrResult)));
    std::memset(r, 0, sizeof *r);
    r->kind = 0;
    r->entry_memory = PB_MEM_SIM;
    r->entry_location = 3;
    kmf_sb_node* seq = kmf_sb_seq_new();
    kmf_sb_bytes(seq)[PB_REC_MEMORY] = PB_MEM_SIM;
    const std::uint16_t location = 3;
    std::memcpy(kmf_sb_bytes(seq) + PB_REC_LOCATION, &location, 2);
    pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(u"Sim Sam"), seq, 1);
    if (with_number) pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(u"0501"), 1, seq, 2);
    r->entry = seq;
    r->position = static_cast<MbrPosition*>(os_block_alloc(sizeof(MbrPosition)));
    // The list position the browser reopens at: the phone entry written
    // (the SIM's entries cannot be read here).
    *r->position = MbrPosition{0, PB_MEM_PHONE, 1, 0, 0xFF, -1, 0};
    return r;
}
// The running browser ended without a result, the dialog given `r`.
void BrowserGives(MbrResult* r) {
    InUi([r] {
        ooc_send0(Browser(), CFRAME_TERMINATE);
        ooc_send(g_dialog, MBR_RESULT, ooc_ptr(r), 0, 0);
    });
    Settle();
}

// Operation 11 on a SIM entry without a number: saved without the type
// list, as number type 10. With a number: the question first; no browses
// again at the entry, yes shows the type list.
void SimEntries() {
    Write({{u"Ann", u"0401"}});
    Start(StartRecord(11, PB_MEM_DEFAULT, -1, u"0409999"));
    WaitBrowser("the browser");
    // No SIM here: the save dialog's creation refuses once its start record
    // is seen, which ends the dialog without an entry.
    Refuse(true);
    BrowserGives(SimEntry(false));
    WaitReported("saved at once");
    Refuse(false);
    ASSERT_EQ(Saves().size(), 1u);
    MsaveStartSeen s = LastSave();
    EXPECT_EQ(s.memory, PB_MEM_SIM);
    EXPECT_EQ(s.location, 3);
    ASSERT_EQ(s.fields.size(), 2u);
    EXPECT_EQ(s.fields.back().id, PB_FT_NUMBER);
    EXPECT_EQ(s.fields.back().number_type, 10);
    EXPECT_EQ(s.fields.back().text, u"0409999");
    EXPECT_EQ(s.mode, 5);
    EXPECT_EQ(s.type_chosen, 0) << "no type list";
    EXPECT_EQ(g_result.code, NBRTYPE_NO_ENTRY);

    Start(StartRecord(11, PB_MEM_DEFAULT, -1, u"0409999"));
    WaitBrowser("the browser");
    BrowserGives(SimEntry(true));
    confq_test::Shown shown;
    ASSERT_TRUE(confq_test::WaitShowing(&shown));
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = !mbr_exists(); });
        return gone;
    }, 40)) << "the ended browser freed";
    EXPECT_EQ(shown.prompt_id, NBRTYPE_TXT_QUESTION);
    ASSERT_TRUE(confq_test::AnswerKeyB(&shown));  // "No"
    WaitBrowser("browsing again");
    InUi([] {
        ASSERT_NE(g_dialog->browse_params, nullptr);
        EXPECT_NE(g_dialog->browse_params->position, nullptr) << "at the entry chosen before";
    });
    BrowserGives(SimEntry(true));
    ASSERT_TRUE(confq_test::WaitShowing(&shown));
    ASSERT_TRUE(confq_test::AnswerKeyA(&shown));  // "Yes"
    WaitList("the type list");
    EXPECT_EQ(SeenList().title, u"Sim Sam");
    Key('#');
    WaitReported("left");
    EXPECT_EQ(g_result.code, NBRTYPE_EXIT);
}
TEST(NbrtypeDialog, SimEntriesWithAndWithoutANumber) { OnPhone(SimEntries); }

// ---- Replies and entries from outside ----

void FuzzReplay() {
    // A read reply with an entry, one without, a cut one and random bytes.
    std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        {0, 0x08, 1, 0},
        {0, 0x08, 1, 0, 1, 0, 40, 0, 0, 5, 1, 0},
        {2, 0x08, 1, 0, 1, 0, 32, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7, 0, 16, 0, 1, 0, 'A', 0, 'n', 0, 0, 0},
        {1, 0x08, 1, 0, 1, 0, 32, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7, 0, 0xFF, 0xFF, 1, 0, 'A', 0, 'n', 0, 0, 0},
        {3, 0x08, 1, 0, 1, 0, 34, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 11, 0, 18, 0, 1, 2, 0, 0, 0, 0, '1', 0, '2', 0, 0, 0},
    };
    for (std::uint8_t kind = 0; kind < 4; ++kind)
        for (const auto& in : inputs) {
            std::vector<std::uint8_t> data = {kind};
            data.insert(data.end(), in.begin(), in.end());
            InUi([&] { EXPECT_EQ(nbrtype_fuzz_one(data.data(), data.size()), 0); });
        }
}
TEST(NbrtypeDialog, FuzzEntryReplay) { OnPhone(FuzzReplay); }

}  // namespace nbrtype_test
