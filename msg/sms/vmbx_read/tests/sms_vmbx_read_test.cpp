// The voice mail reader on a running UI task (the common dialogs' harness):
// the real voice mailbox number delegate over the tests' phonebook
// (resource 3, its mailbox table), the settings store's stand-in, the real
// number query and options list, recorders in the places of the SIM server
// and the menu server, one in the call server's place that answers the
// number check with the call server's own emergency number search, the
// real message reader over the tests' SMS memory and time servers and the
// real calendar server (on a permanent memory of the test's own, its
// date-and-time reads answered by a fake time server), a test object in
// Dial GSM Common's place and a recorded use-details peer. The pauses end
// as the timer reports them (0x1A1A with its handle) once the test has
// seen them started with 4 ticks; a note's end and the options list's
// answers are given as their services send them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "pb_test_responder.h"
#include "SettingsChanged.h"
#include "SettingsItems.h"
#include "StandinServer.h"
#include "call_repeat.h"
#include "cldr_server_object.h"
#include "cldr_test_peers.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dial_common_double.h"
#include "dial_gsm.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "object_recorder.h"
#include "ooc.h"
#include "opt_app.h"
#include "os_mem.h"
#include "os.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "query_deleg_driver.h"
#include "service_recorder.h"
#include "sms_msg.h"
#include "sms_mt_tpdu.h"
#include "sms_vmbx_number.h"
#include "sms_vmbx_number_internal.h"
#include "sms_vmbx_number_msgs.h"
#include "sms_vmbx_read.h"
#include "sms_vmbx_read_internal.h"
#include "smsread.h"
#include "smsread_app.h"
#include "text.h"
#include "time_text.h"
#include "udd.h"
#include "ui_services.h"

// ---- The use-details peer ----
namespace sms_vmbx_read_test {
namespace {
std::mutex g_udd_lock;
std::vector<std::string> g_udd_seen;
struct UddPeer {
    const OocClass* cls;
    void* owner;
};
UddPeer* g_udd = nullptr;

std::string Narrow(const ucs2_char* s) {
    std::string out;
    for (; s && *s && out.size() < 400; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
    return out;
}
void UddSeen(std::string s) {
    std::lock_guard<std::mutex> hold(g_udd_lock);
    g_udd_seen.push_back(std::move(s));
}
OocWord UddIn(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    switch (id) {
    case UDD_START: UddSeen("start " + std::to_string(a1 ? ooc_as<const UddStart>(a1)->kind : 0)); break;
    case UDD_TEXT_PART: UddSeen("text " + Narrow(ooc_as<const ucs2_char>(a1))); break;
    case UDD_PART_END: UddSeen("part end"); break;
    case UDD_TEXT_END: UddSeen("text end"); break;
    default: break;
    }
    return 0;
}
const OocEvent kUddEvents[] = {{UDD_START, UddIn}, {UDD_TEXT_PART, UddIn}, {UDD_PART_END, UddIn},
                               {UDD_TEXT_END, UddIn}, {0, nullptr}};
const OocClass kUddClass = {&kUddClass, &Object_Class, kUddEvents, 4, sizeof(UddPeer), "uddApplication"};
}  // namespace
}  // namespace sms_vmbx_read_test

void* uddApplication_create(OocWord, void* owner) {
    using namespace sms_vmbx_read_test;
    if (g_udd) return nullptr;
    g_udd = static_cast<UddPeer*>(os_block_alloc(sizeof(UddPeer)));
    g_udd->cls = nullptr;
    g_udd->owner = owner;
    ooc_new(&kUddClass, g_udd, 0, 0);
    g_udd->owner = owner;
    return g_udd;
}

namespace sms_vmbx_read_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kMenu = 0, kSim = 1, kCall = 2 };
constexpr std::uint16_t kSimObject = 0x32, kCallObject = 0x46;

std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s && out.size() < 200; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

// ---- The servers' places ----

