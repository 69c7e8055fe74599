// The speed dials on a running UI task (the dialogs' harness) with the
// phonebook server in its own task on a fresh permanent memory: entries
// written through the server's write request, the speed-dial positions read
// back from its memory 14; the settings store's stand-in (speed dialling,
// record 4), the save application's stand-in (its answer, which carries the
// location of an entry the test wrote, sent by the test), the real options
// list, notes and confirmation query; keys into the list panel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NumberChooser.h"
#include "mbr_browser.h"
#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "confq_test_keys.h"
#include "dial_common_double.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "note_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "pb_reader.h"
#include "pb_test_phone.h"
#include "memsave_drive.h"
#include "spdmem.h"
#include "spdmem_fuzz_entry.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace spdmem_test {

using namespace dialog_test;
using pb_test_phone::Entry;

constexpr std::uint16_t kSettingsObject = 0x41;
constexpr std::uint16_t kSelect = 0xE003, kBack = 0xE004, kDown = 0xE008;

// ---- The phone ----

void Up() {
    pb_test_phone::UiUp(kSettingsObject);
    pb_test_phone::Up();
}
void (*g_body)() = nullptr;
void Scenario() {
    Up();
    if (!::testing::Test::HasFatalFailure()) g_body();
}
// The phone with the phonebook server's task, the settings store at its
// object and the notes service.
void OnPhone(void (*body)()) {
    g_body = body;
    PhoneExtras x;
    pb_test_phone::AddTo(x);
    x.routes.push_back({kSettingsObject, ui_scenario::kUi});
    x.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    UsePhoneExtras(x);
    Run(Scenario, pb_test_phone::PndTask, 120000);
}

struct Got {
    bool reported = false;
    std::uint32_t result = 0xFF;
    int count = 0;
};
Got g_got;
SpdStart g_start;

