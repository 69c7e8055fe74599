// The SMS store handler on a running UI task (the common dialogs' harness
// with the note service): a recording peer in the places of the SMS memory
// server (resource 0x14) and the time server (0x19) keeps every request the
// handler sends, and the test gives each reply as the memory server words
// it; the requests of the real folder chooser and message reader go on to
// a real SMS memory server (over a permanent memory of the test's own),
// whose replies reach them through the peer, and the tests' phonebook and
// the real calendar server (its date-and-time reads answered by a fake time
// server) answer the reader. The user meets the real chooser, reader, options
// list and confirmation query by keys and the real query delegate through
// its driver; the number chooser's stand-in answers as the tests script
// it. The picks from the phonebook meet the real phonebook browser on the
// phonebook server's task with the tests' contacts written through its
// write request, the browser's list driven by its panel's notifications.
// Notes show on the note service and end by their time. The message
// settings the memory check reads stand in a permanent memory of the
// test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "query_deleg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "ui_scenario.h"
#include "kmf_msg.h"
#include "note_app.h"
#include "ooc.h"
#include "os_mem.h"
#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_store_handler.h"
#include "sms_subblock.h"
#include "text.h"
#include "ui_services.h"
// The delegates the handler starts, the permanent memory of the settings.
#include "NumberChooser.h"
#include "mbr_browser.h"
#include "mfetch_browser_hook.h"
#include "panel_app.h"
#include "sms_pb_browser.h"
#include "blank_app.h"
#include "cldr_server_object.h"
#include "cldr_test_peers.h"
#include "SettingsItems.h"
#include "time_text.h"
#include "cm_timer.h"
#include "opt_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "pb_test_responder.h"
#include "query_deleg_driver.h"
#include "sm_runtime.h"
#include "sms_fcd.h"
#include "sms_fcd_app.h"
#include "sms_mem_state.h"
#include "sms_memories.h"
#include "sms_sim_memory.h"
#include "sms_memory_server.h"
#include "sms_store_records.h"
#include "sms_ui_params.h"
#include "smsread.h"
#include "smsread_app.h"
#include "sim_msg.h"
#include "wait_deleg.h"

namespace sms_store_handler_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;

// ---- The recording peer ----

constexpr std::uint16_t kMemoryObject = 0x4C;
constexpr std::uint8_t kMemory = 0x14, kTime = 0x19;
// The time server's number, which the harness leaves to a test's server.
constexpr std::uint16_t kTimeObject = 0x1D;
constexpr std::uint8_t kInbox = 2, kOutbox = 3, kTemplates = 5;

struct Request {
    std::uint16_t key;
    std::vector<std::uint8_t> bytes;
};

std::mutex g_lock;
std::vector<Request> g_requests;
ConnLayer g_memory_peer, g_time_peer;

// The time server's answer: valid, the clock set, 2026-12-31 17:45:30.
const std::uint8_t kClock[] = {0, 0x0B, 1, 2, 1, 12, 0, 0, 0x07, 0xEA, 12, 31, 17, 45, 30, 0, 4, 4, 1, 0};

// Replies of the real memory server, on their way to the dialog that
// asked: the server answers the proxy it was given, which sends the reply
// on as the peer's.
struct Forwarder {
    OocObject base;
    void* target;
};
OocWord ForwarderSelf(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(o); }
OocWord ForwarderNothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
OocWord ForwarderResponse(void* o, std::uint16_t, OocWord, OocWord a2, OocWord);
const OocEvent kForwarderEvents[] = {{CL_DUPLICATE, ForwarderSelf},
                                     {CL_RELEASE, ForwarderNothing},
                                     {CL_SEND_RESPONSE, ForwarderResponse},
                                     {0, nullptr}};
const OocClass kForwarderClass = {&kForwarderClass, &Object_Class, kForwarderEvents, 3, sizeof(Forwarder),
                                  "StoreHandlerForwarder"};
Forwarder g_forwarders[8];

Forwarder* ForwarderFor(void* target) {
    for (Forwarder& f : g_forwarders)
        if (f.target == target) return &f;
    for (Forwarder& f : g_forwarders)
        if (!f.target) {
            f = Forwarder{{&kForwarderClass}, target};
            return &f;
        }
    static unsigned next = 0;
    Forwarder& f = g_forwarders[next++ % std::size(g_forwarders)];
    f = Forwarder{{&kForwarderClass}, target};
    return &f;
}

// Whether the real server runs in this phone.
bool g_server_up = false;

OocWord PeerIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(p);
    // A dialog's request (not the handler's) goes to the real server.
    if (o == &g_memory_peer && g_server_up && a1 && ooc_as<void>(a1) != smshndlr_instance()) {
        ooc_send(sms_memory_server(), CL_MESSAGE_IN, ooc_ptr(ForwarderFor(ooc_as<void>(a1))), a2, a3);
        return 0;
    }
    // The time format request of the reader: failed (the default format).
    if (o == &g_time_peer && n >= 2 && p[1] == 0x1F && a1) {
        const std::uint8_t tid = p[0];
        CM_KMFMes_Free(p);
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t failed[4] = {tid, 0x20, 0, 0};
        std::memcpy(m, failed, 4);
        ConnLayer_SendWithResource(ooc_as<void>(a1), o, kTime, m);
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back({static_cast<std::uint16_t>(a3), std::vector<std::uint8_t>(p, p + n)});
    }
    const bool clock = o == &g_time_peer && n >= 2 && p[1] == 0x0A;
    CM_KMFMes_Free(p);
    if (clock && a1) {
        std::uint8_t* m = CM_KMFMes_Alloc(sizeof kClock);
        std::memcpy(m, kClock, sizeof kClock);
        ConnLayer_SendWithResource(ooc_as<void>(a1), o, kTime, m);
    }
    return 0;
}

extern const OocClass kPeerClass;

OocWord ForwarderResponse(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    auto* f = static_cast<Forwarder*>(o);
    if (!f->target) {
        CM_KMFMes_Free(m);
        return 0;
    }
    ConnLayer_SendWithResource(f->target, &g_memory_peer, kMemory, m);
    return 0;
}

OocWord PeerConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&kPeerClass, o, id, a1, a2, a3);
    EXPECT_EQ(CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), static_cast<std::uint8_t>(a3)), a2);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

const OocEvent kPeerEvents[] = {{OOC_CONSTRUCT, PeerConstruct}, {CL_MESSAGE_IN, PeerIn}, {0, nullptr}};
const OocClass kPeerClass = {&kPeerClass, &ConnLayer_Class, kPeerEvents, 2, sizeof(ConnLayer), "StoreHandlerPeer"};

std::vector<Request> Requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

// The message ids that reached the peers, in order.
std::vector<std::uint8_t> Ids() {
    std::vector<std::uint8_t> ids;
    for (const Request& r : Requests()) ids.push_back(r.bytes.size() > 1 ? r.bytes[1] : 0xFF);
    return ids;
}

int CountOf(std::uint8_t id) {
    int n = 0;
    for (std::uint8_t i : Ids()) n += i == id;
    return n;
}

Request LastOf(std::uint8_t id) {
    const auto all = Requests();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->bytes.size() > 1 && it->bytes[1] == id) return *it;
    return {};
}

bool Sent(std::uint8_t id, int times = 1) {
    return SettleUntil([&] { return CountOf(id) >= times; });
}

// ---- The handler and its owner ----

void* g_handler = nullptr;

void Start(std::uint16_t job, const void* block) {
    InUi([&] {
        g_handler = smshndlrApplication_create(0, dialog_test::Caller());
        ASSERT_NE(g_handler, nullptr);
        ooc_send1(g_handler, job, ooc_ptr(block));
    });
}

// Gives the handler a reply of `resource` as the server sends it.
void Reply(std::uint8_t resource, const std::vector<std::uint8_t>& bytes) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        ooc_send(g_handler, CL_MESSAGE_IN, 0, ooc_ptr(m), static_cast<OocWord>(resource << 8 | bytes[1]));
    });
}

// The memory status reply: the SIM memory, then the phone memory with
// `total` places of which `used` are used.
std::vector<std::uint8_t> Status(std::uint16_t total, std::uint16_t used) {
    std::vector<std::uint8_t> r = {0, SMS_MEM_STATUS_RESP, 0, 2};
    const std::uint8_t sim[12] = {SMS_MEM_SB_MEMORY_STATUS, 12, 1, 0, 0, 10, 0, 10, 0, 0, 1, 0};
    const std::uint8_t phone[12] = {SMS_MEM_SB_MEMORY_STATUS, 12, 2, 0,
                                    std::uint8_t(total >> 8), std::uint8_t(total), std::uint8_t(used >> 8),
                                    std::uint8_t(used), 0, 0, 0, 0};
    r.insert(r.end(), sim, sim + 12);
    r.insert(r.end(), phone, phone + 12);
    return r;
}

std::vector<std::uint8_t> Written(std::uint8_t result, std::uint16_t location, std::uint8_t memory) {
    return {0, SMS_MEM_WRITE_RESP, result, 2, std::uint8_t(location >> 8), std::uint8_t(location), memory, 0,
            0, 0, 0, 0};
}

// The answer the owner got, or 0 when none yet.
struct Answer {
    std::uint16_t event = 0;
    OocWord block = 0;
    int count = 0;
};
Answer OwnerAnswer() {
    Answer a;
    for (const auto& r : dialog_test::Results())
        if (r.event >= SMSHNDLR_TEXT_ANSWER && r.event <= SMSHNDLR_NAMED_ANSWER) {
            a.event = r.event;
            a.block = r.a1;
            ++a.count;
        }
    return a;
}

bool Answered() {
    return SettleUntil([] { return OwnerAnswer().count > 0; }, 40);
}

bool NoteIs(std::uint16_t id) {
    return SettleUntil([&] {
        const ucs2_char* n = nullptr;
        InUi([&] { n = smshndlr_note(); });
        return n == TEXT_ID(id);
    });
}

std::u16string NoteString() {
    std::u16string s;
    InUi([&] {
        if (const ucs2_char* n = smshndlr_note())
            for (; *n; ++n) s.push_back(*n);
    });
    return s;
}

// A new message of `chars` characters 'a' to 'z' over and over.
SmsMessage* Message(std::size_t chars) {
    SmsMessage* m = nullptr;
    InUi([&] {
        m = sms_msg_new();
        m->dcs = SMS_DCS_GSM7;
        m->text = static_cast<ucs2_char*>(sms_buf_alloc((chars + 1) * sizeof(ucs2_char)));
        for (std::size_t i = 0; i < chars; ++i) m->text[i] = static_cast<ucs2_char>('a' + i % 26);
    });
    return m;
}

// The message a write request carries.
std::u16string WrittenText(const Request& r) {
    std::u16string s;
    if (r.bytes.size() <= SMS_MEM_FIXED_LENGTH) return s;
    InUi([&] {
        SmsMessage* m = sms_msg_parse_subblocks(r.bytes.data() + SMS_MEM_FIXED_LENGTH,
                                                static_cast<std::uint32_t>(r.bytes.size() - SMS_MEM_FIXED_LENGTH),
                                                r.bytes[7]);
        for (const ucs2_char* t = m->text; t && *t; ++t) s.push_back(*t);
        sms_msg_free(m);
    });
    return s;
}

void Prepare() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.clear();
    }
    // A query shown once: the caches its panel fills on its first showing
    // in the program stay out of the cases' block counts.
    ASSERT_TRUE(confq_test::WarmUp());
    dialog_test::ClearResults();
    // The peers, once per phone.
    InUi([] {
        if (g_memory_peer.cls) return;
        g_memory_peer.app_index = COMMMGR_NOT_REGISTERED_INDEX;
        ooc_new(&kPeerClass, &g_memory_peer, kMemoryObject, kMemory);
        g_time_peer.app_index = COMMMGR_NOT_REGISTERED_INDEX;
        ooc_new(&kPeerClass, &g_time_peer, kTimeObject, kTime);
    });
    adm_standin_reset();
}