void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (n < 2) return;
    if (slot == kSim && p[1] == SMSVMBX_SIM_INFO) {
        Bytes answer(16, 0);
        answer[1] = SMSVMBX_SIM_INFO_RESP;
        answer[2] = SMSVMBX_SIM_INFO_SELECTOR;
        answer[3] = 1;
        rec::Reply(self, sender, p, answer);
    } else if (slot == kCall && p[1] == SMSVMBX_CALL_CHECK && n >= 3u + 2u * p[2] + 1u) {
        std::vector<ucs2_char> number;
        for (unsigned i = 0; i < p[2]; ++i) number.push_back(static_cast<ucs2_char>(p[3 + 2 * i] << 8 | p[4 + 2 * i]));
        const std::uint8_t network[3] = {0xFF, 0xFF, 0xFF};
        CallSimEmergencyCodes codes = {};
        const std::size_t found = call_emergency_search(number.data(), number.size(), 0, network, codes, nullptr);
        rec::Reply(self, sender, p, {0, SMSVMBX_CALL_CHECK_RESP, static_cast<std::uint8_t>(found ? 1 : 0), 0});
    }
}

// ---- The message reader's servers ----

// The time server answers the format request as failed (the default
// format); the SMS memory answers a read with the message the test set and
// a header read with "not found". The reads are recorded. The calendar
// server is the real one, under its object of the UI task's start table;
// its date-and-time reads go to the fake time server under an object of
// its own.
constexpr std::uint16_t kCalendarObject = 0x44, kCalendarTimeObject = 0x7E, kTimeObject = 0x1D, kMemoryObject = 0x4C;
StandinServer g_time, g_memory;
std::mutex g_memory_lock;
Bytes g_read_answer;
std::vector<Bytes> g_reads;

std::uint8_t* Kmf(const Bytes& b, std::uint8_t transaction) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    if (!m) return nullptr;
    std::memcpy(m, b.data(), b.size());
    m[0] = transaction;
    return m;
}
std::uint16_t TimeServer(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    if (key == (0x19 << 8 | 0x1F)) standin_server_answer(self, sender, Kmf({0, 0x20, 0, 0}, p[0]));
    return 0;
}
std::uint16_t MemoryServer(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    Bytes answer;
    if (key == (0x14 << 8 | 0x22)) {
        std::lock_guard<std::mutex> hold(g_memory_lock);
        g_reads.emplace_back(p, p + kmf_payload_available(p));
        answer = g_read_answer;
    } else if (key == (0x14 << 8 | 0x0E)) {
        answer = {0, 0x0F, 2, 0};
    }
    if (!answer.empty()) standin_server_answer(self, sender, Kmf(answer, p[0]));
    return 0;
}
// The stored announcing message: a DELIVER from +358401 with `text` at
// `location` of memory 2.
void StoreMessage(std::uint16_t location, const std::string& text) {
    smsmt_test::DeliverFields d;
    d.originator = "+358401";
    d.text = text;
    const Bytes sub = smsmt_test::DeliverSubblock(d);
    Bytes b = {0, 0x23, 0, 1, 2, 255, static_cast<std::uint8_t>(location >> 8), static_cast<std::uint8_t>(location),
               0, 0, 0, 1};
    b.insert(b.end(), sub.begin(), sub.end());
    std::lock_guard<std::mutex> hold(g_memory_lock);
    g_read_answer = b;
}
std::vector<Bytes> Reads() {
    std::lock_guard<std::mutex> hold(g_memory_lock);
    return g_reads;
}

