// The erase menu on a running UI task (the dialogs' harness) with the
// phonebook server in its own task on a fresh permanent memory, entries
// written through its write request; the real browser, erase delegates,
// confirmation query, options list and notes service, driven by keys;
// recorders in the places of the menu server (the activations sent as it
// sends them, its message 0x06 kept) and of the security server (the code
// given).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "collation_tables.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "menu_server.h"
#include "merase_app.h"
#include "merase_fuzz_entry.h"
#include "note_app.h"
#include "object_recorder.h"
#include "opt_app.h"
#include "os.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_collate.h"
#include "pb_entry.h"
#include "pb_memif.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "tasks.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace merase_app_cases {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kMenu, kSecurity };
constexpr std::uint16_t kSecurityObject = 0x47;
constexpr std::uint16_t kSettingsObject = 0x41;
// The security server gives the code at once.
void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (slot == kSecurity && n >= 2 && p[1] == 0x0A) rec::Reply(self, sender, p, {0, 0x0B, 1});
}

// ---- The phone ----

meraseApplication* App() { return meraseApplication_instance(); }
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = App() ? App()->g.state : 0xFF; });
    return s;
}

void Up() {
    InUi([] {
        ASSERT_NE(settings_changed_standin_create(kSettingsObject), nullptr);
        settings_store_standin_reset();
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        for (std::uint16_t o : {MENU_SERVER_OBJECT, kSecurityObject, MERASE_OBJECT}) routes[o] = here;
        rec::UseRoutes();
        ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
        ASSERT_NE(rec::Register(kSecurity, kSecurityObject, CFRAME_RES_SECURITY), 0);
        rec::SetHooks(Hook, nullptr);
        rec::Clear();
    });
    pb_test_phone::Up();
    if (::testing::Test::HasFatalFailure()) return;
    InUi([] {
        meraseApplication_forget();
        meraseApplication_create(MERASE_OBJECT);
        ooc_send0(App(), CL_START);
    });
    ASSERT_TRUE(SettleUntil([] { return State() == MERASE_IDLE; }));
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

// Each name written with one number.
void Write(const std::vector<std::u16string>& names) {
    std::vector<pb_test_phone::Entry> entries;
    for (const std::u16string& n : names) entries.push_back({n, u"0401234"});
    pb_test_phone::Write(entries);
}

// The phone memory's used count as the server keeps it.
int Used() {
    int used = -1;
    InUi([&] {
        PbLogicalMemory* m = nullptr;
        for (std::uint8_t i = 0; pb_mem_by_index(i, PB_ACCESS_NONE_5, &m) == PB_STATUS_OK && m; ++i)
            if (m->id == PB_MEM_PHONE) used = m->used;
    });
    return used;
}

// The phonebook's memory in use (property 21), changed as the memory-in-use
// application changes it.
void SetMemoryInUse(std::uint8_t memory) {
    InUi([&] {
        kmf_msg_node* node = kmf_msg_node_new(0x1F);
        kmf_sb_node* sb = kmf_sb_new(21);
        kmf_sb_bytes(sb)[4] = memory;
        kmf_sb_append(node, sb);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(node, &m));
        kmf_msg_node_free(node);
        CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, pb_test_phone::Writer(), m);
    });
    ASSERT_TRUE(SettleUntil([&] {
        std::uint8_t now = 0;
        InUi([&] { now = pb_default_memory_get(); });
        return now == memory;
    }, 40));
}

// ---- The user and what the servers saw ----

void Activate(std::uint16_t code, std::uint8_t byte4 = 1) {
    InUi([&] {
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, MERASE_OBJECT,
                      {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code),
                       byte4, 0});
    });
    Settle();
}
int MenuDones() {
    int n = 0;
    for (const rec::Message& m : rec::Messages(kMenu))
        if (m.payload == std::vector<std::uint8_t>{0, 0x06, 0, 0}) ++n;
    return n;
}

