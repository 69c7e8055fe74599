// The caller groups on a running UI task (the dialogs' harness) with the
// phonebook server in its own task on a fresh permanent memory: the group
// records (memory 16) and the entries written through the server's write
// request; the real options list and notes service, driven by keys; a
// recorder in the place of the menu server.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "FileDialogs.h"
#include "srvtone.h"
#include "srvtone_catalogue.h"
#include "srvtone_tunecontrol_basic.h"
#include "srvtone_tunecontrol.h"
#include "clig.h"
#include "clig_fuzz_entry.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "dial_common_double.h"
#include "fs.h"
#include "kmf_msg.h"
#include "mbr_browser.h"
#include "kmf_params.h"
#include "menu_server.h"
#include "note_app.h"
#include "object_recorder.h"
#include "opt_app.h"
#include "os_mem.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "pb_test_phone.h"
#include "query_deleg_driver.h"
#include "ppm_writer.h"
#include "text.h"
#include "tonebr.h"
#include "texts_en.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace clig_cases {

using namespace dialog_test;
namespace rec = object_recorder;

enum Slot { kMenu };
constexpr std::uint16_t kSettingsObject = 0x41;
constexpr std::uint16_t kEnd = 0xE002, kSelect = 0xE003, kBack = 0xE004, kUp = 0xE007, kDown = 0xE008;

// ---- The phone ----

// The tests' own phonebook client: a request sent, its answer's status
// (0 without a status sub-block).
std::atomic<int> g_answers{0};
std::atomic<int> g_answer_status{0};
OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord payload, OocWord) {
    auto* p = ooc_as<std::uint8_t>(payload);
    g_answer_status = clig_reply_status(p);
    CM_KMFMes_Free(p);
    ++g_answers;
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer), "CligClient"};
ConnLayer g_client{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
int Request(const std::function<kmf_msg_node*()>& make) {
    const int before = g_answers;
    InUi([&] {
        kmf_msg_node* n = make();
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(n, &m));
        kmf_msg_node_free(n);
        CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, &g_client, m);
    });
    EXPECT_TRUE(SettleUntil([&] { return g_answers > before; }, 40)) << "no answer";
    return g_answer_status;
}
// A caller-group record without a name: only its logo flag, written at the
// first free location.
int WriteNamelessGroup() {
    return Request([] {
        kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
        kmf_sb_node* seq = kmf_sb_seq_new();
        std::uint8_t* h = kmf_sb_bytes(seq);
        h[4] = 2, h[5] = PB_MEM_CALLER_GROUPS;
        const std::uint16_t any = 0xFFFF;
        std::memcpy(h + 6, &any, 2);
        kmf_sb_node* flag = kmf_sb_new(PB_FT_GROUP_LOGO_ON);
        kmf_sb_bytes(flag)[4] = CLIG_NOT_STORED;
        kmf_sb_bytes(flag)[5] = 1;
        kmf_sb_seq_append(seq, flag);
        kmf_sb_append(n, seq);
        return n;
    });
}

struct Got {
    bool reported = false;
    std::uint32_t code = 0xFF;
    std::uint8_t group = 0, location = 0;
};
Got g_got;

// The English texts in place of the language pack, so that default names
// compare as the phone shows them.
ppmgen::Bytes g_texts;
const std::uint8_t* g_text_list[1];

void Up() {
    InUi([] {
        // The record's first text is id 176.
        const std::vector<std::u16string> all = ppmgen::english_texts();
        const std::vector<std::u16string> texts(all.begin() + 176, all.end());
        g_texts = ppmgen::text_record(text_current_language, texts, ppmgen::TextRecordOptions{},
                                      ppmgen::default_code_table());
        g_text_list[0] = g_texts.data();
        text_records_use_for_test(g_text_list, 1);
        ASSERT_NE(settings_changed_standin_create(kSettingsObject), nullptr);
        settings_store_standin_reset();
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        for (std::uint16_t o : {MENU_SERVER_OBJECT, CLIGCTRL_OBJECT}) routes[o] = here;
        rec::UseRoutes();
        ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
        rec::Clear();
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
    });
    OnResult([](const Result& r) {
        if (r.event != CLIG_RESULT) return;
        auto* res = ooc_as<CligResult>(r.a1);
        g_got.reported = true;
        if (res) {
            g_got.code = res->code;
            g_got.group = res->group;
            g_got.location = res->field_location;
            os_block_dealloc(res);
        }
    });
    pb_test_phone::Up();
    if (::testing::Test::HasFatalFailure()) return;
    InUi([] {
        g_client = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_client, 0, 0), 0);
        CM_ComMgr_SetReady(&g_client);
        cligctrlApplication_forget();
        cligctrlApplication_create(CLIGCTRL_OBJECT);
        ooc_send0(cligctrlApplication_instance(), CL_START);
    });
}

void (*g_body)() = nullptr;
void Scenario() {
    Up();
    if (!::testing::Test::HasFatalFailure()) g_body();
}
void OnPhone(void (*body)()) {
    g_body = body;
    PhoneExtras x;
    pb_test_phone::AddTo(x);
    x.routes.push_back({kSettingsObject, ui_scenario::kUi});
    x.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    UsePhoneExtras(x);
    Run(Scenario, pb_test_phone::PndTask, 120000);
}

