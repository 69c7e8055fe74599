// The number fetch dialog on a running UI task with the phonebook server in
// its own task on a fresh permanent memory and the real phonebook browser,
// driven by its list panel's notifications as the panel gives them, and the
// number chooser's stand-in: a single number taken without the chooser, two
// numbers chosen, a contact without numbers (note over a blank screen, then
// the browser again), a dismissed note, the phonebook's failures, a cancel
// while the browser runs, a busy browser retried.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "NumberChooser.h"
#include "SettingsChanged.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "contacts_frame.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "mfetch_browser_hook.h"
#include "mfetch_deleg.h"
#include "os_mem.h"
#include "panel_server.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "pb_test_phone.h"
#include "service_recorder.h"
#include "ui_scenario.h"
#include "text.h"

namespace mfetch_test {

namespace {

using namespace dialog_test;

constexpr std::uint16_t kSettingsObject = 0x41;

// ---- Contacts written through the phonebook server's write request ----

struct Contact {
    std::u16string name;
    std::vector<std::u16string> numbers;
    std::vector<std::u16string> addresses;  // e-mail fields
};

std::atomic<int> g_answers{0}, g_status{0}, g_location{0};
OocWord WriterIn(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    auto* p = ooc_as<std::uint8_t>(payload);
    if (key == CFrameKey(CFRAME_RES_PHONEBOOK, PB_WRITE_RESP)) {
        kmf_msg_node* n = nullptr;
        if (kmf_msg_parse(p, &n) && n) {
            kmf_sb_node* st = kmf_sb_find(n, PB_SB_STATUS, nullptr);
            kmf_sb_node* at = kmf_sb_find(n, PB_SB_RECORD_REF, nullptr);
            g_status = st ? kmf_sb_bytes(st)[4] : 0;
            std::uint16_t location = 0;
            if (at) std::memcpy(&location, kmf_sb_bytes(at) + 6, 2);
            g_location = location;
        } else {
            g_status = -1;
        }
        if (n) kmf_msg_node_free(n);
        ++g_answers;
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kWriterEvents[] = {{CL_MESSAGE_IN, WriterIn}, {0, nullptr}};
const OocClass kWriterClass = {&kWriterClass, &ConnLayer_Class, kWriterEvents, 1, sizeof(ConnLayer), "MfetchPbWriter"};
ConnLayer g_writer{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

// The location the contact was written at (the server's answer); status 46
// (the memories still starting) is waited out.
std::int16_t Write(const Contact& c) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        g_answers = 0;
        InUi([&] {
            kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
            kmf_sb_node* seq = kmf_sb_seq_new();
            std::uint8_t* h = kmf_sb_bytes(seq);
            h[4] = 2, h[5] = PB_MEM_PHONE;
            const std::uint16_t any = 0xFFFF;
            std::memcpy(h + 6, &any, 2);
            pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(c.name.c_str()), seq, 0x80);
            for (const auto& number : c.numbers)
                pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(number.c_str()), 1, seq, 0x80);
            for (const auto& address : c.addresses)
                pb_sb_text_to_seq(reinterpret_cast<const ucs2_char*>(address.c_str()), MFETCH_ADDRESS_BLOCK, seq, 0x80);
            kmf_sb_append(n, seq);
            std::uint8_t* m = nullptr;
            ASSERT_TRUE(kmf_msg_build(n, &m));
            kmf_msg_node_free(n);
            CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, &g_writer, m);
        });
        if (!SettleUntil([] { return g_answers >= 1; }, 40)) break;
        if (g_status == 0) return static_cast<std::int16_t>(g_location.load());
        if (g_status != 46) break;
        Tick();
    }
    ADD_FAILURE() << "not written (status " << g_status << ")";
    return -1;
}

// ---- The phone ----

void (*g_body)() = nullptr;