bool BrowserReady() {
    bool ready = false;
    InUi([&] {
        auto* b = App() ? static_cast<mbrApplication*>(App()->browser) : nullptr;
        ready = b && mbr_exists() && b->g.state == MBR_S_IDLE && !b->busy && b->panel_ready;
    });
    return ready;
}
std::u16string Highlighted() {
    std::u16string s;
    InUi([&] {
        auto* b = App() ? static_cast<mbrApplication*>(App()->browser) : nullptr;
        if (b && mbr_exists()) s = reinterpret_cast<const char16_t*>(b->rows[b->highlight].name);
    });
    return s;
}

// The note the notes service shows: its first list's text (`at`), then a
// key ends it.
bool NoteShows() { return NoteApp_state() == 2; }

// ---- Erase one ----

// Three entries: the second one chosen (down once, select), confirmed by
// key, erased in the server, its 1745 note with the name; the browser
// opens again at the erased entry's place; "no" leaves the entries and
// browses again; back ends the flow without menu message 0x06; erasing
// the last entries ends it with message 0x06.
void EraseOneInARow() {
    Write({u"Anna", u"Bert", u"Carl"});
    ASSERT_EQ(Used(), 3);
    Activate(MERASE_CODE_ONE, 0);
    EXPECT_EQ(State(), MERASE_IDLE) << "byte 4 other than 1";
    Activate(MERASE_CODE_ONE);
    ASSERT_TRUE(SettleUntil(BrowserReady, 40)) << "state " << +State();
    EXPECT_EQ(Highlighted(), u"Anna");
    Key(0xE008);  // down
    ASSERT_TRUE(SettleUntil([] { return BrowserReady() && Highlighted() == u"Bert"; }, 40));
    // A second activation while the flow runs is dropped.
    Activate(MERASE_CODE_ALL);
    EXPECT_EQ(State(), MERASE_BROWSING);
    Key(0xE003);  // select
    confq_test::Shown shown;
    ASSERT_TRUE(confq_test::AnswerKeyA(&shown)) << "state " << +State();
    EXPECT_EQ(shown.item1.empty() ? shown.prompt.find(u"Bert") != std::u16string::npos : shown.item1 == u"Bert", true)
        << "the question names the entry";
    ASSERT_TRUE(SettleUntil(NoteShows, 40)) << "state " << +State();
    EXPECT_EQ(Used(), 2);
    {
        bool named = false;
        std::u16string name;
        InUi([&] {
            auto* meo = static_cast<meoApplication*>(App()->erase_one_deleg);
            named = meo && meo->note_attrs[2] == ooc_ptr(TEXT_ID(1745)) && meo->entry_text &&
                    meo->note_attrs2[2] == ooc_ptr(meo->entry_text);
            if (named) name = reinterpret_cast<const char16_t*>(meo->entry_text);
        });
        EXPECT_TRUE(named) << "note 1745 with the name";
        EXPECT_EQ(name, u"Bert");
    }
    Key(0xE003);  // the note ends
    ASSERT_TRUE(SettleUntil(BrowserReady, 40)) << "browsing again, state " << +State();
    EXPECT_EQ(Highlighted(), u"Carl") << "the place of the erased entry";
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("merase_browse_again", gdi_lcd_disp));
    // No: the browser again, nothing erased.
    Key(0xE003);
    ASSERT_TRUE(confq_test::AnswerKeyB());
    ASSERT_TRUE(SettleUntil(BrowserReady, 40));
    EXPECT_EQ(Used(), 2);
    // Back: the flow ends, the menu is not told.
    Key(0xE004);
    ASSERT_TRUE(SettleUntil([] { return State() == MERASE_IDLE && !mbr_exists(); }, 40));
    EXPECT_EQ(MenuDones(), 0);
    // The last two with the phone memory in use: the memory empty after
    // the last one, its note (2377), the flow ends with message 0x06.
    SetMemoryInUse(PB_MEM_PHONE);
    Activate(MERASE_CODE_ONE);
    for (int left = 2; left > 0; --left) {
        ASSERT_TRUE(SettleUntil(BrowserReady, 40)) << left;
        Key(0xE003);
        ASSERT_TRUE(confq_test::AnswerKeyA());
        ASSERT_TRUE(SettleUntil(NoteShows, 40));
        Key(0xE003);
    }
    ASSERT_TRUE(SettleUntil([] { return State() == MERASE_IDLE; }, 40));
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(MenuDones(), 1);
    InUi([] {
        EXPECT_EQ(App()->erase_one_result, MEO_RESULT_ERASED);
        EXPECT_EQ(App()->erase_one_emptied, MEO_EMPTIED_YES);
        EXPECT_EQ(App()->entry_text, nullptr) << "the flow's buffers freed";
        EXPECT_EQ(App()->browse_position, nullptr);
    });
    // An empty memory: the browser's failure with `empty` set ends the flow
    // without a note.
    rec::Clear();
    Activate(MERASE_CODE_ONE);
    ASSERT_TRUE(SettleUntil([] { return State() == MERASE_IDLE && !mbr_exists(); }, 40)) << +State();
    EXPECT_FALSE(NoteShows());
    EXPECT_EQ(MenuDones(), 0);
}
TEST(MeraseApp, EraseOneInARow) { OnPhone(EraseOneInARow); }