cligApplication* App() { return clig_instance(); }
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
bool ListShown() {
    bool shown = false;
    InUi([&] { shown = App() && App()->g.state == CLIG_S_LIST && App()->g.panel_state != SM_PANEL_NONE; });
    return shown;
}
bool NoteShows() { return NoteApp_state() == 2; }
// The text of the note the application shows.
std::uint16_t NoteText() {
    std::uint16_t t = 0;
    InUi([&] {
        if (App() && App()->g.state == CLIG_S_NOTE)
            for (std::uint16_t id = 1; id < 3000 && !t; ++id)
                if (App()->note_attrs[2] == ooc_ptr(TEXT_ID(id))) t = id;
    });
    return t;
}
// A row of the list as shown, without its highlight mark.
std::u16string Row(unsigned i) {
    std::u16string s;
    InUi([&] {
        if (App()) s = reinterpret_cast<const char16_t*>(App()->row_text[i] + 1);
    });
    return s;
}
// A text of the language pack in the current language (read in the UI task).
std::u16string Default(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = reinterpret_cast<const char16_t*>(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}

CligStart g_start;
void Start(std::uint16_t event, std::uint8_t memory = 0, std::int16_t location = 0) {
    g_got = Got{};
    InUi([&] {
        void* a = cligApplication_create(0, Caller());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(cligApplication_create(0, Caller()), nullptr) << "one instance at a time";
        g_start = CligStart{nullptr, memory, location};
        ooc_send(a, event, ooc_ptr(&g_start), 0, 0);
    });
}
// The note shown with its text; it ends by its own timer.
void EndNote(std::uint16_t text) {
    ASSERT_TRUE(SettleUntil(NoteShows, 40)) << "state " << +State();
    EXPECT_EQ(NoteText(), text);
    ASSERT_TRUE(SettleUntil([] { return State() != CLIG_S_NOTE; }, 40)) << "the note ends";
}
void Finished(std::uint32_t code) {
    ASSERT_TRUE(SettleUntil([] { return g_got.reported && Gone(); }, 40)) << "state " << +State();
    EXPECT_EQ(g_got.code, code);
}

// Group records of memory 16 at locations 1.. in order (names; an empty
// name writes a record with a name the test ignores).
void WriteGroups(const std::vector<std::u16string>& names) {
    std::vector<pb_test_phone::Entry> e;
    for (const auto& n : names) e.push_back({n, u""});
    pb_test_phone::Write(e, PB_MEM_CALLER_GROUPS);
}

// ---- Entry mode ----

// An entry in no group: six items, the sixth (no group) highlighted;
// choosing it sends nothing and shows 1759, result 0 with group 6 and
// 0x80. Then group 2 is chosen: written, 1756, its field location; opened
// again the list highlights group 2, and choosing it again writes nothing
// (1756, the same location); taking it out erases the field (1759, 0x80),
// after which the entry is in no group again.
void EntryMode() {
    WriteGroups({u"Family", u"VIP", u"Friends", u"Business", u"Other"});
    if (::testing::Test::HasFatalFailure()) return;
    pb_test_phone::Write({{u"Anna", u"0401234"}});
    if (::testing::Test::HasFatalFailure()) return;

    Start(CLIG_START_ENTRY, PB_MEM_PHONE, 1);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    InUi([] {
        EXPECT_EQ(App()->item_count, 6);
        EXPECT_EQ(App()->highlight, 5) << "no group highlighted";
    });
    EXPECT_EQ(Row(0), u"Family");
    EXPECT_EQ(Row(5), Default(CLIG_TXT_NO_GROUP));
    Key(kSelect);
    EndNote(CLIG_TXT_REMOVED);
    Finished(CLIG_DONE);
    EXPECT_EQ(g_got.group, CLIG_NO_GROUP);
    EXPECT_EQ(g_got.location, CLIG_NOT_STORED);

    // Group 2: down wraps to the first item, down again.
    Start(CLIG_START_ENTRY, PB_MEM_PHONE, 1);
    ASSERT_TRUE(SettleUntil(ListShown, 40));
    Key(kDown);
    Key(kDown);
    Key(kSelect);
    EndNote(CLIG_TXT_ADDED);
    Finished(CLIG_DONE);
    EXPECT_EQ(g_got.group, 2);
    const std::uint8_t location = g_got.location;
    EXPECT_NE(location, CLIG_NOT_STORED);

    // In group 2 now: highlighted; choosing it again sends nothing.
    Start(CLIG_START_ENTRY, PB_MEM_PHONE, 1);
    ASSERT_TRUE(SettleUntil(ListShown, 40));
    InUi([] { EXPECT_EQ(App()->highlight, 1); });
    Key(kSelect);
    EndNote(CLIG_TXT_ADDED);
    Finished(CLIG_DONE);
    EXPECT_EQ(g_got.group, 2);
    EXPECT_EQ(g_got.location, location);

    // No group: the field erased.
    Start(CLIG_START_ENTRY, PB_MEM_PHONE, 1);
    ASSERT_TRUE(SettleUntil(ListShown, 40));
    Key(kUp);
    Key(kUp);
    InUi([] { EXPECT_EQ(App()->highlight, 5); });
    Key(kSelect);
    EndNote(CLIG_TXT_REMOVED);
    Finished(CLIG_DONE);
    EXPECT_EQ(g_got.group, CLIG_NO_GROUP);
    EXPECT_EQ(g_got.location, CLIG_NOT_STORED);
    Start(CLIG_START_ENTRY, PB_MEM_PHONE, 1);
    ASSERT_TRUE(SettleUntil(ListShown, 40));
    InUi([] { EXPECT_EQ(App()->highlight, 5) << "in no group again"; });
    Key(kBack);
    Finished(CLIG_BACK);
    // An entry that cannot be read: result 3.
    Start(CLIG_START_ENTRY, PB_MEM_PHONE, 7);
    Finished(CLIG_FAILED);
}
TEST(CligTest, EntryModeAssignsAndTakesOut) { OnPhone(EntryMode); }

// ---- Loading ----

// Without any group record (a fresh phone, or a group whose last field was
// erased) the server answers "location free": the five default names. Then
// stored names, the default text for a record without one; pick mode gives
// result 0 with the group and location 0; back 1, the End key 2.
void Loading() {
    Start(CLIG_START_PICK);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State() << " code " << g_got.code;
    for (std::uint8_t g = 1; g <= 5; ++g) EXPECT_EQ(Row(g - 1u), Default(clig_default_name(g))) << +g;
    Key(kBack);
    Finished(CLIG_BACK);
    WriteGroups({u"G1", u"G2"});
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(WriteNamelessGroup(), 0);
    WriteGroups({u"G4", u"G5"});
    if (::testing::Test::HasFatalFailure()) return;
    Start(CLIG_START_PICK);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    EXPECT_EQ(Row(0), u"G1");
    EXPECT_EQ(Row(2), Default(clig_default_name(3))) << "a record without a name";
    EXPECT_EQ(Row(4), u"G5");
    InUi([] { EXPECT_EQ(App()->item_count, 5); });
    Key(kDown);
    Key(kDown);
    Key(kDown);
    Key(kSelect);
    Finished(CLIG_DONE);
    EXPECT_EQ(g_got.group, 4);
    EXPECT_EQ(g_got.location, 0);
    Start(CLIG_START_PICK);
    ASSERT_TRUE(SettleUntil(ListShown, 40));
    Key(kEnd);
    Finished(CLIG_EXIT);
}
TEST(CligTest, LoadingShowsDefaultsAndPicks) { OnPhone(Loading); }

// A failure status for the k-th group read (the real server refuses no
// read of memory 16's five locations but a reserved memory's: the replies
// are given here, the first k-1 with names): result 3 before any list,
// for each k.
std::uint8_t* ReadReply(std::uint8_t status, const char16_t* name) {
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_RESP);
    if (status) {
        kmf_sb_node* st = kmf_sb_new(PB_SB_STATUS);
        kmf_sb_bytes(st)[PB_SB_VALUE] = status;
        kmf_sb_append(n, st);
    } else {
        kmf_sb_node* seq = kmf_sb_seq_new();
        kmf_sb_bytes(seq)[PB_REC_MEMORY] = PB_MEM_CALLER_GROUPS;
        kmf_sb_node* sb = kmf_sb_new(PB_FT_NAME);
        const std::size_t len = std::char_traits<char16_t>::length(name);
        kmf_sb_bytes(sb)[4] = 1;
        kmf_sb_bytes(sb)[5] = static_cast<std::uint8_t>(len * 2 + 2);
        std::memcpy(kmf_sb_bytes(sb) + 6, name, len * 2);
        kmf_sb_seq_append(seq, sb);
        kmf_sb_append(n, seq);
    }
    std::uint8_t* m = nullptr;
    EXPECT_TRUE(kmf_msg_build(n, &m));
    kmf_msg_node_free(n);
    return m;
}
void FailingRead() {
    for (int k = 1; k <= 5; ++k) {
        for (std::uint8_t status : {PB_STATUS_RESERVED, PB_STATUS_NOT_PRESENT}) {
            g_got = Got{};
            bool listed = false;
            InUi([&] {
                void* a = cligApplication_create(0, Caller());
                ASSERT_NE(a, nullptr);
                ooc_send(a, CLIG_START_PICK, 0, 0, 0);
                for (int i = 1; i <= k; ++i) {
                    EXPECT_EQ(clig_instance()->g.state, CLIG_S_LOAD) << "read " << i;
                    EXPECT_EQ(clig_instance()->load_index, i - 1);
                    std::uint8_t* m = ReadReply(i == k ? status : 0, u"Name");
                    ooc_send(a, CLIG_EV_READ, ooc_ptr(m), kmf_payload_available(m), 0x0308);
                    CM_KMFMes_Free(m);
                    if (clig_instance() && clig_instance()->g.state == CLIG_S_LIST) listed = true;
                }
            });
            ASSERT_TRUE(SettleUntil([] { return g_got.reported && Gone(); }, 40)) << "group " << k;
            EXPECT_FALSE(listed) << "group " << k;
            EXPECT_EQ(g_got.code, CLIG_FAILED) << "group " << k << " status " << +status;
        }
    }
}
TEST(CligTest, AnyGroupReadFailingGivesResult3) {
    dialog_test::Run([] {
        OnResult([](const Result& r) {
            if (r.event != CLIG_RESULT) return;
            auto* res = ooc_as<CligResult>(r.a1);
            g_got.reported = true;
            if (res) {
                g_got.code = res->code;
                os_block_dealloc(res);
            }
        });
        FailingRead();
    });
}


