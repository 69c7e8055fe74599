// The SMS store handler on a running UI task (the common dialogs' harness
// with the note service): a recording peer in the places of the SMS memory
// server (resource 0x14) and the time server (0x19) keeps every request the
// handler sends, and the test gives each reply as the memory server words
// it; the confirmation query stand-in and the text query answer for the user. Notes
// show on the note service and end by their time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ConfirmationQuery.h"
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

namespace sms_store_handler_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;

// ---- The recording peer ----

constexpr std::uint16_t kMemoryObject = 0x4C;
constexpr std::uint8_t kMemory = 0x14, kTime = 0x19;
// The time server's number, which the harness leaves to a test's server.
constexpr std::uint16_t kTimeObject = 0x1D;
constexpr std::uint8_t kInbox = 2, kTemplates = 5;

struct Request {
    std::uint16_t key;
    std::vector<std::uint8_t> bytes;
};

std::mutex g_lock;
std::vector<Request> g_requests;
ConnLayer g_memory_peer, g_time_peer;

// The time server's answer: valid, the clock set, 2026-12-31 17:45:30.
const std::uint8_t kClock[] = {0, 0x0B, 1, 2, 1, 12, 0, 0, 0x07, 0xEA, 12, 31, 17, 45, 30, 0, 4, 4, 1, 0};

OocWord PeerIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(p);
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
    dialog_test::ClearResults();
    // The peers, once per phone.
    InUi([] {
        if (g_memory_peer.cls) return;
        g_memory_peer.app_index = COMMMGR_NOT_REGISTERED_INDEX;
        ooc_new(&kPeerClass, &g_memory_peer, kMemoryObject, kMemory);
        g_time_peer.app_index = COMMMGR_NOT_REGISTERED_INDEX;
        ooc_new(&kPeerClass, &g_time_peer, kTimeObject, kTime);
    });
    confq_deleg_script(true);
}

void OnPhone(void (*scenario)()) {
    dialog_test::PhoneExtras extras;
    extras.ui_start = {{UI_SERVICE_NOTES, 0, NoteApp_create}};
    extras.routes = {{kMemoryObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(extras);
    g_memory_peer = ConnLayer{};
    g_time_peer = ConnLayer{};
    dialog_test::Run(scenario);
}

void FreeMessage(SmsMessage* m) {
    InUi([&] { sms_msg_free(m); });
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
            ASSERT_TRUE(SettleUntil([] { return confq_deleg_open(); }));
            InUi([&] { confq_deleg_answer(c.answer); });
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
        Reply(kMemory, Status(10, 2));
        ASSERT_TRUE(Sent(SMS_MEM_CONCAT_ERASE_REQ));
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
        ASSERT_TRUE(Answered());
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
        EXPECT_EQ(NoteString(), u"Outbox saved");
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
            ASSERT_TRUE(Answered());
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

}  // namespace
}  // namespace sms_store_handler_test