void ReaderServers() {
    // The time settings record as the clock settings leave it (the 24-hour
    // clock, day-month-year with "."): the date format the calendar server
    // answers the reader with.
    const std::uint8_t setting[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
    EXPECT_EQ(time_format_setting_write(setting), 0);
    ASSERT_NE(cldr_test::ServerStartOnFakeTime(kCalendarObject, kCalendarTimeObject), nullptr);
    for (auto [server, object, resource, handler] :
         {std::tuple{&g_time, kTimeObject, std::uint8_t{0x19}, &TimeServer},
          std::tuple{&g_memory, kMemoryObject, std::uint8_t{0x14}, &MemoryServer}}) {
        std::memset(static_cast<void*>(server), 0, sizeof *server);
        standin_server_create(server, object, resource, handler);
        CM_ComMgr_SetReady(server);
    }
}

void Servers() {
    if (CM_ComMgr_Record(rec::Object(kMenu))) return;
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    routes[MENU_SERVER_OBJECT] = routes[kSimObject] = routes[kCallObject] = routes[PHONEBOOK_SERVER_OBJECT] =
        routes[DIAL_GSM_COMMON_OBJECT] = routes[kCalendarObject] = routes[kCalendarTimeObject] = routes[kMemoryObject] =
            here;
    rec::UseRoutes();
    rec::SetHooks(Hook, nullptr);
    ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
    ASSERT_NE(rec::Register(kSim, kSimObject, SMSVMBX_RES_SIM), 0);
    ASSERT_NE(rec::Register(kCall, kCallObject, SMSVMBX_RES_CALL), 0);
    ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
    ASSERT_TRUE(dial_double::Create());
    ReaderServers();
    text_get(TEXT_ID(SMSVMBX_TXT_NO_NUMBER), text_current_language);
    text_format(TEXT_ID(SMSVMBX_TXT_TOO_LONG), 20);
}

// A phone for one scenario: the permanent memory of a fresh test folder
// started before it (the calendar server keeps its store there), the
// calendar server finalised and the memory stopped after it.
void (*g_scenario)() = nullptr;
void Scenario() {
    pmm_test_folder_anew();
    InUi([] {
        pmm_init();
        EXPECT_TRUE(pmm_started());
    });
    if (g_scenario) g_scenario();
    InUi([] {
        cldr_test::ServerStop();
        settings_items_clear_for_test();
        if (pmm_started()) pmm_stop();
    });
}
void OnPhone(void (*scenario)()) {
    g_scenario = scenario;
    dialog_test::Run(Scenario);
    g_scenario = nullptr;
}

std::vector<std::uint16_t> g_notes;
std::size_t g_notes_taken = 0;

void Prepare(const std::vector<PbTestMailboxEntry>& stored = {}) {
    dialog_test::ClearResults();
    settings_store_standin_reset();
    pb_test_responder_reset();
    pb_test_responder_mailboxes(stored);
    {
        std::lock_guard<std::mutex> hold(g_memory_lock);
        g_read_answer.clear();
        g_reads.clear();
    }
    dial_double::Reset();
    {
        std::lock_guard<std::mutex> hold(g_udd_lock);
        g_udd_seen.clear();
    }
    InUi([] {
        Servers();
        rec::Clear();
    });
    g_notes.clear();
    g_notes_taken = 0;
}

smsvmbx_readApplication* Reader() {
    smsvmbx_readApplication* a = nullptr;
    InUi([&] { a = smsvmbx_read_live(); });
    return a;
}
std::uint8_t Wait() {
    std::uint8_t w = 0xFF;
    InUi([&] {
        if (smsvmbx_read_live()) w = smsvmbx_read_live()->wait;
    });
    return w;
}
bool WaitsIn(std::uint8_t w) {
    return SettleUntil([&] { return Wait() == w; }, 40);
}
bool Gone() {
    return SettleUntil([] { return Reader() == nullptr; }, 40);
}

// The pause: started with 4 ticks; it ends as the timer reports it.
void PauseEnds() {
    ASSERT_TRUE(WaitsIn(SMSVMBX_R_PAUSE));
    InUi([] {
        smsvmbx_readApplication* a = smsvmbx_read_live();
        EXPECT_EQ(CM_Timer_Started(a->timer), 4u);
        ooc_send(a, CM_TIMER_EXPIRY, a->timer, SMSVMBX_READ_TIMER_USER, 0);
    });
}

// The announcing message: a received message from +358401 with `text`.
SmsMessage* g_message = nullptr;
SmsMessage* Message(const std::u16string& text) {
    SmsMessage* m = nullptr;
    InUi([&] {
        m = sms_msg_new();
        m->kind = 0;
        const std::u16string from = u"+358401";
        std::memcpy(m->address, from.c_str(), (from.size() + 1) * 2);
        m->text = static_cast<ucs2_char*>(sms_buf_alloc((text.size() + 1) * 2));
        std::memcpy(m->text, text.c_str(), (text.size() + 1) * 2);
    });
    return m;
}

void Start(std::uint8_t kind, bool options, std::uint8_t index, std::uint16_t location = 0,
           const std::u16string* text = nullptr, std::uint16_t item = 0) {
    SmsMessage* m = text ? Message(*text) : nullptr;
    InUi([&] {
        void* a = smsvmbx_readApplication_create(0, dialog_test::Caller());
        ASSERT_NE(a, nullptr);
        SmsvmbxReadStart r{static_cast<std::uint8_t>(options ? 1 : 0), kind, location, index, item, m};
        ooc_send1(a, SMSVMBX_READ_START, ooc_ptr(&r));
        sms_msg_free(m);  // the owner's record, freed after the start
    });
}

std::vector<dial_double::Seen> Dialled() { return dial_double::Requests(); }

void TakeNotes() {
    InUi([] {
        std::size_t k = 0;
        for (const service_recorder::Seen& s : service_recorder::seen()) {
            if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
            if (k++ < g_notes_taken) continue;
            PANEL_MSG_SERVICE m;
            std::memcpy(&m, s.payload.data(), sizeof m);
            const auto* record = ooc_as<const AttrWord>(m.a2);
            const auto* text = record ? reinterpret_cast<const ucs2_char*>(record[2]) : nullptr;
            g_notes.push_back(text && text_is_id(text) ? static_cast<std::uint16_t>(text - TEXT_ID(0)) : 0);
        }
        g_notes_taken = k;
    });
}
// The number delegate's note ends by itself.
void NumberNoteEnds() {
    ASSERT_TRUE(SettleUntil([] {
        std::uint8_t w = 0xFF;
        InUi([&] {
            if (smsvmbx_number_live()) w = smsvmbx_number_live()->wait;
        });
        return w == SMSVMBX_NUMBER_W_NOTE;
    }, 40));
    TakeNotes();
    InUi([] { ooc_send(smsvmbx_number_live(), PANELAPP_NOTIFIED, 0x41, 2, 2); });
}

std::u16string Stored(std::uint16_t location) {
    for (const PbTestMailboxEntry& e : pb_test_responder_mailboxes_get())
        if (e.memory == 2 && e.location == location) return e.number;
    return u"<none>";
}

// ---- Calling the mailbox ----

// Calling without the options list: the stored number of the mailbox index
// (fax and e-mail take 4 and 3) is dialled after 4 ticks with the call kind
// of the index and the mailbox's name; the reader then ends.
void CallsByKind() {
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint8_t index;
        std::uint16_t item;
        std::uint16_t location;  // of the stored number
        std::uint8_t call_kind;
    };
    const Case cases[] = {
        {"voice without the options flag", SMSVMBX_READ_VOICE, 1, 0, 1, 5},
        {"voice of line 2", SMSVMBX_READ_VOICE, 2, 0, 2, 5},
        {"fax: index 4", SMSVMBX_READ_FAX, 1, 0, 4, 8},
        {"e-mail: index 3", SMSVMBX_READ_EMAIL, 1, 0, 3, 1},
        {"call of index 3", SMSVMBX_READ_CALL, 3, 0, 3, 1},
        {"call of index 4", SMSVMBX_READ_CALL, 4, 0, 4, 8},
        {"a menu item other than 0x42", SMSVMBX_READ_MENU_ITEM, 1, 0x43, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare({{2, c.location, u"+4412345"}});
        const unsigned before = dialog_test::LiveBlocks();
        Start(c.kind, false, c.index, 0, nullptr, c.item);
        ASSERT_TRUE(WaitsIn(SMSVMBX_R_PAUSE));
        EXPECT_TRUE(Dialled().empty()) << "not before the pause";
        PauseEnds();
        ASSERT_TRUE(Gone());
        const std::vector<dial_double::Seen> d = Dialled();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].event, DIAL_COMMON_DIAL);
        EXPECT_EQ(d[0].number, u"+4412345");
        EXPECT_EQ(d[0].call_kind, c.call_kind);
        EXPECT_EQ(d[0].name_type, 0);
        std::u16string name;
        InUi([&] { name = S(text_get(TEXT_ID(SMSVMBX_TXT_CALL_NAME), text_current_language)); });
        EXPECT_TRUE(d[0].named);
        EXPECT_EQ(d[0].name, name);
        EXPECT_EQ(d[0].requester, &smsvmbx_readApplication_Class);
        EXPECT_TRUE(g_notes.empty());
        InUi([] {});
        EXPECT_EQ(dialog_test::LiveBlocks(), before);
    }
}
TEST(SmsVmbxRead, CallsByKind) { OnPhone(CallsByKind); }