// ---- The menu's control and the settings ----

void Activate() {
    InUi([] {
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, CLIGCTRL_OBJECT,
                      {0, MENU_OWNER_ACTIVATED, 0, CLIGCTRL_MENU_CODE, 1, 0});
    });
    Settle();
}
int MenuDones() {
    int n = 0;
    for (const rec::Message& m : rec::Messages(kMenu))
        if (m.payload == std::vector<std::uint8_t>{0, 0x06, 0, 0}) ++n;
    return n;
}
bool OptionsOpen() {
    bool open = false;
    InUi([&] { open = App() && App()->options && App()->g.state == CLIG_S_OPTIONS; });
    return open;
}

// The menu starts the settings mode; group 2's settings list (four items,
// the logo shown as no record says otherwise); the logo switched off
// through the logo menu (1766), then "on" chosen while it is on (1765,
// nothing written)... back to the group list, back ends without menu
// message 0x06; a second activation while the groups run does nothing;
// the End key ends with message 0x06.
void Settings() {
    WriteGroups({u"Family", u"VIP", u"Friends", u"Business", u"Other"});
    if (::testing::Test::HasFatalFailure()) return;
    Activate();
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    void* first = nullptr;
    InUi([&] { first = App(); });
    Activate();
    InUi([&] { EXPECT_EQ(App(), first) << "an activation while the groups run"; });
    Key(kDown);
    Key(kSelect);
    ASSERT_TRUE(SettleUntil([] { return ListShown() && App()->list_kind == 3; }, 40)) << "state " << +State();
    InUi([] {
        EXPECT_EQ(App()->item_count, 4);
        EXPECT_EQ(App()->group, 2);
        EXPECT_EQ(App()->open.shown, 1);
        EXPECT_EQ(App()->open.shown_location, CLIG_NOT_STORED);
    });
    EXPECT_NE(Row(0).find(u"VIP"), std::u16string::npos) << reinterpret_cast<const char*>(Row(0).c_str());
    EXPECT_NE(Row(2).find(Default(CLIG_TXT_SHOWN)), std::u16string::npos);
    // The logo menu: "off".
    Key(kDown);
    Key(kDown);
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(OptionsOpen, 40)) << "state " << +State();
    Key(kDown);
    Key(kSelect);
    EndNote(CLIG_TXT_LOGO_OFF);
    ASSERT_TRUE(SettleUntil([] { return ListShown() && App()->list_kind == 3; }, 40)) << "state " << +State();
    InUi([] {
        EXPECT_EQ(App()->open.shown, 0);
        EXPECT_NE(App()->open.shown_location, CLIG_NOT_STORED);
    });
    EXPECT_NE(Row(2).find(Default(CLIG_TXT_HIDDEN)), std::u16string::npos);
    // "Off" again: nothing written, the same note.
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(OptionsOpen, 40));
    Key(kSelect);  // the highlight is on "off"
    EndNote(CLIG_TXT_LOGO_OFF);
    ASSERT_TRUE(SettleUntil([] { return ListShown() && App()->list_kind == 3; }, 40));
    // Back: the group list with group 2 highlighted; the settings read again
    // show the stored flag.
    Key(kBack);
    ASSERT_TRUE(SettleUntil([] { return ListShown() && App()->list_kind == 2; }, 40));
    InUi([] { EXPECT_EQ(App()->highlight, 1); });
    Key(kSelect);
    ASSERT_TRUE(SettleUntil([] { return ListShown() && App()->list_kind == 3; }, 40));
    InUi([] { EXPECT_EQ(App()->open.shown, 0) << "stored"; });
    Key(kBack);
    ASSERT_TRUE(SettleUntil([] { return ListShown() && App()->list_kind == 2; }, 40));
    Key(kBack);
    ASSERT_TRUE(SettleUntil(Gone, 40));
    EXPECT_EQ(MenuDones(), 0) << "back tells the menu nothing";
    InUi([] { EXPECT_EQ(cligctrlApplication_instance()->state, 1); });
    Activate();
    ASSERT_TRUE(SettleUntil(ListShown, 40));
    Key(kEnd);
    ASSERT_TRUE(SettleUntil(Gone, 40));
    EXPECT_EQ(MenuDones(), 1);
}
TEST(CligTest, MenuOpensSettingsAndLogoFlag) { OnPhone(Settings); }

