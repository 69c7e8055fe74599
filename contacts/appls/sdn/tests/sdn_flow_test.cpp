// The service numbers on a running UI task: the service-table request and
// the menu row it offers, the browser's results, the entry view's
// outcomes, the customer service profile and the options it leaves, the
// calls and their answers, the message editor's number and the notes'
// continuations.
#include <gtest/gtest.h>

#include "cm_timer.h"

#include <cstring>
#include <string>
#include <vector>

#include "NumberChooser.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "dial_common_double.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "mbr_browser.h"
#include "menu_server.h"
#include "note_app.h"
#include "object_recorder.h"
#include "opt_app.h"
#include "os_mem.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "pb_test_phone.h"
#include "sdn.h"
#include "sdn_fuzz_entry.h"
#include "sms_editor.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace sdn_cases {

using namespace dialog_test;
namespace rec = object_recorder;

// The slot picks the recorder whose messages Sent and rec::Object look up: the menu server's or
// the SIM server's.
enum Slot { kMenu, kSim };
constexpr std::uint16_t kSimRecorder = 0x13E;
// Choose presses kDown once for each row to skip and then kSelect.
constexpr std::uint16_t kSelect = 0xE003, kDown = 0xE008;
// Put into each fed result and expected again in the start records of the entry view, browser,
// card, copy and speed dial, so that a location lost on the way shows.
constexpr std::uint16_t kLocation = 3;

sdnApplication* App() { return sdnApplication_instance(); }

// Everything is set up inside the UI task. The routes and both recorders must stand before the
// application is started, since CL_START leads to the service-table request that the cases wait
// for. The recorders are cleared before that start and not after it, or the request would be lost.
void Up() {
    InUi([] {
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        for (std::uint16_t o : {MENU_SERVER_OBJECT, SDN_OBJECT, kSimRecorder}) routes[o] = here;
        rec::UseRoutes();
        ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
        ASSERT_NE(rec::Register(kSim, kSimRecorder, CFRAME_RES_SIM), 0);
        rec::Clear();
        ASSERT_TRUE(dial_double::Create());
        dial_double::Reset();
        adm_standin_reset();
        sdnApplication_forget();
        sdnApplication_create(SDN_OBJECT);
        ooc_send0(App(), CL_START);
    });
    Settle();
}
// The counterpart of Up, run by RunCase even when the start-up failed, so that the next case
// begins without this application or the dialler's double.
void Down() {
    InUi([] {
        dial_double::Delete();
        sdnApplication_forget();
    });
}

// The application belongs to the UI task, so its state is read there and handed back by value.
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = App()->app_state; });
    return s;
}
// The second payload byte is the message's id. Matches come back in the order recorded, and only
// those since the last rec::Clear count; payloads too short to have an id are passed over.
std::vector<std::vector<std::uint8_t>> Sent(Slot slot, std::uint8_t id) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
// The reply is sent in the SIM recorder's name. Settling afterwards lets the caller check the
// state that the reply led to.
void FromSim(std::vector<std::uint8_t> reply) {
    InUi([&] { rec::SendFrom(rec::Object(kSim), CFRAME_RES_SIM, SDN_OBJECT, reply); });
    Settle();
}
// byte4 lands at payload index 8, the low byte of the word sdn_service_offered tests. The 16 bytes
// are more than the 12 it needs, so only the bits decide.
std::vector<std::uint8_t> Table(std::uint8_t byte4) {
    std::vector<std::uint8_t> r{0, 0x14, 0x11, 0x01, 0xFF, 0x33, 0xC3, 0x0F, byte4, 0, 0, 0, 0, 0, 0, 0};
    return r;
}
// The start-up check answered with service 18 on.
void Ready() {
    // The request is awaited first, so that the table arrives as an answer to it and not before
    // the application has asked.
    ASSERT_TRUE(SettleUntil([] { return !Sent(kSim, 0x13).empty(); }, 40));
    FromSim(Table(0x0C));
    ASSERT_EQ(State(), SDN_S_IDLE);
}