// No number stored and none in the message: the number delegate notes
// 0x090A and asks (0x0B96); the typed number is checked at the call
// server, written, noted 0x09BD and dialled.
void AskedWhenNoneIsStored() {
    Prepare();
    const std::u16string text = u"You have a new voice message";
    Start(SMSVMBX_READ_VOICE, false, 1, 0, &text);
    PauseEnds();  // the delegate asked again, with the note first
    NumberNoteEnds();
    EXPECT_EQ(g_notes, std::vector<std::uint16_t>{0x090A});
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }, 40));
    EXPECT_EQ(query_driver::ShownParams()->prompt, TEXT_ID(0x0B96));
    bool ok = false;
    InUi([&] { ok = query_driver::Accept(u"+4412345"); });
    ASSERT_TRUE(ok);
    NumberNoteEnds();
    EXPECT_EQ(g_notes, (std::vector<std::uint16_t>{0x090A, 0x09BD}));
    EXPECT_EQ(Stored(1), u"+4412345");
    EXPECT_EQ(rec::Messages(kCall).size(), 1u);
    PauseEnds();
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Dialled().size(), 1u);
    EXPECT_EQ(Dialled()[0].number, u"+4412345");
}
TEST(SmsVmbxRead, AskedWhenNoneIsStored) { OnPhone(AskedWhenNoneIsStored); }