// The calendar server's object as the UI task's start table has it, and
// the fake time server its date-and-time reads go to (the time server's
// place is the recording peer's).
constexpr std::uint16_t kPhonebookObject = 0x45, kCalendarObject = 0x44, kCalendarTimeObject = 0x7E;

void OnPhone(void (*scenario)()) {
    dialog_test::PhoneExtras extras;
    extras.ui_start = {{UI_SERVICE_NOTES, 0, NoteApp_create}};
    extras.routes = {{kMemoryObject, ui_scenario::kUi},
                     {kPhonebookObject, ui_scenario::kUi},
                     {kCalendarObject, ui_scenario::kUi},
                     {kCalendarTimeObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(extras);
    g_memory_peer = ConnLayer{};
    g_time_peer = ConnLayer{};
    g_server_up = false;
    dialog_test::Run(scenario);
}

// ---- The phonebook ----

using sms_pb::Entry;

// A phone with the phonebook server in a task of its own on a fresh
// permanent memory holding `entries` (written through its write request),
// and the settings the browser reads its list view and language from.
std::vector<Entry> g_contacts;
void (*g_contacts_scenario)() = nullptr;
void ContactsScenario() {
    sms_pb::Up(g_contacts);
    if (!::testing::Test::HasFatalFailure()) g_contacts_scenario();
}
void OnContactsPhone(const std::vector<Entry>& contacts, void (*scenario)()) {
    dialog_test::PhoneExtras extras;
    extras.ui_start = {{UI_SERVICE_NOTES, 0, NoteApp_create}};
    extras.routes = {{kMemoryObject, ui_scenario::kUi},
                     {kCalendarObject, ui_scenario::kUi},
                     {kCalendarTimeObject, ui_scenario::kUi}};
    sms_pb::AddTo(extras);
    dialog_test::UsePhoneExtras(extras);
    g_memory_peer = ConnLayer{};
    g_time_peer = ConnLayer{};
    g_server_up = false;
    g_contacts = contacts;
    g_contacts_scenario = scenario;
    sms_pb::Run(ContactsScenario);
}

// The real memory server behind the peer, over a fresh permanent memory,
// with the card keeping no messages; the tests' phonebook (knowing no one)
// and the real calendar server for the reader's date format (its store on
// the same permanent memory, its date-and-time reads answered by the fake
// time server). Once per phone: ServerDown ends them.
void ServerUp() {
    for (Forwarder& f : g_forwarders) f = Forwarder{};
    InUi([] {
        pmm_test_folder_anew();
        pmm_init();
        sms_memory_server_start_detached();
        ooc_send(sms_memory_server(), SIM_EV_SMS_75, SIM_SMS_NO_SERVICE, 0, 0);
        static bool others = false;
        if (!others) {
            others = true;
            pb_test_responder_create(kPhonebookObject);
        }
        // The time settings record as the clock settings leave it (the
        // 24-hour clock, day-month-year with "."): the date format the
        // calendar server answers the reader with.
        const std::uint8_t setting[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
        EXPECT_EQ(time_format_setting_write(setting), 0);
        ASSERT_NE(cldr_test::ServerStartOnFakeTime(kCalendarObject, kCalendarTimeObject), nullptr);
        g_server_up = true;
    });
    dialog_test::Settle();
}

void ServerDown() {
    dialog_test::Settle();
    InUi([] {
        g_server_up = false;
        for (void* const* m = mm_list(); m && *m; ++m) ooc_send0(*m, OOC_FINALIZE);
        mm_list_use(nullptr);
        sms_memory_server_object_set(nullptr);
        *sms_memory_state() = SmsMemoryServerState{};
        cldr_test::ServerStop();
        settings_items_clear_for_test();
        if (pmm_started()) pmm_stop();
    });
    for (Forwarder& f : g_forwarders) f = Forwarder{};
}


void FreeMessage(SmsMessage* m) {
    InUi([&] { sms_msg_free(m); });
}

// Whether any wait note (the handler's, or the note it shows) is there.
bool WaitNoteThere() {
    bool there = false;
    InUi([&] { there = dialog_test::DialogOfClass(&wait_delegApplication_Class) != nullptr; });
    return there;
}

bool BlankShown() {
    bool shown = false;
    InUi([&] { shown = dialog_test::DialogOfClass(&blank_delegApplication_Class) != nullptr; });
    return shown;
}

// ---- Saving (0x8822) ----

// Three parts, two free places: the room-partly question; yes saves two
// parts (bit 4) and shows 0x0449; no and cancel answer 1 and 2 unsaved.
TEST(SmsStoreHandlerSave, TwoPlacesForThreePartsAskAndSaveTwo) {
    OnPhone([] {
        struct Case {
            OocWord answer;
            std::uint8_t outcome;
        };
        for (const Case c : {Case{CONFQ_QUESTION_YES, SMSHNDLR_DONE}, Case{CONFQ_QUESTION_BACK, SMSHNDLR_DECLINED},
                             Case{CONFQ_END_KEY, SMSHNDLR_CANCELLED}}) {
            SCOPED_TRACE(c.answer);
            Prepare();
            SmsMessage* m = Message(400);
            static SmshndlrSaveStart start;
            start = {kInbox, 0, 0, 0, 0, 0, 0, m};
            Start(SMSHNDLR_SAVE, &start);
            ASSERT_TRUE(Sent(SMS_MEM_STATUS_REQ));
            Reply(kMemory, Status(10, 8));
            ASSERT_TRUE(SettleUntil([] { return confq_test::Showing(); }));
            EXPECT_TRUE(confq_test::AnswerResult(c.answer));
            if (c.outcome != SMSHNDLR_DONE) {
                ASSERT_TRUE(Answered());
                const Answer a = OwnerAnswer();
                EXPECT_EQ(a.event, SMSHNDLR_SAVE_ANSWER);
                EXPECT_EQ(ooc_as<SmshndlrSaveAnswer>(a.block)->outcome, c.outcome);
                EXPECT_EQ(CountOf(SMS_MEM_WRITE_REQ), 0);
                InUi([&] { smshndlr_save_answer_free(ooc_as<SmshndlrSaveAnswer>(a.block)); });
                FreeMessage(m);
                continue;
            }
            ASSERT_TRUE(Sent(SMS_MEM_REFERENCE_REQ)) << "three parts without a reference number ask for one";
            Reply(kMemory, {0, SMS_MEM_REFERENCE_RESP, 0, 0, 0x01, 0x23, 0, 0});
            ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ));
            Reply(kMemory, Written(0, 41, 2));
            ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ, 2));
            Reply(kMemory, Written(0, 42, 2));
            ASSERT_TRUE(NoteIs(SMSHNDLR_TXT_SAVED_PARTLY));
            EXPECT_TRUE(smshndlr_flags() & SMSHNDLR_FLAG_SAVED_PARTLY);
            ASSERT_TRUE(Answered());
            EXPECT_EQ(CountOf(SMS_MEM_WRITE_REQ), 2) << "two parts written";
            const Request w = LastOf(SMS_MEM_WRITE_REQ);
            EXPECT_EQ(w.bytes[3], kInbox);
            EXPECT_EQ(w.bytes[6], 7) << "the folder byte without a folder";
            const Answer a = OwnerAnswer();
            auto* r = ooc_as<SmshndlrSaveAnswer>(a.block);
            EXPECT_EQ(r->outcome, SMSHNDLR_DONE);
            EXPECT_EQ(r->saved_location, 41);
            EXPECT_EQ(r->saved_memory, 2);
            EXPECT_EQ(m->part_count, 0) << "the owner's message is not changed";
            InUi([&] { smshndlr_save_answer_free(r); });
            FreeMessage(m);
        }
    });
}

// A given location: the stored message is erased first (its reply's status
// not read), the part written at that location, and the note is 0x0A3E.
TEST(SmsStoreHandlerSave, GivenLocationErasedFirst) {
    OnPhone([] {
        Prepare();
        SmsMessage* m = Message(20);
        static SmshndlrSaveStart start;
        start = {kTemplates, 7, 0, 0, 0, 0, 0, m};
        Start(SMSHNDLR_SAVE, &start);
        ASSERT_TRUE(Sent(SMS_MEM_STATUS_REQ));
        EXPECT_TRUE(BlankShown()) << "a blank screen under the save";
        EXPECT_EQ(smshndlr_wait_note(), nullptr) << "no wait note for the room check";
        Reply(kMemory, Status(10, 2));
        ASSERT_TRUE(Sent(SMS_MEM_CONCAT_ERASE_REQ));
        // The wait note while the message is written: shown 1, text 0x0475,
        // value 0x80000067, the note's own delay and display time, no stay,
        // no cancel, no parent.
        InUi([] {
            const auto* w = static_cast<const wait_delegApplication*>(smshndlr_wait_note());
            ASSERT_NE(w, nullptr);
            ASSERT_NE(w->start, nullptr);
            const WaitNoteStart& b = *w->start;
            EXPECT_EQ(b.show, 1);
            EXPECT_EQ(b.display_ms, 0);
            EXPECT_EQ(b.text, ooc_ptr(TEXT_ID(0x0475)));
            EXPECT_EQ(b.value, 0x80000067u);
            EXPECT_EQ(b.delay_ms, 0);
            EXPECT_EQ(b.stay, 0);
            EXPECT_EQ(b.may_cancel, 0);
            EXPECT_EQ(b.parent, 0);
        });
        const Request e = LastOf(SMS_MEM_CONCAT_ERASE_REQ);
        ASSERT_GE(e.bytes.size(), 7u);
        EXPECT_EQ((std::vector<std::uint8_t>(e.bytes.begin() + 2, e.bytes.begin() + 7)),
                  (std::vector<std::uint8_t>{0, kTemplates, 0, 7, 15}));
        EXPECT_EQ(CountOf(SMS_MEM_WRITE_REQ), 0) << "nothing written before the erase's reply";
        Reply(kMemory, {0, SMS_MEM_CONCAT_ERASE_RESP, SMS_MEM_NOT_FOUND, 0});
        ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ));
        const Request w = LastOf(SMS_MEM_WRITE_REQ);
        EXPECT_EQ(w.bytes[4] << 8 | w.bytes[5], 7) << "written at the given location";
        EXPECT_EQ(WrittenText(w), u"abcdefghijklmnopqrst");
        Reply(kMemory, Written(0, 7, kTemplates));
        ASSERT_TRUE(NoteIs(SMSHNDLR_TXT_SAVED));
        EXPECT_EQ(smshndlr_wait_note(), nullptr) << "done before the note";
        EXPECT_TRUE(BlankShown()) << "under the note";
        ASSERT_TRUE(Answered());
        EXPECT_TRUE(SettleUntil([] { return !BlankShown(); })) << "ended before the answer";
        EXPECT_TRUE(SettleUntil([] { return !WaitNoteThere(); })) << "the wait note gone";
        auto* r = ooc_as<SmshndlrSaveAnswer>(OwnerAnswer().block);
        EXPECT_EQ(r->outcome, SMSHNDLR_DONE);
        EXPECT_EQ(r->saved_location, 7);
        EXPECT_EQ(r->saved_memory, kTemplates);
        InUi([&] { smshndlr_save_answer_free(r); });
        FreeMessage(m);
    });
}