// A browser result fed while the application browses, as after a menu
// selection: an entry "Info" 0800 123 (or without a name, or with
// `digits` as its number).
void Feed(std::uint32_t failed, std::int32_t kind, std::uint8_t empty, bool entry = true, bool named = true,
          const char16_t* digits = u"0800123") {
    // Does a browser's part without one running: it puts the application into the browsing state,
    // builds the result with its position and entry, and sends it. The blocks are handed over with
    // the message; nothing here frees them.
    InUi([&] {
        auto* a = App();
        // A flow started from the menu would have made the entry already. One left by an earlier
        // Feed in the same case is kept, not replaced.
        if (!a->entry) {
            a->entry = static_cast<SdnEntry*>(os_block_alloc(sizeof(SdnEntry)));
            std::memset(a->entry, 0, sizeof *a->entry);
        }
        // Both copies of the state are set, so that the framework's and the application's own
        // agree when the result arrives.
        a->g.state = a->app_state = SDN_S_BROWSING;
        auto* r = static_cast<MbrResult*>(os_block_alloc(sizeof(MbrResult)));
        std::memset(r, 0, sizeof *r);
        r->failed = failed;
        r->kind = kind;
        r->empty = empty;
        r->position = static_cast<MbrPosition*>(os_block_alloc(sizeof(MbrPosition)));
        std::memset(r->position, 0, sizeof *r->position);
        r->position->location = kLocation;
        if (entry) {
            kmf_sb_node* seq = kmf_sb_seq_new();
            std::uint8_t* h = kmf_sb_bytes(seq);
            // The header bytes come back as the entry's fields: kind 2 at index 4, the memory at 5
            // and the location in the two bytes from 6.
            h[4] = 2;
            h[5] = SDN_MEMORY;
            const std::uint16_t location = kLocation;
            std::memcpy(h + 6, &location, 2);
            if (named) {
                kmf_sb_node* name = kmf_sb_new(PB_FT_NAME);
                const char16_t text[] = u"Info";
                // sizeof takes the terminator along: "Info" is five units, 10 bytes.
                std::memcpy(kmf_sb_bytes(name) + 6, text, sizeof text);
                kmf_sb_seq_append(seq, name);
            }
            kmf_sb_node* number = kmf_sb_new(PB_FT_NUMBER);
            // The terminator is counted in: the seven digits of 0800123 make 8 units, 16 bytes.
            std::memcpy(kmf_sb_bytes(number) + 10, digits, (std::char_traits<char16_t>::length(digits) + 1) * 2);
            kmf_sb_seq_append(seq, number);
            r->entry = seq;
        }
        ooc_send1(a, MBR_RESULT, ooc_ptr(r));
    });
    Settle();
}
// A flow has ended cleanly only if all three hold: the entry is released, no blank screen is
// marked as shown and the level stack is empty. A state of idle alone would not prove it.
bool EntryFreed() {
    bool freed = false;
    InUi([&] { freed = App()->entry == nullptr && !App()->blank_shown && App()->stack.depth == 0; });
    return freed;
}
// Whether the note shown has the text `id`.
bool NoteShows(std::uint16_t id) {
    bool shows = false;
    // The text is compared by its reference in the note's attribute list, not by its characters.
    InUi([&] { shows = App()->note_attrs[2] == ooc_ptr(TEXT_ID(id)); });
    return shows;
}
// Gives the application the note's end directly. The two values say how it was left, and the cases
// below show which of them end the flow and which continue it.
void EndNote(OocWord v1, OocWord v2) {
    InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, SDN_NTF_NOTE_END, v1, v2); });
    Settle();
}
// The entry view's answer while it runs.
void Answer(std::uint8_t outcome, std::uint8_t field = 0) {
    // A failed assertion leaves only this helper; the calling case goes on, so the later checks of
    // that case may fail as a result.
    ASSERT_EQ(State(), SDN_S_ENTRY_VIEW);
    InUi([&] {
        AdmEntryScripted s{outcome, kLocation, SDN_MEMORY};
        s.field = field;
        ASSERT_TRUE(adm_standin_answer_entry(s));
    });
    Settle();
}
// Harmless when no browser runs: both the reference and mbr_exists are checked before the cancel
// is sent.
void CancelBrowser() {
    InUi([] {
        if (App()->browser && mbr_exists()) ooc_send0(App()->browser, MBR_CANCEL);
    });
    Settle();
}
// The options list up, with the profile check answered (none on the SIM).
void ToOptions() {
    // Answers with field 4, which the profile and speed dial cases look for later.
    Feed(0, 0, 0);
    Answer(ADM_OUT_OPTIONS, 4);
    // The profile is asked about only at the first options list, hence the condition. Byte 3 is 0
    // where sdn_cphs_wants_profile needs 1, and 4 bytes are fewer than its 16, so no profile is
    // read and the list keeps all its items.
    if (State() == SDN_S_CPHS_INFO) FromSim({0, 0x30, 0x3F, 0x00});
    ASSERT_TRUE(SettleUntil([] { return State() == SDN_S_OPTIONS; }, 40)) << "the options: " << +State();
    Settle();
}
// Counts rows from 0, starting at a list whose first row is highlighted: Choose(4) presses down
// four times and takes the fifth row.
void Choose(unsigned item) {
    for (unsigned i = 0; i < item; ++i) Key(kDown);
    Key(kSelect);
    Settle();
}

void RunCase(void (*body)()) {
    // Run takes a lambda without captures, so the body is passed through a static. For the same
    // reason each table-driven case reads its row through a global index instead of an argument.
    static void (*s_body)() = nullptr;
    s_body = body;
    PhoneExtras x;
    // The notes are shown by the real note application, which has to be among the services started
    // with the UI.
    x.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    UsePhoneExtras(x);
    Run([] {
        Up();
        // The body is skipped if Up failed, as it would work on an application that may not exist.
        if (!::testing::Test::HasFatalFailure()) s_body();
        Down();
    });
}

// ---- Availability ----

struct TableCase {
    std::uint8_t byte4;
    bool offered;
};
// 0x04 and 0x08 carry one of the two needed bits each, 0xF3 every bit but those two, and 0xFF all
// of them. Only rows with both bits offer the menu row.
const TableCase kTables[] = {{0x0C, true}, {0x04, false}, {0x08, false}, {0xF3, false}, {0xFF, true}};
int g_table = 0;
void Availability() {
    const TableCase& c = kTables[g_table];
    ASSERT_TRUE(SettleUntil([] { return !Sent(kSim, 0x13).empty(); }, 40)) << "asked at start-up";
    EXPECT_EQ(Sent(kSim, 0x13).front(), (std::vector<std::uint8_t>{0, 0x13, 0x11}));
    EXPECT_EQ(State(), SDN_S_SERVICE_CHECK);
    // A menu selection before the answer is not taken.
    InUi([] { rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, SDN_OBJECT, {0, 0, 0x03, 0x28, 1, 0}); });
    Settle();
    EXPECT_EQ(State(), SDN_S_SERVICE_CHECK);
    // Either answer ends the check and leads to idle; whether the row is offered is the only
    // difference the menu server sees.
    FromSim(Table(c.byte4));
    EXPECT_EQ(State(), SDN_S_IDLE);
    const auto offers = Sent(kMenu, 5);
    if (c.offered) {
        ASSERT_EQ(offers.size(), 1u);
        EXPECT_EQ(offers[0], (std::vector<std::uint8_t>{0, 5, 0x03, 0x28, 0, 0, 0, 0}));
    } else {
        EXPECT_TRUE(offers.empty()) << "the row stays withdrawn";
    }
    // ready tells that an answer came and sdn_unavailable what it said, so ready is set for a
    // refusing table too. The kept table starts at payload byte 4, which is why its index 4 holds
    // the byte put at payload index 8.
    InUi([&] {
        EXPECT_EQ(App()->ready, SDN_READY);
        EXPECT_EQ(App()->sdn_unavailable, c.offered ? 0 : 1);
        EXPECT_EQ(App()->service_table[4], c.byte4);
    });
}
TEST(SdnFlow, MenuRowByServiceEighteen) {
    // Each row gets a phone run of its own, so the start-up check is made afresh every time.
    for (g_table = 0; g_table < static_cast<int>(std::size(kTables)); ++g_table) {
        // The plus makes the trace print a number; a bare uint8_t would come out as a character.
        SCOPED_TRACE(+kTables[g_table].byte4);
        RunCase(Availability);
    }
}