// A number in the message's text is saved as the mailbox number (0x9921)
// and dialled without a question; a save that fails asks the user.
void NumberTakenFromTheText() {
    Prepare();
    const std::u16string text = u"Call +4499887 to listen";
    Start(SMSVMBX_READ_VOICE, false, 1, 0, &text);
    PauseEnds();  // the save
    PauseEnds();  // the call
    ASSERT_TRUE(Gone());
    EXPECT_EQ(Stored(1), u"+4499887");
    EXPECT_TRUE(g_notes.empty());
    EXPECT_FALSE(query_driver::Shown());
    ASSERT_EQ(Dialled().size(), 1u);
    EXPECT_EQ(Dialled()[0].number, u"+4499887");

    // "112" in the text: the call server rejects it, the note ends, the
    // user is asked.
    Prepare();
    const std::u16string emergency = u"Call 112";
    Start(SMSVMBX_READ_VOICE, false, 1, 0, &emergency);
    PauseEnds();  // the save
    NumberNoteEnds();
    EXPECT_EQ(g_notes, std::vector<std::uint16_t>{0x086D});
    PauseEnds();  // asked
    NumberNoteEnds();
    EXPECT_EQ(g_notes, (std::vector<std::uint16_t>{0x086D, 0x090A}));
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }, 40));
    bool ok = false;
    InUi([&] { ok = query_driver::Cancel(2); });
    ASSERT_TRUE(ok);
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(Dialled().empty());

    // The end key on the rejection's note cancels the save: the reader ends.
    Prepare();
    Start(SMSVMBX_READ_VOICE, false, 1, 0, &emergency);
    PauseEnds();  // the save
    ASSERT_TRUE(SettleUntil([] {
        std::uint8_t w = 0xFF;
        InUi([&] {
            if (smsvmbx_number_live()) w = smsvmbx_number_live()->wait;
        });
        return w == SMSVMBX_NUMBER_W_NOTE;
    }, 40));
    InUi([] { ooc_send(smsvmbx_number_live(), PANELAPP_NOTIFIED, 0x41, 1, 2); });
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(Dialled().empty());
    EXPECT_FALSE(query_driver::Shown());
}
TEST(SmsVmbxRead, NumberTakenFromTheText) { OnPhone(NumberTakenFromTheText); }

// ---- The message reader as the user meets it ----

constexpr std::uint16_t kLeftKey = 0xE003, kRightKey = 0xE004, kClearKey = 0xE006, kEndKey = 0xE002;
smsreadApplication* g_shown = nullptr;