// ---- Erase all ----

bool ListShows() {
    bool shown = false;
    InUi([&] {
        auto* o = App() ? static_cast<opt_delegApplication*>(App()->options_deleg) : nullptr;
        shown = App() && App()->g.state == MERASE_CHOOSING && o && DialogOfClass(&opt_delegApplication_Class) == o &&
                PanelOf(o) != nullptr;
    });
    return shown;
}
int Highlight() {
    int h = -1;
    InUi([&] {
        auto* o = App() ? static_cast<opt_delegApplication*>(App()->options_deleg) : nullptr;
        if (o) h = o->selected;
    });
    return h;
}
int CodeRequests() {
    int n = 0;
    for (const rec::Message& m : rec::Messages(kSecurity))
        if (m.payload.size() >= 3 && m.payload[1] == 0x0A) ++n;
    return n;
}

// Both memories available: the memory list (the phone's first); "no" to
// the question (result 2) shows the list again with the last choice
// highlighted; a busy erase-all delegate gives note B 2231 and the list
// again; back on the list ends the flow without message 0x06; the phone
// chosen, confirmed, the code given: the memory emptied in the server,
// result 1 ends the flow with message 0x06.
void EraseAllFromTheList() {
    Write({u"Anna", u"Bert"});
    Activate(MERASE_CODE_ALL);
    ASSERT_TRUE(SettleUntil(ListShows, 40)) << "state " << +State();
    InUi([] {
        EXPECT_EQ(App()->both_memories, 1);
        EXPECT_EQ(App()->options_params->count, 2);
        EXPECT_EQ(App()->options_params->items[0], TEXT_ID(MERASE_TXT_PHONE));
        EXPECT_EQ(App()->options_params->items[1], TEXT_ID(MERASE_TXT_SIM));
        EXPECT_EQ(App()->options_params->title, TEXT_ID(MERASE_TXT_MEMORY_TITLE));
    });
    EXPECT_EQ(Highlight(), 0);
    // The SIM card chosen: no entries there, the delegate's note, result 2,
    // the list again at the SIM card.
    Key(0xE008);
    Key(0xE003);
    ASSERT_TRUE(SettleUntil(NoteShows, 40)) << "state " << +State();
    InUi([] {
        auto* mea = static_cast<meaApplication*>(App()->erase_all_deleg);
        ASSERT_NE(mea, nullptr);
        // The server has no SIM card's entries to count: its status 38 for
        // the memory's status, the delegate's note 2491.
        EXPECT_EQ(mea->note_attrs[2], ooc_ptr(TEXT_ID(2491)))
            << "text id " << (mea->note_attrs[2] - ooc_ptr(TEXT_ID(0))) / sizeof(ucs2_char);
        EXPECT_EQ(mea->params, App()->erase_all_params);
        EXPECT_EQ(App()->erase_all_params->memory, PB_MEM_SIM);
        EXPECT_EQ(App()->erase_all_params->code, 1);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(App()->text_empty)),
                  std::u16string(reinterpret_cast<const char16_t*>(text_get(TEXT_ID(MERASE_TXT_NOT_AVAILABLE), 0))));
    });
    Key(0xE003);
    ASSERT_TRUE(SettleUntil(ListShows, 40)) << "state " << +State();
    EXPECT_EQ(Highlight(), 1) << "the last choice";
    InUi([] {
        EXPECT_EQ(App()->erase_all_result, MEA_RESULT_NOTHING);
        EXPECT_EQ(App()->erase_memory, PB_MEM_SIM);
    });
    // The phone chosen, "no": the list again at the phone.
    Key(0xE007);
    Key(0xE003);
    ASSERT_TRUE(confq_test::AnswerKeyB()) << "state " << +State();
    ASSERT_TRUE(SettleUntil(ListShows, 40)) << "state " << +State();
    EXPECT_EQ(Highlight(), 0);
    EXPECT_EQ(Used(), 2);
    // A busy erase-all delegate: note B 2231, then the list again.
    void* other = nullptr;
    InUi([&] { other = meaApplication_create(0, Caller()); });
    ASSERT_NE(other, nullptr);
    Key(0xE003);
    ASSERT_TRUE(SettleUntil(NoteShows, 40)) << "state " << +State();
    InUi([] {
        EXPECT_EQ(App()->g.state, MERASE_BUSY_NOTE);
        EXPECT_EQ(App()->note_attrs[2], ooc_ptr(TEXT_ID(MERASE_TXT_BUSY)));
    });
    Key(0xE003);
    ASSERT_TRUE(SettleUntil(ListShows, 40)) << "state " << +State();
    InUi([&] { ooc_send0(other, CFRAME_TERMINATE); });
    Settle();
    // Back: the flow ends quietly.
    Key(0xE004);
    ASSERT_TRUE(SettleUntil([] { return State() == MERASE_IDLE; }, 40));
    EXPECT_EQ(MenuDones(), 0);
    EXPECT_EQ(CodeRequests(), 0);
    EXPECT_EQ(Used(), 2);
    // Again, the phone memory erased.
    Activate(MERASE_CODE_ALL);
    ASSERT_TRUE(SettleUntil(ListShows, 40)) << "state " << +State();
    EXPECT_EQ(Highlight(), 0) << "each flow starts at the first item";
    Key(0xE003);
    ASSERT_TRUE(confq_test::AnswerKeyA()) << "state " << +State();
    ASSERT_TRUE(SettleUntil(NoteShows, 40)) << "state " << +State();
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return State() == MERASE_IDLE; }, 40));
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(MenuDones(), 1);
    EXPECT_EQ(CodeRequests(), 1);
    InUi([] {
        EXPECT_EQ(App()->erase_all_result, MEA_RESULT_ERASED);
        EXPECT_EQ(App()->erase_memory, PB_MEM_PHONE);
        EXPECT_EQ(App()->text_question, nullptr) << "freed";
        EXPECT_EQ(App()->options_params, nullptr);
    });
}
TEST(MeraseApp, EraseAllFromTheList) { OnPhone(EraseAllFromTheList); }

