// The number type dialog on a running UI task (the dialogs' harness) with
// the phonebook server's task on a fresh data folder (entries written
// through its write request), the real options list, browser and
// confirmation query driven by keys, and the save dialog's stand-in, which
// records the start record and its field list and is ended by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MsaveDlg.h"
#include "SettingsChanged.h"
#include "confq_test_keys.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mbr_browser.h"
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
#include "service_recorder.h"
#include "text.h"
#include "ui_scenario.h"

namespace nbrtype_test {

using namespace dialog_test;
using pb_test_phone::Entry;
using pb_test_phone::Write;

constexpr std::uint16_t kSettingsObject = 0x41;
constexpr std::uint16_t kSoftA = 0xE003, kBack = 0xE004, kDown = 0xE008;

void Up();
void OnPhone(void (*body)()) { pb_test_phone::OnPhone(Up, body, nullptr, kSettingsObject); }
void Up() {
    mbr_set_chunk_probe(nullptr);
    pb_test_phone::UiUp(kSettingsObject);
    msave_dlg_standin_reset();
    msave_dlg_standin_take_fields(true);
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
void WaitState(std::uint8_t state, const char* what) {
    ASSERT_TRUE(SettleUntil([&] { return State() == state; }, 40)) << what << ": state " << int(State());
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

bool SaveOpen() { return msave_dlg_standin_alive() == 1; }
void WaitSave(const char* what) { ASSERT_TRUE(SettleUntil(SaveOpen, 40)) << what << ": state " << int(State()); }
MsaveStartSeen LastSave() {
    const auto all = msave_dlg_standin_field_starts();
    return all.empty() ? MsaveStartSeen{} : all.back();
}
void EndSave(std::uint32_t code, std::uint8_t field_index, std::uint8_t status, std::uint8_t memory,
             std::uint16_t location, bool no_record = false) {
    InUi([&] { ASSERT_TRUE(msave_dlg_standin_finish(code, field_index, status, true, memory, location, no_record)); });
    Settle();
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
        EXPECT_TRUE(msave_dlg_standin_field_starts().empty()) << "nothing saved";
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
// result carries the new field's index, memory and location.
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
    WaitSave("the save dialog");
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
    EndSave(0, 2, 1, PB_MEM_PHONE, s.location);
    WaitReported("saved");
    EXPECT_EQ(g_result.code, NBRTYPE_DONE);
    EXPECT_EQ(g_result.type, 3);
    EXPECT_EQ(g_result.field_index, 2);
    EXPECT_EQ(g_result.memory, PB_MEM_PHONE);
    EXPECT_EQ(g_result.location, s.location);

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
// with one new field only.
void BackInTheSaveDialog() {
    Write({{u"Ann", u"0401"}});
    Start(StartRecord(5, PB_MEM_PHONE, 1, u"0407777", 6));
    WaitList("the type list");
    EXPECT_EQ(Focused(), 3);
    Choose(4);  // fax
    WaitSave("the first save");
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
    EndSave(2, 0, 1, PB_MEM_PHONE, 1);
    WaitList("the list again");
    EXPECT_EQ(Focused(), 4) << "the previous choice";
    Choose(0);  // general: written as 10
    WaitSave("the second save");
    s = LastSave();
    ASSERT_EQ(s.fields.size(), read_fields + 1) << "the first attempt's field is not kept";
    EXPECT_EQ(s.fields.back().number_type, 10);
    EXPECT_EQ(msave_dlg_standin_field_starts().size(), 2u);
    EndSave(0, 3, 1, PB_MEM_PHONE, 1);
    WaitReported("saved");
    EXPECT_EQ(g_result.code, NBRTYPE_DONE);
    EXPECT_EQ(g_result.type, 1);
    EXPECT_EQ(g_result.field_index, 3);
    EXPECT_EQ(g_result.location, 1);

    // Operation 4: the text field types, the given field index, silent; the
    // saved note A 2468, then result 1.
    service_recorder::reset();
    auto four = StartRecord(4, PB_MEM_PHONE, 1, u"ann@example.org", 0, 8);
    four.field_index = 5;
    Start(four);
    WaitList("the text types");
    EXPECT_EQ(SeenList().title, u"ann@example.org") << "the text to save";
    Choose(0);
    WaitSave("the save");
    s = LastSave();
    EXPECT_EQ(s.mode, 5);
    EXPECT_EQ(s.notes, 0);
    EXPECT_EQ(s.field_index, 5);
    ASSERT_EQ(s.fields.size(), read_fields + 1);
    EXPECT_EQ(s.fields.back().id, 8);
    EXPECT_EQ(s.fields.back().index, 5);
    EXPECT_EQ(s.fields.back().text, u"ann@example.org");
    EndSave(0, 5, 1, PB_MEM_PHONE, 1);
    WaitState(NBRTYPE_NOTE, "the saved note");
    ASSERT_TRUE(SettleUntil([] { return !Notes().empty(); }));
    EXPECT_EQ(Notes().back(), (std::pair<const void*, int>{&NOTE_WAIT, NBRTYPE_TXT_SAVED}));
    EXPECT_FALSE(g_reported);
    InUi([] { ooc_send(g_dialog, PANELAPP_NOTIFIED, 65, 2, 2); });
    WaitReported("after the note");
    EXPECT_EQ(g_result.code, NBRTYPE_DONE);
    EXPECT_EQ(g_result.field_index, 5);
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
        int steps;   // 0 wait for the end, 1 choose item 0 first, 2 the question: key A (no), 3 key B (yes) then item 0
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
        if (c.setup == 2) msave_dlg_standin_refuse(true);
        const auto before = msave_dlg_standin_field_starts().size();
        Start(StartRecord(c.operation, c.memory, c.location));
        if (c.steps == 1) {
            WaitList("the list");
            Choose(0);
        } else if (c.steps >= 2) {
            confq_test::Shown shown;
            ASSERT_TRUE(confq_test::WaitShowing(&shown));
            EXPECT_EQ(shown.prompt_id, NBRTYPE_TXT_QUESTION);
            ASSERT_TRUE(confq_test::Answer(c.steps == 2, &shown));
            if (c.steps == 3) {
                WaitList("the list after yes");
                Choose(0);
            }
        }
        WaitReported("ended", c.setup != 1);
        EXPECT_EQ(g_result.code, c.code);
        EXPECT_EQ(msave_dlg_standin_field_starts().size(), before) << "no save dialog started";
        if (other) InUi([&] { ooc_send0(other, CFRAME_TERMINATE); });
        ASSERT_TRUE(SettleUntil([] {
            bool gone = false;
            InUi([&] { gone = !mbr_exists(); });
            return gone;
        }));
        msave_dlg_standin_refuse(false);
    }
    // The save dialog's results: nothing saved with status 1 reports the
    // start record's place; no result record, or left otherwise.
    struct SaveCase {
        std::uint32_t code;
        std::uint8_t status;
        bool no_record;
        std::uint8_t result_code, field_index;
        std::uint16_t location;
    };
    const SaveCase saves[] = {
        {1, 1, false, NBRTYPE_DONE, 7, 1}, {1, 57, false, NBRTYPE_DONE, 0, 0}, {3, 1, false, NBRTYPE_EXIT, 0, 0},
        {0, 1, true, NBRTYPE_DONE, 0, 0},
    };
    for (const SaveCase& c : saves) {
        SCOPED_TRACE(testing::Message() << "save code " << c.code << " status " << int(c.status) << " record "
                                        << !c.no_record);
        auto s = StartRecord(7, PB_MEM_PHONE, 1);
        s.field_index = 7;
        Start(s);
        WaitList("the list");
        Choose(0);
        WaitSave("the save");
        EndSave(c.code, 9, c.status, PB_MEM_PHONE, 1, c.no_record);
        WaitReported("ended");
        EXPECT_EQ(g_result.code, c.result_code);
        if (c.result_code == NBRTYPE_DONE) {
            EXPECT_EQ(g_result.field_index, c.field_index);
            EXPECT_EQ(g_result.location, c.location);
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
    BrowserGives(SimEntry(false));
    WaitSave("saved at once");
    MsaveStartSeen s = LastSave();
    EXPECT_EQ(s.memory, PB_MEM_SIM);
    EXPECT_EQ(s.location, 3);
    ASSERT_EQ(s.fields.size(), 2u);
    EXPECT_EQ(s.fields.back().id, PB_FT_NUMBER);
    EXPECT_EQ(s.fields.back().number_type, 10);
    EXPECT_EQ(s.fields.back().text, u"0409999");
    InUi([] { EXPECT_EQ(g_dialog->options_deleg, nullptr) << "no type list"; });
    EndSave(0, 2, 1, PB_MEM_PHONE, 7);
    WaitReported("saved");
    EXPECT_EQ(g_result.code, NBRTYPE_DONE);
    EXPECT_EQ(g_result.type, 1);
    EXPECT_EQ(g_result.memory, PB_MEM_PHONE) << "where the save dialog put it";
    EXPECT_EQ(g_result.location, 7);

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
    ASSERT_TRUE(confq_test::AnswerKeyA(&shown));  // no
    WaitBrowser("browsing again");
    InUi([] {
        ASSERT_NE(g_dialog->browse_params, nullptr);
        EXPECT_NE(g_dialog->browse_params->position, nullptr) << "at the entry chosen before";
    });
    BrowserGives(SimEntry(true));
    ASSERT_TRUE(confq_test::WaitShowing(&shown));
    ASSERT_TRUE(confq_test::AnswerKeyB(&shown));  // yes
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