// The reader's message panel open and filled.
bool ReaderShown() {
    g_shown = nullptr;
    return SettleUntil([] {
        InUi([] {
            auto* r = static_cast<smsreadApplication*>(dialog_test::DialogOfClass(&smsreadApplication_Class));
            if (r && r->g.state == SMSREAD_ST_SHOWN && r->g.panel_owner == SMSREAD_PANEL_MESSAGE &&
                r->g.panel_state == SM_PANEL_OPEN_REPLACEABLE)
                g_shown = r;
        });
        return g_shown != nullptr;
    }, 40);
}
std::u16string ReaderHeader() {
    std::u16string h;
    InUi([&] { h = S(g_shown->detail.header); });
    return h;
}
// The texts of the reader's items, next ('#') through all of them.
std::u16string ReaderItems() {
    std::u16string all;
    for (int i = 0; i < 8; ++i) {
        std::u16string item;
        InUi([&] {
            const auto* t = ooc_as<const ucs2_char>(g_shown->item_text);
            item = S(t && text_is_id(t) ? text_get(t, text_current_language) : t);
        });
        if (all.find(item) != std::u16string::npos) break;
        all += item + u"|";
        dialog_test::Key('#');
    }
    return all;
}
bool ReaderGone() {
    return SettleUntil([] {
        unsigned n = 1;
        InUi([&] { n = smsread_live(); });
        return n == 0;
    }, 40);
}
std::u16string Title() {
    std::u16string t;
    InUi([&] { t = S(text_get(TEXT_ID(SMSVMBX_TXT_READER_TITLE), text_current_language)); });
    return t;
}
// The read request of the stored message at `location` of memory 2.
Bytes ReadOf(std::uint16_t location) {
    return {0, 0x22, 2, 255, static_cast<std::uint8_t>(location >> 8), static_cast<std::uint8_t>(location), 1, 0};
}

// ---- Options, the message and use details ----

// The options list's answer as it sends it (the real list withdrawn).
void OptionsAnswer(std::uint16_t event, OocWord index = 0) {
    ASSERT_TRUE(WaitsIn(SMSVMBX_R_OPTIONS));
    InUi([] { ooc_send1(smsvmbx_read_live()->options, OPT_DELEG_WITHDRAW, 0); });
    dialog_test::Settle();
    InUi([&] { ooc_send(smsvmbx_read_live(), event, index, 0, 0); });
}