// The reference number: two parts are written without one, three ask 0x2A
// first; a text beyond three parts is saved as three, the third ending
// "..." (bit 5).
TEST(SmsStoreHandlerSave, ReferenceNumberAndThreePartCut) {
    OnPhone([] {
        struct Case {
            std::size_t chars;
            bool asks;
            int writes;
            bool cut;
        };
        for (const Case c : {Case{300, false, 2, false}, Case{400, true, 3, false}, Case{153 * 4, true, 3, true}}) {
            SCOPED_TRACE(c.chars);
            Prepare();
            SmsMessage* m = Message(c.chars);
            static SmshndlrSaveStart start;
            start = {kInbox, 0, 0, 0, 1, 0, 0, m};
            Start(SMSHNDLR_SAVE, &start);
            ASSERT_TRUE(Sent(SMS_MEM_STATUS_REQ));
            EXPECT_EQ((smshndlr_flags() & SMSHNDLR_FLAG_CUT_TO_THREE) != 0, c.cut);
            Reply(kMemory, Status(20, 0));
            if (c.asks) {
                ASSERT_TRUE(Sent(SMS_MEM_REFERENCE_REQ));
                Reply(kMemory, {0, SMS_MEM_REFERENCE_RESP, 0, 0, 0x00, 0x2A, 0, 0});
            }
            for (int i = 1; i <= c.writes; ++i) {
                ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ, i));
                if (i == c.writes && c.cut) {
                    const std::u16string t = WrittenText(LastOf(SMS_MEM_WRITE_REQ));
                    ASSERT_GE(t.size(), 3u);
                    EXPECT_EQ(t.substr(t.size() - 3), u"...");
                    EXPECT_EQ(t.size(), 153u);
                }
                Reply(kMemory, Written(0, static_cast<std::uint16_t>(10 + i), kInbox));
            }
            ASSERT_TRUE(SettleUntil([] { return smshndlr_note() != nullptr || OwnerAnswer().count; }));
            EXPECT_EQ(CountOf(SMS_MEM_REFERENCE_REQ), c.asks ? 1 : 0);
            EXPECT_EQ(CountOf(SMS_MEM_WRITE_REQ), c.writes);
            ASSERT_TRUE(Answered());
            auto* r = ooc_as<SmshndlrSaveAnswer>(OwnerAnswer().block);
            EXPECT_EQ(r->outcome, SMSHNDLR_DONE);
            EXPECT_EQ(r->saved_location, 11);
            InUi([&] { smshndlr_save_answer_free(r); });
            FreeMessage(m);
        }
    });
}

// One job only: a second start while the first runs is ignored, and a
// second handler cannot be made meanwhile.
TEST(SmsStoreHandlerSave, SecondJobIgnored) {
    OnPhone([] {
        Prepare();
        SmsMessage* m = Message(10);
        static SmshndlrSaveStart start;
        start = {kInbox, 0, 0, 0, 0, 1, 0, m};
        Start(SMSHNDLR_SAVE, &start);
        ASSERT_TRUE(Sent(SMS_MEM_STATUS_REQ));
        InUi([&] {
            EXPECT_EQ(smshndlrApplication_create(0, dialog_test::Caller()), nullptr);
            ooc_send1(g_handler, SMSHNDLR_SAVE, ooc_ptr(&start));
        });
        dialog_test::Settle();
        EXPECT_EQ(CountOf(SMS_MEM_STATUS_REQ), 1);
        Reply(kMemory, Status(10, 0));
        ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ));
        Reply(kMemory, Written(0, 3, kInbox));
        ASSERT_TRUE(Answered()) << "silent: no note";
        EXPECT_EQ(OwnerAnswer().count, 1);
        auto* r = ooc_as<SmshndlrSaveAnswer>(OwnerAnswer().block);
        EXPECT_EQ(r->outcome, SMSHNDLR_DONE);
        InUi([&] { smshndlr_save_answer_free(r); });
        FreeMessage(m);
    });
}

// A new message in the outbox: the short note 0x044C with the outbox's
// name put in.
TEST(SmsStoreHandlerSave, NewMessageInOutboxNamesIt) {
    OnPhone([] {
        Prepare();
        SmsMessage* m = Message(10);
        static SmshndlrSaveStart start;
        start = {3, 0, 0, 0, 0, 0, 0, m};
        Start(SMSHNDLR_SAVE, &start);
        ASSERT_TRUE(Sent(SMS_MEM_STATUS_REQ));
        Reply(kMemory, Status(10, 0));
        ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ));
        EXPECT_EQ(LastOf(SMS_MEM_WRITE_REQ).bytes[2], 2) << "the flags byte outside the inbox";
        Reply(kMemory, Written(0, 1, 3));
        ASSERT_TRUE(SettleUntil([] { return !NoteString().empty(); }));
        EXPECT_EQ(NoteString(), u"Saved in Outbox");
        ASSERT_TRUE(Answered());
        auto* r = ooc_as<SmshndlrSaveAnswer>(OwnerAnswer().block);
        EXPECT_EQ(r->outcome, SMSHNDLR_DONE);
        InUi([&] { smshndlr_save_answer_free(r); });
        FreeMessage(m);
    });
}

// Failures: no free place gives the long note 0x08C7 before any write; a
// refused write the same note; a silent job answers 3 at once, without a
// note. Every failure answers 3.
TEST(SmsStoreHandlerSave, NoRoomAndRefusedWriteFail) {
    OnPhone([] {
        struct Case {
            std::uint16_t used;
            std::uint8_t silent;
            bool note;
        };
        for (const Case c : {Case{10, 0, true}, Case{0, 0, true}, Case{0, 1, false}, Case{10, 1, false}}) {
            SCOPED_TRACE(c.used * 10 + c.silent);
            Prepare();
            SmsMessage* m = Message(10);
            static SmshndlrSaveStart start;
            start = {kInbox, 0, 0, 0, 0, c.silent, 0, m};
            Start(SMSHNDLR_SAVE, &start);
            ASSERT_TRUE(Sent(SMS_MEM_STATUS_REQ));
            Reply(kMemory, Status(10, c.used));
            if (c.used < 10) {
                ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ));
                Reply(kMemory, Written(SMS_MEM_FULL, 0, 0));
            }
            if (c.note) ASSERT_TRUE(NoteIs(SMSHNDLR_TXT_NO_ROOM));
            EXPECT_EQ(smshndlr_wait_note(), nullptr) << "a failed write ends the wait note";
            ASSERT_TRUE(Answered());
            EXPECT_TRUE(SettleUntil([] { return !WaitNoteThere(); }));
            if (c.used == 10) EXPECT_EQ(CountOf(SMS_MEM_WRITE_REQ), 0);
            auto* r = ooc_as<SmshndlrSaveAnswer>(OwnerAnswer().block);
            EXPECT_EQ(r->outcome, SMSHNDLR_FAILED);
            InUi([&] { smshndlr_save_answer_free(r); });
            FreeMessage(m);
        }
    });
}

// ---- Saving under a name (0x8823) ----

// An empty name: the message is written whole (folder byte 7) and no
// rename follows; a name: the rename request carries it, and the rename's
// status is not read: a refused rename still gives 0x02AA and outcome 0
// (the message is stored under its written name).
TEST(SmsStoreHandlerNamed, EmptyNameNoRenameAndRenameStatusNotRead) {
    OnPhone([] {
        struct Case {
            const ucs2_char* name;
            std::uint8_t rename_status;
        };
        static const ucs2_char kName[] = {'N', 'o', 't', 'e', 0};
        for (const Case c : {Case{nullptr, 0}, Case{kName, 0}, Case{kName, SMS_MEM_NOT_FOUND}}) {
            SCOPED_TRACE(c.rename_status);
            Prepare();
            SmsMessage* m = Message(30);
            static SmshndlrNamedSaveStart start;
            start = {c.name, 0, 1, m};
            Start(SMSHNDLR_SAVE_NAMED, &start);
            ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ));
            const Request w = LastOf(SMS_MEM_WRITE_REQ);
            EXPECT_EQ(w.bytes[3], kTemplates);
            EXPECT_EQ(w.bytes[6], 7);
            EXPECT_EQ(WrittenText(w).size(), 30u);
            Reply(kMemory, Written(0, 9, kTemplates));
            if (c.name) {
                ASSERT_TRUE(Sent(SMS_MEM_RENAME_REQ));
                const Request q = LastOf(SMS_MEM_RENAME_REQ);
                ASSERT_EQ(q.bytes.size(), SMS_MEM_RENAME_LENGTH);
                EXPECT_EQ(q.bytes[2], 2);
                EXPECT_EQ(q.bytes[3], kTemplates);
                EXPECT_EQ(q.bytes[4] << 8 | q.bytes[5], 9);
                EXPECT_EQ((std::vector<std::uint8_t>(q.bytes.begin() + 6, q.bytes.begin() + 16)),
                          (std::vector<std::uint8_t>{0, 'N', 0, 'o', 0, 't', 0, 'e', 0, 0}));
                std::vector<std::uint8_t> reply(SMS_MEM_RENAME_LENGTH, 0);
                reply[1] = SMS_MEM_RENAME_RESP;
                reply[2] = c.rename_status;
                Reply(kMemory, reply);
            }
            ASSERT_TRUE(NoteIs(SMSHNDLR_TXT_NAMED_SAVED));
            EXPECT_EQ(CountOf(SMS_MEM_RENAME_REQ), c.name ? 1 : 0);
            ASSERT_TRUE(Answered());
            const Answer a = OwnerAnswer();
            EXPECT_EQ(a.event, SMSHNDLR_NAMED_ANSWER);
            auto* r = ooc_as<SmshndlrNamedAnswer>(a.block);
            EXPECT_EQ(r->outcome, SMSHNDLR_DONE);
            EXPECT_EQ(r->location, 9);
            EXPECT_EQ(r->memory, kTemplates);
            InUi([&] { smshndlr_named_answer_free(r); });
            FreeMessage(m);
        }
    });
}

// ---- The delegates: helpers ----

constexpr std::uint16_t kSoftKeyA = 0xE003, kBackKey = 0xE004, kClearKey = 0xE006, kDownKey = 0xE008;

std::u16string U(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t; ++t) s.push_back(*t);
    return s;
}

// A text id as the confirmation query's stand-in records it.