void Start(std::uint8_t mode, std::uint16_t location = 0, std::uint8_t memory = 0, std::uint8_t index = 0) {
    g_got = Got{};
    OnResult([](const Result& r) {
        if (r.event != SPDMEM_RESULT) return;
        g_got.reported = true;
        g_got.result = static_cast<std::uint32_t>(r.a1);
        ++g_got.count;
    });
    InUi([&] {
        void* a = spdmemApplication_create(0, Caller());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(spdmemApplication_create(0, Caller()), a) << "the running instance";
        g_start = SpdStart{mode, memory, 0, index, location};
        ooc_send(a, SPDMEM_START, ooc_ptr(&g_start), 0, 0);
    });
}
spdmemApplication* App() { return spdmem_instance(); }
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = App() ? App()->g.state : 0xFF; });
    return s;
}
bool Gone() {
    bool gone = false;
    InUi([&] { gone = App() == nullptr; });
    return gone;
}
// The application's panel open (not opening).
bool PanelUp() {
    bool open = false;
    InUi([&] { open = App() && App()->g.panel_state != SM_PANEL_NONE && App()->g.panel_state != SM_PANEL_OPENING; });
    return open;
}
void WaitState(std::uint8_t state, const char* what) {
    ASSERT_TRUE(SettleUntil([&] { return State() == state; }, 40)) << what << ": state " << +State();
}
bool ListShown() {
    bool shown = false;
    InUi([&] {
        shown = App() && App()->g.state == SPDMEM_S_LIST && App()->g.panel_state != SM_PANEL_NONE &&
                App()->g.panel_state != SM_PANEL_OPENING;
    });
    return shown;
}
void WaitList(const char* what) { ASSERT_TRUE(SettleUntil(ListShown, 40)) << what << ": state " << +State(); }
void Finished(std::uint32_t result, const char* what) {
    ASSERT_TRUE(SettleUntil([] { return g_got.reported && Gone(); }, 40)) << what << ": state " << +State();
    EXPECT_EQ(g_got.result, result) << what;
    EXPECT_EQ(g_got.count, 1) << what << ": reported once";
}
std::u16string Str(const ucs2_char* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u""; }
// A text id formatted with a key number (and an empty string), in the UI task.
std::u16string Formatted(std::uint16_t id, unsigned key) {
    std::u16string s;
    InUi([&] { s = Str(text_format(TEXT_ID(id), static_cast<std::uint32_t>(key), "")); });
    return s;
}
std::u16string Text(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = Str(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}
// The note the application shows: its text.
std::u16string NoteShown() {
    std::u16string s;
    InUi([&] {
        if (App()) s = Str(text_get(reinterpret_cast<const ucs2_char*>(App()->note_attr[2]), text_current_language));
    });
    return s;
}
void EndNote(std::uint8_t state, const std::u16string& text, const char* what) {
    ASSERT_TRUE(SettleUntil([&] { return State() == state && NoteApp_state() == 2; }, 40))
        << what << ": state " << +State();
    EXPECT_EQ(NoteShown(), text) << what;
    ASSERT_TRUE(SettleUntil([&] { return State() != state; }, 40)) << what << ": the note ends";
}

// The test's own read of the phonebook, its answer as the speed dials
// read it.
SpdReadReply ReadBack(std::uint8_t memory, std::uint16_t location, std::uint8_t index = 0) {
    static SpdReadReply s_read;
    s_read = SpdReadReply{};
    pb_reader::Ask(memory, location, [index](const std::uint8_t* p) { spdmem_read_reply(p, index, &s_read); });
    EXPECT_TRUE(SettleUntil(pb_reader::Answered, 40)) << "no read answer";
    return s_read;
}
// The number index of the entry's first number.
std::uint8_t FirstNumberIndex(std::uint16_t location) {
    for (std::uint8_t i = 0; i < 16; ++i)
        if (ReadBack(PB_MEM_PHONE, location, i).has_number) return i;
    ADD_FAILURE() << "no number at " << location;
    return 0;
}

// ---- The list ----

// Mode 2 on an empty memory 14: eight lines, keys 2 to 9, each with text
// 2809 formatted with its key and the free text; the first key
// highlighted; back reports 0.
void EightLines() {
    Start(SPDMEM_MODE_LIST);
    WaitList("the list");
    InUi([] {
        ASSERT_NE(App()->positions, nullptr);
        EXPECT_EQ(App()->highlight, 0);
    });
    for (unsigned i = 0; i < SPDMEM_POSITIONS; ++i) {
        std::u16string label, line;
        InUi([&] {
            label = Str(App()->positions[i].label);
            line = Str(App()->positions[i].line_text);
        });
        EXPECT_EQ(label, Formatted(SPDMEM_TXT_LINE, i + 2)) << "key " << i + 2;
        EXPECT_EQ(line, Text(SPDMEM_TXT_FREE)) << "key " << i + 2;
    }
    Key(kBack);
    Finished(SPDMEM_BACK, "back");
}
TEST(SpdmemTest, TheListHasEightLinesOneForEachKey) { OnPhone(EightLines); }

// Mode 1 for an entry's number: the list opens on the first free key (2);
// '1', '0', '*' and '#' do nothing; '5' selects key 5 and writes it at
// once: note 2802 with 5, the setting is on, result 1; memory 14 holds the
// reference at location 5. Then the list in mode 2 shows the entry's name
// on key 5, and mode 1 for the same number warns with 2800 and 5.
void AssignByDigit() {
    pb_test_phone::Write({{u"Anna", u"0401234"}});
    if (::testing::Test::HasFatalFailure()) return;
    const std::uint8_t index = FirstNumberIndex(1);
    settings_store_standin_item_set(4, {1});
    Start(SPDMEM_MODE_ASSIGN, 1, PB_MEM_PHONE, index);
    WaitList("the list");
    InUi([] { EXPECT_EQ(App()->highlight, 0) << "the first free position"; });
    for (std::uint16_t c : {u'1', u'0', u'*', u'#'}) {
        Key(c);
        Settle();
        EXPECT_TRUE(ListShown()) << "key " << char(c) << " does nothing";
        InUi([] { EXPECT_EQ(App()->selected, 0); });
    }
    Key(u'5');
    EndNote(SPDMEM_S_ASSIGNED_NOTE, Formatted(SPDMEM_TXT_ASSIGNED, 5), "assigned");
    Finished(SPDMEM_DONE, "assigned in mode 1");
    const SpdReadReply r = ReadBack(PB_MEM_SPEED_DIAL, 5);
    ASSERT_TRUE(r.record) << "status " << +r.status;
    EXPECT_EQ(r.ref.memory, PB_MEM_PHONE);
    EXPECT_EQ(r.ref.location, 1);
    EXPECT_EQ(r.ref.number_index, index);
    EXPECT_EQ(r.ref.field_type, PB_FT_NUMBER);

    Start(SPDMEM_MODE_LIST);
    WaitList("the list again");
    InUi([] {
        EXPECT_EQ(Str(App()->positions[3].line_text), u"Anna");
        EXPECT_EQ(App()->positions[3].ref_location, 1);
        EXPECT_EQ(Str(App()->positions[2].line_text), Str(text_get(TEXT_ID(SPDMEM_TXT_FREE), text_current_language)));
    });
    // Any character in mode 2 ends the list with result 3.
    Key(u'3');
    Finished(SPDMEM_ABANDONED, "a character in mode 2");

    Start(SPDMEM_MODE_ASSIGN, 1, PB_MEM_PHONE, index);
    EndNote(SPDMEM_S_ALREADY_NOTE, Formatted(SPDMEM_TXT_ALREADY, 5), "already assigned");
    WaitList("the list after the warning");
    InUi([] { EXPECT_EQ(App()->highlight, 0); });
    Key(kBack);
    Finished(SPDMEM_BACK, "back");
}
TEST(SpdmemTest, ModeOneAssignsTheKeyTypedOthersDoNothing) { OnPhone(AssignByDigit); }

// Replacing and deleting. Mode 1 for Bo on key 3, which holds Anna: the
// question names Anna; no returns to the list on key 3, yes writes Bo's
// reference. Then the list (mode 2): options on key 3, delete, yes: the
// position erased, note 2803 with 3, the list again with key 3 free; a
// second start while the list is shown changes nothing.
void ReplaceAndDelete() {
    pb_test_phone::Write({{u"Anna", u"0401234"}, {u"Bo", u"0405678"}});
    if (::testing::Test::HasFatalFailure()) return;
    const std::uint8_t anna = FirstNumberIndex(1), bo = FirstNumberIndex(2);
    settings_store_standin_item_set(4, {1});
    Start(SPDMEM_MODE_ASSIGN, 1, PB_MEM_PHONE, anna);
    WaitList("the list");
    Key(u'3');
    EndNote(SPDMEM_S_ASSIGNED_NOTE, Formatted(SPDMEM_TXT_ASSIGNED, 3), "Anna on 3");
    Finished(SPDMEM_DONE, "Anna on 3");

    confq_test::Mark();
    Start(SPDMEM_MODE_ASSIGN, 2, PB_MEM_PHONE, bo);
    WaitList("the list");
    Key(u'3');
    confq_test::Shown q;
    ASSERT_TRUE(confq_test::WaitShowing(&q)) << "the replace question: state " << +State();
    EXPECT_EQ(q.prompt, confq_test::Text(SPDMEM_TXT_REPLACE_Q));
    EXPECT_TRUE(confq_test::AnswerResult(2));
    WaitList("back to the list");
    InUi([] { EXPECT_EQ(App()->selected, 1) << "key 3 kept"; });
    EXPECT_EQ(ReadBack(PB_MEM_SPEED_DIAL, 3).ref.location, 1) << "not replaced";
    Key(u'3');
    ASSERT_TRUE(confq_test::WaitShowing(&q)) << "asked again";
    EXPECT_TRUE(confq_test::AnswerResult(1));
    EndNote(SPDMEM_S_ASSIGNED_NOTE, Formatted(SPDMEM_TXT_ASSIGNED, 3), "Bo on 3");
    Finished(SPDMEM_DONE, "replaced");
    SpdReadReply r = ReadBack(PB_MEM_SPEED_DIAL, 3);
    EXPECT_EQ(r.ref.location, 2);
    EXPECT_EQ(r.ref.number_index, bo);

    Start(SPDMEM_MODE_LIST);
    WaitList("the list");
    InUi([] { g_start = SpdStart{SPDMEM_MODE_KEY, 0, 0, 0, 4}; ooc_send(App(), SPDMEM_START, ooc_ptr(&g_start), 0, 0); });
    EXPECT_TRUE(ListShown()) << "a second start changes nothing";
    InUi([] { EXPECT_EQ(App()->mode, SPDMEM_MODE_LIST); });
    Key(kDown);
    InUi([] {
        EXPECT_EQ(App()->highlight, 1);
        EXPECT_EQ(Str(App()->positions[1].line_text), u"Bo");
        EXPECT_EQ(App()->softkey_text, SPDMEM_TXT_SOFT_OPTIONS);
    });
    Key(kSelect);
    ASSERT_TRUE(SettleUntil([] { return State() == SPDMEM_S_OPTIONS; }, 40)) << "the options: " << +State();
    Settle();
    Key(kDown);
    Key(kDown);
    Key(kSelect);
    ASSERT_TRUE(confq_test::WaitShowing(&q)) << "the delete question: state " << +State();
    EXPECT_EQ(q.prompt, Formatted(SPDMEM_TXT_DELETE_Q, 3));
    EXPECT_TRUE(confq_test::AnswerResult(1));
    EndNote(SPDMEM_S_DELETED_NOTE, Formatted(SPDMEM_TXT_DELETED, 3), "deleted");
    WaitList("the list after the delete");
    InUi([] {
        EXPECT_EQ(App()->positions[1].ref_location, 0);
        EXPECT_EQ(Str(App()->positions[1].line_text), Str(text_get(TEXT_ID(SPDMEM_TXT_FREE), text_current_language)));
        EXPECT_EQ(App()->selected, 1);
    });
    EXPECT_FALSE(ReadBack(PB_MEM_SPEED_DIAL, 3).record) << "erased";
    Key(kBack);
    Finished(SPDMEM_BACK, "back");
}
TEST(SpdmemTest, ReplaceAsksAndDeleteErases) { OnPhone(ReplaceAndDelete); }

// A call from the list (mode 2): the select key on a named position reads
// its entry and dials its number (kind 5, the name, the number's type);
// an accepted call ends the list with result 1, a refused one returns to
// the list on the same key.
void CallFromTheList() {
    pb_test_phone::Write({{u"Anna", u"0401234"}});
    if (::testing::Test::HasFatalFailure()) return;
    const std::uint8_t index = FirstNumberIndex(1);
    settings_store_standin_item_set(4, {1});
    Start(SPDMEM_MODE_ASSIGN, 1, PB_MEM_PHONE, index);
    WaitList("the list");
    Key(u'4');
    EndNote(SPDMEM_S_ASSIGNED_NOTE, Formatted(SPDMEM_TXT_ASSIGNED, 4), "Anna on 4");
    Finished(SPDMEM_DONE, "Anna on 4");
    bool made = false;
    InUi([&] {
        dial_double::Reset();
        made = dial_double::Create();
    });
    ASSERT_TRUE(made) << "the dialler's double registered";
    struct Case {
        OocWord answer;
        bool ended;
    };
    for (const Case c : {Case{DIAL_DONE_FAILED, false}, Case{DIAL_DONE_SET_UP, true}}) {
        SCOPED_TRACE(+c.answer);
        InUi([&] {
            dial_double::Reset();
            dial_double::AnswerWith(c.answer);
        });
        if (!App()) {
            Start(SPDMEM_MODE_LIST);
            WaitList("the list");
            Key(kDown);
            Key(kDown);
        }
        InUi([] { EXPECT_EQ(App()->highlight, 2); });
        Key(0xE009);
        if (c.ended) {
            Finished(SPDMEM_DONE, "called");
        } else {
            WaitList("back to the list");
            InUi([] { EXPECT_EQ(App()->selected, 2) << "key 4 kept"; });
        }
        const auto dials = dial_double::Requests();
        ASSERT_EQ(dials.size(), 1u);
        EXPECT_EQ(dials[0].number, u"0401234");
        EXPECT_EQ(dials[0].name, u"Anna");
        EXPECT_EQ(dials[0].call_kind, DIAL_CALL_KIND_VOICE);
    }
    InUi([] { dial_double::Delete(); });
}
TEST(SpdmemTest, ACallFromTheListDialsThePositionsNumber) { OnPhone(CallFromTheList); }

// The test's erase of one location (its answer's status taken by the
// reader as a read answer).
void EraseLocation(std::uint8_t memory, std::uint16_t location) {
    pb_reader::Send(
        [&] {
            kmf_msg_node* n = kmf_msg_node_new(PB_ERASE_REQ);
            kmf_sb_node* sb = kmf_sb_new(PB_SB_RECORD_REF);
            std::memcpy(kmf_sb_bytes(sb) + PB_REF_LOCATION, &location, 2);
            kmf_sb_bytes(sb)[PB_REF_MEMORY] = memory;
            kmf_sb_append(n, sb);
            return n;
        },
        nullptr);
    EXPECT_TRUE(SettleUntil(pb_reader::Answered, 40)) << "no erase answer";
}

// The options' view shows the position's number under the key's title;
// back returns to the options. A delete the phonebook refuses (the
// location erased meanwhile by another client) reports the refusal's
// status to the owner.
void ViewAndRefusedDelete() {
    pb_test_phone::Write({{u"Anna", u"0401234"}});
    if (::testing::Test::HasFatalFailure()) return;
    const std::uint8_t index = FirstNumberIndex(1);
    settings_store_standin_item_set(4, {1});
    Start(SPDMEM_MODE_ASSIGN, 1, PB_MEM_PHONE, index);
    WaitList("the list");
    Key(u'2');
    EndNote(SPDMEM_S_ASSIGNED_NOTE, Formatted(SPDMEM_TXT_ASSIGNED, 2), "Anna on 2");
    Finished(SPDMEM_DONE, "Anna on 2");

    Start(SPDMEM_MODE_LIST);
    WaitList("the list");
    Key(kSelect);
    ASSERT_TRUE(SettleUntil([] { return State() == SPDMEM_S_OPTIONS; }, 40)) << "the options: " << +State();
    Settle();
    Key(kSelect);
    ASSERT_TRUE(SettleUntil([] {
        bool open = false;
        InUi([&] { open = App() && App()->g.state == SPDMEM_S_VIEW && App()->g.panel_state != SM_PANEL_OPENING &&
                          App()->g.panel_state != SM_PANEL_NONE; });
        return open;
    }, 40)) << "the number view: state " << +State();
    InUi([] {
        EXPECT_EQ(Str(App()->number), u"0401234");
        EXPECT_EQ(Str(App()->title_text), Str(text_format(TEXT_ID(SPDMEM_TXT_ENTRY_TITLE), 2u, "")));
    });
    Key(kBack);
    ASSERT_TRUE(SettleUntil([] { return State() == SPDMEM_S_OPTIONS; }, 40)) << "the options again: " << +State();
    Settle();
    Key(kDown);
    Key(kDown);
    Key(kSelect);
    confq_test::Shown q;
    ASSERT_TRUE(confq_test::WaitShowing(&q)) << "the delete question: state " << +State();
    EraseLocation(PB_MEM_SPEED_DIAL, 2);
    EXPECT_TRUE(confq_test::AnswerResult(1));
    ASSERT_TRUE(SettleUntil([] { return g_got.reported && Gone(); }, 40)) << "state " << +State();
    EXPECT_EQ(g_got.result, PB_STATUS_LOCATION_FREE) << "the phonebook's status";
}
TEST(SpdmemTest, TheViewAndARefusedDelete) { OnPhone(ViewAndRefusedDelete); }

// The launcher (0xAC): the menu's activation of 0x003A with byte 4 = 1
// starts the list in mode 2 (0xFFFF too); byte 4 other than 1 does
// nothing, nor does anything before its start; a second launch while the
// list runs keeps it; the list's end makes it idle again.
void Launcher() {
    auto menu = [](std::uint16_t code, std::uint8_t selected) {
        InUi([&] {
            std::uint8_t* m = CM_KMFMes_Alloc(6);
            const std::uint8_t b[6] = {0, 0, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code),
                                       selected, 0};
            std::memcpy(m, b, sizeof b);
            ooc_send(sdmemApplication_instance(), CL_MESSAGE_IN, 0, ooc_ptr(m), CFrameKey(CFRAME_RES_MENU, 0));
        });
    };
    InUi([] {
        sdmemApplication_forget();
        sdmemApplication_create(SDMEM_OBJECT);
    });
    menu(SDMEM_MENU_CODE, 1);
    EXPECT_TRUE(Gone()) << "not started yet";
    InUi([] { ooc_send0(sdmemApplication_instance(), CL_START); });
    menu(SDMEM_MENU_CODE, 2);
    EXPECT_TRUE(Gone()) << "byte 4 not 1";
    menu(0x003B, 1);
    EXPECT_TRUE(Gone()) << "another code";
    menu(SDMEM_MENU_CODE, 1);
    WaitList("launched");
    InUi([] {
        EXPECT_EQ(sdmemApplication_instance()->app_state, 2);
        EXPECT_EQ(App()->mode, SPDMEM_MODE_LIST);
        EXPECT_EQ(App()->g.owner, sdmemApplication_instance());
    });
    menu(0xFFFF, 1);
    EXPECT_TRUE(ListShown());
    InUi([] { EXPECT_EQ(sdmemApplication_instance()->app_state, 2); });
    Key(kBack);
    ASSERT_TRUE(SettleUntil(Gone, 40));
    InUi([] {
        EXPECT_EQ(sdmemApplication_instance()->app_state, 1);
        EXPECT_EQ(sdmemApplication_instance()->start_record, nullptr);
    });
    menu(0xFFFF, 1);
    WaitList("launched again");
    Key(kBack);
    ASSERT_TRUE(SettleUntil(Gone, 40));
    InUi([] { sdmemApplication_forget(); });
}
TEST(SpdmemTest, TheLauncherStartsTheList) { OnPhone(Launcher); }