// With the options flag: the list (title 0x0454, "Call" for fax and
// e-mail, else 0x0AC3; 0x0ABF) chooses; 0 calls after the pause, 1 shows
// the stored message in the reader (read from memory 2 at its location,
// the title as its header); the reader's left soft key (0x0AAB) returns to
// the list, its end key opens use details with the originator and the
// text of the message read; use details backed out shows the message
// again, and back in the reader ends.
void OptionsAndMessage() {
    Prepare({{2, 1, u"+4412345"}});
    StoreMessage(7, "Call +4499887");
    Start(SMSVMBX_READ_VOICE, true, 1, 7, nullptr);
    ASSERT_TRUE(WaitsIn(SMSVMBX_R_OPTIONS));
    InUi([] {
        const OptListDelegStart* p = smsvmbx_read_live()->options_params;
        EXPECT_EQ(p->title, TEXT_ID(0x0454));
        EXPECT_EQ(p->items[0], TEXT_ID(0x0AC3));
        EXPECT_EQ(p->items[1], TEXT_ID(0x0ABF));
        EXPECT_EQ(p->count, 2);
        EXPECT_EQ(p->selected, 0);
        EXPECT_EQ(p->texts[0], TEXT_ID(0x0AD8));
        EXPECT_EQ(p->texts[1], TEXT_ID(0x0ABA));
        EXPECT_NE(p->flags & 0x8000u, 0u);
    });
    // Show the message: the stored one, by its location.
    OptionsAnswer(OPT_DELEG_CHOSEN, 1);
    PauseEnds();
    ASSERT_TRUE(ReaderShown());
    EXPECT_EQ(Reads(), std::vector<Bytes>{ReadOf(7)});
    EXPECT_EQ(ReaderHeader(), Title());
    EXPECT_NE(ReaderItems().find(u"Call +4499887"), std::u16string::npos);
    InUi([] { EXPECT_EQ(g_shown->label_a, ooc_ptr(TEXT_ID(0x0AAB))); });
    dialog_test::Key(kLeftKey);
    ASSERT_TRUE(WaitsIn(SMSVMBX_R_OPTIONS)) << "the reader's left soft key returns to the list";
    ASSERT_TRUE(ReaderGone());
    InUi([] { EXPECT_EQ(smsvmbx_read_live()->options_params->selected, 1) << "the chosen index kept"; });

    // Again, and now the end key: use details on the message read.
    OptionsAnswer(OPT_DELEG_CHOSEN, 1);
    PauseEnds();
    ASSERT_TRUE(ReaderShown());
    dialog_test::Key(kEndKey);
    ASSERT_TRUE(WaitsIn(SMSVMBX_R_USE_DETAILS));
    ASSERT_TRUE(ReaderGone());
    InUi([] { ooc_send0(g_udd->owner, UDD_WANT_TEXT); });
    {
        std::lock_guard<std::mutex> hold(g_udd_lock);
        EXPECT_EQ(g_udd_seen, (std::vector<std::string>{"start 1", "text +358401", "part end", "text Call +4499887",
                                                        "part end", "part end", "text end"}));
    }
    // Backed out: the message again after the pause; then back in the
    // reader ends.
    InUi([] {
        UddPeer* u = g_udd;
        g_udd = nullptr;
        void* owner = u->owner;
        ooc_send0(u, OOC_DELETE);
        ooc_send0(owner, UDD_ENDED_BACK);
    });
    PauseEnds();
    ASSERT_TRUE(ReaderShown());
    dialog_test::Key(kClearKey);
    ASSERT_TRUE(Gone());
    ASSERT_TRUE(ReaderGone());
    EXPECT_EQ(Reads().size(), 3u);
    EXPECT_TRUE(Dialled().empty());

    // Call from the list; back on the list ends.
    Prepare({{2, 4, u"+4455"}});
    Start(SMSVMBX_READ_FAX, true, 1, 0, nullptr);
    ASSERT_TRUE(WaitsIn(SMSVMBX_R_OPTIONS));
    InUi([] { EXPECT_EQ(smsvmbx_read_live()->options_params->items[0], TEXT_ID(0x0911)); });
    OptionsAnswer(OPT_DELEG_CHOSEN, 0);
    PauseEnds();
    PauseEnds();
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Dialled().size(), 1u);
    EXPECT_EQ(Dialled()[0].number, u"+4455");
    EXPECT_EQ(Dialled()[0].call_kind, 8);
    Prepare();
    Start(SMSVMBX_READ_EMAIL, true, 1, 0, nullptr);
    OptionsAnswer(OPT_DELEG_BACK);
    ASSERT_TRUE(Gone());
}
TEST(SmsVmbxRead, OptionsAndMessage) { OnPhone(OptionsAndMessage); }

// Leaving the number query with back returns to the options list when the
// call was chosen there; cancelling ends the reader.
void NotAcceptedReturnsToTheList() {
    for (const OocWord reason : {OocWord{1}, OocWord{2}}) {
        SCOPED_TRACE(reason == 1 ? "back" : "left");
        Prepare();
        Start(SMSVMBX_READ_VOICE, true, 1, 0, nullptr);
        OptionsAnswer(OPT_DELEG_CHOSEN, 0);
        PauseEnds();  // the choice: the number, none stored
        PauseEnds();  // asked with the note first
        NumberNoteEnds();
        ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }, 40));
        bool ok = false;
        InUi([&] { ok = query_driver::Cancel(reason); });
        ASSERT_TRUE(ok);
        if (reason == 1) {
            ASSERT_TRUE(WaitsIn(SMSVMBX_R_OPTIONS));
            OptionsAnswer(OPT_DELEG_KEY);
        }
        ASSERT_TRUE(Gone());
        EXPECT_TRUE(Dialled().empty());
    }
}
TEST(SmsVmbxRead, NotAcceptedReturnsToTheList) { OnPhone(NotAcceptedReturnsToTheList); }