std::u16string TextOf(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = U(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}

// The options list on the display (its panel open and filled), or null.
const opt_delegApplication* Options() {
    const opt_delegApplication* d = nullptr;
    const bool shown = SettleUntil([&] {
        InUi([&] { d = static_cast<const opt_delegApplication*>(dialog_test::DialogOfClass(&opt_delegApplication_Class)); });
        return d && d->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && d->work && d->model;
    });
    return shown ? d : nullptr;
}

// The user's way out of the shown list: item `index` chosen, back, or the
// clear key (a key that ends the list).
enum : int { kListBack = -1, kListClear = -2 };
void OptionsKey(int choice) {
    if (choice == kListBack) return dialog_test::Key(kBackKey);
    if (choice == kListClear) return dialog_test::Key(kClearKey);
    for (int i = 0; i < choice; ++i) dialog_test::Key(kDownKey);
    dialog_test::Key(kSoftKeyA);
}

// A read reply 0x23 carrying a message of `text`, or failing with `result`.
std::vector<std::uint8_t> ReadReply(const std::u16string& text, std::uint8_t result = 0) {
    std::vector<std::uint8_t> r(12, 0);
    r[1] = SMS_MEM_CONCAT_READ_RESP;
    r[2] = result;
    r[3] = 1;
    r[11] = 1;
    InUi([&] {
        SmsMessage* m = sms_msg_new();
        m->dcs = SMS_DCS_GSM7;
        m->text = static_cast<ucs2_char*>(sms_buf_alloc((text.size() + 1) * sizeof(ucs2_char)));
        for (std::size_t i = 0; i < text.size(); ++i) m->text[i] = text[i];
        std::uint16_t length = 0;
        std::uint8_t* chain = nullptr;
        ASSERT_TRUE(sms_msg_build_subblocks(m, 0, &length, &chain, SMS_BUILD_STORE, 0));
        r.insert(r.end(), chain, chain + length);
        sms_buf_free(chain);
        sms_msg_free(m);
    });
    return r;
}

std::vector<std::uint8_t> Erased(std::uint8_t result) { return {0, SMS_MEM_CONCAT_ERASE_RESP, result, 0}; }

// The owner's answer of the given kind; null while none came.
template <typename T>
T* AnswerBlock(std::uint16_t event) {
    const Answer a = OwnerAnswer();
    EXPECT_EQ(a.event, event);
    EXPECT_EQ(a.count, 1) << "one answer";
    return a.event == event ? ooc_as<T>(a.block) : nullptr;
}

std::uint8_t PickTextOutcome(SmshndlrTextAnswer** keep = nullptr) {
    if (!Answered()) return 0xFF;
    auto* r = AnswerBlock<SmshndlrTextAnswer>(SMSHNDLR_TEXT_ANSWER);
    if (!r) return 0xFE;
    const std::uint8_t outcome = r->outcome;
    if (keep)
        *keep = r;
    else
        InUi([&] { smshndlr_text_answer_free(r); });
    return outcome;
}

// ---- The phonebook browser ----

// The browser as the user meets it (sms_pb_browser.h).
mbrApplication* HandlersBrowser() { return sms_pb::Browser(); }
bool BrowserThere() { return sms_pb::There(); }
bool BrowserIdle() { return sms_pb::Idle(); }
std::u16string Highlighted(std::int16_t* location = nullptr) { return sms_pb::Highlighted(location); }
void BrowserKey(std::uint16_t code) { sms_pb::Key(code); }
void PickInBrowser(const std::u16string& name, std::uint16_t code, std::int16_t* location = nullptr) {
    ASSERT_TRUE(sms_pb::Pick(name, code, location));
}

// The handler's start of the browser: the list of the memory in use in the
// view of the setting, alphabetical, the chosen entry read whole, under
// the handler's title and labels; `from_pick`: at the previous pick.
void ExpectBrowserStart(bool from_pick) {
    ASSERT_TRUE(SettleUntil(BrowserThere, 40));
    InUi([&] {
        const mbrApplication* b = HandlersBrowser();
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->start, nullptr);
        const auto* s = static_cast<const MbrListStart*>(b->start);
        EXPECT_EQ(b->variant, 0u) << "the list";
        EXPECT_EQ(s->memory, 254) << "the memory in use";
        EXPECT_EQ(s->view, 0u) << "the view setting";
        EXPECT_EQ(s->order, 1u);
        EXPECT_EQ(s->key4_allowed, 0);
        EXPECT_EQ(s->return_entry, 1);
        EXPECT_EQ(s->title, ooc_ptr(TEXT_ID(0x0826)));
        EXPECT_EQ(s->label_1, ooc_ptr(TEXT_ID(0x0AD0)));
        EXPECT_EQ(s->label_2, ooc_ptr(TEXT_ID(0x0AAB)));
        EXPECT_EQ(s->position != nullptr, from_pick) << "the previous pick's position";
    });
}

// An options list of the test's own shown and left with back: what the
// list keeps once for a phone (a block of its own) is then there before a
// test counts the blocks.
void OptionsShownOnce() {
    dialog_test::ClearResults();
    InUi([] {
        const ucs2_char* items[] = {TEXT_ID(0x0A34), TEXT_ID(0x0AA3), nullptr};
        OptListDelegStart* b = sms_optlist_params_new(TEXT_ID(0x0826), items, 0, 0);
        ASSERT_NE(b, nullptr);
        void* list = opt_delegApplication_create(0, dialog_test::Caller());
        ASSERT_NE(list, nullptr);
        ooc_send1(list, OPT_DELEG_START, ooc_ptr(b));
        SM_Free(b);
    });
    ASSERT_NE(Options(), nullptr);
    OptionsKey(kListBack);
    ASSERT_TRUE(SettleUntil([] {
        bool open = true;
        InUi([&] { open = dialog_test::DialogOfClass(&opt_delegApplication_Class) != nullptr; });
        return !open;
    }));
    dialog_test::ClearResults();
}

// ---- Picking a phonebook text (0x8820) ----

// A pick through the options list, left with the clear key: what the list
// and the browser keep once for a phone (blocks of their own) is then there
// before a test counts the blocks.
void OptionsListOnce() {
    Prepare();
    static SmshndlrPickTextStart start;
    Start(SMSHNDLR_PICK_TEXT, &start);
    PickInBrowser(u"Ann", MBR_NTF_SELECT);
    ASSERT_NE(Options(), nullptr);
    OptionsKey(kListClear);
    ASSERT_TRUE(Answered());
    InUi([] { smshndlr_text_answer_free(ooc_as<SmshndlrTextAnswer>(OwnerAnswer().block)); });
    ASSERT_TRUE(SettleUntil([] { return !BrowserThere(); }));
}

const std::vector<Entry> kContacts = {{u"Bob", u"0401234"}, {u"Ann", u"555"}, {u"", u"0777"}};

// The browser's answers as the user gives them: clear (kind 1) answers 1;
// back answers 2 and the call key, not allowed, is ignored before it; key
// 7 (kind 2) answers the entry at once; a picked entry (key 5, kind 0)
// shows the options list, whose first item answers the entry's name, or
// its number when the entry's name is empty. The entry's location and
// memory go with the text.
TEST(SmsStoreHandlerPickText, BrowserAnswersAndTheEntrysText) {
    OnContactsPhone(kContacts, [] {
        struct Case {
            const char* what;
            std::u16string entry;
            std::uint16_t key;
            bool options;
            std::uint8_t outcome;
            std::u16string text;
        };
        const Case cases[] = {
            {"clear", u"Ann", MBR_NTF_CLEAR, false, SMSHNDLR_DECLINED, u""},
            {"back", u"Ann", MBR_NTF_BACK, false, SMSHNDLR_CANCELLED, u""},
            {"key 7", u"Ann", MBR_NTF_KEY7, false, SMSHNDLR_DONE, u"Ann"},
            {"picked", u"Bob", MBR_NTF_SELECT, true, SMSHNDLR_DONE, u"Bob"},
            {"no name", u"", MBR_NTF_SELECT, true, SMSHNDLR_DONE, u"0777"},
        };
        OptionsListOnce();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Prepare();
            const unsigned blocks = dialog_test::LiveBlocks();
            static SmshndlrPickTextStart start;
            Start(SMSHNDLR_PICK_TEXT, &start);
            ExpectBrowserStart(false);
            if (c.key == MBR_NTF_BACK) {
                ASSERT_TRUE(SettleUntil(BrowserIdle, 40));
                BrowserKey(MBR_NTF_CALL);
                dialog_test::Settle();
                EXPECT_TRUE(BrowserThere()) << "the call key is not allowed";
                EXPECT_EQ(OwnerAnswer().count, 0);
            }
            std::int16_t location = -1;
            PickInBrowser(c.entry, c.key, &location);
            if (c.options) {
                const opt_delegApplication* list = Options();
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(list->work->title, TEXT_ID(0x0826));
                EXPECT_EQ(list->work->items[0], TEXT_ID(0x0A34));
                EXPECT_EQ(list->work->items[1], TEXT_ID(0x0AA3));
                EXPECT_EQ(list->work->count, 2);
                EXPECT_TRUE(list->work->flags & OPT_FLAG_NO_GONE);
                EXPECT_EQ(OwnerAnswer().count, 0);
                OptionsKey(0);
            }
            SmshndlrTextAnswer* r = nullptr;
            ASSERT_EQ(PickTextOutcome(&r), c.outcome);
            if (c.outcome == SMSHNDLR_DONE) {
                EXPECT_EQ(U(r->text), c.text);
                EXPECT_EQ(r->entry_location, static_cast<std::uint16_t>(location));
                EXPECT_EQ(r->entry_memory, PB_MEM_PHONE);
                EXPECT_EQ(r->number_kind, 0);
            } else {
                EXPECT_EQ(r->text, nullptr) << "only the outcome";
                EXPECT_EQ(r->entry_memory, 0);
            }
            InUi([&] { smshndlr_text_answer_free(r); });
            EXPECT_TRUE(SettleUntil([] { return !BrowserThere(); }));
            EXPECT_TRUE(SettleUntil([&] { return dialog_test::LiveBlocks() == blocks; })) << "nothing kept";
        }
    });
}

// An empty phonebook: the browser fails, which answers 1.
TEST(SmsStoreHandlerPickText, EmptyPhonebookAnswersDeclined) {
    OnContactsPhone({}, [] {
        Prepare();
        static SmshndlrPickTextStart start;
        Start(SMSHNDLR_PICK_TEXT, &start);
        EXPECT_EQ(PickTextOutcome(), SMSHNDLR_DECLINED);
        EXPECT_TRUE(SettleUntil([] { return !BrowserThere(); }));
    });
}

// A phone without the phonebook (no browser at the creation hook): the
// pick answers 1 at once, no retries.
TEST(SmsStoreHandlerPickText, NoPhonebookAnswersDeclined) {
    OnPhone([] {
        Prepare();
        MfetchBrowserCreate was = nullptr;
        InUi([&] {
            was = mfetch_browser_hook();
            mfetch_browser_hook_set(nullptr);
        });
        static SmshndlrPickTextStart start;
        Start(SMSHNDLR_PICK_TEXT, &start);
        EXPECT_EQ(PickTextOutcome(), SMSHNDLR_DECLINED);
        EXPECT_EQ(smshndlr_retry_pending(), 0);
        InUi([&] { mfetch_browser_hook_set(was); });
    });
}

// The options list: back returns to the browser at the picked entry (the
// browser's later clear answers 1), a key that ends the list answers 2.
TEST(SmsStoreHandlerPickText, OptionsBackReturnsToTheEntryAndKeyCancels) {
    OnContactsPhone(kContacts, [] {
        Prepare();
        static SmshndlrPickTextStart start;
        Start(SMSHNDLR_PICK_TEXT, &start);
        std::int16_t picked = -1;
        PickInBrowser(u"Bob", MBR_NTF_SELECT, &picked);
        ASSERT_NE(Options(), nullptr);
        OptionsKey(kListBack);
        ExpectBrowserStart(true);
        ASSERT_TRUE(SettleUntil(BrowserIdle, 40));
        std::int16_t at = -1;
        EXPECT_EQ(Highlighted(&at), u"Bob") << "the browser starts at the picked entry";
        EXPECT_EQ(at, picked);
        EXPECT_EQ(OwnerAnswer().count, 0);
        BrowserKey(MBR_NTF_CLEAR);
        EXPECT_EQ(PickTextOutcome(), SMSHNDLR_DECLINED);

        Prepare();
        Start(SMSHNDLR_PICK_TEXT, &start);
        ExpectBrowserStart(false);
        PickInBrowser(u"Ann", MBR_NTF_SELECT);
        ASSERT_NE(Options(), nullptr);
        OptionsKey(kListClear);
        EXPECT_EQ(PickTextOutcome(), SMSHNDLR_CANCELLED);
    });
}