// ---- Mode 4 ----

// The number entry's number confirmed (its notification 188 with the text).
void Typed(const char16_t* text) {
    InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, SPDMEM_NTF_NUMBER, 0, ooc_ptr(text)); });
}
// Mode 4 with key 5: the entry's title is 2125 with 5; the typed number
// goes to MemSaveApplication (a new entry in the memory in use, kind 11:
// the name asked without notes, number type 10, field index 128), whose
// save dialog saves it with the empty name accepted; the saved entry is
// read and location 5 of memory 14 written; note 2802 with 5; speed
// dialling off: the question once, yes writes the setting, note 2337;
// result 1.
void ModeFourKeyFive() {
    settings_store_standin_item_set(4, {0});
    confq_test::Mark();
    Start(SPDMEM_MODE_KEY, 5);
    WaitState(SPDMEM_S_ENTRY, "the number entry");
    std::u16string title;
    InUi([&] { title = Str(App()->title_text); });
    EXPECT_EQ(title, Formatted(SPDMEM_TXT_ENTRY_TITLE, 5));
    ASSERT_TRUE(SettleUntil(PanelUp, 40));
    Typed(u"0409999");
    WaitState(SPDMEM_S_SAVE, "the save");
    const memsave_drive::Served s = memsave_drive::Serving();
    ASSERT_TRUE(s.running) << "the save application serves the request";
    InUi([&] { EXPECT_EQ(s.requester, App()); });
    EXPECT_EQ(s.mode, MSAVE_MODE_NAME);
    EXPECT_EQ((std::vector<int>{s.header, s.memory, s.location, s.field_index, s.notes}),
              (std::vector<int>{255, PB_MEM_DEFAULT, 0xFFFF, 128, 0}));
    EXPECT_EQ(s.fields, (std::vector<std::pair<std::uint8_t, std::u16string>>{{PB_FT_NUMBER, u"0409999"}}));
    EXPECT_EQ(s.number_types, std::vector<std::uint8_t>{10});
    ASSERT_TRUE(memsave_drive::Type(u"")) << "the name asked";
    EndNote(SPDMEM_S_ASSIGNED_NOTE, Formatted(SPDMEM_TXT_ASSIGNED, 5), "assigned");
    EXPECT_TRUE(memsave_drive::Idle()) << "the save dialog ended";
    const std::uint8_t index = FirstNumberIndex(1);
    confq_test::Shown q;
    ASSERT_TRUE(confq_test::WaitShowing(&q)) << "the speed-dialling question";
    EXPECT_EQ(q.prompt, confq_test::Text(SPDMEM_TXT_ACTIVATE_Q));
    EXPECT_TRUE(confq_test::AnswerResult(1));
    EndNote(SPDMEM_S_ON_NOTE, Text(SPDMEM_TXT_ON), "switched on");
    Finished(SPDMEM_DONE, "mode 4");
    // The write's five bytes: the value 1 first.
    const std::vector<std::uint8_t> setting = settings_store_standin_item(4);
    ASSERT_FALSE(setting.empty());
    EXPECT_EQ(setting[0], 1);
    EXPECT_EQ(confq_test::Asked(), 1) << "asked once";
    const SpdReadReply r = ReadBack(PB_MEM_SPEED_DIAL, 5);
    ASSERT_TRUE(r.record);
    EXPECT_EQ(r.ref.memory, PB_MEM_PHONE);
    EXPECT_EQ(r.ref.location, 1);
    EXPECT_EQ(r.ref.number_index, index);
}
TEST(SpdmemTest, ModeFourSavesTheTypedNumberAndWritesTheKey) { OnPhone(ModeFourKeyFive); }