// The UI task starts before the SIM server has read the card: its "not
// ready" answer is no table; the table is asked for again once the
// application's timer has run.
void NotReady() {
    ASSERT_TRUE(SettleUntil([] { return !Sent(kSim, 0x13).empty(); }, 40));
    // The id is the table reply's, 0x14, but byte 3 is 0xFB instead of 1. An application that went
    // by the id alone would take this for a table.
    FromSim({0, 0x14, 0x11, 0xFB, 2, 1});
    std::uint32_t timer = 0;
    ASSERT_TRUE(SettleUntil(
        [&] {
            // The timer number counts only while a purpose is set with it, so a number left from
            // an earlier timer is not taken for the new one.
            InUi([&] { timer = App()->g.timer_purpose != 0 ? App()->g.timer : 0; });
            return timer != 0;
        },
        40))
        << "a timer to ask again";
    EXPECT_EQ(State(), SDN_S_SERVICE_CHECK);
    // Still not ready, and no row offered: the refusal must not be treated as a card without the
    // service, which would have led to idle.
    InUi([&] { EXPECT_NE(App()->ready, SDN_READY); });
    EXPECT_TRUE(Sent(kMenu, 5).empty());
    // The first request is wiped, so that the wait below can be met only by a second one.
    InUi([] { rec::Clear(); });
    // The expiry is sent by hand with the timer's own number, which spares the test the real
    // delay.
    InUi([timer] { ooc_send(App(), CM_TIMER_EXPIRY, timer, 1, 0); });
    ASSERT_TRUE(SettleUntil([] { return !Sent(kSim, 0x13).empty(); }, 40)) << "asked again";
    FromSim(Table(0x0C));
    EXPECT_EQ(State(), SDN_S_IDLE);
    // The late table has the same effect as a prompt one, and the row is offered exactly once.
    EXPECT_EQ(Sent(kMenu, 5), (std::vector<std::vector<std::uint8_t>>{{0, 5, 0x03, 0x28, 0, 0, 0, 0}}));
}
TEST(SdnFlow, ServiceTableAskedAgainWhileTheSimIsNotReady) { RunCase(NotReady); }

// ---- The browser's results ----

struct BrowseCase {
    const char* what;
    std::uint32_t failed;
    std::int32_t kind;
    std::uint8_t empty;
    bool entry;
    std::uint8_t state;  // after the result
};
// Of the two failures only the one on a memory that is not empty brings a note. Without a failure,
// kind decides: 0 and 2 open the entry view, 3 calls at once, 1 and 4 end the flow.
const BrowseCase kBrowses[] = {
    {"left with back", 0, 1, 0, true, SDN_S_IDLE},
    {"failed on an empty memory", 1, 4, 1, false, SDN_S_IDLE},
    {"failed otherwise", 1, 4, 0, false, SDN_S_NOTE},
    {"ended by its owner", 0, 4, 0, false, SDN_S_IDLE},
    {"chosen with key 5", 0, 0, 0, true, SDN_S_ENTRY_VIEW},
    {"chosen with key 7", 0, 2, 0, true, SDN_S_ENTRY_VIEW},
    {"the call key", 0, 3, 0, true, SDN_S_CALLING},
};
int g_browse = 0;
void Browsing() {
    const BrowseCase& c = kBrowses[g_browse];
    Ready();
    dial_double::AnswerWith(0);  // the dialler answers later
    InUi([] { ASSERT_TRUE(App()->entry == nullptr); });
    Feed(c.failed, c.kind, c.empty, c.entry);
    EXPECT_EQ(State(), c.state);
    if (c.state == SDN_S_IDLE) EXPECT_TRUE(EntryFreed());
    if (c.state == SDN_S_NOTE) {
        EXPECT_TRUE(NoteShows(SDN_TXT_BROWSE_FAILED));
        EndNote(2, 2);
        EXPECT_EQ(State(), SDN_S_IDLE);
        EXPECT_TRUE(EntryFreed());
    }
    if (c.state == SDN_S_ENTRY_VIEW) {
        const auto starts = adm_standin_entry_starts();
        InUi([] { ASSERT_TRUE(adm_standin_running()); });
        // Nothing later in this case answers the entry view, so it is cancelled here rather than
        // left running.
        InUi([] { ooc_send0(App()->entry_view, ADM_CANCEL_REQ); });
        (void)starts;
        InUi([] {
            EXPECT_EQ(App()->entry->location, kLocation);
            EXPECT_EQ(App()->entry->memory, SDN_MEMORY);
            EXPECT_EQ(App()->entry->kind, 2);
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(App()->entry->name)), u"Info");
        });
    }
    if (c.state == SDN_S_CALLING) {
        // The call goes out straight from the fed result: number and name were copied from its
        // sub-blocks into the entry without the entry view in between.
        const auto seen = dial_double::Requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].number, u"0800123");
        EXPECT_EQ(seen[0].name, u"Info");
        EXPECT_EQ(seen[0].name_type, 1);
        EXPECT_EQ(seen[0].call_kind, DIAL_CALL_KIND_VOICE);
    }
}
TEST(SdnFlow, BrowserResults) {
    for (g_browse = 0; g_browse < static_cast<int>(std::size(kBrowses)); ++g_browse) {
        SCOPED_TRACE(kBrowses[g_browse].what);
        RunCase(Browsing);
    }
}