// The browser the dialog made, seen through the creation hook as the UI
// task registered it; creations counted.
MfetchBrowserCreate g_real_create = nullptr;
mbrApplication* g_browser = nullptr;
unsigned g_creations = 0;
void* CountingCreate(OocWord object, void* owner) {
    void* b = g_real_create(object, owner);
    if (b) g_browser = static_cast<mbrApplication*>(b), ++g_creations;
    return b;
}

void Scenario() {
    InUi([] {
        g_real_create = mfetch_browser_hook();
        ASSERT_NE(g_real_create, nullptr) << "the UI task registered the phonebook's browser";
        mfetch_browser_hook_set(CountingCreate);
        ASSERT_NE(settings_changed_standin_create(kSettingsObject), nullptr);
        if (!EditorApp_object()) {
            EditorApp_create(EDITOR_APP_OBJECT);
            ooc_send0(EditorApp_object(), CL_START);
        }
        settings_store_standin_reset();
        g_writer = ConnLayer{&kWriterClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_writer, 0, 0), 0);
        CM_ComMgr_SetReady(&g_writer);
    });
    if (::testing::Test::HasFatalFailure()) return;
    pb_test_phone::Up();
    if (::testing::Test::HasFatalFailure()) return;
    g_body();
    InUi([] { mfetch_browser_hook_set(g_real_create); });
}
void OnPhone(void (*body)()) {
    g_body = body;
    PhoneExtras x;
    pb_test_phone::AddTo(x);
    x.routes.push_back({kSettingsObject, ui_scenario::kUi});
    UsePhoneExtras(x);
    Run(Scenario, pb_test_phone::PndTask, 120000);
}

// ---- The dialog and the browser ----

struct Seen {
    MfetchResult result;
    bool had_data;
    std::uint16_t data_location;
    std::uint8_t data_memory;
    std::vector<std::uint8_t> number_indexes;  // of the numbers in the data, in order
};
std::vector<Seen> g_fetched;
void* g_dialog = nullptr;

// The caller takes the result record (and its data) and frees them.
void TakeResults() {
    g_fetched.clear();
    OnResult([](const Result& r) {
        if (r.event != MFETCH_RESULT) return;
        auto* m = ooc_as<MfetchResult>(r.a1);
        Seen s{*m, m->contact_data != nullptr, 0, 0, {}};
        if (m->contact_data) {
            const std::uint8_t* h = kmf_sb_bytes(m->contact_data);
            std::memcpy(&s.data_location, h + MFETCH_SEQ_VALUE_AT, 2);
            s.data_memory = h[MFETCH_SEQ_BYTE_AT];
            for (kmf_sb_node* n = kmf_sb_seq_find(m->contact_data, MFETCH_NUMBER_BLOCK); n;
                 n = kmf_sb_find_next(n, MFETCH_NUMBER_BLOCK))
                s.number_indexes.push_back(kmf_sb_bytes(n)[MFETCH_NUMBER_INDEX_AT]);
        }
        g_fetched.push_back(s);
        kmf_sb_seq_free(m->contact_data);
        os_block_dealloc(m);
    });
}

// The phone's contacts, alphabetical: the browser's memory 5 in view 0.
MfetchStart Request(std::uint32_t policy, std::uint32_t mode, std::uint8_t keep = 0) {
    MfetchStart q{};
    q.browse_kind = PB_MEM_PHONE;
    q.browse_value1 = 1;
    q.browse_value2 = 1;
    q.number_mode = mode;
    q.browse_byte = 0;
    q.choice_policy = policy;
    q.keep_data = keep;
    return q;
}

void Start(const MfetchStart* q) {
    InUi([&] {
        g_browser = nullptr;
        g_dialog = mfetchApplication_create(0, Caller());
        ASSERT_NE(g_dialog, nullptr);
        EXPECT_EQ(mfetchApplication_create(0, Caller()), nullptr) << "one number fetch at a time";
        Watch(g_dialog);
        ooc_send1(g_dialog, MFETCH_START_REQ, ooc_ptr(q));
    });
}