// ---- Failures and replies ----

// The browser's result given to the application in its browsing step, as
// the browser gives it.
void BrowserResult(std::uint32_t failed, std::int32_t kind, std::int32_t error, std::uint8_t empty) {
    InUi([&] {
        meraseApplication* a = App();
        a->menu_sender = a;
        GenApp_Push(&a->g, 5);
        GenApp_Push(&a->g, 3);
        a->g.state = MERASE_BROWSING;
        auto* r = static_cast<MbrResult*>(os_block_alloc(sizeof(MbrResult)));
        std::memset(r, 0, sizeof *r);
        r->failed = failed, r->kind = kind, r->error = error, r->empty = empty;
        ooc_send(a, MBR_RESULT, ooc_ptr(r), 0, 0);
    });
    Settle();
}

// An availability reply of the phonebook: {logical memory, availability}
// per sub-block.
Bytes AvailabilityReply(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> memories) {
    kmf_msg_node* n = kmf_msg_node_new(PB_LIST_MEMORIES_RESP);
    for (const auto& [memory, available] : memories) {
        kmf_sb_node* sb = kmf_sb_new(PB_SB_MEMORY_INFO);
        kmf_sb_bytes(sb)[PB_MSEL_PHYSICAL] = memory == PB_MEM_PHONE ? 2 : 1;
        kmf_sb_bytes(sb)[PB_MSEL_MEMORY] = memory;
        kmf_sb_bytes(sb)[PB_MINFO_AVAILABLE] = available;
        kmf_sb_append(n, sb);
    }
    std::uint8_t* m = nullptr;
    kmf_msg_build(n, &m);
    kmf_msg_node_free(n);
    Bytes b(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return b;
}

// Erase all started as the menu starts it, the reply given in the same
// turn of the UI task (the server's own answer comes later and is dropped).
void EraseAllWith(const Bytes& reply) {
    InUi([&] {
        std::uint8_t* act = CM_KMFMes_Alloc(6);
        const std::uint8_t bytes[] = {0, MENU_OWNER_ACTIVATED, 0, MERASE_CODE_ALL, 1, 0};
        std::memcpy(act, bytes, sizeof bytes);
        ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(act), CFRAME_KEY_MENU_ACTIVATION);
        EXPECT_EQ(App()->g.state, MERASE_QUERYING);
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(reply.size()));
        std::memcpy(m, reply.data(), reply.size());
        ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), CFrameKey(CFRAME_RES_PHONEBOOK, PB_LIST_MEMORIES_RESP));
    });
    Settle();
}

