// The own numbers on a running UI task: the service-table request and the
// menu row it shows or hides, and the menu messages after the dialler's
// answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "dial_common_double.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "mbr_browser.h"
#include "menu_server.h"
#include "note_app.h"
#include "object_recorder.h"
#include "os_mem.h"
#include "ownnum.h"
#include "pb_field.h"
#include "pb_test_phone.h"
#include "ui_scenario.h"
#include "text.h"
#include "ui_services.h"

#include <string>

namespace ownnum_cases {

using namespace dialog_test;
namespace rec = object_recorder;

// Recorder slots: messages meant for the menu server and for the SIM server are caught here, and
// the helpers below search them.
enum Slot { kMenu, kSim };
constexpr std::uint16_t kSimRecorder = 0x13E;

std::vector<std::uint8_t> g_table;

// Runs on the UI task. The recorders and the dialler double must be in place before CL_START,
// since the application sends its table request while handling that message.
void Up() {
    InUi([] {
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        // Pointing the three objects at the running task keeps the traffic between the application
        // and the recorders inside it.
        for (std::uint16_t o : {MENU_SERVER_OBJECT, OWNNUM_OBJECT, kSimRecorder}) routes[o] = here;
        rec::UseRoutes();
        // A failed ASSERT leaves only this lambda, not the whole case; RunCase therefore checks
        // for a fatal failure before it runs the body.
        ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
        ASSERT_NE(rec::Register(kSim, kSimRecorder, CFRAME_RES_SIM), 0);
        rec::Clear();
        ASSERT_TRUE(dial_double::Create());
        dial_double::Reset();
        // Forgetting first lets each case build the static application block anew, whatever an
        // earlier case left.
        own_number_displayApplication_forget();
        own_number_displayApplication_create(OWNNUM_OBJECT);
        ooc_send0(own_number_displayApplication_instance(), CL_START);
    });
    Settle();
}
void Down() {
    InUi([] {
        dial_double::Delete();
        own_number_displayApplication_forget();
    });
}

// Read on the UI task, where the application runs. 0xFF is no state of the application, so it
// would show up if the read had not taken place.
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = own_number_displayApplication_instance()->app_state; });
    return s;
}
// Byte 1 of a payload is the message id: 5 shows or hides a row, 6 is what the application sends
// when it is done with the menus.
std::vector<std::vector<std::uint8_t>> MenuMessages(std::uint8_t id) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const rec::Message& m : rec::Messages(kMenu))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
bool SimAsked() {
    for (const rec::Message& m : rec::Messages(kSim))
        if (m.payload == std::vector<std::uint8_t>{0, 0x13, 0x11}) return true;
    return false;
}
// Puts the four-byte header, with status 0x01, in front of the table and sends it as if from the
// SIM server. A three-byte table thus arrives as seven bytes.
void Answer(const std::vector<std::uint8_t>& table) {
    std::vector<std::uint8_t> reply{0, 0x14, 0x11, 0x01};
    reply.insert(reply.end(), table.begin(), table.end());
    InUi([&] { rec::SendFrom(rec::Object(kSim), CFRAME_RES_SIM, OWNNUM_OBJECT, reply); });
    Settle();
}

// ---- Availability ----