bool Gone() { return SettleUntil([] { return DialogFrame_LiveCount() == 0 && !mbr_exists(); }, 40); }

bool BrowserIdle() {
    bool idle = false;
    InUi([&] {
        idle = g_browser && mbr_exists() && g_browser->g.state == MBR_S_IDLE && !g_browser->busy &&
               g_browser->panel_ready;
    });
    return idle;
}
void WaitBrowser(const char* what) { ASSERT_TRUE(SettleUntil(BrowserIdle, 40)) << what; }

// A list panel notification to the browser, as the panel sends it.
void Notify(std::uint16_t code) {
    InUi([&] { ooc_send(g_browser, PANELAPP_NOTIFIED, code, 0, 0); });
}
std::u16string Highlighted() {
    std::u16string s;
    InUi([&] {
        if (g_browser && mbr_exists()) s = reinterpret_cast<const char16_t*>(g_browser->rows[g_browser->highlight].name);
    });
    return s;
}
// Down the list to the row named `name`, then the choice by `code`.
void Choose(const char16_t* name, std::uint16_t code = MBR_NTF_SELECT) {
    WaitBrowser("the browser's list");
    for (int i = 0; i < 10 && Highlighted() != name; ++i) {
        Notify(MBR_NTF_DOWN);
        WaitBrowser("moved down");
    }
    ASSERT_EQ(Highlighted(), name);
    Notify(code);
}

// The texts of the notes that reached the note service, in order.
std::vector<const ucs2_char*> Notes() {
    std::vector<const ucs2_char*> out;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        const auto* list = reinterpret_cast<const AttrWord*>(m.a2);
        out.push_back(list ? reinterpret_cast<const ucs2_char*>(list[2]) : nullptr);
    }
    return out;
}

void CloseNote(OocWord value) {
    InUi([&] { ooc_send(g_dialog, PANELAPP_NOTIFIED, 65, value, 0); });
}

void Reset() {
    adm_standin_reset();
    service_recorder::reset();
    ClearResults();
    TakeResults();
    g_creations = 0;
}

// The phone's first browser run leaves one block behind for good (outside
// the dialog): one run to its end before the dialog's blocks are counted.
void WarmUp() {
    void* b = nullptr;
    InUi([&] { b = g_real_create(0, Caller()); });
    ASSERT_NE(b, nullptr);
    static MbrListStart s;
    s = MbrListStart{};
    s.memory = PB_MEM_PHONE;
    s.view = 1;
    InUi([&] { ooc_send(b, MBR_START_LIST, ooc_ptr(&s), 0, 0); });
    // The list shown (the memory has entries) or the empty-memory note.
    ASSERT_TRUE(SettleUntil([b] {
        bool up = false;
        InUi([&] {
            const auto* m = static_cast<const mbrApplication*>(b);
            up = !mbr_exists() || (m->g.state == MBR_S_IDLE && m->panel_ready) || m->g.state == MBR_S_EMPTY_NOTE;
        });
        return up;
    }, 40));
    InUi([&] {
        if (mbr_exists()) ooc_send0(b, MBR_CANCEL);
    });
    ASSERT_TRUE(SettleUntil([] { return !mbr_exists(); }, 40));
    for (const Result& r : Results())
        if (r.event == MBR_RESULT) {
            auto* res = ooc_as<MbrResult>(r.a1);
            kmf_sb_seq_free(res->entry);
            os_block_dealloc(res->position);
            os_block_dealloc(res);
        }
    ClearResults();
}

// Ann 1 number, Bob 2 numbers, Cid none, Dan 2 addresses.
struct Book {
    std::int16_t ann, bob, cid, dan;
};
Book WriteBook() {
    Book b{};
    b.ann = Write({u"Ann", {u"0401"}, {}});
    b.bob = Write({u"Bob", {u"0402", u"0403"}, {}});
    b.cid = Write({u"Cid", {}, {}});
    b.dan = Write({u"Dan", {}, {u"dan@one.example", u"dan@two.example"}});
    return b;
}