// The entry view's start record; back from it reopens the browser at the
// entry last chosen (its position and location handed back).
void EntryViewBack() {
    Ready();
    Feed(0, 0, 0);
    ASSERT_EQ(State(), SDN_S_ENTRY_VIEW);
    // The reopened browser must be given this very position object, so its address is kept and
    // compared, not its contents.
    MbrPosition* kept = nullptr;
    InUi([&] { kept = App()->entry->position; });
    Answer(ADM_OUT_BACK);
    const auto starts = adm_standin_entry_starts();
    // Exactly one start, made from the fed entry: location 3, memory and kind are the values Feed
    // wrote into the header.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].mode, SDN_ENTRY_VIEW_MODE);
    EXPECT_EQ(starts[0].location, kLocation);
    EXPECT_EQ(starts[0].memory, SDN_MEMORY);
    EXPECT_EQ(starts[0].entry_kind, 2);
    EXPECT_EQ(starts[0].field, 0);
    EXPECT_EQ(starts[0].text_1, reinterpret_cast<std::uintptr_t>(TEXT_ID(SDN_TXT_ENTRY_1)));
    EXPECT_EQ(starts[0].text_2, reinterpret_cast<std::uintptr_t>(TEXT_ID(SDN_TXT_LABEL_2)));
    EXPECT_EQ(State(), SDN_S_BROWSING);
    InUi([&] {
        ASSERT_NE(App()->browser_params, nullptr);
        EXPECT_EQ(App()->browser_params->memory, SDN_MEMORY);
        EXPECT_EQ(App()->browser_params->position, kept);
        EXPECT_EQ(App()->browser_params->start_location, kLocation);
        EXPECT_EQ(App()->browser_params->order, 2u);
        EXPECT_EQ(App()->browser_params->key4_allowed, 1);
        EXPECT_EQ(App()->browser_params->return_entry, 1);
        EXPECT_EQ(App()->browser_params->title, reinterpret_cast<std::uintptr_t>(TEXT_ID(SDN_TXT_TITLE)));
        // The restore mark is used up once the browser has been started, so a later opening does
        // not jump to an old entry.
        EXPECT_EQ(App()->browse_restore, 0);
    });
    CancelBrowser();
    EXPECT_EQ(State(), SDN_S_IDLE);
    EXPECT_TRUE(EntryFreed());
}
TEST(SdnFlow, EntryViewBackReopensTheBrowserAtTheEntry) { RunCase(EntryViewBack); }

// A browser that cannot be made (another one runs): note B 2231, idle.
void BrowserBusy() {
    Ready();
    void* other = nullptr;
    // A browser with another owner occupies the only place, so the application's own attempt must
    // fail.
    InUi([&] { other = mbrApplication_create(0, Caller()); });
    ASSERT_NE(other, nullptr);
    // Byte 4 is 1 for the selection of the row. This time the application is idle and takes it.
    InUi([] { rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, SDN_OBJECT, {0, 0, 0x03, 0x28, 1, 0}); });
    Settle();
    EXPECT_EQ(State(), SDN_S_NOTE);
    EXPECT_TRUE(NoteShows(SDN_TXT_BUSY));
    EndNote(2, 2);
    EXPECT_EQ(State(), SDN_S_IDLE);
    EXPECT_TRUE(EntryFreed());
    // The foreign browser is this case's own and is ended here; Down knows nothing of it.
    InUi([&] { ooc_send0(other, GEN_APP_TERMINATE); });
    Settle();
}
TEST(SdnFlow, BrowserThatCannotBeMadeGivesBusyNote) { RunCase(BrowserBusy); }

// ---- Calls and their answers ----

struct CallCase {
    const char* what;
    std::uint8_t from;     // 0 the browser, 1 the entry view, 2 the number view
    OocWord answer;
    std::uint8_t state;    // after the answer
    std::size_t menu_dones;
};
// Answers 1 and 3 end the flow and report one menu completion. Answers 2, 4 and 5 return to the
// level the call came from, with no completion. Answer 7 is no known outcome and must leave the
// application waiting.
const CallCase kCalls[] = {
    {"placed from the browser", 0, 1, SDN_S_IDLE, 1},
    {"finished from the browser", 0, 3, SDN_S_IDLE, 1},
    {"not placed from the browser", 0, 2, SDN_S_BROWSING, 0},
    {"busy from the browser", 0, 5, SDN_S_BROWSING, 0},
    {"an answer never given", 0, 7, SDN_S_CALLING, 0},
    {"placed from the entry view", 1, 1, SDN_S_IDLE, 1},
    {"not placed from the entry view", 1, 4, SDN_S_ENTRY_VIEW, 0},
    {"not placed from the number view", 2, 2, SDN_S_NUMBER_VIEW, 0},
    {"finished from the number view", 2, 3, SDN_S_IDLE, 1},
};
int g_call = 0;
void Calls() {
    const CallCase& c = kCalls[g_call];
    Ready();
    // Set before the call is made, because the double needs its answer ready when the request
    // reaches it.
    dial_double::AnswerWith(c.answer);
    // Drops the start-up traffic, so that the completions counted below come from this call alone.
    rec::Clear();
    if (c.from == 0) {
        Feed(0, 3, 0);
    } else {
        Feed(0, 0, 0);
        if (c.from == 1) {
            Answer(ADM_OUT_CALL, 2);
        } else {
            ToOptions();
            Choose(SDN_ACT_NUMBER_VIEW);
            // The view's state is set before its panel is up. The call notification is sent only
            // once the panel is open, as a key press would be.
            ASSERT_TRUE(SettleUntil([] {
                bool open = false;
                InUi([&] { open = App()->g.panel_state == SM_PANEL_OPEN_RELEASABLE; });
                return open;
            }, 40)) << "the number view: " << +State();
            InUi([] {
                EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(App()->view_text)), u"0800123");
                // The title refers to the entry's own name buffer, so the entry must outlive the
                // number view.
                EXPECT_EQ(App()->title_text[2], ooc_ptr(App()->entry->name));
                ooc_send(App(), PANELAPP_NOTIFIED, SDN_NTF_CALL, 0, 0);
            });
            Settle();
        }
    }
    ASSERT_EQ(dial_double::Requests().size(), 1u);
    EXPECT_EQ(dial_double::Requests()[0].number, u"0800123");
    EXPECT_EQ(State(), c.state);
    EXPECT_EQ(Sent(kMenu, 6).size(), c.menu_dones);
    for (const auto& m : Sent(kMenu, 6)) EXPECT_EQ(m, (std::vector<std::uint8_t>{0, 0x06, 0, 0}));
    if (c.state == SDN_S_IDLE) EXPECT_TRUE(EntryFreed());
    // After a failed call the browser is opened again over the blank screen, at the entry that was
    // called. It is cancelled so that the case does not end with it running.
    if (c.state == SDN_S_BROWSING) {
        InUi([] {
            EXPECT_TRUE(App()->blank_shown);
            EXPECT_EQ(App()->browser_params->start_location, kLocation);
        });
        CancelBrowser();
    }
    if (c.state == SDN_S_ENTRY_VIEW) InUi([] { EXPECT_EQ(adm_standin_entry_starts().size(), 1u); });
}
TEST(SdnFlow, CallAnswers) {
    for (g_call = 0; g_call < static_cast<int>(std::size(kCalls)); ++g_call) {
        SCOPED_TRACE(kCalls[g_call].what);
        RunCase(Calls);
    }
}