// An activation while a caller-group application of another owner runs:
// the busy note (2231), the control stays idle, the menu is not told.
void Busy() {
    void* other = nullptr;
    InUi([&] { other = cligApplication_create(0, Caller()); });
    ASSERT_NE(other, nullptr);
    NoteApp_log_clear();
    Activate();
    ASSERT_TRUE(SettleUntil(NoteShows, 40));
    bool busy_text = false;
    InUi([&] {
        cligctrlApplication* c = cligctrlApplication_instance();
        EXPECT_EQ(c->state, 1);
        EXPECT_EQ(c->clig, nullptr);
        busy_text = c->note_attrs[2] == ooc_ptr(TEXT_ID(CLIG_TXT_BUSY));
    });
    EXPECT_TRUE(busy_text);
    EXPECT_EQ(MenuDones(), 0);
    InUi([&] { ooc_send0(other, GEN_APP_TERMINATE); });
    ASSERT_TRUE(SettleUntil(Gone, 40));
}
TEST(CligTest, ActivationWhileBusyShowsTheNote) { OnPhone(Busy); }

// The name editor on group 2 ("VIP"; group 3 without a stored name): its
// own name again sends nothing (1758); group 1's stored name and group 3's
// default name are refused (1734) and the editor opens again with the
// text; back returns to the settings list; a new name is written (1758,
// shown, stored); the empty text erases it (the default name again) and,
// without a stored name, sends nothing.
bool Editing() { return query_driver::Shown(); }
void Accept(const std::u16string& text) {
    ASSERT_TRUE(SettleUntil(Editing, 40)) << "state " << +State();
    bool ok = false;
    InUi([&] { ok = query_driver::Accept(text); });
    ASSERT_TRUE(ok);
}
bool SettingsShown() { return ListShown() && App()->list_kind == 3; }
std::uint8_t NameLocation() {
    std::uint8_t l = 0;
    InUi([&] { l = App() ? App()->groups[App()->group - 1].location : 0; });
    return l;
}
void NameEditor() {
    WriteGroups({u"Family", u"VIP"});
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(WriteNamelessGroup(), 0);
    WriteGroups({u"Business", u"Other"});
    if (::testing::Test::HasFatalFailure()) return;
    Start(CLIG_START_SETTINGS);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    Key(kDown);
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    const std::uint8_t stored = NameLocation();
    EXPECT_NE(stored, CLIG_NOT_STORED);
    // Its own name.
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(Editing, 40));
    EXPECT_EQ(query_driver::ShownText(), u"VIP") << "the stored name to edit";
    InUi([] {
        const QueryParams* q = query_driver::Params();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->max_length, 10);
        EXPECT_EQ(q->prompt, TEXT_ID(CLIG_TXT_NAME_PROMPT));
    });
    Accept(u"VIP");
    EndNote(CLIG_TXT_NAME_SAVED);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    EXPECT_EQ(NameLocation(), stored);
    // Names of the other groups: stored and default.
    const std::u16string default_3 = Default(clig_default_name(3));
    ASSERT_FALSE(default_3.empty()) << "the language pack's text";
    for (const std::u16string& taken : {std::u16string(u"Family"), default_3}) {
        Key(kSelect);
        Accept(taken);
        EndNote(CLIG_TXT_NAME_TAKEN);
        ASSERT_TRUE(SettleUntil(Editing, 40)) << "the editor again";
        EXPECT_EQ(query_driver::ShownText(), taken);
        bool ok = false;
        InUi([&] { ok = query_driver::Cancel(QUERY_BACK); });
        ASSERT_TRUE(ok);
        ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    }
    // A new name.
    Key(kSelect);
    Accept(u"Pals");
    EndNote(CLIG_TXT_NAME_SAVED);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    EXPECT_NE(Row(0).find(u"Pals"), std::u16string::npos);
    Key(kBack);
    ASSERT_TRUE(SettleUntil([] { return ListShown() && App()->list_kind == 2; }, 40));
    EXPECT_EQ(Row(1), u"Pals");
    Key(kBack);
    Finished(CLIG_BACK);
    // Read again from the server.
    Start(CLIG_START_SETTINGS);
    ASSERT_TRUE(SettleUntil(ListShown, 40));
    EXPECT_EQ(Row(1), u"Pals") << "stored";
    Key(kDown);
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    // Emptied: erased, the default name.
    Key(kSelect);
    Accept(u"");
    EndNote(CLIG_TXT_NAME_SAVED);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    EXPECT_EQ(NameLocation(), CLIG_NOT_STORED);
    EXPECT_NE(Row(0).find(Default(clig_default_name(2))), std::u16string::npos);
    // Emptied without a stored name: nothing to erase, the same note.
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(Editing, 40));
    EXPECT_EQ(query_driver::ShownText(), u"") << "a default name is not edited";
    Accept(u"");
    EndNote(CLIG_TXT_NAME_SAVED);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    // Leaving the editor with the End key ends the application.
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(Editing, 40));
    bool ok = false;
    InUi([&] { ok = query_driver::Cancel(QUERY_LEFT); });
    ASSERT_TRUE(ok);
    Finished(CLIG_EXIT);
    // Read again: no name stored for group 2.
    Start(CLIG_START_PICK);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State() << " reported " << g_got.reported << " code "
                                            << g_got.code;
    EXPECT_EQ(Row(1), Default(clig_default_name(2)));
    Key(kEnd);
    Finished(CLIG_EXIT);
}
TEST(CligTest, NameEditor) { OnPhone(NameEditor); }