// The number chooser (item 1) of the picked entry: its block names the
// entry's location and memory; a chosen number answers 0 with its text and
// kind; no record, back (1) or an empty text shows the options list again
// at the number item; exit (3) answers 2.
TEST(SmsStoreHandlerPickText, NumberChooser) {
    OnContactsPhone(kContacts, [] {
        struct Case {
            const char* what;
            AdmNumberScripted answer;
            bool list_again;
            std::uint8_t outcome;
        };
        const Case cases[] = {
            {"chosen", {true, u"+445551234", 3, 0}, false, SMSHNDLR_DONE},
            {"no record", {false, u"", 0, 0}, true, SMSHNDLR_CANCELLED},
            {"back", {true, u"+445551234", 3, ADM_RESULT_BACK}, true, SMSHNDLR_CANCELLED},
            {"no text", {true, u"", 3, 0}, true, SMSHNDLR_CANCELLED},
            {"exit", {true, u"+445551234", 3, ADM_RESULT_EXIT}, false, SMSHNDLR_CANCELLED},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Prepare();
            adm_standin_queue_number(c.answer);
            static SmshndlrPickTextStart start;
            Start(SMSHNDLR_PICK_TEXT, &start);
            std::int16_t location = -1;
            PickInBrowser(u"Bob", MBR_NTF_SELECT, &location);
            ASSERT_NE(Options(), nullptr);
            OptionsKey(1);
            ASSERT_TRUE(SettleUntil([] { return !adm_standin_starts().empty(); }));
            const AdmStartReq q = adm_standin_starts()[0];
            EXPECT_EQ(q.title, TEXT_ID(0x0AD8));
            EXPECT_EQ(q.soft_key, TEXT_ID(0x0AAB));
            EXPECT_EQ(q.flags, 35);
            EXPECT_EQ(q.value, static_cast<std::uint16_t>(location)) << "the entry's location";
            EXPECT_EQ(q.byte, PB_MEM_PHONE) << "the entry's memory";
            EXPECT_EQ(q.byte2, 254);
            if (c.list_again) {
                const opt_delegApplication* list = Options();
                ASSERT_NE(list, nullptr) << "the options list again";
                EXPECT_EQ(list->work->selected, 1) << "at the number item";
                EXPECT_EQ(OwnerAnswer().count, 0);
                OptionsKey(kListClear);
            }
            SmshndlrTextAnswer* r = nullptr;
            ASSERT_EQ(PickTextOutcome(&r), c.outcome);
            if (c.outcome == SMSHNDLR_DONE) {
                EXPECT_EQ(U(r->text), u"+445551234");
                EXPECT_EQ(r->number_kind, 3);
                EXPECT_EQ(r->entry_location, static_cast<std::uint16_t>(location));
                EXPECT_EQ(r->entry_memory, PB_MEM_PHONE);
            }
            InUi([&] { smshndlr_text_answer_free(r); });
        }
    });
}

// ---- Picking a stored message (0x8821) ----

std::uint8_t PickMessageOutcome(std::u16string* text = nullptr, std::uint16_t* location = nullptr) {
    if (!Answered()) return 0xFF;
    auto* r = AnswerBlock<SmshndlrMessageAnswer>(SMSHNDLR_MESSAGE_ANSWER);
    if (!r) return 0xFE;
    const std::uint8_t outcome = r->outcome;
    if (text) *text = r->message ? U(r->message->text) : u"(none)";
    if (location) *location = r->location;
    InUi([&] { smshndlr_message_answer_free(r); });
    return outcome;
}

// ---- The real folder chooser and message reader ----

// The chooser's list on the display (its panel open, its lines shown), or
// null after a bounded wait.
sms_fcdApplication* Chooser() {
    sms_fcdApplication* d = nullptr;
    SettleUntil([&] {
        InUi([&] {
            d = static_cast<sms_fcdApplication*>(dialog_test::DialogOfClass(&sms_fcdApplication_Class));
            if (d && !(dialog_test::PanelOf(d) && d->g.state == FCD_ST_LIST)) d = nullptr;
        });
        return d != nullptr;
    });
    return d;
}

bool ChooserGone() {
    return SettleUntil([] {
        bool there = true;
        InUi([&] { there = dialog_test::DialogOfClass(&sms_fcdApplication_Class) != nullptr; });
        return !there;
    });
}

// The reader's message on the display, or null after a bounded wait.
smsreadApplication* Reader() {
    smsreadApplication* r = nullptr;
    SettleUntil([&] {
        InUi([&] {
            r = static_cast<smsreadApplication*>(dialog_test::DialogOfClass(&smsreadApplication_Class));
            if (r && !(r->g.state == SMSREAD_ST_SHOWN && r->g.panel_owner == SMSREAD_PANEL_MESSAGE &&
                       r->g.panel_state == SM_PANEL_OPEN_REPLACEABLE))
                r = nullptr;
        });
        return r != nullptr;
    });
    return r;
}

bool ReaderGone() {
    return SettleUntil([] {
        bool there = true;
        InUi([&] { there = smsread_live() != 0; });
        return !there;
    });
}

// What a chooser was started with, as the list keeps it.
struct ChooserSeen {
    std::uint16_t kind = 0;
    std::uint32_t filter = 0;
    OocWord key_a = 0;
    std::u16string title;
    std::uint16_t count = 0;          // the lines listed
    std::uint16_t first = 0;          // the first line's location, or its folder's id
    std::u16string first_name;        // a folder line's name
};
ChooserSeen Seen(const sms_fcdApplication* d) {
    ChooserSeen s;
    InUi([&] {
        s.kind = d->request.kind;
        s.filter = d->request.filter;
        s.key_a = d->request.key_a_text;
        s.title = U(d->request.title);
        s.count = d->line_count;
        if (d->line_count) {
            s.first = d->folder_list ? d->folder_ids[0] : d->locations[0];
            if (d->folder_list) s.first_name = U(d->folder_names[0]);
        }
    });
    return s;
}

struct ReaderSeen {
    std::uint16_t location = 0;
    std::uint8_t memory = 0, layout = 0;
    OocWord label_a = 0, label_b = 0, label_c = 0;
};
ReaderSeen Seen(const smsreadApplication* r) {
    ReaderSeen s;
    InUi([&] {
        s.location = r->location;
        s.memory = r->memory;
        s.layout = r->layout;
        s.label_a = r->label_a;
        s.label_b = r->label_b;
        s.label_c = r->label_c;
    });
    return s;
}

constexpr std::uint16_t kRightKey = 0xE004, kLabelCKey = 0xE005, kEndKey = 0xE002;

// The chooser shown once in each of its filters, left with nothing picked,
// and the reader once: what the list, the reader and the server keep from
// their first showing in the program stays out of the cases' block counts.
void ChooserOnce() {
    for (std::uint8_t kind : {1, 2}) {
        Prepare();
        static SmshndlrPickMessageStart start;
        start = {kind, 0, {}};
        Start(SMSHNDLR_PICK_MESSAGE, &start);
        ASSERT_NE(Chooser(), nullptr);
        dialog_test::Key(kRightKey);
        ASSERT_EQ(PickMessageOutcome(), SMSHNDLR_DECLINED);
        ASSERT_TRUE(ChooserGone());
    }
    Prepare();
    static SmshndlrPickMessageStart start;
    start = {1, 1, {}};
    Start(SMSHNDLR_PICK_MESSAGE, &start);
    ASSERT_NE(Chooser(), nullptr);
    dialog_test::Key(kSoftKeyA);
    ASSERT_TRUE(Sent(SMS_MEM_CONCAT_READ_REQ));
    Reply(kMemory, ReadReply(u"x"));
    ASSERT_NE(Reader(), nullptr);
    dialog_test::Key(kClearKey);
    ASSERT_EQ(PickMessageOutcome(), SMSHNDLR_CANCELLED);
    ASSERT_TRUE(ReaderGone());
}

// The chooser on memory 5 with the start block's kind (its filter) and
// texts; a line selected reads the message at its location and answers it;
// the other key (nothing picked) answers 1, back 2; a failed read 1.
TEST(SmsStoreHandlerPickMessage, ChooserActionsAndTheRead) {
    OnPhone([] {
        ServerUp();
        struct Case {
            std::uint8_t kind;
            std::uint16_t key;
            bool read_ok;
            std::uint8_t outcome;
        };
        const Case cases[] = {
            {1, kSoftKeyA, true, SMSHNDLR_DONE},     {1, kSoftKeyA, false, SMSHNDLR_DECLINED},
            {1, kRightKey, false, SMSHNDLR_DECLINED}, {1, kClearKey, false, SMSHNDLR_CANCELLED},
            {2, kRightKey, false, SMSHNDLR_DECLINED},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kind * 100000 + c.key * 10 + c.read_ok);
            Prepare();
            static SmshndlrPickMessageStart start;
            start = {c.kind, 0, {}};
            Start(SMSHNDLR_PICK_MESSAGE, &start);
            sms_fcdApplication* list = Chooser();
            ASSERT_NE(list, nullptr);
            const ChooserSeen seen = Seen(list);
            EXPECT_EQ(seen.kind, kTemplates);
            EXPECT_EQ(seen.filter, c.kind);
            EXPECT_EQ(seen.key_a, ooc_ptr(TEXT_ID(c.kind == 2 ? 0x0AEA : 0x0AD8)));
            EXPECT_EQ(seen.title, TextOf(c.kind == 2 ? 0x02AE : 0x0841)) << "the title copied as a string";
            ASSERT_GE(seen.count, 1) << "the templates the memory comes with";
            const std::uint16_t hello = seen.first;
            dialog_test::Key(c.key);
            const bool picked = c.key == kSoftKeyA;
            if (picked) {
                ASSERT_TRUE(Sent(SMS_MEM_CONCAT_READ_REQ));
                const Request q = LastOf(SMS_MEM_CONCAT_READ_REQ);
                EXPECT_EQ((std::vector<std::uint8_t>(q.bytes.begin() + 2, q.bytes.begin() + 7)),
                          (std::vector<std::uint8_t>{0, kTemplates, std::uint8_t(hello >> 8), std::uint8_t(hello), 0}));
                Reply(kMemory, ReadReply(u"Hello", c.read_ok ? 0 : SMS_MEM_NOT_FOUND));
            }
            std::u16string text;
            std::uint16_t location = 0;
            ASSERT_EQ(PickMessageOutcome(&text, &location), c.outcome);
            EXPECT_EQ(CountOf(SMS_MEM_CONCAT_READ_REQ), picked ? 1 : 0);
            if (c.outcome == SMSHNDLR_DONE) {
                EXPECT_EQ(text, u"Hello");
                EXPECT_EQ(location, hello);
            } else {
                EXPECT_EQ(text, u"(none)");
            }
            EXPECT_TRUE(ChooserGone());
            bool reader = true;
            InUi([&] { reader = smsread_live() != 0; });
            EXPECT_FALSE(reader) << "without the show flag no reader";
        }
        ServerDown();
    });
}