// ---- The customer service profile and the options ----

// The running card's answer: the card ended (no report of its own), then
// its result.
void Card(OocWord result) {
    InUi([&] {
        void* card = App()->card;
        ASSERT_NE(card, nullptr);
        ooc_send0(card, GEN_APP_TERMINATE);
        ooc_send(App(), BCARD_RESULT, result, 1, 0);
    });
    Settle();
}

// The profile check at the first options list only; with messages barred
// five items, the fifth the business card with transports 1; back from
// the card reopens the list with it highlighted.
void ProfileAndCard() {
    // Follows one phone run through two flows, because what the first learns from the SIM has to
    // hold in the second.
    Ready();
    Feed(0, 0, 0);
    Answer(ADM_OUT_OPTIONS, 4);
    ASSERT_EQ(State(), SDN_S_CPHS_INFO);
    EXPECT_EQ(Sent(kSim, 0x2F).back(), (std::vector<std::uint8_t>{0, 0x2F, 0x3F, 0}));
    // Sixteen bytes are the least that sdn_cphs_wants_profile accepts. Byte 3 is 1 and the word at
    // 12 is 0x03, so both low bits are set and the profile is asked for next.
    std::vector<std::uint8_t> info(16, 0);
    info[1] = 0x30, info[2] = 0x3F, info[3] = 1, info[12] = 0x03;
    FromSim(info);
    ASSERT_EQ(State(), SDN_S_CPHS_PROFILE);
    EXPECT_EQ(Sent(kSim, 0x31).back(), (std::vector<std::uint8_t>{0, 0x31, 0x3B, 0, 0}));
    // The word at 24 is left 0, so its bit 0x20 is clear and sdn_profile_bars_messages holds: 52
    // bytes pass its minimum of 28.
    std::vector<std::uint8_t> profile(52, 0);
    profile[1] = 0x32, profile[2] = 0x3B, profile[3] = 1;
    FromSim(profile);
    ASSERT_TRUE(SettleUntil([] { return State() == SDN_S_OPTIONS; }, 40));
    Settle();
    InUi([] {
        EXPECT_EQ(App()->messages_allowed, 0);
        // The field given with the entry view's answer is kept for the whole flow and is back at 0
        // when the flow has ended.
        EXPECT_EQ(App()->focus_field, 4);
        ASSERT_NE(App()->options_params, nullptr);
        EXPECT_EQ(App()->options_params->count, 5);
        EXPECT_EQ(App()->options_params->selected, 0);
        EXPECT_EQ(App()->options_params->items[4], TEXT_ID(SDN_TXT_ITEM_CARD));
        EXPECT_EQ(App()->options_params->title, App()->entry->name);
        EXPECT_EQ(App()->options_params->texts[0], TEXT_ID(SDN_TXT_OPT_SELECT));
    });
    // Row 4 is the card only in this shortened list. Choose counts rows and not actions, so
    // SDN_ACT_CARD would be the wrong argument here.
    Choose(4);
    ASSERT_EQ(State(), SDN_S_CARD);
    InUi([] {
        ASSERT_NE(App()->card_params, nullptr);
        EXPECT_EQ(App()->card_params->transports, 1u);
        EXPECT_EQ(App()->card_params->location, kLocation);
        EXPECT_EQ(App()->card_params->memory, SDN_MEMORY);
        EXPECT_EQ(App()->card_params->read_type, 2);
    });
    Card(BCARD_BACK);
    ASSERT_EQ(State(), SDN_S_OPTIONS);
    InUi([] {
        EXPECT_EQ(App()->options_params->selected, 4);
        // The start record is released once the card has reported, while the options list
        // remembers the row it was opened from.
        EXPECT_EQ(App()->card_params, nullptr);
    });
    Settle();
    // Ended by a key: the flow ends from the options level.
    Key(0xE002);
    ASSERT_TRUE(SettleUntil([] { return State() == SDN_S_IDLE; }, 40)) << +State();
    EXPECT_TRUE(EntryFreed());
    InUi([] { EXPECT_EQ(App()->focus_field, 0); });
    // A second flow asks the SIM nothing more.
    rec::Clear();
    // The result of the first check lives outside the flow: no new request is sent and the list
    // still has five items.
    Feed(0, 0, 0);
    Answer(ADM_OUT_OPTIONS);
    ASSERT_TRUE(SettleUntil([] { return State() == SDN_S_OPTIONS; }, 40));
    EXPECT_TRUE(Sent(kSim, 0x2F).empty());
    InUi([] { EXPECT_EQ(App()->options_params->count, 5); });
}
TEST(SdnFlow, ProfileOnceAndTheFiveItemList) { RunCase(ProfileAndCard); }