// ---- Cases ----

void NumbersTakenAndChosen() {
    const Book book = WriteBook();
    WarmUp();
    Reset();
    const unsigned blocks = LiveBlocks();
    // One number, policy 0: reported without the chooser, the number's
    // field location as its index; the browser started as the request
    // asks (memory, view, order, opening at the start entry, the entry
    // returned).
    static MfetchStart one;
    one = Request(0, 0, 1);
    one.start_kind = PB_MEM_PHONE;
    one.start_value = static_cast<std::uint16_t>(book.ann);
    Start(&one);
    WaitBrowser("the browser");
    EXPECT_EQ(Highlighted(), u"Ann") << "opened at the start entry";
    EXPECT_EQ(g_browser->memory, PB_MEM_PHONE);
    EXPECT_EQ(g_browser->view, 0u);
    EXPECT_EQ(g_browser->order, 1u);
    EXPECT_EQ(g_browser->return_entry, 1);
    EXPECT_EQ(static_cast<DialogFrame*>(g_dialog)->state, 2);
    Notify(MBR_NTF_SELECT);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Events(), std::vector<std::uint16_t>{MFETCH_RESULT});
    EXPECT_EQ(Results()[0].state, 0) << "reported while ending";
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_CHOSEN);
    ASSERT_TRUE(g_fetched[0].had_data);
    EXPECT_EQ(g_fetched[0].data_location, book.ann);
    EXPECT_EQ(g_fetched[0].data_memory, PB_MEM_PHONE);
    ASSERT_EQ(g_fetched[0].number_indexes.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.number_index, g_fetched[0].number_indexes[0]);
    const std::uint8_t ann_index = g_fetched[0].number_indexes[0];
    EXPECT_TRUE(adm_standin_starts().empty());
    EXPECT_EQ(LiveBlocks(), blocks);
    // Without keeping the data: the same index, no data.
    Reset();
    static MfetchStart one_bare;
    one_bare = Request(0, 0);
    Start(&one_bare);
    Choose(u"Ann");
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_CHOSEN);
    EXPECT_EQ(g_fetched[0].result.number_index, ann_index);
    EXPECT_FALSE(g_fetched[0].had_data);
    EXPECT_EQ(LiveBlocks(), blocks);

    // Two numbers: the chooser opens with the entry's location and memory;
    // its choice is reported with the data.
    Reset();
    adm_standin_queue(ADM_CHOSEN, 9);
    static MfetchStart two;
    two = Request(0, 1, 1);
    Start(&two);
    Choose(u"Bob");
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_CHOSEN);
    EXPECT_EQ(g_fetched[0].result.number_index, 9);
    EXPECT_TRUE(g_fetched[0].had_data);
    ASSERT_EQ(g_fetched[0].number_indexes.size(), 2u);
    EXPECT_NE(g_fetched[0].number_indexes[0], g_fetched[0].number_indexes[1]) << "each number its field location";
    const auto chooser = adm_standin_starts();
    ASSERT_EQ(chooser.size(), 1u);
    EXPECT_EQ(chooser[0].flags, 0x23 | 0x40);
    EXPECT_EQ(chooser[0].title, TEXT_ID(2776));
    EXPECT_EQ(chooser[0].soft_key, TEXT_ID(2731));
    EXPECT_EQ(chooser[0].value, book.bob);
    EXPECT_EQ(chooser[0].byte, PB_MEM_PHONE);
    EXPECT_EQ(LiveBlocks(), blocks);

    // Addresses, always chosen: the chooser's back browses again at the
    // same contact (the browser reopens at the position it gave); the
    // second way of choosing reports kind 1.
    Reset();
    adm_standin_queue(ADM_BACK, 0);
    adm_standin_queue(ADM_CHOSEN_2, 2);
    static MfetchStart back;
    back = Request(2, 2);
    Start(&back);
    Choose(u"Dan");
    ASSERT_TRUE(SettleUntil([] { return g_creations == 2; }, 40)) << "the browser again";
    WaitBrowser("the browser again");
    EXPECT_EQ(Highlighted(), u"Dan") << "back at the same contact";
    EXPECT_EQ(g_browser->position_variant, 0u);
    Notify(MBR_NTF_SELECT);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_CHOSEN_2);
    EXPECT_EQ(g_fetched[0].result.number_index, 2);
    const auto both = adm_standin_starts();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].flags, 0x23 | 0x80);
    EXPECT_EQ(both[0].value, book.dan);
    EXPECT_EQ(LiveBlocks(), blocks);

    // The browser's key 4 (the call key, allowed by the request) takes the
    // first number at once: kind 1.
    Reset();
    static MfetchStart key4;
    key4 = Request(0, 0);
    key4.browse_byte = 1;
    Start(&key4);
    Choose(u"Bob", MBR_NTF_CALL);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_CHOSEN_2);
    EXPECT_TRUE(adm_standin_starts().empty());
    EXPECT_EQ(LiveBlocks(), blocks);
}
TEST(NumberFetchOnTheUiTask, NumbersTakenAndChosen) { OnPhone(NumbersTakenAndChosen); }

