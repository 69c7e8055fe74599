// The fixed dialling numbers on a running UI task: the menu entry by the
// SIM's service table and the fixed-dialling state, the switch behind PIN2,
// the browser's results and notes, the SIM's sizes for the queries, and a
// browser that cannot be made.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "dial_common_double.h"
#include "dialog_harness.h"
#include "fdn.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "menu_server.h"
#include "note_app.h"
#include "object_recorder.h"
#include "os_mem.h"
#include "pb_field.h"
#include "pb_test_phone.h"
#include "text.h"
#include "srvms.h"
#include "ui_services.h"

namespace fdn_cases {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

// Indices of the object recorders. The same slot picks the recorder in Register, Messages and
// Object, so a case can read what the application sent to a server and also answer in that
// server's name.
enum Slot { kMenu, kSim, kSec, kPb };
constexpr std::uint16_t kSimRecorder = 0x13E, kSecRecorder = 0x47, kPbRecorder = 0x45;

// Builds the surroundings of one case on the UI task. The assertions sit inside a lambda, so a
// failing one only leaves that lambda. RunCase therefore looks at the failure flag before it
// starts the body.
void Up() {
    InUi([] {
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        // Routes the application and the four recorders to the running UI task, so messages
        // between them are delivered here. Done before any recorder is registered or the
        // application is started.
        for (std::uint16_t o : {MENU_SERVER_OBJECT, FDN_OBJECT, kSimRecorder, kSecRecorder, kPbRecorder}) routes[o] = here;
        rec::UseRoutes();
        ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
        ASSERT_NE(rec::Register(kSim, kSimRecorder, CFRAME_RES_SIM), 0);
        ASSERT_NE(rec::Register(kSec, kSecRecorder, CFRAME_RES_SECURITY), 0);
        ASSERT_NE(rec::Register(kPb, kPbRecorder, CFRAME_RES_PHONEBOOK), 0);
        // Clearing comes before the application is created and started, so only the registrations
        // are dropped from the record, not anything that start would send.
        rec::Clear();
        ASSERT_TRUE(dial_double::Create());
        dial_double::Reset();
        // Forgets a former instance first, so each table row begins with a new application and not
        // with the fields the last row left.
        fdnApplication_forget();
        fdnApplication_create(FDN_OBJECT);
        ooc_send0(fdnApplication_instance(), CL_START);
    });
    Settle();
}
// Deletes the dialler double and forgets the application, but terminates no browser or query.
// Cases that leave one of those open end it themselves and settle before they return.
void Down() {
    InUi([] {
        dial_double::Delete();
        fdnApplication_forget();
    });
}
// Runs one case on a freshly started UI task that has the note service. The lambda given to Run
// captures nothing, so the body reaches it through a static, set anew on each call.
void RunCase(void (*body)()) {
    static void (*s_body)() = nullptr;
    s_body = body;
    PhoneExtras x;
    x.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    UsePhoneExtras(x);
    Run([] {
        Up();
        // The flag belongs to the whole TEST. After a fatal failure in one table row, the later
        // rows of the same loop still run Up and Down but skip their body.
        if (!::testing::Test::HasFatalFailure()) s_body();
        Down();
    });
}

// Reads the field on the UI task, where the application runs, and hands the copy back. The other
// readers of application fields go through InUi for the same reason.
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = fdnApplication_instance()->app_state; });
    return s;
}
// Word 2 of the note's attributes is its text. It compares with Text(id) for a fixed text, or with
// the address of note_text for a formatted one.
OocWord NoteText() {
    OocWord t = 0;
    InUi([&] { t = fdnApplication_instance()->note_attrs[2]; });
    return t;
}
// Byte 1 of a payload is the message id, so shorter payloads are passed over. The result holds
// copies in the order of sending, counted since the last rec::Clear.
std::vector<Bytes> Sent(Slot slot, std::uint8_t id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
// The ids alone, in order of sending, for checks that the menu got exactly these messages and no
// others in between.
std::vector<std::uint8_t> MenuIds() {
    std::vector<std::uint8_t> out;
    for (const rec::Message& m : rec::Messages(kMenu))
        if (m.payload.size() >= 2) out.push_back(m.payload[1]);
    return out;
}
// Sends a payload to the application as if from the recorder in that slot, then settles, so a
// check right after it sees the state and the messages that follow from the answer.
void From(Slot slot, std::uint8_t resource, const Bytes& payload) {
    InUi([&] { rec::SendFrom(rec::Object(slot), resource, FDN_OBJECT, payload); });
    Settle();
}
// The value text a menu message 3 sets.
OocWord ValueOf(const Bytes& m) {
    // A payload too short to hold the value gives 0. The copy by memcpy avoids reading an OocWord
    // at an address that may not be aligned for it.
    OocWord v = 0;
    if (m.size() >= offsetof(MENU_ITEM_VALUE_REQ, value) + sizeof v)
        std::memcpy(&v, m.data() + offsetof(MENU_ITEM_VALUE_REQ, value), sizeof v);
    return v;
}
OocWord Text(std::uint16_t id) { return ooc_ptr(TEXT_ID(id)); }
// Reports the end of a note. The default 2, 2 lets the flow go on, while a first value of 1 stands
// for leaving the note with exit, as Opening uses it.
void EndNote(OocWord v1 = 2, OocWord v2 = 2) {
    InUi([&] { ooc_send(fdnApplication_instance(), PANELAPP_NOTIFIED, FDN_NTF_NOTE_END, v1, v2); });
    Settle();
}
// A choice of a menu row: message id 0 with the code high byte first. On, 939 or 0x03AB, goes out
// as 0x03, 0xAB.
void Select(std::uint16_t code) { From(kMenu, MENU_SERVER_RESOURCE, {0, 0, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code), 1, 0}); }
// A report on a menu being observed, message id 2, with the type in the last byte. MenuEntry shows
// that the application acts on type 1 and ignores type 2.
void Observed(std::uint16_t code, std::uint8_t type) {
    From(kMenu, MENU_SERVER_RESOURCE, {0, 2, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code), 0, type});
}