// Without a profile all six items; the card then gets transports 7; a
// card that cannot be made gives note B 1518, and the note's end decides.
struct CardCase {
    bool busy;
    OocWord v1, v2;
    std::uint8_t state;
};
// With the card busy, v1 of 1 ends the flow; with v1 of 2 the second value decides, 1 ending it
// and 2 giving the entry view again. In the last row no note is shown, so both values go unused.
const CardCase kCards[] = {{true, 1, 0, SDN_S_IDLE}, {true, 2, 1, SDN_S_IDLE}, {true, 2, 2, SDN_S_ENTRY_VIEW},
                           {false, 0, 0, SDN_S_CARD}};
int g_card_case = 0;
void Cards() {
    const CardCase& c = kCards[g_card_case];
    Ready();
    void* other = nullptr;
    // A card application already running for another owner makes the application's own creation
    // fail, which is what brings up the note.
    if (c.busy) InUi([&] { other = bcardApplication_create(0, Caller()); });
    if (c.busy) ASSERT_NE(other, nullptr);
    ToOptions();
    InUi([] { EXPECT_EQ(App()->options_params->count, 6); });
    // All six items are present here, so the action's number is also its row.
    Choose(SDN_ACT_CARD);
    if (!c.busy) {
        ASSERT_EQ(State(), SDN_S_CARD);
        // With messages allowed the card is offered 7, against 1 in the five-item case.
        InUi([] { EXPECT_EQ(App()->card_params->transports, 7u); });
        Card(BCARD_EXIT);
        EXPECT_EQ(State(), SDN_S_IDLE);
        EXPECT_TRUE(EntryFreed());
        // No foreign card was made in this row, so the clean-up at the end does not apply.
        return;
    }
    ASSERT_EQ(State(), SDN_S_NOTE);
    EXPECT_TRUE(NoteShows(SDN_TXT_CARD_BUSY));
    EndNote(c.v1, c.v2);
    EXPECT_EQ(State(), c.state);
    if (c.state == SDN_S_IDLE) EXPECT_TRUE(EntryFreed());
    if (c.state == SDN_S_ENTRY_VIEW) {
        InUi([] { EXPECT_TRUE(App()->blank_shown); });
        InUi([] { ooc_send0(App()->entry_view, ADM_CANCEL_REQ); });
    }
    // Reached only in the busy rows, where the foreign card exists and has to be ended by the case
    // that made it.
    InUi([&] { ooc_send0(other, GEN_APP_TERMINATE); });
    Settle();
}
TEST(SdnFlow, BusinessCardAndItsNote) {
    for (g_card_case = 0; g_card_case < static_cast<int>(std::size(kCards)); ++g_card_case) {
        SCOPED_TRACE(g_card_case);
        RunCase(Cards);
    }
}

// ---- The message editor's number ----

// 21 characters go to the editor whole; 22 are not cut: note C 928.
struct MessageCase {
    const char16_t* digits;
    bool editor;
};
const MessageCase kMessages[] = {{u"012345678901234567890", true}, {u"0123456789012345678901", false}};
int g_message = 0;
void Messages() {
    const MessageCase& c = kMessages[g_message];
    Ready();
    // The limit is tested on the number as the browser delivers it: Feed writes all the digits and
    // the terminator, 46 bytes for the 22.
    Feed(0, 0, 0, true, true, c.digits);
    Answer(ADM_OUT_OPTIONS);
    if (State() == SDN_S_CPHS_INFO) FromSim({0, 0x30, 0x3F, 0x00});
    ASSERT_TRUE(SettleUntil([] { return State() == SDN_S_OPTIONS; }, 40));
    Settle();
    Choose(SDN_ACT_MESSAGE);
    if (c.editor) {
        ASSERT_EQ(State(), SDN_S_MESSAGE);
        InUi([&] {
            EXPECT_EQ(App()->editor_params.kind, 0);
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(App()->editor_params.DestAddress)), c.digits);
            // Back from the editor: the options again, the item highlighted.
            void* editor = App()->editor;
            // The editor's reference is fetched before the back report, since the application may
            // let go of it while handling that report and the delete still needs it.
            ooc_send0(App(), SMSMO_BACK);
            ooc_send0(editor, SMSMO_DELETE);
        });
        Settle();
        ASSERT_EQ(State(), SDN_S_OPTIONS);
        InUi([] { EXPECT_EQ(App()->options_params->selected, SDN_ACT_MESSAGE); });
        return;
    }
    ASSERT_EQ(State(), SDN_S_NOTE);
    EXPECT_TRUE(NoteShows(SDN_TXT_NUMBER_LONG));
    // The length is checked before an editor is made, so a refused number leaves none behind to be
    // ended.
    InUi([] { EXPECT_EQ(App()->editor, nullptr); });
    EndNote(1, 0);
    EXPECT_EQ(State(), SDN_S_IDLE);
    EXPECT_TRUE(EntryFreed());
}
TEST(SdnFlow, MessageNumberAtTheLimit) {
    for (g_message = 0; g_message < static_cast<int>(std::size(kMessages)); ++g_message) {
        SCOPED_TRACE(g_message);
        RunCase(Messages);
    }
}

// ---- Speed dial ----