// Mode 4 with key 6, the save dialog's name query left: with Back the
// number entry comes again (the save left with Back, status 1); with the
// exit the speed dials fail (the save left otherwise). Nothing is saved
// and position 6 stays free.
void ModeFourSaveLeft() {
    Start(SPDMEM_MODE_KEY, 6);
    WaitState(SPDMEM_S_ENTRY, "the number entry");
    ASSERT_TRUE(SettleUntil(PanelUp, 40));
    Typed(u"0406");
    WaitState(SPDMEM_S_SAVE, "the save");
    ASSERT_TRUE(memsave_drive::Leave(1)) << "the name asked";
    ASSERT_TRUE(memsave_drive::WaitIdle());
    WaitState(SPDMEM_S_ENTRY, "the number entry again");
    EXPECT_FALSE(g_got.reported);
    ASSERT_TRUE(SettleUntil(PanelUp, 40));
    Typed(u"0406");
    WaitState(SPDMEM_S_SAVE, "the save again");
    ASSERT_TRUE(memsave_drive::Leave(2)) << "the name asked";
    ASSERT_TRUE(memsave_drive::WaitIdle());
    Finished(SPDMEM_FAILED, "the save left by the exit");
    EXPECT_FALSE(ReadBack(PB_MEM_SPEED_DIAL, 6).record) << "nothing written";
    EXPECT_FALSE(ReadBack(PB_MEM_PHONE, 1).record) << "nothing saved";
}
TEST(SpdmemTest, ModeFourSaveLeftReturnsToTheEntryOrFails) { OnPhone(ModeFourSaveLeft); }