void NotesForMissingNumbersAndErrors() {
    WriteBook();
    WarmUp();
    Reset();
    const unsigned blocks = LiveBlocks();
    // A contact without numbers in number mode 1: note 541 over a blank
    // screen; closing it with 0 browses again, afresh (the first entry);
    // the clear key there leaves the browser: kind 2.
    static MfetchStart q;
    q = Request(0, 1);
    Start(&q);
    Choose(u"Cid");
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 2 && !mbr_exists(); }, 40))
        << "the dialog and its blank screen";
    EXPECT_EQ(static_cast<DialogFrame*>(g_dialog)->state, 1);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0], TEXT_ID(541));
    EXPECT_TRUE(g_fetched.empty());
    CloseNote(0);
    WaitBrowser("the browser afresh");
    EXPECT_EQ(g_creations, 2u);
    EXPECT_EQ(Highlighted(), u"Ann") << "no start place";
    EXPECT_EQ(DialogFrame_LiveCount(), 1u) << "the blank screen ended";
    Notify(MBR_NTF_CLEAR);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_BROWSER_1);
    EXPECT_EQ(LiveBlocks(), blocks);

    // Dismissing the note with 1 reports kind 3.
    Reset();
    static MfetchStart q2;
    q2 = Request(0, 2);
    Start(&q2);
    Choose(u"Ann");
    ASSERT_TRUE(SettleUntil([] { return Notes().size() == 1; }));
    EXPECT_EQ(Notes()[0], TEXT_ID(540)) << "Ann has no address";
    CloseNote(1);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_CANCELLED);
    EXPECT_EQ(g_creations, 1u);
    EXPECT_EQ(LiveBlocks(), blocks);

    // Always choosing, a contact without a number ends as the missing
    // number error with its note; taking the first number of any entry
    // takes none.
    Reset();
    static MfetchStart always;
    always = Request(2, 0);
    Start(&always);
    Choose(u"Cid");
    ASSERT_TRUE(SettleUntil([] { return Notes().size() == 1; }));
    EXPECT_EQ(Notes()[0], TEXT_ID(2471));
    CloseNote(0);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_ERROR);
    EXPECT_EQ(g_fetched[0].result.error, MFETCH_ERROR_NO_NUMBER);
    Reset();
    static MfetchStart first;
    first = Request(1, 0, 1);
    Start(&first);
    Choose(u"Cid");
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_CHOSEN);
    EXPECT_EQ(g_fetched[0].result.number_index, 0);
    EXPECT_TRUE(g_fetched[0].had_data);
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(LiveBlocks(), blocks);

    // The phonebook's failure: a memory the server does not have ends the
    // browser with the server's status, and the dialog shows note 2468.
    Reset();
    static MfetchStart bad;
    bad = Request(0, 0, 1);
    bad.browse_kind = 99;
    Start(&bad);
    ASSERT_TRUE(SettleUntil([] { return Notes().size() == 1; }, 40));
    EXPECT_EQ(Notes()[0], TEXT_ID(2468));
    CloseNote(0);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_ERROR);
    EXPECT_NE(g_fetched[0].result.error, 0u) << "the server's status";
    EXPECT_FALSE(g_fetched[0].had_data) << "an error carries no data";
    EXPECT_EQ(LiveBlocks(), blocks);
}
TEST(NumberFetchOnTheUiTask, NotesForMissingNumbersAndErrors) { OnPhone(NotesForMissingNumbersAndErrors); }