// Abandoned (3) with the blank screen gone ends the flow at once; back (0)
// with it up gives the options again.
struct SpeedCase {
    bool blank_gone;
    OocWord result;
    std::uint8_t state;
};
// Result 3 ends the flow with or without the blank screen; the first row makes sure that its
// absence does not hold the end up.
const SpeedCase kSpeeds[] = {{true, 3, SDN_S_IDLE}, {false, 3, SDN_S_IDLE}, {false, 0, SDN_S_OPTIONS}};
int g_speed = 0;
void Speed() {
    const SpeedCase& c = kSpeeds[g_speed];
    Ready();
    ToOptions();
    Choose(SDN_ACT_SPEED_DIAL);
    ASSERT_EQ(State(), SDN_S_SPEED_DIAL);
    InUi([&] {
        EXPECT_EQ(App()->speed_dial_params.mode, SPDMEM_MODE_ASSIGN);
        // The same number as the field ToOptions answered with.
        EXPECT_EQ(App()->speed_dial_params.number_index, 4);
        EXPECT_EQ(App()->speed_dial_params.location, kLocation);
        EXPECT_EQ(App()->speed_dial_params.memory, SDN_MEMORY);
        EXPECT_TRUE(App()->blank_shown);
        // Fetched before the result is sent, because the speed dial is ended here by hand.
        void* spd = App()->speed_dial;
        // Reference and flag are cleared together with the blank screen's end; if either stayed,
        // the flow's end would still address an object that is gone.
        if (c.blank_gone) ooc_send0(App()->blank, GEN_APP_TERMINATE), App()->blank = nullptr, App()->blank_shown = 0;
        ooc_send0(spd, GEN_APP_TERMINATE);
        ooc_send1(App(), SPDMEM_RESULT, c.result);
    });
    Settle();
    EXPECT_EQ(State(), c.state);
    if (c.state == SDN_S_IDLE) EXPECT_TRUE(EntryFreed());
}
TEST(SdnFlow, SpeedDialAnswers) {
    for (g_speed = 0; g_speed < static_cast<int>(std::size(kSpeeds)); ++g_speed) {
        SCOPED_TRACE(g_speed);
        RunCase(Speed);
    }
}

// The name view of an entry without a name: its title 929; back gives the
// options again with the item highlighted.
void NameView() {
    // The entry is fed without a name sub-block, so its name stays empty and every title has to
    // fall back on the fixed text.
    Ready();
    Feed(0, 0, 0, true, false);
    Answer(ADM_OUT_OPTIONS);
    if (State() == SDN_S_CPHS_INFO) FromSim({0, 0x30, 0x3F, 0x00});
    ASSERT_TRUE(SettleUntil([] { return State() == SDN_S_OPTIONS; }, 40));
    InUi([] { EXPECT_EQ(App()->options_params->title, TEXT_ID(SDN_TXT_NO_NAME)); });
    Settle();
    Choose(SDN_ACT_NAME_VIEW);
    ASSERT_EQ(State(), SDN_S_NAME_VIEW);
    // As with the number view, the back notification has to wait for the open panel.
    ASSERT_TRUE(SettleUntil([] {
        bool open = false;
        InUi([&] { open = App()->g.panel_state == SM_PANEL_OPEN_RELEASABLE; });
        return open;
    }, 40));
    InUi([] {
        EXPECT_EQ(App()->view_kind, SDN_VIEW_NAME);
        EXPECT_EQ(App()->title_text[2], ooc_ptr(TEXT_ID(SDN_TXT_NO_NAME)));
        ooc_send(App(), PANELAPP_NOTIFIED, SDN_NTF_BACK, 0, 0);
    });
    Settle();
    ASSERT_TRUE(SettleUntil([] { return State() == SDN_S_OPTIONS; }, 40));
    InUi([] { EXPECT_EQ(App()->options_params->selected, SDN_ACT_NAME_VIEW); });
}
TEST(SdnFlow, NameViewWithoutAName) { RunCase(NameView); }

// The phonebook's memory-in-use reply, built as the server builds it.
std::uint8_t* MemoryReply(int value) {
    // A negative value leaves the sub-block out, which gives a valid reply that says nothing about
    // the memory. The caller owns the built message and frees it with CM_KMFMes_Free.
    kmf_msg_node* n = kmf_msg_node_new(PB_PROPERTY_GET_RESP);
    if (value >= 0) {
        kmf_sb_node* sb = kmf_sb_new(PB_SB_DEFAULT_MEMORY);
        kmf_sb_bytes(sb)[4] = static_cast<std::uint8_t>(value);
        kmf_sb_append(n, sb);
    }
    std::uint8_t* m = nullptr;
    kmf_msg_build(n, &m);
    // The built message stands by itself, so the tree can go before the message is used.
    kmf_msg_node_free(n);
    return m;
}

void CopyTargets() {
    struct Case {
        int in_use;  // -1: no sub-block
        std::uint8_t target;
    };
    // 21 is a memory that the reply may name but a copy cannot go to, so it gives the phone
    // memory, 5, just as a missing sub-block does.
    for (const Case c : {Case{6, 6}, Case{5, 5}, Case{21, 5}, Case{-1, 5}}) {
        InUi([&] {
            std::uint8_t* m = MemoryReply(c.in_use);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(sdn_copy_target(m), c.target) << c.in_use;
            CM_KMFMes_Free(m);
        });
    }
}

TEST(SdnFlow, CopyTargetByTheMemoryInUse) { RunCase(CopyTargets); }

// The copy into the phonebook: the memory in use asked of the phonebook
// server (the phone memory), the copy started from memory 12 into it; copied gives note A 2339 and the
// entry view again, refused note C 2341 and, left with exit, the end.
struct CopyCase {
    std::uint8_t status;
    std::uint16_t note;
    OocWord v1;
    std::uint8_t state;
};
// The status picks the note, and v1 alone picks what follows, as v2 is 0 throughout: 2 leads to
// the entry view and 1 to idle, whether or not the copy succeeded.
const CopyCase kCopies[] = {{MCOPYONE_COPIED, SDN_TXT_COPIED, 2, SDN_S_ENTRY_VIEW},
                            {MCOPYONE_COPIED_CHANGED, SDN_TXT_COPIED, 1, SDN_S_IDLE},
                            {MCOPYONE_NOT_COPIED, SDN_TXT_NOT_COPIED, 1, SDN_S_IDLE},
                            {MCOPYONE_FULL, SDN_TXT_NOT_COPIED, 2, SDN_S_ENTRY_VIEW}};