// The number entry's own keys (mode 4, key 7): characters up to the 48 the
// save application keeps (the 49th is not taken), the search withdrawn
// once there is one and offered again when the last is taken back; the
// left soft key hands the number to the save (left with Back: the entry
// again, empty); taking back on an empty entry goes back (result 0).
std::u16string Input() {
    std::u16string t;
    InUi([&] {
        if (App()) t = reinterpret_cast<const char16_t*>(App()->input);
    });
    return t;
}
void EntryKeys() {
    Start(SPDMEM_MODE_KEY, 7);
    WaitState(SPDMEM_S_ENTRY, "the number entry");
    ASSERT_TRUE(SettleUntil(PanelUp, 40));
    const auto key = [](std::uint16_t code, char16_t c = 0) {
        InUi([code, c] {
            ooc_send(App(), PANELAPP_NOTIFIED, code, 0, static_cast<OocWord>(c));
        });
    };
    std::u16string typed;
    for (unsigned i = 0; i < 49; ++i) {
        const char16_t c = static_cast<char16_t>(u'0' + i % 10);
        key(SPDMEM_NTF_CHARACTER, c);
        if (i < 48) typed += c;
    }
    EXPECT_EQ(Input(), typed) << "48 characters, the 49th not taken";
    InUi([] { EXPECT_EQ(App()->search_enabled, 0); });
    for (unsigned i = 0; i < 48; ++i) key(SPDMEM_NTF_ENTRY_DELETE);
    EXPECT_EQ(Input(), u"");
    InUi([] { EXPECT_EQ(App()->search_enabled, 1); });
    EXPECT_EQ(State(), SPDMEM_S_ENTRY);
    for (char16_t c : std::u16string(u"0406")) key(SPDMEM_NTF_CHARACTER, c);
    key(SPDMEM_NTF_ENTRY_OK);
    WaitState(SPDMEM_S_SAVE, "the save");
    ASSERT_TRUE(memsave_drive::Leave(1)) << "the name asked";
    ASSERT_TRUE(memsave_drive::WaitIdle());
    WaitState(SPDMEM_S_ENTRY, "the number entry again");
    EXPECT_EQ(Input(), u"") << "the entry starts anew";
    key(SPDMEM_NTF_ENTRY_DELETE);
    Finished(SPDMEM_BACK, "back from the empty entry");
}
TEST(SpdmemTest, NumberEntryKeys) { OnPhone(EntryKeys); }