// The browser's failures: their notes (the exit value tells the menu),
// the empty memory without one, a list left without a choice; the
// availability replies: the list for both memories, the phone's erase at
// once without the SIM card's, nothing for an unavailable phone memory or
// an unreadable reply; and activations before the start.
void FailuresAndReplies() {
    // An entry, so that an erase of the phone memory asks its question.
    Write({u"Anna"});
    const struct {
        std::int32_t error;
        std::uint8_t empty;
        int text;  // 0: no note
    } failures[] = {
        {33, 0, MERASE_TXT_BUSY},          {36, 0, MERASE_TXT_EMPTY_LIST}, {38, 0, MERASE_TXT_EMPTY_LIST},
        {39, 0, MERASE_TXT_EMPTY_LIST},    {37, 0, MERASE_TXT_SIM_NOT_READY}, {48, 0, MERASE_TXT_NOT_AVAILABLE},
        {35, 0, MERASE_TXT_FAILED},        {36, 1, 0}, {38, 1, 0}, {39, 1, 0}, {37, 1, MERASE_TXT_SIM_NOT_READY},
    };
    for (const auto& f : failures) {
        for (std::uint16_t key : {0xE003, 0xE002}) {
            SCOPED_TRACE(std::to_string(f.error) + " empty " + std::to_string(f.empty) + " key " + std::to_string(key));
            InUi([] { rec::Clear(); });
            BrowserResult(1, 4, f.error, f.empty);
            if (f.text == 0) {
                EXPECT_EQ(State(), MERASE_IDLE);
                EXPECT_FALSE(NoteShows());
                EXPECT_EQ(MenuDones(), 0);
                break;
            }
            ASSERT_TRUE(SettleUntil(NoteShows, 40));
            InUi([&] {
                EXPECT_EQ(App()->g.state, MERASE_BROWSE_NOTE);
                EXPECT_EQ(App()->note_attrs[2], ooc_ptr(TEXT_ID(static_cast<std::uint16_t>(f.text))));
            });
            Key(key);
            ASSERT_TRUE(SettleUntil([] { return State() == MERASE_IDLE && !NoteShows(); }, 40));
            EXPECT_EQ(MenuDones(), key == 0xE002 ? 1 : 0) << "the exit value ends the menu";
            InUi([] {
                EXPECT_EQ(App()->note_attrs, nullptr);
                EXPECT_EQ(App()->stack.depth, 0);
            });
        }
    }
    // Left without a choice (kinds 1 and 4): idle, nothing shown.
    for (std::int32_t kind : {1, 4}) {
        BrowserResult(0, kind, 0, 0);
        EXPECT_EQ(State(), MERASE_IDLE) << kind;
        EXPECT_FALSE(NoteShows());
    }

    const struct {
        Bytes reply;
        std::uint8_t state;  // after the reply
    } replies[] = {
        {AvailabilityReply({{PB_MEM_PHONE, 1}, {PB_MEM_SIM, 1}}), MERASE_CHOOSING},
        {AvailabilityReply({{PB_MEM_PHONE, 1}, {PB_MEM_SIM, 2}}), MERASE_ERASING_ALL},
        {AvailabilityReply({{PB_MEM_PHONE, 1}}), MERASE_ERASING_ALL},
        {AvailabilityReply({{PB_MEM_PHONE, 2}, {PB_MEM_SIM, 1}}), MERASE_IDLE},
        {AvailabilityReply({}), MERASE_IDLE},
        {Bytes{0, PB_LIST_MEMORIES_RESP, 3}, MERASE_IDLE},
    };
    for (const auto& c : replies) {
        SCOPED_TRACE(c.state);
        InUi([] { rec::Clear(); });
        EraseAllWith(c.reply);
        if (c.state == MERASE_CHOOSING) {
            ASSERT_TRUE(SettleUntil(ListShows, 40));
            Key(0xE004);
        } else if (c.state == MERASE_ERASING_ALL) {
            // Straight to the phone memory's question, no list.
            confq_test::Shown shown;
            ASSERT_TRUE(confq_test::AnswerKeyB(&shown)) << "state " << +State();
            InUi([] {
                EXPECT_EQ(App()->both_memories, 0);
                EXPECT_EQ(App()->erase_memory, PB_MEM_PHONE);
            });
        } else {
            EXPECT_EQ(State(), MERASE_IDLE);
            EXPECT_FALSE(NoteShows()) << "nothing shown";
        }
        ASSERT_TRUE(SettleUntil([] { return State() == MERASE_IDLE; }, 40));
        EXPECT_EQ(MenuDones(), 0);
        InUi([] {
            EXPECT_EQ(App()->text_question, nullptr);
            EXPECT_EQ(App()->stack.depth, 0);
        });
    }

    // A browser or an erase-one delegate that exists already: note B 2231,
    // then the flow ends.
    for (bool browser : {true, false}) {
        SCOPED_TRACE(browser ? "browser" : "erase-one delegate");
        void* other = nullptr;
        InUi([&] { other = browser ? mbrApplication_create(0, Caller()) : meoApplication_create(0, Caller()); });
        ASSERT_NE(other, nullptr);
        Activate(MERASE_CODE_ONE);
        if (!browser) {
            ASSERT_TRUE(SettleUntil(BrowserReady, 40));
            Key(0xE003);
        }
        ASSERT_TRUE(SettleUntil(NoteShows, 40)) << "state " << +State();
        InUi([] {
            EXPECT_EQ(App()->g.state, MERASE_BROWSE_NOTE);
            EXPECT_EQ(App()->note_attrs[2], ooc_ptr(TEXT_ID(MERASE_TXT_BUSY)));
        });
        Key(0xE003);
        ASSERT_TRUE(SettleUntil([] { return State() == MERASE_IDLE && !NoteShows(); }, 40));
        InUi([] {
            EXPECT_EQ(App()->entry_text, nullptr);
            EXPECT_EQ(App()->browse_position, nullptr);
            EXPECT_EQ(App()->stack.depth, 0);
        });
        InUi([&] { ooc_send0(other, CFRAME_TERMINATE); });
        Settle();
    }
    EXPECT_EQ(Used(), 1) << "nothing erased";

    // Before its start the application takes no menu code.
    InUi([] {
        meraseApplication_forget();
        meraseApplication_create(MERASE_OBJECT);
    });
    Activate(MERASE_CODE_ONE);
    Activate(MERASE_CODE_ALL);
    EXPECT_EQ(State(), MERASE_BEFORE_START);
    EXPECT_FALSE(mbr_exists());
}
TEST(MeraseApp, FailuresAndReplies) { OnPhone(FailuresAndReplies); }