int g_copy = 0;
void Copies() {
    const CopyCase& c = kCopies[g_copy];
    Ready();
    // Only this case needs a phonebook server that answers, so its route is added here. It must be
    // in place before the copy item is chosen, as that is when the memory in use is asked for.
    InUi([] {
        rec::Routes()[PB_SERVER_OBJECT] = static_cast<std::uint8_t>(os_running_task_get());
        rec::UseRoutes();
        pb_test_phone::ServerInUiTask();
    });
    ToOptions();
    Choose(SDN_ACT_COPY);
    // The copy starts only after the phonebook's answer has come back, so the state is awaited and
    // not expected at once.
    ASSERT_TRUE(SettleUntil([] { return State() == SDN_S_COPYING; }, 40)) << "the memory in use: " << +State();
    InUi([&] {
        const McopyoneStart& p = App()->copy_params;
        EXPECT_EQ(p.mode, MCOPYONE_COPY);
        EXPECT_EQ(p.source_memory, SDN_MEMORY);
        EXPECT_EQ(p.location, kLocation);
        EXPECT_EQ(p.target_memory, PB_MEM_PHONE);
        EXPECT_EQ(p.target_kind, 2);
        // The copy's own work is its tests'; its answer here.
        void* copier = App()->copier;
        ASSERT_NE(copier, nullptr);
        ooc_send0(copier, GEN_APP_TERMINATE);
        // The result is a local, unlike the block Feed hands over, so the handler may use it only
        // during the send.
        McopyoneResult r{c.status, 0, 0, 0};
        ooc_send(App(), MCOPYONE_RESULT, ooc_ptr(&r), 0, 0);
    });
    Settle();
    ASSERT_EQ(State(), SDN_S_NOTE);
    EXPECT_TRUE(NoteShows(c.note));
    EndNote(c.v1, 0);
    EXPECT_EQ(State(), c.state);
    if (c.state == SDN_S_IDLE) EXPECT_TRUE(EntryFreed());
    // The entry view has come up again and nothing more will answer it, so it is cancelled.
    if (c.state == SDN_S_ENTRY_VIEW) InUi([] { ooc_send0(App()->entry_view, ADM_CANCEL_REQ); });
}
TEST(SdnFlow, CopyIntoThePhonebook) {
    for (g_copy = 0; g_copy < static_cast<int>(std::size(kCopies)); ++g_copy) {
        SCOPED_TRACE(g_copy);
        RunCase(Copies);
    }
}

// A blank screen left by the user with a key of its own (back, a soft key,
// the end key) has ended itself: the flow holds no reference to it after
// its report, and the flow's end sends it nothing.
struct BlankCase {
    std::uint16_t notification;
    std::uint16_t report;
};
const BlankCase kBlanks[] = {{BLANK_NTF_BACK, BLANK_DELEG_BACK},
                             {BLANK_NTF_LEFT, BLANK_DELEG_LEFT},
                             {BLANK_NTF_RIGHT, BLANK_DELEG_RIGHT},
                             {BLANK_NTF_END_KEY, BLANK_DELEG_KEY}};
int g_blank = 0;
void BlankLeft() {
    const BlankCase& c = kBlanks[g_blank];
    Ready();
    dial_double::AnswerWith(2);
    Feed(0, 0, 0);
    Answer(ADM_OUT_CALL);  // not placed: the entry view again, over the blank screen
    ASSERT_EQ(State(), SDN_S_ENTRY_VIEW);
    // The blank screen must have its panel before it can be left by a key, so the panel is awaited
    // and not just the object.
    ASSERT_TRUE(SettleUntil([] {
        bool up = false;
        InUi([&] { up = App()->blank && PanelOf(App()->blank) != nullptr; });
        return up;
    }, 40)) << "the blank screen";
    // The notification goes to the blank screen itself, which then reports to the application and
    // ends.
    InUi([&] { ooc_send(App()->blank, PANELAPP_NOTIFIED, c.notification, 0, 0); });
    Settle();
    // Flag and reference must both be gone while the entry view is still running, not only when
    // the flow ends.
    InUi([] {
        EXPECT_EQ(App()->blank_shown, 0);
        EXPECT_EQ(App()->blank, nullptr);
    });
    // Leaving with exit runs the flow's end after the blank screen has gone, the moment at which a
    // reference kept too long would be used.
    Answer(ADM_OUT_EXIT);
    EXPECT_EQ(State(), SDN_S_IDLE);
    EXPECT_TRUE(EntryFreed());
}
TEST(SdnFlow, BlankScreenLeftByTheUser) {
    for (g_blank = 0; g_blank < static_cast<int>(std::size(kBlanks)); ++g_blank) {
        SCOPED_TRACE(kBlanks[g_blank].notification);
        RunCase(BlankLeft);
    }
}

// ---- The fuzz entry's replay ----

// Each reply kind at its length limits and beyond, and with no payload.
void FuzzReplay() {
    std::vector<std::vector<std::uint8_t>> inputs;
    // The lengths stand on either side of the limits in the reply checks: 11 and 12 for the
    // service table, 15 and 16 for the information reply, 27 and 28 for the profile. 0 is a reply
    // with no payload at all.
    for (std::uint8_t kind = 0; kind < 4; ++kind)
        for (std::size_t n : {0u, 1u, 3u, 11u, 12u, 15u, 16u, 27u, 28u, 60u}) {
            // One byte more than the payload, because the first one selects the reply kind.
            std::vector<std::uint8_t> in(n + 1, 0xFF);
            in[0] = kind;
            inputs.push_back(in);
        }
    inputs.push_back({3, 0, 0x22, 0x15, 1, 0x15, 0, 0xFF, 0x7F});  // a sub-block claiming more than there is
    InUi([&] {
        // No result is compared: the case is about each input being read to its end without a
        // crash.
        for (const auto& in : inputs) sdn_fuzz_one(in.data(), in.size());
    });
}
TEST(SdnFlow, FuzzEntryReplay) { RunCase(FuzzReplay); }

}  // namespace sdn_cases