// The ringing tone of group 1 through the tone browser (the real one, on
// the tone server's list, driven by its keys): a chosen tone is written
// (1763, its name in the list); the same tone again sends nothing (1763,
// the location as it was); back returns without a note; "no tone" erases
// the field (1763, text 2911); the browser's exit ends with 2.
std::uint8_t ToneLocation() {
    std::uint8_t l = 0;
    InUi([&] { l = App() ? App()->open.tone_location : 0; });
    return l;
}
bool BrowserListShown() {
    bool shown = false;
    InUi([&] {
        const tonebrApplication* b = tonebrApplication_instance();
        shown = b && (b->g.state == TONEBR_S_LIST || b->g.state == TONEBR_S_LIST_TIMER) &&
                b->g.panel_state == SM_PANEL_OPEN_RELEASABLE && b->unacknowledged == 0 && b->count > 0;
    });
    return shown;
}
// What the settings handed the browser, read while it runs.
TonebrParams g_tone_params{};
std::uint16_t g_tone_highlight = 0;
// Opens the browser from the tone row, moves its highlight onto the item
// `pick` chooses (an index of the browser's items; -1 stays) and ends it
// with `key`. The name of the item the highlight is on comes back.
std::u16string ChooseTone(const std::function<int(const tonebrApplication*)>& pick, std::uint16_t key) {
    Key(kSelect);
    EXPECT_TRUE(SettleUntil(BrowserListShown, 40)) << "the tone browser's list";
    int from = 0, to = -1;
    std::u16string name;
    InUi([&] {
        const tonebrApplication* b = tonebrApplication_instance();
        if (!b) return;
        g_tone_params = *b->request;
        g_tone_highlight = b->highlight;
        from = b->highlight;
        to = pick(b);
        if (to < 0) to = from;
        if (to < b->count) {
            const ucs2_char* n = text_get(b->items[to].name, text_current_language);
            if (n) name = reinterpret_cast<const char16_t*>(n);
        }
    });
    for (; from < to; ++from) Key(kDown);
    for (; from > to; --from) Key(kUp);
    Key(key);
    return name;
}
int ToneIndex(const tonebrApplication* b, std::uint16_t id) {
    for (int i = 0; i < b->count; ++i)
        if (b->items[i].tone_id == id) return i;
    return -1;
}
// The first built-in tone of the browser's list (after its no tone), whose
// id it keeps.
std::uint16_t g_tone_id = 0;
auto FirstTone = [](const tonebrApplication* b) {
    if (b->count < 2) return -1;
    g_tone_id = b->items[1].tone_id;
    return 1;
};
auto NoTone = [](const tonebrApplication*) { return 0; };
auto Stay = [](const tonebrApplication*) { return -1; };
void Tone() {
    WriteGroups({u"Family", u"VIP", u"Friends", u"Business", u"Other"});
    if (::testing::Test::HasFatalFailure()) return;
    Start(CLIG_START_SETTINGS);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    EXPECT_NE(Row(1).find(Default(CLIG_TXT_NO_TONE)), std::u16string::npos);
    Key(kDown);
    const std::u16string chosen = ChooseTone(FirstTone, kSelect);
    ASSERT_FALSE(chosen.empty()) << "a built-in tone in the browser's list";
    const std::uint16_t tone = g_tone_id;
    ASSERT_LT(tone, TONEBR_FIRST_STORED);
    EndNote(CLIG_TXT_TONE_SAVED);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    // No built-in tone before (-1): the browser highlights its first item,
    // whose id it writes back.
    EXPECT_EQ(g_tone_params.current_id, 0xFFFF) << "no built-in tone before";
    EXPECT_EQ(g_tone_params.flags, 27);
    EXPECT_EQ(g_tone_params.volume, 2);
    EXPECT_EQ(g_tone_highlight, 0) << "on the browser's no tone";
    InUi([] {
        EXPECT_EQ(App()->open.tone_id, g_tone_id);
        EXPECT_EQ(App()->open.tone_kind, 7u);
    });
    const std::uint8_t location = ToneLocation();
    EXPECT_NE(location, CLIG_NOT_STORED);
    EXPECT_NE(Row(1).find(chosen), std::u16string::npos) << "the name from the browser";
    // The same tone: the browser opens on it.
    EXPECT_EQ(ChooseTone(Stay, kSelect), chosen);
    EndNote(CLIG_TXT_TONE_SAVED);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    EXPECT_EQ(ToneLocation(), location);
    EXPECT_EQ(g_tone_params.current_id, tone) << "the current built-in tone";
    EXPECT_NE(g_tone_highlight, 0);
    // Back: no note.
    ChooseTone(Stay, kBack);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    EXPECT_NE(State(), CLIG_S_NOTE);
    // Stored: read again, the built-in tone's name from the tone server (its
    // catalogue: the language pack's name of the tone).
    std::u16string name;
    InUi([&] {
        srvtone_tunecontrol_requests_reset();
        std::uint8_t header[SRVTONE_RECORD_HEADER];
        const std::uint16_t index = srvtone_tone_lookup_index(g_tone_id);
        const std::uint8_t* record = index ? srvtone_tone_get(index, header) : nullptr;
        std::uint16_t units[128];
        const std::size_t n = srvtone_tone_name_get(units, 128, index, record, 0);
        name.assign(units, units + n);
    });
    ASSERT_FALSE(name.empty()) << "the tone in the pack";
    Key(kBack);
    ASSERT_TRUE(SettleUntil([] { return ListShown() && App()->list_kind == 2; }, 40));
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    EXPECT_NE(Row(1).find(name), std::u16string::npos) << "the name of the tone";
    {
        const auto requests = srvtone_tunecontrol_requests();
        ASSERT_EQ(requests.size(), 1u);
        // The list of that tone alone: any type, no options.
        EXPECT_EQ(requests[0], (std::vector<std::uint8_t>{0, 0x07, static_cast<std::uint8_t>(tone >> 8),
                                                          static_cast<std::uint8_t>(tone), 0, 0, 0, 0}));
    }
    InUi([] {
        EXPECT_EQ(App()->open.tone_id, g_tone_id) << "stored";
        EXPECT_EQ(App()->open.tone_kind, 7u);
    });
    EXPECT_EQ(ToneLocation(), location);
    // No tone: erased.
    Key(kDown);
    ChooseTone(NoTone, kSelect);
    EndNote(CLIG_TXT_TONE_SAVED);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    EXPECT_EQ(ToneLocation(), CLIG_NOT_STORED);
    EXPECT_NE(Row(1).find(Default(CLIG_TXT_NO_TONE)), std::u16string::npos);
    // Exit from the browser.
    ChooseTone(Stay, kEnd);
    Finished(CLIG_EXIT);
}
TEST(CligTest, RingingTone) { OnPhone(Tone); }