// With the show flag the read message goes to the reader first (label A
// takes it, label B goes back, label C the title's): label A and C answer
// it, B reopens the chooser (then nothing picked: 1), the end key and back
// answer 2.
TEST(SmsStoreHandlerPickMessage, ShownInTheReaderFirst) {
    OnPhone([] {
        ServerUp();
        struct Case {
            std::uint8_t kind;
            std::uint16_t key;
            std::uint8_t outcome;
        };
        for (const Case c : {Case{1, kSoftKeyA, SMSHNDLR_DONE}, Case{2, kLabelCKey, SMSHNDLR_DONE},
                             Case{1, kRightKey, SMSHNDLR_DECLINED}, Case{1, kEndKey, SMSHNDLR_CANCELLED},
                             Case{2, kClearKey, SMSHNDLR_CANCELLED}}) {
            SCOPED_TRACE(c.kind * 100000 + c.key);
            Prepare();
            static SmshndlrPickMessageStart start;
            start = {c.kind, 1, {}};
            Start(SMSHNDLR_PICK_MESSAGE, &start);
            sms_fcdApplication* list = Chooser();
            ASSERT_NE(list, nullptr);
            const ChooserSeen seen = Seen(list);
            ASSERT_GE(seen.count, 1) << "the templates the memory comes with";
            dialog_test::Key(kSoftKeyA);
            ASSERT_TRUE(Sent(SMS_MEM_CONCAT_READ_REQ));
            const std::uint16_t at = seen.first;
            EXPECT_EQ(LastOf(SMS_MEM_CONCAT_READ_REQ).bytes[4] << 8 | LastOf(SMS_MEM_CONCAT_READ_REQ).bytes[5], at);
            Reply(kMemory, ReadReply(u"Handler's own"));
            smsreadApplication* reader = Reader();
            ASSERT_NE(reader, nullptr);
            const ReaderSeen b = Seen(reader);
            EXPECT_EQ(b.location, at);
            EXPECT_EQ(b.memory, kTemplates);
            EXPECT_EQ(b.layout, c.kind == 1 ? 2 : 3);
            EXPECT_EQ(b.label_a, ooc_ptr(TEXT_ID(0x0841)));
            EXPECT_EQ(b.label_b, ooc_ptr(TEXT_ID(0x0AAB)));
            EXPECT_EQ(b.label_c, c.kind == 2 ? ooc_ptr(TEXT_ID(0x02BE)) : OocWord{0});
            dialog_test::Key(c.key);
            if (c.key == kRightKey) {
                // Back in the chooser: nothing picked.
                sms_fcdApplication* again = Chooser();
                ASSERT_NE(again, nullptr);
                dialog_test::Key(kRightKey);
            }
            std::u16string text;
            ASSERT_EQ(PickMessageOutcome(&text), c.outcome);
            EXPECT_TRUE(ReaderGone());
            EXPECT_TRUE(ChooserGone());
            if (c.outcome == SMSHNDLR_DONE) EXPECT_EQ(text, u"Handler's own") << "the handler's own read";
        }
        ServerDown();
    });
}

// ---- Saving with the folder chooser (0x8822) ----

// No memory in the start block: the chooser (view 263, or 265 with the
// chooser memory flag) picks the place; the picked folder is the memory,
// its name in note 0x044C, the message stored new without its time stamp
// or reference number. Nothing picked (the other key) answers 1, back 2,
// unsaved.
TEST(SmsStoreHandlerSave, FolderChosenWhenNoPlaceIsGiven) {
    OnPhone([] {
        ServerUp();
        struct Case {
            std::uint8_t chooser_memory;
            std::uint16_t key;
            std::uint8_t outcome;
        };
        for (const Case c : {Case{0, kSoftKeyA, SMSHNDLR_DONE}, Case{1, kSoftKeyA, SMSHNDLR_DONE},
                             Case{0, kRightKey, SMSHNDLR_DECLINED}, Case{1, kClearKey, SMSHNDLR_CANCELLED}}) {
            SCOPED_TRACE(c.chooser_memory * 100000 + c.key);
            Prepare();
            SmsMessage* m = Message(10);
            InUi([&] {
                m->year = 2025;
                m->month = 3;
                m->concat_ref = 77;
                m->kind = SMS_KIND_DELIVER;
            });
            static SmshndlrSaveStart start;
            start = {0, 0, 0, 0, 0, 0, c.chooser_memory, m};
            Start(SMSHNDLR_SAVE, &start);
            sms_fcdApplication* list = Chooser();
            ASSERT_NE(list, nullptr);
            const ChooserSeen seen = Seen(list);
            EXPECT_EQ(seen.kind, c.chooser_memory ? 265 : 263);
            EXPECT_EQ(seen.filter, 0u);
            EXPECT_EQ(seen.key_a, ooc_ptr(TEXT_ID(0x0AD8)));
            EXPECT_EQ(seen.title, TextOf(0x0456));
            ASSERT_GE(seen.count, 1);
            // The first folder the server lists.
            const std::uint16_t folder = seen.first;
            const std::u16string name = seen.first_name;
            dialog_test::Key(c.key);
            if (c.outcome == SMSHNDLR_DONE) {
                ASSERT_TRUE(Sent(SMS_MEM_STATUS_REQ));
                ASSERT_TRUE(ChooserGone());
                Reply(kMemory, Status(10, 0));
                ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ));
                const Request w = LastOf(SMS_MEM_WRITE_REQ);
                EXPECT_NE(w.bytes[3], 0);
                EXPECT_EQ(w.bytes[4] << 8 | w.bytes[5], 0);
                InUi([&] {
                    SmsMessage* written = sms_msg_parse_subblocks(w.bytes.data() + SMS_MEM_FIXED_LENGTH,
                                                                  static_cast<std::uint32_t>(w.bytes.size() - SMS_MEM_FIXED_LENGTH), 1);
                    EXPECT_EQ(written->year, 0) << "no time stamp";
                    EXPECT_EQ(written->kind, SMS_KIND_SUBMIT) << "a stored submit message";
                    sms_msg_free(written);
                });
                Reply(kMemory, Written(0, 4, w.bytes[3]));
                ASSERT_TRUE(SettleUntil([] { return !NoteString().empty(); }));
                EXPECT_NE(NoteString().find(TextOf(SMSHNDLR_TXT_SAVED_IN).substr(0, 3)), std::u16string::npos);
                if (folder) {
                    EXPECT_EQ(w.bytes[3], folder) << "the folder's id is the memory";
                    EXPECT_NE(NoteString().find(name), std::u16string::npos) << "the folder's name in the note";
                }
            }
            ASSERT_TRUE(Answered());
            auto* r = AnswerBlock<SmshndlrSaveAnswer>(SMSHNDLR_SAVE_ANSWER);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->outcome, c.outcome);
            if (c.outcome != SMSHNDLR_DONE) EXPECT_EQ(CountOf(SMS_MEM_STATUS_REQ), 0);
            InUi([&] { smshndlr_save_answer_free(r); });
            EXPECT_EQ(m->year, 2025) << "the owner's message is not changed";
            FreeMessage(m);
            EXPECT_TRUE(ChooserGone());
        }
        ServerDown();
    });
}

// A given place with the confirm-first flag: yes saves there, no opens the
// folder chooser, cancel answers 2.
TEST(SmsStoreHandlerSave, ConfirmFirst) {
    OnPhone([] {
        ServerUp();
        for (const OocWord answer : {CONFQ_QUESTION_YES, CONFQ_QUESTION_BACK, CONFQ_END_KEY}) {
            SCOPED_TRACE(answer);
            Prepare();
            SmsMessage* m = Message(10);
            static SmshndlrSaveStart start;
            start = {kTemplates, 0, 0, 1, 0, 0, 0, m};
            Start(SMSHNDLR_SAVE, &start);
            ASSERT_TRUE(SettleUntil([] { return confq_test::Showing(); }));
            EXPECT_EQ(confq_test::Seen().prompt, confq_test::Text(0x046E));
            EXPECT_TRUE(confq_test::AnswerResult(answer));
            if (answer == CONFQ_QUESTION_YES) {
                ASSERT_TRUE(Sent(SMS_MEM_STATUS_REQ));
                Reply(kMemory, Status(10, 0));
                ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ));
                EXPECT_EQ(LastOf(SMS_MEM_WRITE_REQ).bytes[3], kTemplates);
                Reply(kMemory, Written(0, 4, kTemplates));
            }
            if (answer == CONFQ_QUESTION_BACK) {
                ASSERT_NE(Chooser(), nullptr) << "no: the chooser";
                dialog_test::Key(kRightKey);
            }
            ASSERT_TRUE(Answered());
            auto* r = AnswerBlock<SmshndlrSaveAnswer>(SMSHNDLR_SAVE_ANSWER);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->outcome, answer == CONFQ_QUESTION_YES   ? SMSHNDLR_DONE
                                  : answer == CONFQ_QUESTION_BACK ? SMSHNDLR_DECLINED
                                                                  : SMSHNDLR_CANCELLED);
            InUi([&] { smshndlr_save_answer_free(r); });
            FreeMessage(m);
            EXPECT_TRUE(ChooserGone());
        }
        ServerDown();
    });
}

// ---- The memory check (memory 3) ----

// Settings 9 and 8 (in a permanent memory of the test's own) decide the
// browses of outbox folder 8 and inbox folder 2; each successful browse's
// count adds to the free places. One part needs one free place, three parts
// three: a step inside and outside each limit.
TEST(SmsStoreHandlerSave, MemoryCheckBrowsesBySettings) {
    OnPhone([] {
        InUi([] {
            pmm_test_folder_anew();
            pmm_init();
        });
        ASSERT_TRUE(pmm_started());
        struct Case {
            const char* what;
            std::uint8_t setting9, setting8;
            std::size_t chars;
            std::vector<std::uint16_t> counts;  // the browse replies' counts
            std::uint8_t browse_status;
            std::vector<std::pair<std::uint8_t, std::uint8_t>> browses;  // memory, folder
            enum { kWrite, kAsk, kNoRoom } then;
        };
        const Case cases[] = {
            {"one part, one found", 1, 1, 10, {1}, 0, {{3, 8}}, Case::kWrite},
            {"one part, none found", 1, 1, 10, {0, 0}, 0, {{3, 8}, {2, 2}}, Case::kNoRoom},
            {"one part, inbox finds one", 1, 1, 10, {0, 1}, 0, {{3, 8}, {2, 2}}, Case::kWrite},
            {"three parts, three found", 1, 0, 400, {3}, 0, {{3, 8}}, Case::kWrite},
            {"three parts, two found", 1, 0, 400, {2}, 0, {{3, 8}}, Case::kAsk},
            {"three parts, two and one", 1, 1, 400, {2, 1}, 0, {{3, 8}, {2, 2}}, Case::kWrite},
            {"failed browses count nothing", 1, 1, 10, {5, 5}, SMS_MEM_NOT_FOUND, {{3, 8}, {2, 2}}, Case::kNoRoom},
            {"setting 8 alone", 0, 1, 10, {1}, 0, {{2, 2}}, Case::kWrite},
            {"neither", 0, 0, 10, {}, 0, {}, Case::kNoRoom},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Prepare();
            InUi([&] {
                ASSERT_TRUE(msg_sett_write(MSG_SETT_OVERWRITE_9, &c.setting9, 1));
                ASSERT_TRUE(msg_sett_write(MSG_SETT_OVERWRITE_8, &c.setting8, 1));
            });
            SmsMessage* m = Message(c.chars);
            static SmshndlrSaveStart start;
            start = {kOutbox, 0, 0, 0, 0, 0, 0, m};
            Start(SMSHNDLR_SAVE, &start);
            ASSERT_TRUE(Sent(SMS_MEM_STATUS_REQ));
            Reply(kMemory, Status(10, 10));
            for (std::size_t i = 0; i < c.browses.size(); ++i) {
                ASSERT_TRUE(Sent(SMS_MEM_BROWSE_REQ, static_cast<int>(i + 1)));
                const Request b = LastOf(SMS_MEM_BROWSE_REQ);
                EXPECT_EQ(b.bytes[2], 0);
                EXPECT_EQ(b.bytes[3], c.browses[i].first);
                EXPECT_EQ(b.bytes[4], c.browses[i].second);
                const std::uint16_t n = c.counts[i];
                Reply(kMemory, {0, SMS_MEM_BROWSE_RESP, c.browse_status, 0, std::uint8_t(n), std::uint8_t(n >> 8), 0, 0});
            }
            if (c.then == Case::kWrite) {
                const int parts = c.chars > SMS_GSM7_SINGLE ? 3 : 1;
                if (parts == 3) {
                    ASSERT_TRUE(Sent(SMS_MEM_REFERENCE_REQ));
                    Reply(kMemory, {0, SMS_MEM_REFERENCE_RESP, 0, 0, 0, 9, 0, 0});
                }
                for (int i = 1; i <= parts; ++i) {
                    ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ, i));
                    Reply(kMemory, Written(0, static_cast<std::uint16_t>(i), kOutbox));
                }
            } else if (c.then == Case::kAsk) {
                ASSERT_TRUE(SettleUntil([] { return confq_test::Showing(); }));
                EXPECT_EQ(confq_test::Seen().prompt, confq_test::Text(SMSHNDLR_TXT_ROOM_PARTLY));
                EXPECT_TRUE(confq_test::AnswerResult(CONFQ_QUESTION_BACK));
            } else {
                ASSERT_TRUE(NoteIs(SMSHNDLR_TXT_NO_ROOM));
            }
            ASSERT_TRUE(Answered());
            EXPECT_EQ(CountOf(SMS_MEM_BROWSE_REQ), static_cast<int>(c.browses.size())) << "no further check";
            auto* r = AnswerBlock<SmshndlrSaveAnswer>(SMSHNDLR_SAVE_ANSWER);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->outcome, c.then == Case::kWrite  ? SMSHNDLR_DONE
                                  : c.then == Case::kAsk ? SMSHNDLR_DECLINED
                                                         : SMSHNDLR_FAILED);
            InUi([&] { smshndlr_save_answer_free(r); });
            FreeMessage(m);
        }
        // Another memory is not checked.
        Prepare();
        SmsMessage* m = Message(10);
        static SmshndlrSaveStart start;
        start = {kInbox, 0, 0, 0, 0, 0, 0, m};
        Start(SMSHNDLR_SAVE, &start);
        ASSERT_TRUE(Sent(SMS_MEM_STATUS_REQ));
        Reply(kMemory, Status(10, 10));
        ASSERT_TRUE(NoteIs(SMSHNDLR_TXT_NO_ROOM));
        ASSERT_TRUE(Answered());
        EXPECT_EQ(CountOf(SMS_MEM_BROWSE_REQ), 0);
        InUi([&] { smshndlr_save_answer_free(ooc_as<SmshndlrSaveAnswer>(OwnerAnswer().block)); });
        FreeMessage(m);
        InUi([] { pmm_stop(); });
    });
}