// The search from the number entry (mode 4, key 2): the memory in use
// asked, the browser lists the phonebook, an entry picked; the number
// choice (mode 99 for the entry) answers its second number's index; the
// entry is read and key 2 written with it: note 2802 with 2, result 1.
// Before that, a number choice without a number gives note 541 and the
// browser again.
void SearchAndChoose() {
    pb_test_phone::Write({{u"Anna", u"0401234"}});
    if (::testing::Test::HasFatalFailure()) return;
    const std::uint8_t index = FirstNumberIndex(1);
    settings_store_standin_item_set(4, {1});
    adm_standin_reset();
    auto browser = [] {
        mbrApplication* b = nullptr;
        InUi([&] { b = App() && mbr_exists() ? static_cast<mbrApplication*>(App()->browser) : nullptr; });
        return b;
    };
    auto browser_idle = [&] {
        bool idle = false;
        InUi([&] {
            auto* b = App() && mbr_exists() ? static_cast<mbrApplication*>(App()->browser) : nullptr;
            idle = b && b->g.state == MBR_S_IDLE && !b->busy && b->panel_ready;
        });
        return idle;
    };
    // First a choice without a number: 541, then the browser again.
    adm_standin_queue_entry(AdmEntryScripted{2, 1, PB_MEM_PHONE, 0, 0});
    adm_standin_queue_entry(AdmEntryScripted{2, 1, PB_MEM_PHONE, PB_FT_NUMBER, index});
    Start(SPDMEM_MODE_KEY, 2);
    WaitState(SPDMEM_S_ENTRY, "the number entry");
    ASSERT_TRUE(SettleUntil(PanelUp, 40));
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, SPDMEM_NTF_SEARCH, 0, 0); });
    ASSERT_TRUE(SettleUntil(browser_idle, 40)) << "the browser: state " << +State();
    InUi([&] { ooc_send(browser(), PANELAPP_NOTIFIED, MBR_NTF_SELECT, 0, 0); });
    EndNote(SPDMEM_S_CHOICE_NOTE, Text(SPDMEM_TXT_NO_NUMBER), "no number chosen");
    ASSERT_TRUE(SettleUntil(browser_idle, 40)) << "the browser again: state " << +State();
    InUi([&] { ooc_send(browser(), PANELAPP_NOTIFIED, MBR_NTF_SELECT, 0, 0); });
    EndNote(SPDMEM_S_ASSIGNED_NOTE, Formatted(SPDMEM_TXT_ASSIGNED, 2), "assigned");
    Finished(SPDMEM_DONE, "searched and chosen");
    const std::vector<AdmStart> starts = adm_standin_entry_starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].mode, 99);
    EXPECT_EQ(starts[1].location, 1);
    EXPECT_EQ(starts[1].memory, PB_MEM_PHONE);
    const SpdReadReply r = ReadBack(PB_MEM_SPEED_DIAL, 2);
    ASSERT_TRUE(r.record);
    EXPECT_EQ(r.ref.location, 1);
    EXPECT_EQ(r.ref.number_index, index);
}
TEST(SpdmemTest, TheSearchPicksAnEntryAndItsNumber) { OnPhone(SearchAndChoose); }