// Kinds shown at once: without a location the message itself, its text
// under the title, nothing read from the memory; leaving the reader by its
// right soft key ends them (no list for these kinds), as back does.
void ShownAtOnce() {
    for (const std::uint16_t key : {kRightKey, kClearKey}) {
        for (const std::uint8_t kind : {SMSVMBX_READ_FAX_SHOW, SMSVMBX_READ_EMAIL_SHOW, SMSVMBX_READ_OTHER_SHOW}) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " key " << key);
            Prepare();
            const unsigned before = dialog_test::LiveBlocks();
            const std::u16string text = u"2 new faxes";
            Start(kind, true, 1, 0, &text);
            ASSERT_TRUE(ReaderShown());
            EXPECT_EQ(ReaderHeader(), Title());
            EXPECT_NE(ReaderItems().find(text), std::u16string::npos);
            EXPECT_TRUE(Reads().empty());
            dialog_test::Key(key);
            ASSERT_TRUE(Gone());
            ASSERT_TRUE(ReaderGone());
            EXPECT_TRUE(Dialled().empty());
            InUi([] {});
            EXPECT_EQ(dialog_test::LiveBlocks(), before);
        }
    }
}
TEST(SmsVmbxRead, ShownAtOnce) { OnPhone(ShownAtOnce); }

// The menu item 0x42 edits the number (mode 0): the menu server hears the
// item's notification when the number is saved or the query left with
// back, not when it is cancelled.
void EditingFromTheMenu() {
    struct Case {
        const char* what;
        int answer;  // 0 saved, 1 back, 2 leave
        bool notified;
    };
    const Case cases[] = {{"saved", 0, true}, {"back", 1, true}, {"left", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare({{2, 1, u"+4412345"}});
        Start(SMSVMBX_READ_MENU_ITEM, false, 1, 0, nullptr, SMSVMBX_MENU_ITEM);
        ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }, 40));
        EXPECT_EQ(query_driver::ShownText(), u"+4412345");
        bool ok = false;
        if (c.answer == 0) {
            InUi([&] { ok = query_driver::Accept(u"+4412399"); });
            ASSERT_TRUE(ok);
            NumberNoteEnds();
        } else {
            InUi([&] { ok = query_driver::Cancel(static_cast<OocWord>(c.answer)); });
            ASSERT_TRUE(ok);
        }
        ASSERT_TRUE(Gone());
        std::vector<Bytes> notified;
        for (const rec::Message& m : rec::Messages(kMenu))
            if (m.payload.size() >= 4 && m.payload[1] == 0x04) notified.push_back(m.payload);
        if (c.notified) {
            ASSERT_EQ(notified.size(), 1u);
            EXPECT_EQ(notified[0][2] << 8 | notified[0][3], SMSVMBX_MENU_ITEM);
        } else {
            EXPECT_TRUE(notified.empty());
        }
        EXPECT_EQ(Stored(1), c.answer == 0 ? u"+4412399" : u"+4412345");
        EXPECT_TRUE(Dialled().empty());
    }
}
TEST(SmsVmbxRead, EditingFromTheMenu) { OnPhone(EditingFromTheMenu); }

// A busy number delegate is asked again after each pause; one reader at a
// time; the owner may end a reader that waits.
void BusyDelegateAndOneAtATime() {
    Prepare({{2, 1, u"+4412345"}});
    void* blocking = nullptr;
    InUi([&] { blocking = smsvmbx_numberApplication_create(0, nullptr); });
    ASSERT_NE(blocking, nullptr);
    Start(SMSVMBX_READ_CALL, false, 1);
    PauseEnds();
    PauseEnds();
    ASSERT_TRUE(WaitsIn(SMSVMBX_R_PAUSE));
    void* second = &second;
    InUi([&] { second = smsvmbx_readApplication_create(0, dialog_test::Caller()); });
    EXPECT_EQ(second, nullptr);
    InUi([&] { ooc_send0(blocking, SMSVMBX_DELETE); });
    PauseEnds();  // the delegate now
    PauseEnds();  // the call
    ASSERT_TRUE(Gone());
    EXPECT_EQ(Dialled().size(), 1u);

    Prepare();
    const unsigned before = dialog_test::LiveBlocks();
    Start(SMSVMBX_READ_VOICE, true, 1);
    ASSERT_TRUE(WaitsIn(SMSVMBX_R_OPTIONS));
    InUi([] { ooc_send0(smsvmbx_read_live(), SMSVMBX_READ_DELETE); });
    ASSERT_TRUE(Gone());
    dialog_test::Settle();
    EXPECT_EQ(dialog_test::LiveBlocks(), before);
}
TEST(SmsVmbxRead, BusyDelegateAndOneAtATime) { OnPhone(BusyDelegateAndOneAtATime); }

}  // namespace
}  // namespace sms_vmbx_read_test