// The logo menu's View on a group without a stored logo: the picture panel
// with the group's default logo graphic; back returns to the logo menu,
// the End key there ends with 2.
void Picture() {
    WriteGroups({u"Family", u"VIP", u"Friends", u"Business", u"Other"});
    if (::testing::Test::HasFatalFailure()) return;
    Start(CLIG_START_SETTINGS);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    Key(kDown);
    Key(kDown);
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    Key(kDown);
    Key(kDown);
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(OptionsOpen, 40));
    Key(kDown);
    Key(kDown);
    Key(kSelect);
    ASSERT_TRUE(SettleUntil([] {
        bool shown = false;
        InUi([&] { shown = App() && App()->g.state == CLIG_S_PICTURE && App()->g.panel_state != SM_PANEL_NONE; });
        return shown;
    }, 40)) << "state " << +State();
    InUi([] {
        EXPECT_EQ(App()->picture.bits, nullptr) << "no stored logo: the default graphic";
        EXPECT_EQ(App()->group, 3);
    });
    Key(kBack);
    ASSERT_TRUE(SettleUntil(OptionsOpen, 40)) << "the logo menu again, state " << +State();
    Key(kEnd);
    Finished(CLIG_EXIT);
}
TEST(CligTest, LogoPictureDefault) { OnPhone(Picture); }

// ---- The members ----

// The running browser (UI task).
mbrApplication* BrowserHere() { return App() && mbr_exists() ? static_cast<mbrApplication*>(App()->browser) : nullptr; }
// The browsers the application has started so far.
unsigned g_browses = 0;
bool BrowserIdle() {
    bool idle = false;
    InUi([&] {
        mbrApplication* b = BrowserHere();
        idle = b && App()->browses == g_browses && b->g.state == MBR_S_IDLE && !b->busy && b->panel_ready;
    });
    return idle;
}
// A notification of the browser's list panel (its keys).
void ToBrowser(std::uint16_t code) {
    ASSERT_TRUE(SettleUntil(BrowserIdle, 40)) << "the browser, state " << +State();
    InUi([code] { ooc_send(BrowserHere(), PANELAPP_NOTIFIED, code, 0, 0); });
}
// The browser's start record as the application filled it.
MbrFindStart Params() {
    MbrFindStart p{};
    InUi([&] {
        if (App() && App()->browser_params) p = *App()->browser_params;
    });
    return p;
}
// The location of the entry the browser highlights.
std::uint16_t Highlighted() {
    std::uint16_t l = 0;
    InUi([&] {
        if (mbrApplication* b = BrowserHere(); b && b->highlight < b->rows_total) l = b->rows[b->highlight].location;
    });
    return l;
}
bool MemberMenuOpen(std::uint8_t items) {
    bool open = false;
    InUi([&] { open = App() && App()->options && App()->g.state == CLIG_S_OPTIONS && App()->options_kind == 1 &&
                      App()->member_items == items; });
    return open;
}
// The next browse, of the kind: 0 the members, 1 the add browse.
void Browsing(std::uint32_t add) {
    ++g_browses;
    // Each browse follows a wait of one tick of the phone's timer.
    Tick();
    ASSERT_TRUE(SettleUntil(BrowserIdle, 40)) << "browse " << g_browses << ", state " << +State();
    const MbrFindStart p = Params();
    EXPECT_EQ(p.filter_flag, add);
    EXPECT_EQ(p.key4_allowed, add ? 0 : 1);
    EXPECT_EQ(p.label_1, reinterpret_cast<std::uintptr_t>(TEXT_ID(add ? CLIG_TXT_ADD_LABEL : CLIG_TXT_MEMBERS_LABEL)));
}
void OpenMembers(unsigned group) {
    Start(CLIG_START_SETTINGS);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    for (unsigned i = 1; i < group; ++i) Key(kDown);
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    Key(kDown);
    Key(kDown);
    Key(kDown);
    Key(kSelect);
}