// ---- Saving under a name (0x8823): the name query, memory full ----

// The name asked with the query delegate (prompt 0x02B9, at most 40): an
// accepted name is written and renamed; back answers 1, leave 2, unwritten.
TEST(SmsStoreHandlerNamed, NameAsked) {
    OnPhone([] {
        for (const OocWord answer : {QUERY_ACCEPTED, QUERY_BACK, QUERY_LEFT}) {
            SCOPED_TRACE(answer);
            Prepare();
            SmsMessage* m = Message(30);
            static const ucs2_char kProposed[] = {'O', 'l', 'd', 0};
            static SmshndlrNamedSaveStart start;
            start = {kProposed, 1, 1, m};
            Start(SMSHNDLR_SAVE_NAMED, &start);
            ASSERT_TRUE(SettleUntil([] {
                bool open = false;
                InUi([&] { open = query_driver::Open() != nullptr; });
                return open;
            }));
            InUi([&] {
                const QueryParams* q = query_driver::Params();
                ASSERT_NE(q, nullptr);
                EXPECT_EQ(q->prompt, TEXT_ID(SMSHNDLR_TXT_NAME_PROMPT));
                EXPECT_EQ(q->max_length, 40);
                EXPECT_EQ(query_driver::Text(), u"Old") << "the proposed name";
                if (answer == QUERY_ACCEPTED)
                    EXPECT_TRUE(query_driver::Accept(u"Trip"));
                else
                    EXPECT_TRUE(query_driver::Cancel(answer));
            });
            if (answer == QUERY_ACCEPTED) {
                ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ));
                Reply(kMemory, Written(0, 6, kTemplates));
                ASSERT_TRUE(Sent(SMS_MEM_RENAME_REQ));
                const Request q = LastOf(SMS_MEM_RENAME_REQ);
                EXPECT_EQ((std::vector<std::uint8_t>(q.bytes.begin() + 6, q.bytes.begin() + 16)),
                          (std::vector<std::uint8_t>{0, 'T', 0, 'r', 0, 'i', 0, 'p', 0, 0}));
                std::vector<std::uint8_t> reply(SMS_MEM_RENAME_LENGTH, 0);
                reply[1] = SMS_MEM_RENAME_RESP;
                Reply(kMemory, reply);
                ASSERT_TRUE(NoteIs(SMSHNDLR_TXT_NAMED_SAVED));
            }
            ASSERT_TRUE(Answered());
            auto* r = AnswerBlock<SmshndlrNamedAnswer>(SMSHNDLR_NAMED_ANSWER);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->outcome, answer == QUERY_ACCEPTED ? SMSHNDLR_DONE
                                  : answer == QUERY_BACK   ? SMSHNDLR_DECLINED
                                                           : SMSHNDLR_CANCELLED);
            if (answer != QUERY_ACCEPTED) EXPECT_EQ(CountOf(SMS_MEM_WRITE_REQ), 0);
            InUi([&] { smshndlr_named_answer_free(r); });
            FreeMessage(m);
        }
    });
}

// The memory full (write status 3): the question 0x02BB; no answers 1,
// cancel 2; yes opens the chooser on memory 5 (kind 2), whose pick shows an
// options list titled with the message's name. Deleting (item 1, or item 0
// then reader result 1 or 5) erases it (bit 3) and writes again, with note
// 0x02AB; a failed erase answers 3; reader result 2 and back return to the
// chooser; other reader results, the clear key and other chooser actions
// end the job.
TEST(SmsStoreHandlerNamed, MemoryFullDeleteAndRetry) {
    OnPhone([] {
        ServerUp();
        std::uint16_t old = 0;
        // The user in the chooser: a line picked, the other key (nothing
        // picked) or back.
        enum : std::uint16_t { kPick = kSoftKeyA, kNone = kRightKey, kLeave = kClearKey };
        struct Case {
            const char* what;
            OocWord confirm;
            std::vector<std::uint16_t> chooser;  // per chooser shown: the key
            std::vector<int> options;            // per options list: the item, or back/clear
            std::vector<std::uint16_t> reader;   // per reader shown: the key
            bool erase;
            std::uint8_t erase_status;
            std::uint8_t outcome;
        };
        OptionsShownOnce();
        ChooserOnce();
        const Case cases[] = {
            {"no", CONFQ_QUESTION_BACK, {}, {}, {}, false, 0, SMSHNDLR_DECLINED},
            {"cancel", CONFQ_END_KEY, {}, {}, {}, false, 0, SMSHNDLR_CANCELLED},
            {"nothing picked", CONFQ_QUESTION_YES, {kNone}, {}, {}, false, 0, SMSHNDLR_DECLINED},
            {"chooser left", CONFQ_QUESTION_YES, {kLeave}, {}, {}, false, 0, SMSHNDLR_CANCELLED},
            {"delete item", CONFQ_QUESTION_YES, {kPick}, {1}, {}, true, 0, SMSHNDLR_DONE},
            {"erase fails", CONFQ_QUESTION_YES, {kPick}, {1}, {}, true, SMS_MEM_NOT_FOUND, SMSHNDLR_FAILED},
            {"viewed, label C deletes", CONFQ_QUESTION_YES, {kPick}, {0}, {kLabelCKey}, true, 0, SMSHNDLR_DONE},
            {"viewed, back to the chooser", CONFQ_QUESTION_YES, {kPick, kNone}, {0}, {kRightKey}, false, 0,
             SMSHNDLR_DECLINED},
            {"viewed, left", CONFQ_QUESTION_YES, {kPick}, {0}, {kClearKey}, false, 0, SMSHNDLR_CANCELLED},
            {"options back", CONFQ_QUESTION_YES, {kPick, kPick}, {kListBack, 1}, {}, true, 0, SMSHNDLR_DONE},
            {"options cleared", CONFQ_QUESTION_YES, {kPick}, {kListClear}, {}, false, 0, SMSHNDLR_CANCELLED},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Prepare();
            const unsigned blocks = dialog_test::LiveBlocks();
            SmsMessage* m = Message(30);
            static SmshndlrNamedSaveStart start;
            start = {nullptr, 0, 1, m};
            Start(SMSHNDLR_SAVE_NAMED, &start);
            ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ));
            Reply(kMemory, Written(SMS_MEM_FULL, 0, 0));
            ASSERT_TRUE(SettleUntil([] { return confq_test::Showing(); }));
            EXPECT_EQ(confq_test::Seen().prompt, confq_test::Text(SMSHNDLR_TXT_MEMORY_FULL));
            EXPECT_TRUE(confq_test::AnswerResult(c.confirm));
            // The way through: chooser, then options (or the chooser again
            // after back), then the reader (or the chooser after its B).
            std::size_t chooser = 0, options = 0, readers = 0;
            while (chooser < c.chooser.size()) {
                sms_fcdApplication* list = Chooser();
                ASSERT_NE(list, nullptr);
                const ChooserSeen seen = Seen(list);
                EXPECT_EQ(seen.kind, kTemplates);
                EXPECT_EQ(seen.filter, 2u);
                EXPECT_EQ(seen.key_a, ooc_ptr(TEXT_ID(0x0ACF)));
                EXPECT_EQ(seen.title, TextOf(0x02AE));
                ASSERT_GE(seen.count, 1) << "the pictures the memory comes with";
                old = seen.first;
                const std::uint16_t key = c.chooser[chooser++];
                dialog_test::Key(key);
                if (key != kPick) break;
                ASSERT_TRUE(ChooserGone());
                if (options >= c.options.size()) break;
                const opt_delegApplication* list2 = Options();
                ASSERT_NE(list2, nullptr);
                EXPECT_FALSE(U(list2->work->title).empty()) << "the message's name";
                EXPECT_EQ(list2->work->items[0], TEXT_ID(0x02B8));
                EXPECT_EQ(list2->work->items[1], TEXT_ID(0x02B6));
                const int o = c.options[options++];
                OptionsKey(o);
                if (o == kListBack) continue;
                if (o != 0) break;
                smsreadApplication* reader = Reader();
                ASSERT_NE(reader, nullptr);
                const ReaderSeen b = Seen(reader);
                EXPECT_EQ(b.location, old);
                EXPECT_EQ(b.layout, 3);
                EXPECT_EQ(b.label_a, OocWord{0});
                EXPECT_EQ(b.label_c, ooc_ptr(TEXT_ID(0x0AD5)));
                dialog_test::Key(c.reader[readers++]);
                ASSERT_TRUE(ReaderGone());
            }
            EXPECT_EQ(chooser, c.chooser.size());
            EXPECT_EQ(options, c.options.size());
            EXPECT_EQ(readers, c.reader.size());
            if (c.erase) {
                ASSERT_TRUE(Sent(SMS_MEM_CONCAT_ERASE_REQ));
                const Request e = LastOf(SMS_MEM_CONCAT_ERASE_REQ);
                EXPECT_EQ((std::vector<std::uint8_t>(e.bytes.begin() + 2, e.bytes.begin() + 7)),
                          (std::vector<std::uint8_t>{0, kTemplates, std::uint8_t(old >> 8), std::uint8_t(old), 15}));
                EXPECT_TRUE(smshndlr_flags() & SMSHNDLR_FLAG_DELETED_FIRST);
                EXPECT_EQ(CountOf(SMS_MEM_WRITE_REQ), 1) << "the write waits for the erase";
                Reply(kMemory, Erased(c.erase_status));
                if (c.erase_status == 0) {
                    ASSERT_TRUE(Sent(SMS_MEM_WRITE_REQ, 2)) << "the write tried again";
                    Reply(kMemory, Written(0, 12, kTemplates));
                    ASSERT_TRUE(NoteIs(SMSHNDLR_TXT_NAMED_SAVED_DELETED));
                }
            }
            ASSERT_TRUE(Answered());
            EXPECT_EQ(CountOf(SMS_MEM_CONCAT_ERASE_REQ), c.erase ? 1 : 0);
            auto* r = AnswerBlock<SmshndlrNamedAnswer>(SMSHNDLR_NAMED_ANSWER);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->outcome, c.outcome);
            if (c.outcome == SMSHNDLR_DONE) EXPECT_EQ(r->location, 12);
            InUi([&] { smshndlr_named_answer_free(r); });
            FreeMessage(m);
            EXPECT_TRUE(ChooserGone());
            EXPECT_TRUE(ReaderGone());
            EXPECT_TRUE(SettleUntil([&] { return dialog_test::LiveBlocks() == blocks; })) << "nothing kept";
        }
        ServerDown();
    });
}