// A setting write the store refuses (0x7A05 with a non-zero status) is told
// with note C 928, not 2337.
void RefusedSettingWrite() {
    pb_test_phone::Write({{u"Bo", u"0401111"}});
    if (::testing::Test::HasFatalFailure()) return;
    const std::uint8_t index = FirstNumberIndex(1);
    settings_store_standin_item_set(4, {0}, 3);
    Start(SPDMEM_MODE_ASSIGN, 1, PB_MEM_PHONE, index);
    WaitList("the list");
    Key(u'4');
    EndNote(SPDMEM_S_ASSIGNED_NOTE, Formatted(SPDMEM_TXT_ASSIGNED, 4), "assigned");
    ASSERT_TRUE(confq_test::WaitShowing()) << "the speed-dialling question";
    EXPECT_TRUE(confq_test::AnswerResult(1));
    EndNote(SPDMEM_S_ON_NOTE, Text(SPDMEM_TXT_FAILED), "refused");
    Finished(SPDMEM_DONE, "the position written all the same");
}
TEST(SpdmemTest, ARefusedSettingWriteShowsTheFailureNote) { OnPhone(RefusedSettingWrite); }

// Starts no starter sends: a mode-4 key outside 2 to 9 (one step outside
// each end) and modes other than 1, 2 and 4 end at once with result 3,
// before anything is read or written; key 2 and key 9 open the entry.
void RefusedStarts() {
    struct Case {
        std::uint8_t mode;
        std::uint16_t location;
        bool refused;
    };
    for (const Case c : {Case{4, 1, true}, Case{4, 10, true}, Case{4, 0, true}, Case{0, 0, true}, Case{3, 5, true},
                         Case{5, 5, true}, Case{4, 2, false}, Case{4, 9, false}}) {
        SCOPED_TRACE(testing::Message() << "mode " << +c.mode << " key " << c.location);
        Start(c.mode, c.location);
        if (c.refused) {
            EXPECT_TRUE(g_got.reported) << "at once";
            Finished(SPDMEM_ABANDONED, "refused");
            EXPECT_TRUE(memsave_drive::Idle()) << "nothing saved";
            continue;
        }
        WaitState(SPDMEM_S_ENTRY, "the entry");
        InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, SPDMEM_NTF_ENTRY_BACK, 0, 0); });
        Finished(SPDMEM_BACK, "back from the entry");
    }
    // Memory 14 untouched.
    for (std::uint16_t l = 2; l <= 9; ++l) EXPECT_FALSE(ReadBack(PB_MEM_SPEED_DIAL, l).record) << l;
}
TEST(SpdmemTest, StartsOutsideTheModesAndKeysEndAtOnce) { OnPhone(RefusedStarts); }

// A read that the phonebook answers with status 39 or 33 during an
// assignment (the saved entry's read): the note of the loading (2491 or
// 2231), then result 2. The statuses come from a scripted reply.
void ReadStatusDuringAssignment() {
    struct Case {
        std::uint8_t status;
        std::uint16_t text;
    };
    for (const Case c : {Case{39, SPDMEM_TXT_NO_ENTRIES}, Case{33, SPDMEM_TXT_BUSY}}) {
        SCOPED_TRACE(+c.status);
        InUi([] { memsave_drive::Tap(); });
        Start(SPDMEM_MODE_KEY, 6);
        WaitState(SPDMEM_S_ENTRY, "the number entry");
        Typed(u"0402");
        WaitState(SPDMEM_S_SAVE, "the save");
        // The saved entry's read is answered by the script in place of the
        // server (its real answer, to a location nothing holds, is dropped
        // once the application has left the read).
        InUi([&] {
            memsave_drive::Untap();
            ASSERT_EQ(memsave_drive::Requests().size(), 1u);
            MemSaveAnswer a{};
            a.location = 77;
            a.memory = PB_MEM_PHONE;
            a.status = 1;
            a.field_index = 1;
            memsave_drive::Answer(App(), MEMSAVE_SAVED, a);
            ASSERT_NE(App(), nullptr);
            ASSERT_EQ(App()->g.state, SPDMEM_S_READ);
            kmf_msg_node* n = kmf_msg_node_new(PB_READ_RESP);
            kmf_sb_node* s = kmf_sb_new(PB_SB_STATUS);
            kmf_sb_bytes(s)[PB_SB_VALUE] = c.status;
            kmf_sb_append(n, s);
            std::uint8_t* m = nullptr;
            ASSERT_TRUE(kmf_msg_build(n, &m));
            kmf_msg_node_free(n);
            ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), CFrameKey(CFRAME_RES_PHONEBOOK, PB_READ_RESP));
        });
        EndNote(SPDMEM_S_READ_NOTE, Text(c.text), "the status note");
        Finished(SPDMEM_FAILED, "after the note");
        EXPECT_FALSE(ReadBack(PB_MEM_SPEED_DIAL, 6).record) << "nothing written";
    }
}
TEST(SpdmemTest, AReadStatusDuringAnAssignmentShowsTheNoteAndFails) { OnPhone(ReadStatusDuringAssignment); }