// The availability reader over a fixed series of replies, broken ones
// among them: nothing read of them is left behind; a whole reply reads as
// it was built.
TEST(MeraseApp, FuzzEntryReplay) {
    dialog_test::Run([] {
        Settle();
        const unsigned blocks = LiveBlocks();
        InUi([] {
            const Bytes whole = AvailabilityReply({{PB_MEM_PHONE, 1}, {PB_MEM_SIM, 2}});
            std::vector<Bytes> inputs = {{}, {0}, {0, 2}, {0, 2, 1}, {0, 2, 2, 6, 0}, Bytes(64, 0xFF), whole};
            for (std::size_t cut = 1; cut < whole.size(); ++cut) inputs.emplace_back(whole.begin(), whole.begin() + cut);
            for (const Bytes& b : inputs) merase_fuzz_one(b.data(), b.size());
            std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(whole.size()));
            std::memcpy(m, whole.data(), whole.size());
            const MeraseAvailability r = merase_read_availability(m);
            CM_KMFMes_Free(m);
            EXPECT_EQ(r.count, 2u);
            EXPECT_EQ(r.memory[0], PB_MEM_PHONE);
            EXPECT_EQ(r.available[0], 1);
            EXPECT_EQ(r.memory[1], PB_MEM_SIM);
            EXPECT_EQ(r.available[1], 2);
            // The request: the phone's and the SIM's memory.
            std::uint8_t* q = merase_availability_request();
            ASSERT_NE(q, nullptr);
            kmf_msg_node* n = nullptr;
            ASSERT_TRUE(kmf_msg_parse(q, &n) && n);
            EXPECT_EQ(q[1], PB_LIST_MEMORIES_REQ);
            kmf_sb_node* sb = kmf_sb_find(n, PB_SB_MEMORY_SELECT, nullptr);
            ASSERT_NE(sb, nullptr);
            EXPECT_EQ(kmf_sb_bytes(sb)[PB_MSEL_PHYSICAL], 2);
            EXPECT_EQ(kmf_sb_bytes(sb)[PB_MSEL_MEMORY], PB_MEM_PHONE);
            sb = kmf_sb_find_next(sb, PB_SB_MEMORY_SELECT);
            ASSERT_NE(sb, nullptr);
            EXPECT_EQ(kmf_sb_bytes(sb)[PB_MSEL_PHYSICAL], 1);
            EXPECT_EQ(kmf_sb_bytes(sb)[PB_MSEL_MEMORY], PB_MEM_SIM);
            kmf_msg_node_free(n);
            CM_KMFMes_Free(q);
        });
        Settle();
        EXPECT_EQ(LiveBlocks(), blocks);
    });
}

}  // namespace merase_app_cases