// The phonebook's memory-status reply (sub-block 16, host order) to the
// application.
void MemStatusReply(std::uint16_t total, std::uint16_t used) {
    // The reply is built with the message library and copied into a vector, so the library's block
    // can be freed before sending. From is called after the lambda because it enters the UI task
    // itself and then settles.
    Bytes reply;
    InUi([&] {
        kmf_msg_node* node = kmf_msg_node_new(0x04);
        kmf_sb_node* sb = kmf_sb_new(16);
        // The total lies at offset 4 of the sub-block and the used count at offset 6, both copied
        // in host order without swapping.
        std::memcpy(kmf_sb_bytes(sb) + 4, &total, 2);
        std::memcpy(kmf_sb_bytes(sb) + 6, &used, 2);
        kmf_sb_append(node, sb);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(node, &m));
        kmf_msg_node_free(node);
        reply.assign(m, m + CM_KMFMes_GetLength(m));
        CM_KMFMes_Free(m);
    });
    From(kPb, CFRAME_RES_PHONEBOOK, reply);
}

// ---- The menu entry ----

struct EntryCase {
    // One SIM as the menu entry sees it. When offered is false, the last two fields and the state
    // are not used, because the body returns before the state is asked.
    const char* what;
    Bytes table;           // the service table's bytes
    std::uint8_t state;    // the fixed-dialling state answered (when asked)
    bool offered;
    std::uint16_t value;   // the value text, 0: none set
    std::uint16_t current; // menu code marked current
};
// The entry needs both bits of 0x30 in the first table byte. 0x3F has both, 0x1F has only 0x10 and
// 0x2F only 0x20, and the 0xFF bytes after them must not help. State 46 shows as on, while 47 and
// 36 both show as off.
const EntryCase kEntries[] = {
    {"allocated and activated, on", {0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 46, true, 1900, 939},
    {"allocated and activated, off", {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 47, true, 1898, 940},
    {"not available answered", {0x3F}, 36, true, 1898, 940},
    {"allocated only", {0x1F, 0xFF, 0xFF, 0xFF}, 0, false, 0, 0},
    {"activated only", {0x2F, 0xFF}, 0, false, 0, 0},
    {"no table", {}, 0, false, 0, 0},
};
// Row index for the body. RunCase takes a plain function without arguments, so the loop hands the
// row over in a global; the other tables do the same.
int g_entry = 0;
// Follows one opening of the menu: service table asked, entry offered or withdrawn, then, only for
// an offered entry, the state asked and shown.
void MenuEntry() {
    const EntryCase& c = kEntries[g_entry];
    EXPECT_EQ(State(), FDN_S_IDLE);
    // Another menu or another type changes nothing.
    Observed(0x0891, 1);
    Observed(FDN_MENU, 2);
    EXPECT_TRUE(rec::Messages(kSim).empty());
    EXPECT_EQ(State(), FDN_S_IDLE);
    Observed(FDN_MENU, 1);
    ASSERT_EQ(Sent(kSim, 0x13), (std::vector<Bytes>{{0, 0x13, 0x11}}));
    EXPECT_EQ(State(), FDN_S_SERVICE_CHECK);
    // A good answer repeats the 0x11 of the request and has 1 in byte 3; the table starts at byte
    // 4. For the row without a table the payload ends after the 1, which must count as not
    // offered.
    Bytes reply{0, 0x14, 0x11, 1};
    reply.insert(reply.end(), c.table.begin(), c.table.end());
    From(kSim, CFRAME_RES_SIM, reply);
    ASSERT_EQ(Sent(kMenu, 5).size(), 1u);
    // Byte 4 of menu message 5 is 0 to offer the entry and 1 to withdraw it. It is sent in both
    // cases, so an entry withdrawn earlier can come back.
    EXPECT_EQ(Sent(kMenu, 5)[0], (Bytes{0, 5, 0x00, 0x51, static_cast<std::uint8_t>(c.offered ? 0 : 1), 0, 0, 0}));
    // Without the service the flow ends here: no question about the state, no value text, and idle
    // again.
    if (!c.offered) {
        EXPECT_TRUE(Sent(kSim, 0x58).empty());
        EXPECT_TRUE(Sent(kMenu, 3).empty());
        EXPECT_EQ(State(), FDN_S_IDLE);
        return;
    }
    ASSERT_EQ(Sent(kSim, 0x58), (std::vector<Bytes>{{0, 0x58, 0x09}}));
    From(kSim, CFRAME_RES_SIM, {0, 0x59, 0x09, c.state});
    ASSERT_EQ(Sent(kMenu, 3).size(), 1u);
    EXPECT_EQ(ValueOf(Sent(kMenu, 3)[0]), Text(c.value));
    EXPECT_EQ(Sent(kMenu, 3)[0][4], 1);
    ASSERT_EQ(Sent(kMenu, 12).size(), 1u);
    // Message 12 marks the current choice, code high byte first: 0x03, 0xAB for On (939) and 0x03,
    // 0xAC for Off (940).
    EXPECT_EQ(Sent(kMenu, 12)[0],
              (Bytes{0, 12, static_cast<std::uint8_t>(c.current >> 8), static_cast<std::uint8_t>(c.current), 0, 0, 0, 0}));
    EXPECT_EQ(State(), FDN_S_IDLE);
}
TEST(FdnFlow, MenuEntryByServiceThreeAndTheState) {
    // Each row gets its own UI task and application through RunCase, so no row depends on the one
    // before it.
    for (g_entry = 0; g_entry < static_cast<int>(std::size(kEntries)); ++g_entry) {
        SCOPED_TRACE(kEntries[g_entry].what);
        RunCase(MenuEntry);
    }
}

// A SIM server that has not read the card yet says nothing about it: the
// entry is neither withdrawn nor changed, and the next opening asks again.
void NotReady() {
    Observed(FDN_MENU, 1);
    ASSERT_EQ(Sent(kSim, 0x13).size(), 1u);
    // Byte 3 is 0xFB where a good answer has 1. Were the 2 and 1 behind it read as a table, 2 has
    // neither bit of 0x30 and the entry would be withdrawn.
    From(kSim, CFRAME_RES_SIM, {0, 0x14, 0x11, 0xFB, 2, 1});
    EXPECT_TRUE(Sent(kMenu, 5).empty()) << "the entry not withdrawn";
    EXPECT_TRUE(Sent(kSim, 0x58).empty());
    EXPECT_EQ(State(), FDN_S_IDLE);
    Observed(FDN_MENU, 1);
    // The record is not cleared in between, so the count of two is the first question plus the new
    // one.
    EXPECT_EQ(Sent(kSim, 0x13).size(), 2u) << "asked again on the next opening";
}
TEST(FdnFlow, SimNotReadyLeavesTheEntry) { RunCase(NotReady); }

// ---- The switch ----

struct SwitchCase {
    // One switching attempt. When given is false only reason matters and the SIM is not asked;
    // otherwise status decides both texts.
    const char* what;
    std::uint16_t code;         // 939 on, 940 off
    bool given;                 // PIN2 accepted
    std::uint8_t reason;        // of a refusal
    std::uint8_t status;        // the SIM's answer
    std::uint16_t value, note;  // the value text and the note after the answer
};
// The texts follow the SIM's answer and not the wish: 30 gives 1900 and 1901 even when Off was
// chosen, while 0x16 and 0x1F give 1898 and 1899.
const SwitchCase kSwitches[] = {
    {"on", FDN_MENU_ON, true, 0, 30, 1900, 1901},
    {"on refused by the SIM", FDN_MENU_ON, true, 0, 0x16, 1898, 1899},
    {"off", FDN_MENU_OFF, true, 0, 0x1F, 1898, 1899},
    {"off refused: the card stays on", FDN_MENU_OFF, true, 0, 30, 1900, 1901},
    {"PIN2 left with exit", FDN_MENU_ON, false, 15, 0, 0, 0},
    {"PIN2 wrong", FDN_MENU_ON, false, 8, 0, 0, 0},
};
int g_switch = 0;
// A choice of On or Off first asks for PIN2. Only its acceptance lets the request to the SIM go
// out, and the SIM's answer then sets the value text and raises the note.
void Switching() {
    const SwitchCase& c = kSwitches[g_switch];
    Select(c.code);
    ASSERT_EQ(Sent(kSec, 0x0A), (std::vector<Bytes>{{0, 0x0A, 4, 0}}));
    EXPECT_EQ(State(), FDN_S_PIN2_CHECK);
    // Drops the messages up to the PIN2 question, so the id lists and counts below hold only what
    // the answer causes.
    rec::Clear();
    if (!c.given) {
        From(kSec, CFRAME_RES_SECURITY, {0, 0x0C, c.reason});
        EXPECT_TRUE(Sent(kSim, 0x0B).empty());
        const std::vector<std::uint8_t> ids = MenuIds();
        // Reason 15, leaving with exit, closes the menus with message 6 before the current choice
        // is marked by 12. Another refusal, such as 8, sends 12 alone and leaves the menus open.
        if (c.reason == 15) {
            EXPECT_EQ(ids, (std::vector<std::uint8_t>{6, 12}));
            EXPECT_EQ(Sent(kMenu, 6)[0], (Bytes{0, 6, 0, 0}));
        } else {
            EXPECT_EQ(ids, (std::vector<std::uint8_t>{12}));
        }
        // The refusal is kept in the application, message id and reason at the same offsets as in
        // the payload.
        InUi([&] {
            EXPECT_EQ(fdnApplication_instance()->code_reply[1], 0x0C);
            EXPECT_EQ(fdnApplication_instance()->code_reply[2], c.reason);
        });
        EXPECT_EQ(State(), FDN_S_IDLE);
        return;
    }
    From(kSec, CFRAME_RES_SECURITY, {0, 0x0B});
    // The last byte is the wanted state, 1 for On and 0 for Off.
    ASSERT_EQ(Sent(kSim, 0x0B), (std::vector<Bytes>{{0, 0x0B, 0x09, 0, static_cast<std::uint8_t>(c.code == FDN_MENU_ON)}}));
    EXPECT_EQ(State(), FDN_S_SWITCHING);
    From(kSim, CFRAME_RES_SIM, {0, 0x0C, 0x09, c.status});
    ASSERT_EQ(Sent(kMenu, 3).size(), 1u);
    EXPECT_EQ(ValueOf(Sent(kMenu, 3)[0]), Text(c.value));
    EXPECT_EQ(State(), FDN_S_NOTE);
    EXPECT_EQ(NoteText(), Text(c.note));
    EndNote();
    EXPECT_EQ(State(), FDN_S_IDLE);
}
TEST(FdnFlow, SwitchBehindPin2) {
    for (g_switch = 0; g_switch < static_cast<int>(std::size(kSwitches)); ++g_switch) {
        SCOPED_TRACE(kSwitches[g_switch].what);
        RunCase(Switching);
    }
}

// ---- The browser's results ----

void FeedResult(std::uint32_t failed, std::int32_t kind, std::int32_t error, std::uint8_t empty) {
    // Puts the application straight into the browsing state and hands it a result, so the results
    // can be tested without a real browser. Both state fields are set together, as the other cases
    // that jump into a state do.
    InUi([&] {
        auto* a = fdnApplication_instance();
        a->g.state = a->app_state = FDN_S_BROWSING;
        // The result, its entry and its position come from allocators and are not freed here after
        // the send; they pass to the application with the message. A local object would be gone
        // once the lambda ends.
        auto* r = static_cast<MbrResult*>(os_block_alloc(sizeof(MbrResult)));
        std::memset(r, 0, sizeof *r);
        r->failed = failed;
        r->kind = kind;
        r->error = error;
        r->empty = empty;
        r->entry_location = 4;
        // Only a successful result has an entry and a position. On a failure both stay null from
        // the memset, so the application must look at failed before it uses them.
        if (!failed) {
            kmf_sb_node* seq = kmf_sb_seq_new();
            kmf_sb_node* name = kmf_sb_new(PB_FT_NAME);
            kmf_sb_node* number = kmf_sb_new(PB_FT_NUMBER);
            const char16_t home[] = u"Home";
            const char16_t digits[] = u"0789";
            // The name's text starts at offset 6 of its field and the number's at offset 10.
            // sizeof takes in the closing zero, so "Home" copies 10 bytes.
            std::memcpy(kmf_sb_bytes(name) + 6, home, sizeof home);
            std::memcpy(kmf_sb_bytes(number) + 10, digits, sizeof digits);
            kmf_sb_seq_append(seq, name);
            kmf_sb_seq_append(seq, number);
            r->entry = seq;
            r->position = static_cast<MbrPosition*>(os_block_alloc(sizeof(MbrPosition)));
            *r->position = MbrPosition{1, FDN_MEMORY, 4, 0, 0, -1, 0};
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
    std::uint8_t state;  // after the result
    std::uint16_t note;  // 0 none
};
// Errors 38 and 39 are treated alike: quiet when empty is set, note 2491 when it is not. The
// failures carry kind 4, which means back on success, so kind may decide only when failed is 0.
const BrowseCase kBrowses[] = {
    {"empty memory ends quietly", 1, 4, 38, 1, FDN_S_IDLE, 0},
    {"no entries (38)", 1, 4, 38, 0, FDN_S_NOTE, 2491},
    {"no entries (39)", 1, 4, 39, 0, FDN_S_NOTE, 2491},
    {"empty (39) ends quietly", 1, 4, 39, 1, FDN_S_IDLE, 0},
    {"reserved", 1, 4, 33, 0, FDN_S_NOTE, 2231},
    {"nothing found", 1, 4, 48, 0, FDN_S_NOTE, 1892},
    {"other failure", 1, 4, 50, 0, FDN_S_NOTE, 2316},
    {"key 6", 0, 1, 0, 0, FDN_S_IDLE, 0},
    {"back", 0, 4, 0, 0, FDN_S_IDLE, 0},
    {"view", 0, 2, 0, 0, FDN_S_NUMBER_VIEW, 0},
    {"options", 0, 0, 0, 0, FDN_S_OPTIONS, 0},
};
int g_browse = 0;
void Browsing() {
    const BrowseCase& c = kBrowses[g_browse];
    FeedResult(c.failed, c.kind, c.error, c.empty);
    EXPECT_EQ(State(), c.state);
    if (c.note) EXPECT_EQ(NoteText(), Text(c.note));
    if (c.state == FDN_S_NOTE) {
        // The note is left with exit here, and a note after a browser failure leads to idle.
        EndNote(1, 0);
        EXPECT_EQ(State(), FDN_S_IDLE);
    }
    if (c.state == FDN_S_NUMBER_VIEW) {
        InUi([] {
            auto* a = fdnApplication_instance();
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(a->number)), u"0789");
            // The title points at the application's own name buffer, not at the entry in the
            // result, so it stays valid when the result is gone.
            EXPECT_EQ(a->title_text[2], ooc_ptr(a->name));
            EXPECT_EQ(a->location, 4);
        });
        // The panel opens some time after the state has changed, so this polls, with a limit of
        // 40, before the call key is sent to the open view.
        ASSERT_TRUE(SettleUntil([] {
            bool open = false;
            InUi([&] { open = fdnApplication_instance()->g.panel_state == SM_PANEL_OPEN_RELEASABLE; });
            return open;
        }, 40)) << "the number view opens";
        // The call key on the view: the menus close, the dialler gets the
        // entry, any answer ends the flow with the list cleared.
        rec::Clear();
        // The answer is set before the key, because the dialler double may be asked as soon as the
        // key is handled.
        dial_double::AnswerWith(4);
        InUi([] { ooc_send(fdnApplication_instance(), PANELAPP_NOTIFIED, FDN_NTF_CALL, 0, 0); });
        Settle();
        const auto seen = dial_double::Requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].number, u"0789");
        EXPECT_EQ(seen[0].name, u"Home");
        EXPECT_EQ(Sent(kMenu, 6).size(), 1u);
        EXPECT_EQ(State(), FDN_S_IDLE);
        InUi([] { EXPECT_EQ(fdnApplication_instance()->location, -1); });
    }
    if (c.state == FDN_S_OPTIONS) {
        InUi([] {
            auto* a = fdnApplication_instance();
            // The list has five items, so index 4 is the last. The position is kept while the list
            // is open, for a later return to the browser.
            ASSERT_NE(a->options_params, nullptr);
            EXPECT_EQ(a->options_params->count, 5);
            EXPECT_EQ(a->options_params->items[4], TEXT_ID(1894));
            EXPECT_NE(a->browse_position, nullptr);
        });
        // Exit from the list: idle with the list cleared.
        InUi([] { ooc_send1(fdnApplication_instance(), OPT_DELEG_KEY, 17); });
        Settle();
        // The key only starts the closing. The application waits in this state until the options
        // object has ended, which the terminate below brings about, and only then drops the
        // position and becomes idle.
        EXPECT_EQ(State(), FDN_S_OPTIONS_CLOSING);
        InUi([] { ooc_send(fdnApplication_instance()->options, GEN_APP_TERMINATE, 0, 0, 0); });
        ASSERT_TRUE(SettleUntil([] { return State() == FDN_S_IDLE; }, 40));
        InUi([] { EXPECT_EQ(fdnApplication_instance()->browse_position, nullptr); });
    }
}
TEST(FdnFlow, BrowserResultsAndNotes) {
    for (g_browse = 0; g_browse < static_cast<int>(std::size(kBrowses)); ++g_browse) {
        SCOPED_TRACE(kBrowses[g_browse].what);
        RunCase(Browsing);
    }
}

// ---- Opening the list ----

struct OpenCase {
    // One way through opening the list. used counts only when the memory status is asked, so it
    // has no effect in the row whose first note is left with exit.
    const char* what;
    std::uint8_t state;           // the fixed-dialling state answered
    bool off_note_exit;           // the note of 1889 left with exit
    std::uint16_t used;           // of 20, when the memory status is asked
    bool empty_note_exit;         // the note of 1892 left with exit
    std::uint8_t after;           // the state at the end
};
// A full memory, 20 of 20, opens the browser just as 2 of 20 does; only 0 used takes the way
// through the empty note to PIN2.
const OpenCase kOpens[] = {
    {"on, entries: the browser", 46, false, 2, false, FDN_S_BROWSING},
    {"on, full: the browser", 46, false, 20, false, FDN_S_BROWSING},
    {"off: the note, then the list all the same", 47, false, 2, false, FDN_S_BROWSING},
    {"off, the note left with exit", 47, true, 0, false, FDN_S_IDLE},
    {"empty: the note, then PIN2 for an add", 46, false, 0, false, FDN_S_PIN2_CHECK},
    {"empty, the note left with exit", 46, false, 0, true, FDN_S_IDLE},
};
int g_open = 0;
// Walks the chain from choosing the list: state from the SIM, a note if it is off, memory status
// from the phonebook, then the browser, or the empty note and PIN2. Each note can end the flow.
void Opening() {
    const OpenCase& c = kOpens[g_open];
    Select(FDN_MENU_LIST);
    From(kSim, CFRAME_RES_SIM, {0, 0x59, 0x09, c.state});
    if (c.state != FDN_STATE_ON) {
        EXPECT_EQ(State(), FDN_S_NOTE);
        EXPECT_EQ(NoteText(), Text(FDN_TXT_IS_OFF));
        // A first value of 1 leaves the note and ends the flow before the phonebook is asked; 2
        // goes on to the memory status although fixed dialling is off.
        EndNote(c.off_note_exit ? 1 : 2, 2);
        if (c.off_note_exit) {
            EXPECT_TRUE(Sent(kPb, 0x03).empty());
            EXPECT_EQ(State(), c.after);
            return;
        }
    }
    ASSERT_EQ(Sent(kPb, 0x03).size(), 1u);
    EXPECT_EQ(State(), FDN_S_MEM_STATUS);
    MemStatusReply(20, c.used);
    if (c.used == 0) {
        EXPECT_EQ(NoteText(), Text(FDN_TXT_EMPTY));
        EndNote(c.empty_note_exit ? 1 : 2, 2);
    }
    EXPECT_EQ(State(), c.after);
    if (c.after == FDN_S_PIN2_CHECK) {
        EXPECT_EQ(Sent(kSec, 0x0A), (std::vector<Bytes>{{0, 0x0A, 4, 0}}));
        // A refusal with reason 8 ends the flow in idle, and no message 6 is sent, so the menus
        // stay open.
        From(kSec, CFRAME_RES_SECURITY, {0, 0x0C, 8});
        EXPECT_EQ(State(), FDN_S_IDLE);
        EXPECT_TRUE(Sent(kMenu, 6).empty());
    }
    if (c.after == FDN_S_BROWSING) {
        InUi([] {
            auto* a = fdnApplication_instance();
            ASSERT_NE(a->browser_params, nullptr);
            EXPECT_EQ(a->browser_params->memory, FDN_MEMORY);
            EXPECT_EQ(a->browser_params->order, 1u);
            EXPECT_EQ(a->browser_params->title, reinterpret_cast<std::uintptr_t>(TEXT_ID(2054)));
            // Opened from the menu, the browser gets -1, so no particular entry is asked for. It
            // is then terminated, as Down does not do it.
            EXPECT_EQ(a->browser_params->start_location, -1);
            ooc_send(a->browser, GEN_APP_TERMINATE, 0, 0, 0);
        });
        Settle();
    }
}
TEST(FdnFlow, OpeningTheList) {
    for (g_open = 0; g_open < static_cast<int>(std::size(kOpens)); ++g_open) {
        SCOPED_TRACE(kOpens[g_open].what);
        RunCase(Opening);
    }
}

// ---- The SIM's sizes for the queries ----

struct SizeCase {
    std::uint8_t answer;  // byte 4 of the name-size answer
    std::uint16_t name_max;
};
// The name's limit is the smaller of the SIM's answer and 50: 49 stays 49, while 51 and 255 become
// 50.
const SizeCase kSizes[] = {{49, 49}, {50, 50}, {51, 50}, {255, 50}};
int g_size = 0;
// Starts at the PIN2 check with the fields an edit would have set, where choice 2 is edit. After
// acceptance the SIM is asked for two sizes, one after the other, and then the query opens.
void Sizing() {
    const SizeCase& c = kSizes[g_size];
    // An edit accepted by PIN2 from the options list.
    InUi([] {
        auto* a = fdnApplication_instance();
        a->g.state = a->app_state = FDN_S_PIN2_CHECK;
        a->pin2_for = FDN_FOR_ITEM;
        a->choice = 2;
        a->location = 4;
        const char16_t name[] = u"Home";
        std::memcpy(a->name, name, sizeof name);
    });
    From(kSec, CFRAME_RES_SECURITY, {0, 0x0B});
    ASSERT_EQ(Sent(kSim, 0x23), (std::vector<Bytes>{{0, 0x23, 0x6F, 0}}));
    EXPECT_EQ(State(), FDN_S_SIZES);
    // The answer of 20 leads to the second question. It does not show up in number_max, which is
    // expected to be 48 below.
    From(kSim, CFRAME_RES_SIM, {0, 0x24, 0x6F, 1, 20});
    ASSERT_EQ(Sent(kSim, 0x23).size(), 2u);
    EXPECT_EQ(Sent(kSim, 0x23)[1], (Bytes{0, 0x23, 0x1C, 0}));
    From(kSim, CFRAME_RES_SIM, {0, 0x24, 0x1C, 1, c.answer});
    EXPECT_EQ(State(), FDN_S_QUERY);
    InUi([&] {
        auto* a = fdnApplication_instance();
        EXPECT_EQ(a->name_max, c.name_max);
        EXPECT_EQ(a->number_max, 48);
        ASSERT_NE(a->query_params, nullptr);
        EXPECT_EQ(a->query_params->max_length, 48) << "the number comes first";
        EXPECT_EQ(a->query_params->buffer, a->number);
        // Leave with exit: an edit from the options list ends with the list cleared.
        ooc_send1(a, QUERY_DELEG_NO_WORD, QUERY_LEFT);
    });
    Settle();
    EXPECT_EQ(State(), FDN_S_IDLE);
    // The application is idle once the query reports being left, but the query object may still be
    // there. It is ended here so that nothing of it runs on into Down.
    InUi([] {
        auto* a = fdnApplication_instance();
        if (a->query) ooc_send(a->query, GEN_APP_TERMINATE, 0, 0, 0);
    });
    Settle();
}
TEST(FdnFlow, NameSizeAtMostFifty) {
    for (g_size = 0; g_size < static_cast<int>(std::size(kSizes)); ++g_size) {
        SCOPED_TRACE(kSizes[g_size].answer);
        RunCase(Sizing);
    }
}

// ---- A browser that cannot be made ----

void NoBrowser() {
    // Makes a browser outside the application, with the phonebook recorder as its receiver. While
    // it lives the application cannot make its own, and the flow must end in the busy note instead
    // of the browsing state.
    void* other = nullptr;
    InUi([&] { other = mbrApplication_create(0, rec::Object(kPb)); });
    ASSERT_NE(other, nullptr);
    Select(FDN_MENU_LIST);
    ASSERT_EQ(Sent(kSim, 0x58).size(), 1u);
    From(kSim, CFRAME_RES_SIM, {0, 0x59, 0x09, 46});
    ASSERT_EQ(Sent(kPb, 0x03).size(), 1u);
    // Byte 3 of the memory-status request names the memory. at() throws on a shorter payload
    // instead of reading past its end.
    EXPECT_EQ(Sent(kPb, 0x03)[0].at(3), FDN_MEMORY);
    EXPECT_EQ(State(), FDN_S_MEM_STATUS);
    // Two of 20 used.
    MemStatusReply(20, 2);
    EXPECT_EQ(State(), FDN_S_NOTE);
    EXPECT_EQ(NoteText(), Text(FDN_TXT_BUSY));
    EndNote();
    EXPECT_EQ(State(), FDN_S_IDLE);
    // The outside browser belongs to this case, so it is ended here after the checks; the
    // application knows nothing of it.
    InUi([&] { ooc_send(other, GEN_APP_TERMINATE, 0, 0, 0); });
    Settle();
}
TEST(FdnFlow, BrowserNotMadeGivesNoteAndIdle) { RunCase(NoBrowser); }

// ---- The save service's answers ----

struct SaveCase {
    // One answer of the save service. Kind 0 is saved, 1 refused with the reason in status, 2
    // left. The last two fields matter only when the state after the answer is the note.
    const char* what;
    std::uint8_t kind, status, left_how;
    std::uint8_t adding;
    std::uint8_t state;        // after the answer
    OocWord note;              // its note's text id, 0 none, 1 the formatted text
    std::uint8_t query_for;    // after the note's end: the query asked again (0 number, 1 name), 0xFF none
    std::uint16_t max_length;  // of that query
};
// 54 and 57 are the two refusals that lead back to a query: first a formatted note with the SIM's
// maximum, then the name or the number again. Another status, such as 47, gives the fixed text 928
// and ends in idle.
const SaveCase kSaves[] = {
    {"saved, adding: the list again from its memory status", 0, 1, 0, 1, FDN_S_MEM_STATUS, 0, 0xFF, 0},
    {"left with exit", 2, 0, 128, 1, FDN_S_IDLE, 0, 0xFF, 0},
    {"name too long: the name again at full length", 1, 54, 0, 1, FDN_S_NOTE, 1, 1, 50},
    {"number too long: the number again at full length", 1, 57, 0, 0, FDN_S_NOTE, 1, 0, 48},
    {"other refusal", 1, 47, 0, 1, FDN_S_NOTE, 928, 0xFF, 0},
};
int g_save = 0;
void SaveAnswers() {
    const SaveCase& c = kSaves[g_save];
    InUi([&] {
        auto* a = fdnApplication_instance();
        a->g.state = a->app_state = FDN_S_SAVING;
        a->adding = c.adding;
        a->pin2_for = FDN_FOR_ITEM;
        a->choice = c.adding ? 1 : 2;
        // Two different limits, 12 and 20, so the note's text shows which of them was put in.
        a->name_max = 12;
        a->number_max = 20;
        // The answer is passed on by address and not freed here. After the note the check on
        // save_answer expects that the application no longer holds it.
        auto* answer = static_cast<MemSaveAnswer*>(os_block_alloc(sizeof(MemSaveAnswer)));
        *answer = MemSaveAnswer{3, 1, FDN_MEMORY, c.left_how, c.status, 0};
        ooc_send2(a, MEMSAVE_APP_ANSWER, c.kind, ooc_ptr(answer));
    });
    Settle();
    EXPECT_EQ(State(), c.state);
    if (c.state == FDN_S_MEM_STATUS) {
        ASSERT_EQ(Sent(kPb, 0x03).size(), 1u);
        // The location becomes 3, the first value of the answer built above.
        InUi([] { EXPECT_EQ(fdnApplication_instance()->location, 3); });
        // Still empty: the flow ends without the empty list's note.
        MemStatusReply(20, 0);
        // The same reply of 0 used brings up the empty note in Opening. After a save it must not,
        // or the user would be asked to add again at once.
        EXPECT_EQ(State(), FDN_S_IDLE);
        return;
    }
    // Only the row left with exit returns here; its state, idle, is checked above.
    if (c.state != FDN_S_NOTE) return;
    if (c.note == 1) {
        InUi([&] {
            auto* a = fdnApplication_instance();
            EXPECT_EQ(a->note_attrs[2], ooc_ptr(a->note_text));
            const std::u16string text(reinterpret_cast<const char16_t*>(a->note_text));
            // The number must appear in the text: 12 for a name too long, 20 for a number too
            // long.
            EXPECT_NE(text.find(c.status == 54 ? u"12" : u"20"), std::u16string::npos) << "the SIM's maximum";
        });
    } else {
        EXPECT_EQ(NoteText(), Text(static_cast<std::uint16_t>(c.note)));
    }
    EndNote();
    if (c.query_for == 0xFF) {
        EXPECT_EQ(State(), FDN_S_IDLE);
        return;
    }
    EXPECT_EQ(State(), FDN_S_QUERY);
    InUi([&] {
        auto* a = fdnApplication_instance();
        EXPECT_EQ(a->query_for, c.query_for);
        ASSERT_NE(a->query_params, nullptr);
        // The query takes the full 50 or 48 characters and not the SIM's 12 or 20, so the user can
        // edit what was entered.
        EXPECT_EQ(a->query_params->max_length, c.max_length);
        EXPECT_EQ(a->name_again, 1);
        // name_again is set in both rows, number_again only when the number is the one asked
        // again.
        EXPECT_EQ(a->number_again, c.query_for == 0 ? 1 : 0);
        EXPECT_EQ(a->save_answer, nullptr);
        ooc_send1(a, QUERY_DELEG_NO_WORD, QUERY_LEFT);
    });
    Settle();
    EXPECT_EQ(State(), FDN_S_IDLE);
    InUi([] {
        auto* a = fdnApplication_instance();
        if (a->query) ooc_send(a->query, GEN_APP_TERMINATE, 0, 0, 0);
    });
    Settle();
}
TEST(FdnFlow, SaveAnswersAndLengthNotes) {
    for (g_save = 0; g_save < static_cast<int>(std::size(kSaves)); ++g_save) {
        SCOPED_TRACE(kSaves[g_save].what);
        RunCase(SaveAnswers);
    }
}

// ---- The erase delegates' results ----

struct EraseCase {
    // The result codes differ by delegate. For one entry 0 is erased, 1 not erased and 2 left; for
    // all entries 1 is erased, 2 nothing erased and 4 left. emptied is sent only for one entry.
    const char* what;
    bool all;
    OocWord result, emptied;
    bool browses;  // back to the list, else idle with the list cleared
};
// After a single erase the list comes back unless the memory is now empty: result 0 with emptied 1
// goes to idle, with emptied 0 to the browser. Leaving with exit goes to idle for both delegates.
const EraseCase kErases[] = {
    {"the last entry erased", false, 0, 1, false},
    {"erased, entries left", false, 0, 0, true},
    {"not erased", false, 1, 0, true},
    {"left with exit", false, 2, 2, false},
    {"all erased", true, 1, 0, false},
    {"nothing erased", true, 2, 0, true},
    {"erase all left", true, 4, 0, false},
};
int g_erase = 0;
void EraseResults() {
    const EraseCase& c = kErases[g_erase];
    InUi([&] {
        auto* a = fdnApplication_instance();
        a->g.state = a->app_state = c.all ? FDN_S_ERASE_ALL : FDN_S_ERASE_ONE;
        a->location = 4;
        // The position passes to the application. It must either go on to the reopened browser or
        // be dropped with the list, which the two branches below check.
        a->browse_position = static_cast<MbrPosition*>(os_block_alloc(sizeof(MbrPosition)));
        *a->browse_position = MbrPosition{1, FDN_MEMORY, 4, 0, 0, -1, 0};
        if (c.all) ooc_send1(a, MEA_RESULT, c.result);
        else ooc_send(a, MEO_RESULT, 0, c.result, c.emptied);
    });
    Settle();
    EXPECT_EQ(State(), c.browses ? FDN_S_BROWSING : FDN_S_IDLE);
    InUi([&] {
        auto* a = fdnApplication_instance();
        if (c.browses) {
            ASSERT_NE(a->browser_params, nullptr);
            EXPECT_EQ(a->browser_params->position != nullptr, true) << "reopened at the position";
            // Place is given by position here, so start_location stays -1 although location was
            // set to 4.
            EXPECT_EQ(a->browser_params->start_location, -1);
            ooc_send(a->browser, GEN_APP_TERMINATE, 0, 0, 0);
        } else {
            EXPECT_EQ(a->browse_position, nullptr);
            EXPECT_EQ(a->location, -1);
        }
    });
    Settle();
}
TEST(FdnFlow, EraseResults) {
    for (g_erase = 0; g_erase < static_cast<int>(std::size(kErases)); ++g_erase) {
        SCOPED_TRACE(kErases[g_erase].what);
        RunCase(EraseResults);
    }
}

// ---- The menu rows ----

const MENU_ELEMENT* Child(const MENU_ELEMENT* parent, std::uint16_t id) {
    // Looks at direct children only, in a list closed by a null pointer. A null parent or a
    // missing list gives null, so a failed lookup can be passed in again.
    for (MENU_ELEMENT* const* c = parent ? parent->children : nullptr; c && *c; ++c)
        if (menu_id(*c) == id) return *c;
    return nullptr;
}
// Searches depth first, an element before its children, and returns the first match at any depth.
// A null list gives null.
const MENU_ELEMENT* Find(MENU_ELEMENT* const* list, std::uint16_t id) {
    for (MENU_ELEMENT* const* c = list; c && *c; ++c) {
        if (menu_id(*c) == id) return *c;
        if (const MENU_ELEMENT* e = Find((*c)->children, id)) return e;
    }
    return nullptr;
}
bool ReportsTo(const MENU_ELEMENT* e, std::uint16_t object) {
    for (const MENU_ITEM* i = e->items; i; ++i) {
        if ((i->flags & MENU_ITEM_REPORT) && i->data && i->data->object == object) return true;
        // Bit 0x08 in kind marks the last item of the array, which has no other end mark. It is
        // tested after the item itself has been looked at, so the last item counts too.
        if (i->kind & 0x08) break;
    }
    return false;
}
// Contacts holds the fixed-dialling menu, whose opening the application
// hears; in it the on/off menu with On and Off and the list row, which
// report to the application.
TEST(FdnMenu, RowsUnderContacts) {
    const MENU_ELEMENT* contacts = Find(MenuServer_phone_tree(), 0x0891);
    ASSERT_NE(contacts, nullptr);
    const MENU_ELEMENT* menu = Child(contacts, FDN_MENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu_type(menu), MENU_TYPE_SUBMENU);
    // The second observer list is read only if the type byte says it is there, hence the assertion
    // before observers_b is touched.
    ASSERT_NE(menu_type_byte(menu) & MENU_TYPE_LIST_B, 0);
    ASSERT_NE(menu->observers_b, nullptr);
    // Code 1 is the type that Observed sends and MenuEntry reacts to.
    EXPECT_EQ(menu->observers_b[0].code, 1);
    EXPECT_EQ(menu->observers_b[0].object, FDN_OBJECT);
    const MENU_ELEMENT* row = Child(menu, FDN_MENU_ROW);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(menu_type(row), MENU_TYPE_SUBMENU);
    for (std::uint16_t id : {FDN_MENU_ON, FDN_MENU_OFF}) {
        const MENU_ELEMENT* choice = Child(row, id);
        ASSERT_NE(choice, nullptr) << id;
        EXPECT_TRUE(ReportsTo(choice, FDN_OBJECT)) << id;
    }
    const MENU_ELEMENT* list = Child(menu, FDN_MENU_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(ReportsTo(list, FDN_OBJECT));
    // Find returns the first element with the code, so equality shows that no element earlier in
    // the tree uses the same one.
    EXPECT_EQ(Find(MenuServer_phone_tree(), FDN_MENU_LIST), list) << "the list row's code is its own";
}

// ---- The service bits ----

TEST(FdnService, BothBitsOfServiceThree) {
    // 0xCF is each bit except the two of 0x30, so neighbouring services must not count. The last
    // check gives length 0 with a byte that has both bits: the length must be looked at before the
    // byte.
    const std::uint8_t both[] = {0x30}, allocated[] = {0x10}, activated[] = {0x20}, others[] = {0xCF};
    EXPECT_TRUE(fdn_service_offered(both, 1));
    EXPECT_FALSE(fdn_service_offered(allocated, 1));
    EXPECT_FALSE(fdn_service_offered(activated, 1));
    EXPECT_FALSE(fdn_service_offered(others, 1));
    EXPECT_FALSE(fdn_service_offered(both, 0));
}

}  // namespace fdn_cases