// ---- The emergency-call text function ----

std::uint8_t* Message(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(m, bytes.data(), bytes.size());
    return m;
}
// Byte 2 zero: nothing; byte 3 characters from byte 4 (big-endian), a zero
// ending them early, never more than the message holds (one step inside
// and one outside its length).
void EmergencyText() {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int result;
        std::u16string text;
        unsigned units;  // the text's size in characters before its terminator
    };
    const std::vector<Case> cases = {
        {"byte 2 zero", {0, 0, 0, 2, 0, '1', 0, '2'}, 0, u"", 0},
        {"two characters", {0, 0, 1, 2, 0, '1', 0, '2'}, 1, u"12", 2},
        {"claims three, holds two", {0, 0, 1, 3, 0, '1', 0, '2'}, 1, u"12", 3},
        {"claims two, holds one and a half", {0, 0, 1, 2, 0, '1', 0}, 1, u"1", 2},
        {"claims 255, holds none", {0, 0, 1, 255}, 1, u"", 255},
        {"a zero ends it", {0, 0, 1, 3, 0, '1', 0, 0, 0, '3'}, 1, u"1", 3},
        {"host order", {0, 0, 1, 1, 0x04, 0x10}, 1, u"\u0410", 1},
        {"shorter than its header", {0, 0, 1}, 0, u"", 0},
    };
    InUi([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::uint8_t* m = Message(c.bytes);
            ucs2_char* text = nullptr;
            EXPECT_EQ(spdmem_emergency_text(&text, m), c.result);
            if (c.result) {
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(Str(text), c.text);
                for (unsigned i = static_cast<unsigned>(c.text.size()); i <= c.units; ++i) EXPECT_EQ(text[i], 0) << i;
                os_block_dealloc(text);
            } else {
                EXPECT_EQ(text, nullptr);
            }
            CM_KMFMes_Free(m);
        }
    });
}
TEST(SpdmemTest, TheEmergencyTextTakesOnlyWhatTheMessageHolds) { OnPhone(EmergencyText); }

// The fuzz target's entry on a few inputs: a reply with a record holding a
// name, a number and a reference, cut at every length.
void FuzzReplay() {
    InUi([] {
        kmf_msg_node* n = kmf_msg_node_new(PB_READ_RESP);
        kmf_sb_node* seq = kmf_sb_seq_new();
        kmf_sb_node* name = kmf_sb_new(PB_FT_NAME);
        kmf_sb_bytes(name)[5] = 4;
        kmf_sb_bytes(name)[6] = 'A';
        kmf_sb_bytes(name)[8] = 'b';
        kmf_sb_node* number = kmf_sb_new(PB_FT_NUMBER);
        kmf_sb_bytes(number)[4] = 1;
        kmf_sb_bytes(number)[9] = 2;
        kmf_sb_bytes(number)[10] = '5';
        kmf_sb_node* ref = kmf_sb_new(PB_FT_FIELD_REF);
        kmf_sb_bytes(ref)[PB_REF_MEMORY] = 5;
        kmf_sb_seq_append(seq, name);
        kmf_sb_seq_append(seq, number);
        kmf_sb_seq_append(seq, ref);
        kmf_sb_append(n, seq);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(n, &m));
        kmf_msg_node_free(n);
        const std::uint32_t size = kmf_payload_available(m);
        std::vector<std::uint8_t> bytes(m, m + size);
        CM_KMFMes_Free(m);
        SpdReadReply r;
        std::uint8_t* whole = Message(bytes);
        spdmem_read_reply(whole, 1, &r);
        CM_KMFMes_Free(whole);
        EXPECT_TRUE(r.record);
        EXPECT_EQ(Str(r.name), u"Ab");
        EXPECT_EQ(Str(r.number), u"5");
        EXPECT_EQ(r.ref.memory, 5);
        for (std::size_t k = 0; k <= bytes.size(); ++k) spdmem_fuzz_one(bytes.data(), k);
        const std::uint8_t odd[] = {0, 0, 1, 200, 0, 'x'};
        spdmem_fuzz_one(odd, sizeof odd);
    });
}
TEST(SpdmemTest, TheFuzzEntryReadsRepliesOfEveryLength) { OnPhone(FuzzReplay); }

}  // namespace spdmem_test