// ---- Busy delegates ----

// The real chooser and reader exist once at a time: the test holds one of
// its own (created, not started) to make the handler's busy.
void* g_holder = nullptr;
void HoldChooser(bool busy) {
    InUi([&] {
        if (busy) {
            g_holder = sms_fcdApplication_create(0, dialog_test::Caller());
            ASSERT_NE(g_holder, nullptr);
        } else if (void* h = g_holder) {
            g_holder = nullptr;
            ooc_send0(h, SMS_FCD_END);
        }
    });
}
void HoldReader(bool busy) {
    InUi([&] {
        if (busy) {
            g_holder = smsreadApplication_create(0, dialog_test::Caller());
            ASSERT_NE(g_holder, nullptr);
        } else if (void* h = g_holder) {
            g_holder = nullptr;
            ooc_send0(h, SMSREAD_END);
        }
    });
}
// The handler's own chooser or reader (not the test's): made, in the UI
// task.
bool HandlersChooser() {
    auto* d = static_cast<GenApp*>(dialog_test::DialogOfClass(&sms_fcdApplication_Class));
    return d && d != g_holder;
}
bool HandlersReader() {
    auto* d = static_cast<GenApp*>(dialog_test::DialogOfClass(&smsreadApplication_Class));
    return d && d != g_holder;
}
// The browser exists once at a time: the test holds one of its own.
void HoldBrowser(bool busy) { sms_pb::Hold(busy); }
bool BrowserStarted() { return HandlersBrowser() != nullptr; }
bool NumbersStarted() { return !adm_standin_starts().empty(); }

// Each single-instance delegate the handler starts, refused while busy: the
// handler waits on its 4-tick retry timer; an expiry (0x1A1A with the
// timer's handle and user byte 1) tries again, another timer's or user's
// does not; once free the delegate starts once and the job answers once.
struct BusyCase {
    const char* what;
    void (*busy)(bool);
    bool (*started)();  // in the UI task
    std::uint16_t key;  // the user's way out of the real dialog
};
void BusyDelegates(const std::vector<BusyCase>& cases) {
        for (const BusyCase& c : cases) {
            SCOPED_TRACE(c.what);
            Prepare();
            const std::string what = c.what;
            static SmshndlrPickMessageStart pick;
            static SmshndlrPickTextStart text;
            if (what == "folder chooser") {
                c.busy(true);
                pick = {1, 0, {}};
                Start(SMSHNDLR_PICK_MESSAGE, &pick);
            } else if (what == "message reader") {
                pick = {1, 1, {}};
                Start(SMSHNDLR_PICK_MESSAGE, &pick);
                ASSERT_NE(Chooser(), nullptr);
                dialog_test::Key(kSoftKeyA);
                ASSERT_TRUE(Sent(SMS_MEM_CONCAT_READ_REQ));
                ASSERT_TRUE(ChooserGone());
                c.busy(true);
                Reply(kMemory, ReadReply(u"x"));
            } else if (what == "phonebook browser") {
                c.busy(true);
                Start(SMSHNDLR_PICK_TEXT, &text);
            } else {
                adm_standin_queue_number({true, u"", 0, ADM_RESULT_EXIT});
                Start(SMSHNDLR_PICK_TEXT, &text);
                PickInBrowser(u"Ann", MBR_NTF_SELECT);
                ASSERT_NE(Options(), nullptr);
                c.busy(true);
                OptionsKey(1);
            }
            // The retry timer started (a bounded wait), then its expiries
            // sent by the test.
            ASSERT_TRUE(SettleUntil([] { return smshndlr_retry_pending() == 4; }));
            InUi([&] { EXPECT_FALSE(c.started()); });
            EXPECT_EQ(OwnerAnswer().count, 0);
            InUi([&] {
                void* h = smshndlr_instance();
                const std::uint32_t timer = smshndlr_timer();
                ASSERT_NE(h, nullptr);
                ASSERT_NE(timer, 0u);
                ooc_send(h, CM_TIMER_EXPIRY, timer, 1, 0);  // still busy: refused again
                EXPECT_EQ(smshndlr_retry_pending(), 4) << "waiting again";
                EXPECT_FALSE(c.started());
            });
            c.busy(false);
            dialog_test::Settle();
            InUi([&] {
                void* h = smshndlr_instance();
                const std::uint32_t timer = smshndlr_timer();
                ASSERT_NE(h, nullptr);
                ooc_send(h, CM_TIMER_EXPIRY, timer, 2, 0);
                ooc_send(h, CM_TIMER_EXPIRY, timer + 1, 1, 0);
                EXPECT_FALSE(c.started()) << "another timer's expiry";
                EXPECT_EQ(smshndlr_retry_pending(), 4);
                ooc_send(h, CM_TIMER_EXPIRY, timer, 1, 0);
                EXPECT_EQ(smshndlr_retry_pending(), 0);
            });
            if (what == "folder chooser") {
                ASSERT_NE(Chooser(), nullptr);
                dialog_test::Key(c.key);
            } else if (what == "message reader") {
                ASSERT_NE(Reader(), nullptr);
                dialog_test::Key(c.key);
            } else if (what == "phonebook browser") {
                InUi([&] { EXPECT_TRUE(c.started()); });
                ExpectBrowserStart(false);
                PickInBrowser(u"Ann", MBR_NTF_CLEAR);
            } else {
                InUi([&] { EXPECT_TRUE(c.started()); });
            }
            ASSERT_TRUE(Answered());
            EXPECT_EQ(OwnerAnswer().count, 1);
            const Answer a = OwnerAnswer();
            InUi([&] {
                if (a.event == SMSHNDLR_TEXT_ANSWER) smshndlr_text_answer_free(ooc_as<SmshndlrTextAnswer>(a.block));
                if (a.event == SMSHNDLR_MESSAGE_ANSWER)
                    smshndlr_message_answer_free(ooc_as<SmshndlrMessageAnswer>(a.block));
            });
            // The timer's later expiries find the handler gone.
            for (int i = 0; i < 6; ++i) dialog_test::Tick();
            dialog_test::Settle();
            EXPECT_EQ(OwnerAnswer().count, 1);
            EXPECT_TRUE(ChooserGone());
            EXPECT_TRUE(ReaderGone());
            EXPECT_FALSE(BrowserThere());
        }
}
TEST(SmsStoreHandlerDelegates, BusyDelegatesRetriedOnTheTimer) {
    OnPhone([] {
        ServerUp();
        BusyDelegates({{"folder chooser", HoldChooser, HandlersChooser, kRightKey},
                       {"message reader", HoldReader, HandlersReader, kClearKey}});
        ServerDown();
    });
}
TEST(SmsStoreHandlerDelegates, BusyPhonebookDelegatesRetriedOnTheTimer) {
    OnContactsPhone(kContacts, [] {
        BusyDelegates({{"phonebook browser", HoldBrowser, BrowserStarted, 0},
                       {"number chooser", adm_standin_busy, NumbersStarted, 0}});
    });
}

// The owner ending the handler (0x8460) while a delegate runs: the
// delegate is ended too, nothing is answered, nothing kept; the browser's
// result to its cancel is freed, and when the browser still waits for the
// phonebook's reply (a chosen entry being read) the handler stays until
// that result. The handler stays until the chooser has reported its close.
struct OwnerEndsCase {
    const char* what;
    bool (*running)();
};
void OwnerEnds(const std::vector<OwnerEndsCase>& cases) {
    for (const OwnerEndsCase& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare();
        const unsigned blocks = dialog_test::LiveBlocks();
        const std::string what = c.what;
        static SmshndlrPickMessageStart pick;
        static SmshndlrPickTextStart text;
        bool reading = false;
        if (what == "folder chooser") {
            pick = {1, 0, {}};
            Start(SMSHNDLR_PICK_MESSAGE, &pick);
            ASSERT_NE(Chooser(), nullptr);
        } else if (what == "message reader") {
            pick = {1, 1, {}};
            Start(SMSHNDLR_PICK_MESSAGE, &pick);
            ASSERT_NE(Chooser(), nullptr);
            dialog_test::Key(kSoftKeyA);
            ASSERT_TRUE(Sent(SMS_MEM_CONCAT_READ_REQ));
            Reply(kMemory, ReadReply(u"x"));
            ASSERT_NE(Reader(), nullptr);
        } else if (what == "phonebook browser" || what == "phonebook browser reading") {
            Start(SMSHNDLR_PICK_TEXT, &text);
            ASSERT_TRUE(SettleUntil(BrowserIdle, 40));
            reading = what == "phonebook browser reading";
        } else {
            Start(SMSHNDLR_PICK_TEXT, &text);
            PickInBrowser(u"Ann", MBR_NTF_SELECT);
            ASSERT_NE(Options(), nullptr);
            if (what == "number chooser") OptionsKey(1);
        }
        ASSERT_TRUE(SettleUntil(c.running));
        InUi([&] {
            if (reading) {
                // The entry chosen: the browser reads it from the phonebook,
                // whose reply comes after the handler's end.
                ooc_send(HandlersBrowser(), PANELAPP_NOTIFIED, MBR_NTF_SELECT, 0, 0);
                ASSERT_NE(HandlersBrowser(), nullptr);
            }
            ooc_send0(smshndlr_instance(), SMSHNDLR_DELETE);
            if (reading) EXPECT_NE(smshndlr_instance(), nullptr) << "the handler waits for the browser's result";
        });
        EXPECT_TRUE(SettleUntil([&] { return !c.running(); }));
        EXPECT_TRUE(SettleUntil([] {
            void* h = nullptr;
            InUi([&] { h = smshndlr_instance(); });
            return h == nullptr;
        }));
        dialog_test::Settle();
        EXPECT_EQ(OwnerAnswer().count, 0) << "the owner ended it";
        EXPECT_TRUE(SettleUntil([&] { return dialog_test::LiveBlocks() == blocks; })) << "nothing kept";
    }
}
TEST(SmsStoreHandlerDelegates, OwnerEndsTheHandlerWithItsDelegate) {
    OnPhone([] {
        ServerUp();
        ChooserOnce();
        OwnerEnds({{"folder chooser",
                    [] {
                        bool there = false;
                        InUi([&] { there = dialog_test::DialogOfClass(&sms_fcdApplication_Class) != nullptr; });
                        return there;
                    }},
                   {"message reader", [] {
                        bool there = false;
                        InUi([&] { there = smsread_live() != 0; });
                        return there;
                    }}});
        ServerDown();
    });
}
TEST(SmsStoreHandlerDelegates, OwnerEndsTheHandlerWithItsPhonebookDelegate) {
    OnContactsPhone(kContacts, [] {
        OptionsListOnce();
        OwnerEnds({{"phonebook browser", BrowserThere},
                   {"phonebook browser reading", BrowserThere},
                   {"number chooser", adm_standin_running},
                   {"options list", [] {
                        bool open = false;
                        InUi([&] { open = dialog_test::DialogOfClass(&opt_delegApplication_Class) != nullptr; });
                        return open;
                    }}});
    });
}

}  // namespace
}  // namespace sms_store_handler_test