// Group 1 without members: the members browse (the memory in use, group
// 1, not the add filter, key 4 allowed, label 2767) comes back without an
// entry, so the add browse (the add filter, no key 4, label 2726) opens at
// once; back from it returns to the members browse. Anna added there:
// written (1756), then the members browse at her entry. Chosen there: the
// member menu with remove and add; add, then back from the add browse:
// the member menu again; remove: the field erased (1759), the members
// browse again. Anna added again and called (key 4): the dialler gets her
// number and name, the menus close (0x06), the dialler's "set up" ends
// the application with 2.
void Members() {
    g_browses = 0;
    WriteGroups({u"Family", u"VIP", u"Friends", u"Business", u"Other"});
    if (::testing::Test::HasFatalFailure()) return;
    pb_test_phone::Write({{u"Anna", u"0401234"}, {u"Bert", u"0405678"}});
    if (::testing::Test::HasFatalFailure()) return;
    InUi([] {
        dial_double::Reset();
        ASSERT_TRUE(dial_double::Create());
    });
    OpenMembers(1);
    Browsing(0);
    {
        const MbrFindStart p = Params();
        EXPECT_EQ(p.memory, 0xFE);
        EXPECT_EQ(p.group, 1);
        EXPECT_EQ(p.return_entry, 1);
        EXPECT_EQ(p.position, nullptr);
    }
    // No member: the add browse at once; back: the members browse.
    ToBrowser(MBR_NTF_SELECT);
    Browsing(1);
    ToBrowser(MBR_NTF_CLEAR);
    Browsing(0);
    ToBrowser(MBR_NTF_SELECT);
    Browsing(1);
    // Anna (first in the list) added: the members browse at her entry.
    ToBrowser(MBR_NTF_SELECT);
    EndNote(CLIG_TXT_ADDED);
    Browsing(0);
    EXPECT_EQ(Params().start_location, 1);
    EXPECT_EQ(Highlighted(), 1);
    // The member menu; its add, then back: the menu again.
    ToBrowser(MBR_NTF_SELECT);
    ASSERT_TRUE(SettleUntil([] { return MemberMenuOpen(2); }, 40)) << "state " << +State();
    Key(kDown);
    Key(kSelect);
    Browsing(1);
    ToBrowser(MBR_NTF_CLEAR);
    ASSERT_TRUE(SettleUntil([] { return MemberMenuOpen(2); }, 40)) << "state " << +State();
    // Remove: the field erased, the members browse again, empty.
    Key(kSelect);
    EndNote(CLIG_TXT_REMOVED);
    Browsing(0);
    InUi([] { EXPECT_EQ(App()->entry, nullptr) << "released"; });
    // Anna added again and called.
    ToBrowser(MBR_NTF_SELECT);
    Browsing(1);
    ToBrowser(MBR_NTF_SELECT);
    EndNote(CLIG_TXT_ADDED);
    Browsing(0);
    // A call the dialler does not set up: the members again.
    InUi([] { dial_double::AnswerWith(DIAL_DONE_FAILED); });
    ToBrowser(MBR_NTF_CALL);
    Browsing(0);
    InUi([] { dial_double::AnswerWith(DIAL_DONE_SET_UP); });
    const int dones = MenuDones();
    ToBrowser(MBR_NTF_CALL);
    Finished(CLIG_EXIT);
    EXPECT_EQ(MenuDones(), dones + 1);
    const auto calls = dial_double::Requests();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].number, u"0401234");
    EXPECT_EQ(calls[1].name, u"Anna");
    EXPECT_EQ(calls[1].call_kind, DIAL_CALL_KIND_VOICE);
    InUi([] { dial_double::Delete(); });
}
TEST(CligTest, MembersAddRemoveAndCall) { OnPhone(Members); }

// A ringing tone that is a file: its name read from the file's entry
// record when the settings open; once the file is gone the group's tone is
// erased (1763) and the list shows "no tone". Then Anna, the only entry,
// made a member of group 1; key 7 in the members browse opens the add
// browse, which has nothing left to offer: the browser's own note that the
// list is empty (no note of ours), then the members browse again (the add
// browse came from it), whose end key ends the application (2).
void NothingToAddAndFileTone() {
    g_browses = 0;
    WriteGroups({u"Family", u"VIP", u"Friends", u"Business", u"Other"});
    if (::testing::Test::HasFatalFailure()) return;
    pb_test_phone::Write({{u"Anna", u"0401234"}});
    if (::testing::Test::HasFatalFailure()) return;
    fs_id file = FS_NO_FILE;
    InUi([&] {
        fs_entry e{};
        const char16_t name[] = u"Bell";
        std::memcpy(e.name, name, sizeof name);
        e.type = FS_TYPE_SOUND;
        void* data = os_block_alloc(4);
        std::memset(data, 0, 4);
        ASSERT_EQ(fs_file_create(&file, FS_TONES, &e, 4, data), FS_OK);
    });
    Start(CLIG_START_SETTINGS);
    ASSERT_TRUE(SettleUntil(ListShown, 40)) << "state " << +State();
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    Key(kDown);
    // The browser's file-select entry (its last), the selection answering
    // with the file.
    InUi([&] { file_select_standin_queue(FILE_SELECT_CHOSEN, file); });
    ChooseTone([](const tonebrApplication* b) { return static_cast<int>(b->file_entry); }, kSelect);
    EndNote(CLIG_TXT_TONE_SAVED);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    // Read again: the name from the file.
    Key(kBack);
    ASSERT_TRUE(SettleUntil([] { return ListShown() && App()->list_kind == 2; }, 40));
    Key(kSelect);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    EXPECT_NE(Row(1).find(u"Bell"), std::u16string::npos);
    EXPECT_NE(ToneLocation(), CLIG_NOT_STORED);
    // The file deleted: the tone cleared when the settings open.
    InUi([&] { EXPECT_EQ(fs_entry_delete(file), FS_OK); });
    Key(kBack);
    ASSERT_TRUE(SettleUntil([] { return ListShown() && App()->list_kind == 2; }, 40));
    Key(kSelect);
    EndNote(CLIG_TXT_TONE_SAVED);
    ASSERT_TRUE(SettleUntil(SettingsShown, 40));
    EXPECT_EQ(ToneLocation(), CLIG_NOT_STORED);
    EXPECT_NE(Row(1).find(Default(CLIG_TXT_NO_TONE)), std::u16string::npos);
    // The members (the settings opened anew: the highlight on the name).
    Key(kDown);
    Key(kDown);
    Key(kDown);
    Key(kSelect);
    Browsing(0);
    ToBrowser(MBR_NTF_SELECT);
    Browsing(1);
    ToBrowser(MBR_NTF_SELECT);
    EndNote(CLIG_TXT_ADDED);
    Browsing(0);
    ToBrowser(MBR_NTF_KEY7);
    ++g_browses;
    ASSERT_TRUE(SettleUntil([] {
        bool shown = false;
        InUi([&] { shown = BrowserHere() && App()->browses == g_browses && BrowserHere()->note_shown; });
        return shown;
    }, 40)) << "the browser's empty note, state " << +State();
    InUi([] { EXPECT_EQ(App()->add_from_empty, 1); });
    // After its note the empty list; back from it: the members browse,
    // whose own back (kind 4) ends the application.
    // After its note the browser reports the failed browse (the memory
    // empty for it): the members browse again, whose end key ends the
    // application.
    Browsing(0);
    ToBrowser(MBR_NTF_BACK);
    Finished(CLIG_EXIT);
}
TEST(CligTest, MembersNothingToAddAndAToneFile) { OnPhone(NothingToAddAndFileTone); }