// An empty memory (the memory in use of a fresh phonebook): the browser's
// own note; its close ends the browser and the dialog reports kind 3
// without a note of its own.
void EmptyMemory() {
    WarmUp();
    Reset();
    const unsigned blocks = LiveBlocks();
    static MfetchStart q;
    q = Request(0, 1, 1);
    q.browse_kind = 254;
    Start(&q);
    ASSERT_TRUE(SettleUntil([] {
        bool shown = false;
        InUi([&] { shown = g_browser && mbr_exists() && g_browser->g.state == MBR_S_EMPTY_NOTE; });
        return shown;
    }, 40)) << "the browser's empty-memory note";
    InUi([] { ooc_send(g_browser, PANELAPP_NOTIFIED, MBR_NTF_NOTE_END, 1, 0); });
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_CANCELLED);
    EXPECT_FALSE(g_fetched[0].had_data);
    for (const ucs2_char* t : Notes()) EXPECT_NE(t, TEXT_ID(2468)) << "no note of the dialog's";
    EXPECT_EQ(LiveBlocks(), blocks);
}
TEST(NumberFetchOnTheUiTask, EmptyMemoryEndsWithTheBrowsersNote) { OnPhone(EmptyMemory); }

void CancelAndBusyBrowser() {
    WriteBook();
    WarmUp();
    Reset();
    const unsigned blocks = LiveBlocks();
    // Cancel while the browser runs: it ends as left, and nothing is
    // reported.
    static MfetchStart q;
    q = Request(0, 0);
    Start(&q);
    WaitBrowser("the browser");
    EXPECT_EQ(static_cast<DialogFrame*>(g_dialog)->state, 2);
    InUi([] { ooc_send0(g_dialog, MFETCH_CANCEL_REQ); });
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(Results().empty()) << ::testing::PrintToString(Events());
    EXPECT_EQ(LiveBlocks(), blocks);

    // Another owner's browser runs: the dialog retries every tick; its
    // cancel is not taken meanwhile; once that browser has ended, the
    // dialog's starts.
    Reset();
    void* other = nullptr;
    InUi([&] { other = g_real_create(0, Caller()); });
    ASSERT_NE(other, nullptr);
    Start(&q);
    EXPECT_EQ(static_cast<DialogFrame*>(g_dialog)->state, 4);
    EXPECT_EQ(g_creations, 0u);
    InUi([] { ooc_send0(g_dialog, MFETCH_CANCEL_REQ); });
    EXPECT_EQ(static_cast<DialogFrame*>(g_dialog)->state, 4);
    Tick();
    Settle();
    EXPECT_EQ(static_cast<DialogFrame*>(g_dialog)->state, 4) << "still busy";
    InUi([&] { ooc_send0(other, CFRAME_TERMINATE); });
    ASSERT_TRUE(SettleUntil([] { return g_creations == 1; }, 1)) << "retried";
    Choose(u"Ann");
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_CHOSEN);
    EXPECT_EQ(LiveBlocks(), blocks);

    // Cancel while the chooser runs ends it without an answer.
    Reset();
    Start(&q);
    Choose(u"Bob");
    ASSERT_TRUE(SettleUntil([] { return adm_standin_running(); }));
    InUi([] { ooc_send0(g_dialog, MFETCH_CANCEL_REQ); });
    ASSERT_TRUE(Gone());
    EXPECT_EQ(adm_standin_cancels(), 1u);
    EXPECT_FALSE(adm_standin_running());
    EXPECT_TRUE(Results().empty()) << ::testing::PrintToString(Events());
    EXPECT_EQ(LiveBlocks(), blocks);

    // A note shown while a cancel arrives: the dialog ends when it closes.
    Reset();
    static MfetchStart qc;
    qc = Request(0, 1);
    Start(&qc);
    Choose(u"Cid");
    ASSERT_TRUE(SettleUntil([] { return Notes().size() == 1; }));
    InUi([] { ooc_send0(g_dialog, MFETCH_CANCEL_REQ); });
    EXPECT_EQ(DialogFrame_LiveCount(), 2u);
    CloseNote(0);
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(Results().empty()) << ::testing::PrintToString(Events());
    EXPECT_EQ(g_creations, 1u);
    EXPECT_EQ(LiveBlocks(), blocks);
}
TEST(NumberFetchOnTheUiTask, CancelAndBusyBrowser) { OnPhone(CancelAndBusyBrowser); }