struct TableCase {
    std::vector<std::uint8_t> table;
    bool shown;
};
// Both bits, each bit alone, and a table too short to hold the third byte. In the last row all
// bits given are set, so only the length can make it fail.
const TableCase kTables[] = {
    {{0xFF, 0x3F, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, true},
    {{0xFF, 0x3F, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false},
    {{0xFF, 0x3F, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false},
    {{0xFF, 0xFF}, false},
};
// The case bodies are plain function pointers without arguments, so the row to run is handed over
// in a global.
int g_case = 0;
void Availability() {
    const TableCase& c = kTables[g_case];
    ASSERT_TRUE(SettleUntil(SimAsked, 40)) << "the service table is asked for at start-up";
    EXPECT_EQ(State(), OWNNUM_S_SERVICE_CHECK);
    Answer(c.table);
    // Waits for the row message, which the application sends for a shown row and a hidden row
    // alike.
    ASSERT_TRUE(SettleUntil([] { return !MenuMessages(5).empty(); }, 40));
    const std::vector<std::uint8_t> want{0, 5, 0, OWNNUM_MENU_CODE, static_cast<std::uint8_t>(c.shown ? 0 : 1), 0, 0, 0};
    EXPECT_EQ(MenuMessages(5).front(), want);
    EXPECT_EQ(State(), c.shown ? OWNNUM_S_IDLE : OWNNUM_S_UNAVAILABLE);
    InUi([&] {
        // The expected copy is zero-padded: for the two-byte table it is 0xFF, 0xFF and ten zeros,
        // which also proves that the rest of the field was cleared.
        std::uint8_t kept[12] = {0};
        std::memcpy(kept, c.table.data(), c.table.size() < 12 ? c.table.size() : 12);
        EXPECT_EQ(std::memcmp(own_number_displayApplication_instance()->service_table, kept, 12), 0);
    });
    if (!c.shown) {
        // Menu selections are ignored while the SIM has no own numbers.
        InUi([] { rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, OWNNUM_OBJECT, {0, 0, 0, 99, 1, 0}); });
        Settle();
        EXPECT_EQ(State(), OWNNUM_S_UNAVAILABLE);
    }
}
// The body is kept in a static so that the lambda given to Run can reach it without a capture.
void RunCase(void (*body)()) {
    static void (*s_body)() = nullptr;
    s_body = body;
    PhoneExtras x;
    // The note application has to be there because the failure cases put up real notes.
    x.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    UsePhoneExtras(x);
    Run([] {
        Up();
        // Down runs even when Up failed, so the next case does not inherit the dialler double or
        // the application.
        if (!::testing::Test::HasFatalFailure()) s_body();
        Down();
    });
}
// The UI task starts before the SIM server has read the card: its "not
// ready" answer (status 0xFB, the server's state) is no table; the table is
// asked for again once the application's timer has run, and that answer
// decides the row.
void AskedAgainWhileTheCardIsRead() {
    ASSERT_TRUE(SettleUntil(SimAsked, 40));
    // Byte 3 is 0xFB, which the application tests before it looks at any table bytes.
    InUi([] { rec::SendFrom(rec::Object(kSim), CFRAME_RES_SIM, OWNNUM_OBJECT, {0, 0x14, 0x11, 0xFB, 2, 1}); });
    std::uint32_t timer = 0;
    ASSERT_TRUE(SettleUntil(
        [&] {
            InUi([&] {
                const GenApp& g = own_number_displayApplication_instance()->g;
                // A purpose of 0 is read as no timer running, so the wait goes on until the
                // application has started one.
                timer = g.timer_purpose != 0 ? g.timer : 0;
            });
            return timer != 0;
        },
        40))
        << "a timer to ask again";
    EXPECT_TRUE(MenuMessages(5).empty()) << "no row shown or hidden on a server not ready";
    EXPECT_EQ(State(), OWNNUM_S_SERVICE_CHECK);
    // Drops the first request; without this SimAsked would find it again and pass before any
    // second request was made.
    InUi([] { rec::Clear(); });
    // Delivers the expiry by hand with the id read above, so the case need not sit out the
    // one-second delay.
    InUi([timer] { ooc_send(own_number_displayApplication_instance(), CM_TIMER_EXPIRY, timer, 1, 0); });
    ASSERT_TRUE(SettleUntil(SimAsked, 40)) << "the service table asked for again";
    Answer(kTables[0].table);
    ASSERT_TRUE(SettleUntil([] { return !MenuMessages(5).empty(); }, 40));
    EXPECT_EQ(MenuMessages(5).front(), (std::vector<std::uint8_t>{0, 5, 0, OWNNUM_MENU_CODE, 0, 0, 0, 0}));
    EXPECT_EQ(State(), OWNNUM_S_IDLE);
}
TEST(OwnnumFlow, ServiceTableAskedAgainWhileTheSimIsNotReady) { RunCase(AskedAgainWhileTheCardIsRead); }

TEST(OwnnumFlow, MenuRowByServiceNine) {
    // Each row gets its own start and teardown, so no service table or state carries over from the
    // row before.
    for (g_case = 0; g_case < static_cast<int>(std::size(kTables)); ++g_case) {
        SCOPED_TRACE(g_case);
        RunCase(Availability);
    }
}

// ---- Calling ----

// A browser result of kind 3 (the call key) for an entry "Me" 0301234567
// (number type 0x81), fed while the application browses.
void FeedCallKey() {
    InUi([] {
        auto* a = own_number_displayApplication_instance();
        // No real browser is started. The state is forced because Dispatch would otherwise free
        // the result as one nobody awaits.
        a->g.state = a->app_state = OWNNUM_S_BROWSING;
        auto* r = static_cast<MbrResult*>(os_block_alloc(sizeof(MbrResult)));
        // Zeroing leaves failed at 0 and position at null, so kind alone decides the outcome.
        std::memset(r, 0, sizeof *r);
        r->kind = 3;
        kmf_sb_node* seq = kmf_sb_seq_new();
        kmf_sb_node* name = kmf_sb_new(PB_FT_NAME);
        kmf_sb_node* number = kmf_sb_new(PB_FT_NUMBER);
        const char16_t me[] = u"Me";
        const char16_t digits[] = u"0301234567";
        // Text goes to byte 6 of a name field and byte 10 of a number field, the offsets Dial
        // reads from. sizeof includes the terminating zero.
        std::memcpy(kmf_sb_bytes(name) + 6, me, sizeof me);
        // Must not be 0, since Dial treats a name field with 0 in this byte as having no name.
        kmf_sb_bytes(name)[5] = 1;
        std::memcpy(kmf_sb_bytes(number) + 10, digits, sizeof digits);
        kmf_sb_bytes(number)[5] = 0x81;
        kmf_sb_seq_append(seq, name);
        kmf_sb_seq_append(seq, number);
        // The application takes over the entry and the result block, so nothing is freed here.
        r->entry = seq;
        ooc_send1(a, MBR_RESULT, ooc_ptr(r));
    });
    Settle();
}
struct DialCase {
    OocWord answer;
    std::size_t menu_dones;
};
// Answers 1 and 3 bring two menu messages, one sent at once and one on the way to idle; 2 and 5
// bring only the second.
const DialCase kDials[] = {{1, 2}, {2, 1}, {3, 2}, {5, 1}};
int g_dial = 0;
void Calling() {
    ASSERT_TRUE(SettleUntil(SimAsked, 40));
    // The shortest table that can offer the service: three bytes, with both bits set in the last.
    Answer({0, 0, 0x03});
    ASSERT_EQ(State(), OWNNUM_S_IDLE);
    // Set before the call key is fed, so the double already knows its answer when the dial request
    // reaches it.
    dial_double::AnswerWith(kDials[g_dial].answer);
    rec::Clear();
    FeedCallKey();
    const auto seen = dial_double::Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, u"0301234567");
    EXPECT_EQ(seen[0].name, u"Me");
    // The value is the type byte FeedCallKey wrote into the number field, passed on by Dial
    // unchanged.
    EXPECT_EQ(seen[0].name_type, 0x81);
    EXPECT_EQ(MenuMessages(6).size(), kDials[g_dial].menu_dones);
    for (const auto& m : MenuMessages(6)) EXPECT_EQ(m, (std::vector<std::uint8_t>{0, 0x06, 0, 0}));
    EXPECT_EQ(State(), OWNNUM_S_IDLE);
    InUi([] {
        auto* a = own_number_displayApplication_instance();
        // Whatever the dialler answered, the entry has been released by the time the application
        // is idle again.
        EXPECT_EQ(a->entry, nullptr);
        EXPECT_EQ(a->last_rest, OWNNUM_S_IDLE);
    });
}
TEST(OwnnumFlow, MenuMessageSixTwiceForSetUpAndFinished) {
    for (g_dial = 0; g_dial < static_cast<int>(std::size(kDials)); ++g_dial) {
        SCOPED_TRACE(kDials[g_dial].answer);
        RunCase(Calling);
    }
}

// ---- Browser failures and notes ----

// A browser result fed while the application browses; `numbered` entries
// carry a number field, others only a name.
void FeedResult(std::uint32_t failed, std::int32_t kind, std::int32_t error, std::uint8_t empty, bool entry,
                bool numbered) {
    InUi([&] {
        auto* a = own_number_displayApplication_instance();
        // Forced for the same reason as in FeedCallKey: only a browsing application takes the
        // result.
        a->g.state = a->app_state = OWNNUM_S_BROWSING;
        auto* r = static_cast<MbrResult*>(os_block_alloc(sizeof(MbrResult)));
        std::memset(r, 0, sizeof *r);
        r->failed = failed;
        r->kind = kind;
        r->error = error;
        r->empty = empty;
        // Without an entry the pointer stays null, which View must treat like an entry that has no
        // number.
        if (entry) {
            kmf_sb_node* seq = kmf_sb_seq_new();
            kmf_sb_node* name = kmf_sb_new(PB_FT_NAME);
            const char16_t me[] = u"Me";
            std::memcpy(kmf_sb_bytes(name) + 6, me, sizeof me);
            kmf_sb_bytes(name)[5] = 1;
            kmf_sb_seq_append(seq, name);
            if (numbered) {
                kmf_sb_node* number = kmf_sb_new(PB_FT_NUMBER);
                const char16_t digits[] = u"0301234567";
                std::memcpy(kmf_sb_bytes(number) + 10, digits, sizeof digits);
                kmf_sb_seq_append(seq, number);
            }
            r->entry = seq;
        }
        ooc_send1(a, MBR_RESULT, ooc_ptr(r));
    });
    Settle();
}
struct BrowseCase {
    const char* what;
    std::uint32_t failed;
    std::int32_t kind, error;
    std::uint8_t empty;
    bool entry, numbered;
    std::uint8_t state;      // after the result
    std::uint16_t note;      // its note's text, 0 none
    std::size_t menu_dones;  // menu messages 6 at once
};
// The first two rows differ only in empty: error 38 stays silent with it set and shows text 2491
// without it. Errors 39, 51 and 50 then cover the other note choices, and the successful rows run
// through the kinds.
const BrowseCase kBrowses[] = {
    {"empty memory", 1, 4, 38, 1, false, false, OWNNUM_S_IDLE, 0, 0},
    {"no entries", 1, 4, 38, 0, false, false, OWNNUM_S_ERROR_NOTE, 2491, 0},
    {"no entries (39)", 1, 4, 39, 0, false, false, OWNNUM_S_ERROR_NOTE, 2491, 0},
    {"busy", 1, 4, 51, 0, false, false, OWNNUM_S_ERROR_NOTE, 2471, 0},
    {"other failure", 1, 4, 50, 0, false, false, OWNNUM_S_ERROR_NOTE, 2372, 0},
    {"key 6 goes back", 0, 1, 0, 0, true, true, OWNNUM_S_IDLE, 0, 0},
    {"leave", 0, 4, 0, 0, true, true, OWNNUM_S_IDLE, 0, 1},
    {"view without a number", 0, 0, 0, 0, true, false, OWNNUM_S_NO_NUMBER_NOTE, 2310, 0},
    {"view without an entry", 0, 2, 0, 0, false, false, OWNNUM_S_NO_NUMBER_NOTE, 2310, 0},
    {"view", 0, 0, 0, 0, true, true, OWNNUM_S_NUMBER_VIEW, 0, 0},
};
int g_browse = 0;
void Browsing() {
    const BrowseCase& c = kBrowses[g_browse];
    ASSERT_TRUE(SettleUntil(SimAsked, 40));
    Answer({0, 0, 0x03});
    ASSERT_EQ(State(), OWNNUM_S_IDLE);
    // Forgets the start-up traffic, so the counts of message 6 below belong to the fed result
    // alone.
    rec::Clear();
    FeedResult(c.failed, c.kind, c.error, c.empty, c.entry, c.numbered);
    EXPECT_EQ(State(), c.state);
    EXPECT_EQ(MenuMessages(6).size(), c.menu_dones);
    InUi([&] {
        auto* a = own_number_displayApplication_instance();
        // The note is checked through the attribute list that Note fills, not through what appears
        // on the screen.
        if (c.note) EXPECT_EQ(a->note_attrs[2], ooc_ptr(TEXT_ID(c.note)));
        if (c.state == OWNNUM_S_NUMBER_VIEW) {
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(a->view_number)), u"0301234567");
            // Pointing at the application's own buffer shows that the name from the entry was used
            // and not the stock no-name text.
            EXPECT_EQ(a->view_name_attrs[2], ooc_ptr(a->view_name));
            EXPECT_EQ(a->view_image, OWNNUM_DEFAULT_IMAGE);
            // Still set while the view is open, so that going back can resume the list.
            EXPECT_EQ(a->keep_browse, 1);
        }
        if (c.state == OWNNUM_S_ERROR_NOTE) {
            EXPECT_EQ(a->entry, nullptr);
            // Cleared after a failure, so the next selection starts a new list.
            EXPECT_EQ(a->keep_browse, 0);
        }
    });
    // The first value of 1 makes NoteEnded close the menus, which accounts for the single message
    // 6 expected afterwards.
    if (c.state == OWNNUM_S_ERROR_NOTE) {
        // The note ended by the end key leaves the menus; idle either way.
        InUi([] { ooc_send(own_number_displayApplication_instance(), PANELAPP_NOTIFIED, OWNNUM_NTF_NOTE_END, 1, 0); });
        Settle();
        EXPECT_EQ(State(), OWNNUM_S_IDLE);
        EXPECT_EQ(MenuMessages(6).size(), 1u);
    }
    if (c.state == OWNNUM_S_NUMBER_VIEW) {
        // The end key on the number view leaves the menus.
        ASSERT_TRUE(SettleUntil([] {
            bool open = false;
            // The panel is requested when the result is handled but may open later, so the case
            // waits until the leave notification will meet an open panel.
            InUi([&] { open = own_number_displayApplication_instance()->g.panel_state == SM_PANEL_OPEN_RELEASABLE; });
            return open;
        }, 40)) << "the number view opens";
        InUi([] { ooc_send(own_number_displayApplication_instance(), PANELAPP_NOTIFIED, OWNNUM_NTF_LEAVE, 0, 0); });
        Settle();
        EXPECT_EQ(State(), OWNNUM_S_IDLE);
        // The count was 0 when the view opened, so this one message comes from leaving it.
        EXPECT_EQ(MenuMessages(6).size(), 1u);
    }
}
TEST(OwnnumFlow, BrowserResultsAndNotes) {
    for (g_browse = 0; g_browse < static_cast<int>(std::size(kBrowses)); ++g_browse) {
        SCOPED_TRACE(kBrowses[g_browse].what);
        RunCase(Browsing);
    }
}

}  // namespace ownnum_cases