// ---- The logo's conversion ----

// Converted only when width x height bits fit the data length and 126
// bytes: one step inside and outside each limit.
void LogoCases();
TEST(CligLogoTest, ConvertedOnlyWhenTheBitsFit) {
    dialog_test::Run([] { InUi(LogoCases); });
}
void LogoCases() {
    struct Case {
        std::uint8_t location, width, height;
        std::uint16_t length;
        bool converted;
    } cases[] = {
        {1, 8, 2, 2, true},       // two bytes exactly
        {1, 8, 2, 1, false},      // one byte short
        {1, 9, 1, 2, true},       // nine bits in two bytes
        {1, 9, 1, 1, false},
        {1, 8, 126, 126, true},   // the largest
        {1, 8, 127, 127, false},  // one row more than 126 bytes
        {1, 72, 14, 126, true},
        {1, 73, 14, 126, false},
        {CLIG_NOT_STORED, 8, 2, 2, false},
        {1, 0, 2, 2, false},
    };
    for (const Case& c : cases) {
        CligLogo logo{};
        logo.location = c.location;
        logo.width = c.width;
        logo.height = c.height;
        logo.length = c.length;
        for (unsigned i = 0; i < sizeof logo.data; ++i) logo.data[i] = static_cast<std::uint8_t>(i * 37);
        GDI_PICTURE p{};
        const bool got = clig_logo_convert(logo, &p);
        EXPECT_EQ(got, c.converted) << +c.width << "x" << +c.height << " in " << c.length;
        if (got) {
            EXPECT_NE(p.bits, nullptr);
            EXPECT_EQ(p.width, c.width);
            EXPECT_EQ(p.height, c.height);
            os_block_dealloc(p.bits);
        } else {
            EXPECT_EQ(p.bits, nullptr);
        }
    }
}

// The fuzz entry over fixed replies: a whole read reply with a name, a
// flag, a tone and a logo, its cuts and junk; a whole reply reads as built.
TEST(CligLogoTest, FuzzEntryReplay) {
    dialog_test::Run([] {
        Settle();
        InUi([] {
            kmf_msg_node* n = kmf_msg_node_new(PB_READ_RESP);
            kmf_sb_node* seq = kmf_sb_seq_new();
            kmf_sb_bytes(seq)[PB_REC_MEMORY] = PB_MEM_CALLER_GROUPS;
            kmf_sb_node* name = kmf_sb_new(PB_FT_NAME);
            kmf_sb_bytes(name)[4] = 3;
            kmf_sb_bytes(name)[5] = 4;
            const char16_t vip[] = u"VI";
            std::memcpy(kmf_sb_bytes(name) + 6, vip, 4);
            kmf_sb_seq_append(seq, name);
            kmf_sb_node* flag = kmf_sb_new(PB_FT_GROUP_LOGO_ON);
            kmf_sb_bytes(flag)[4] = 4;
            kmf_sb_bytes(flag)[5] = 0;
            kmf_sb_seq_append(seq, flag);
            kmf_sb_node* tone = kmf_sb_new(PB_FT_GROUP_TONE_FILE);
            kmf_sb_bytes(tone)[4] = 5;
            const std::uint32_t id = 12, kind = 7;
            std::memcpy(kmf_sb_bytes(tone) + 8, &id, 4);
            std::memcpy(kmf_sb_bytes(tone) + 12, &kind, 4);
            kmf_sb_seq_append(seq, tone);
            kmf_sb_node* logo = kmf_sb_new(PB_FT_GROUP_LOGO);
            std::uint8_t* l = kmf_sb_bytes(logo);
            l[4] = 6, l[5] = 8, l[6] = 2, l[7] = 0;
            const std::uint16_t length = 2;
            std::memcpy(l + 8, &length, 2);
            l[10] = 0xF0, l[11] = 0x0F;
            kmf_sb_seq_append(seq, logo);
            kmf_sb_append(n, seq);
            std::uint8_t* m = nullptr;
            ASSERT_TRUE(kmf_msg_build(n, &m));
            kmf_msg_node_free(n);
            const std::size_t size = kmf_payload_available(m);
            std::vector<std::uint8_t> whole(m, m + size);
            std::vector<std::vector<std::uint8_t>> inputs = {{}, {0}, {0, 8}, std::vector<std::uint8_t>(64, 0xFF), whole};
            for (std::size_t cut = 1; cut < whole.size(); ++cut) inputs.emplace_back(whole.begin(), whole.begin() + cut);
            for (const auto& b : inputs) clig_fuzz_one(b.data(), b.size());
            kmf_msg_node* back = nullptr;
            ASSERT_TRUE(kmf_msg_parse(m, &back) && back);
            const CligGroupRecord r = clig_group_record(kmf_sb_find(back, PB_SB_RECORD, nullptr));
            kmf_msg_node_free(back);
            CM_KMFMes_Free(m);
            EXPECT_TRUE(r.has_name);
            EXPECT_EQ(r.name_location, 3);
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r.name)), u"VI");
            EXPECT_EQ(r.shown_location, 4);
            EXPECT_EQ(r.shown, 0);
            EXPECT_EQ(r.tone_location, 5);
            EXPECT_EQ(r.tone_id, 12u);
            EXPECT_EQ(r.tone_kind, 7u);
            EXPECT_EQ(r.logo.location, 6);
            EXPECT_EQ(r.logo.width, 8);
            EXPECT_EQ(r.logo.height, 2);
            EXPECT_EQ(r.logo.length, 2);
            GDI_PICTURE p{};
            ASSERT_TRUE(clig_logo_convert(r.logo, &p));
            os_block_dealloc(p.bits);
            // Absent fields: the defaults.
            const CligGroupRecord none = clig_group_record(nullptr);
            EXPECT_FALSE(none.has_name);
            EXPECT_EQ(none.shown_location, CLIG_NOT_STORED);
            EXPECT_EQ(none.shown, 1);
            EXPECT_EQ(none.tone_id, 0xFFFFu);
            EXPECT_EQ(none.tone_kind, 0xFFFFu);
            EXPECT_EQ(none.logo.location, CLIG_NOT_STORED);
        });
    });
}

}  // namespace clig_cases