// The owner ends the dialog (0x8460) while the browser, or the chooser,
// runs: they end with it, and nothing reaches the ended dialog.
void TerminatedWhileBrowsing() {
    WriteBook();
    WarmUp();
    Reset();
    const unsigned blocks = LiveBlocks();
    static MfetchStart q;
    q = Request(0, 0);
    Start(&q);
    WaitBrowser("the browser");
    InUi([] { ooc_send0(g_dialog, DLG_TERMINATE); });
    ASSERT_TRUE(Gone()) << "the browser ended with the dialog";
    EXPECT_TRUE(Results().empty()) << ::testing::PrintToString(Events());
    Reset();
    Start(&q);
    Choose(u"Bob");
    ASSERT_TRUE(SettleUntil([] { return adm_standin_running(); }));
    InUi([] { ooc_send0(g_dialog, DLG_TERMINATE); });
    ASSERT_TRUE(Gone());
    EXPECT_FALSE(adm_standin_running()) << "the chooser ended with the dialog";
    EXPECT_TRUE(Results().empty()) << ::testing::PrintToString(Events());
    EXPECT_EQ(LiveBlocks(), blocks);
}
TEST(NumberFetchOnTheUiTask, EndedByItsOwnerWhileBrowsingOrChoosing) { OnPhone(TerminatedWhileBrowsing); }

// The running UI task has registered the phonebook's browser for the
// pickers below the phonebook.
void BrowserRegistered() {
    bool registered = false;
    InUi([&] { registered = mfetch_browser_hook() != nullptr; });
    EXPECT_TRUE(registered);
}
TEST(NumberFetchOnTheUiTask, BrowserRegisteredByTheUiTask) { dialog_test::Run(BrowserRegistered); }

// Without a registered browser (a phone without the phonebook) the dialog
// reports the error after its note instead of waiting for ever.
void NoBrowser() {
    Reset();
    MfetchBrowserCreate registered = nullptr;
    InUi([&] {
        registered = mfetch_browser_hook();
        mfetch_browser_hook_set(nullptr);
    });
    static MfetchStart q;
    q = Request(0, 0);
    Start(&q);
    ASSERT_TRUE(SettleUntil([] { return Notes().size() == 1; }));
    EXPECT_EQ(Notes()[0], TEXT_ID(2468));
    CloseNote(0);
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    ASSERT_EQ(g_fetched.size(), 1u);
    EXPECT_EQ(g_fetched[0].result.kind, MFETCH_ERROR);
    InUi([&] { mfetch_browser_hook_set(registered); });
}
TEST(NumberFetchOnTheUiTask, WithoutABrowserTheErrorIsReported) { dialog_test::Run(NoBrowser); }

}  // namespace

}  // namespace mfetch_test
