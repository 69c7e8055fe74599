// The versit server's stand-in as the calendar's note sending meets it, on
// a running UI task (the common dialogs' harness): a client of the UI task
// sends notes (0x20) packed by the vCalendar messages' codec and a cancel
// (0x2F), and records the answers 0x29 and 0x30 and the indication 0x2A it
// subscribes to. The stand-in records each note as it unpacked it.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "VersitServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_mem.h"
#include "ui_scenario.h"
#include "vcs_cal_msg.h"

namespace vcs_standin_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using dialog_test::InUi;
using dialog_test::SettleUntil;

// The client's object number. OnPhone routes it to the UI task and registers the client under it.
constexpr std::uint16_t kClientObject = 0x7D;

// One message as the client got it: the key it arrived under and a copy of its bytes.
struct Received {
    std::uint16_t key;
    Bytes bytes;
};

// Guards g_received, which the client's handler fills while the test body reads it through All.
std::mutex g_lock;
ConnLayer g_client{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
std::vector<Received> g_received;

// The client's handler for incoming messages: a2 is the message and a3 its key. The bytes are
// copied over the message's own length, so a test sees exactly what was sent. A null message is
// recorded with no bytes.
OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_received.push_back({static_cast<std::uint16_t>(a3), m ? Bytes(m, m + CM_KMFMes_GetLength(m)) : Bytes{}});
    }
    // The client frees what it receives, and can do so here because the record above holds a copy.
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
// Derived from the connection layer class, with one event of its own.
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer), "NoteSender"};
// Of the messages expected here, just the result 0x2A is listed. The answers 0x29 and 0x30 reach
// the client as the sender of the request, without a subscription.
const std::uint16_t kClientKeys[] = {0xFFFF, SRVVCS_KEY_NOTE_SEND_RESULT, 0};
const std::uint16_t* const kClientSubscriptions[] = {kClientKeys, nullptr};

// Returns a copy made under the lock, so a caller can go through it while further messages arrive.
std::vector<Received> All() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_received;
}

// Sends from the UI task with the client as the sender, which is where the answers go. The message
// is handed over: callers do not free it.
void Send(std::uint8_t* message) {
    InUi([message] { CM_ComMgr_SendToResource(SRVVCS_RESOURCE, &g_client, message); });
}

// Carries the test body into the lambda given to Run, which captures nothing. For the same reason
// g_case below carries the case.
void (*g_body)() = nullptr;

void OnPhone(void (*body)()) {
    g_body = body;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_received.clear();
    }
    // Drops the answers set and the notes recorded by an earlier run; the tests count on the
    // defaults and on finding their own notes alone.
    versit_server_standin_reset();
    dialog_test::PhoneExtras extras;
    extras.routes = {{VERSIT_SERVER_OBJECT, ui_scenario::kUi}, {kClientObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run([] {
        InUi([] {
            ASSERT_NE(versit_server_standin_create(VERSIT_SERVER_OBJECT), nullptr);
            std::memset(static_cast<void*>(&g_client), 0, sizeof g_client);
            g_client.cls = &kClientClass;
            // Has to follow the memset, which would otherwise leave index 0 in place of the
            // unregistered mark.
            g_client.app_index = COMMMGR_NOT_REGISTERED_INDEX;
            CM_ComMgr_Register(&g_client, kClientObject, 0);
            CM_ComMgr_SetSubscriptions(&g_client, kClientSubscriptions);
            CM_ComMgr_SetReady(&g_client);
        });
        if (!::testing::Test::HasFatalFailure()) g_body();
        InUi([] {
            CM_ComMgr_Unregister(&g_client);
            versit_server_standin_delete();
        });
    });
}

// Copies the terminator as well, as 2 x (size + 1) bytes. The block is hung on a note and released
// with it.
ucs2_char* Text(const std::u16string& s) {
    auto* t = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>(2 * (s.size() + 1))));
    std::memcpy(t, s.c_str(), 2 * (s.size() + 1));
    return t;
}

// A meeting to send by text message (kind 1) to +441234567890 through the
// centre +447911, transaction `tid`.
std::uint8_t* SmsNote(std::uint8_t tid) {
    SrvvcsNote* n = srvvcs_note_msg_new();
    n->tid = tid;
    n->kind = SRVVCS_KIND_SMS;
    n->alarm = 15;
    n->category = 0x80000070;
    n->start_year = 2003;
    n->start_month = 5;
    n->start_day = 20;
    n->start_hour = 9;
    n->start_minute = 30;
    n->end_year = 2003;
    n->end_month = 5;
    n->end_day = 20;
    n->end_hour = 10;
    n->end_minute = 0;
    n->birth_year = SRVVCS_NO_YEAR;
    n->note_type = 1;
    // Counts the 7 units of the subject without the terminator that Text adds.
    n->length2 = 7;
    n->text2 = Text(u"Dentist");
    n->block = 1;
    n->sms = srvvcs_sms_addr_new();
    std::memcpy(n->sms->number, u"+447911", 14);
    // Counts bytes: 13 characters of 2 bytes each.
    n->sms->recipient_length = 26;
    n->sms->recipient = Text(u"+441234567890");
    std::uint8_t* m = srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, n);
    // The packed message has its own copy of everything, so the note can go at once; the message
    // passes to the caller.
    srvvcs_obj_msg_free(&n);
    return m;
}

// True also when more messages have come than asked for, so a test that needs an exact count
// settles once more and then checks the size.
bool Got(std::size_t n) { return All().size() >= n; }

// ---- Cases ----

struct AnswerCase {
    const char* name;
    std::uint8_t answer, result;
    std::vector<Received> expected;
};
const AnswerCase* g_case = nullptr;

TEST(VersitStandinNotes, A0x20IsAnsweredBy0x29AndWhenAcceptedFollowedBy0x2A) {
    const std::vector<AnswerCase> cases = {
        {"accepted and sent (the defaults)", 0, 0, {{0x5D29, {3, 0x29, 0}}, {0x5D2A, {3, 0x2A, 0}}}},
        {"accepted, failed", 0, 1, {{0x5D29, {3, 0x29, 0}}, {0x5D2A, {3, 0x2A, 1}}}},
        {"refused", 1, 0, {{0x5D29, {3, 0x29, 1}}}},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_case = &c;
        OnPhone([] {
            if (g_case->answer || g_case->result) {
                versit_server_standin_note_answer(g_case->answer);
                versit_server_standin_note_result(true, g_case->result);
            }
            Send(SmsNote(3));
            ASSERT_TRUE(SettleUntil([] { return Got(g_case->expected.size()); }));
            // Gives a surplus message time to arrive. In the refused case this is what would
            // reveal a 0x2A sent after the refusal.
            dialog_test::Settle();
            const std::vector<Received> got = All();
            ASSERT_EQ(got.size(), g_case->expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].key, g_case->expected[i].key);
                EXPECT_EQ(got[i].bytes, g_case->expected[i].bytes);
            }
            const std::vector<VersitNoteSeen> notes = versit_server_standin_notes();
            ASSERT_EQ(notes.size(), 1u);
            const VersitNoteSeen& n = notes[0];
            EXPECT_EQ(n.tid, 3);
            EXPECT_EQ(n.transport, SRVVCS_KIND_SMS);
            EXPECT_EQ(n.noteClass, 0);
            EXPECT_EQ(n.alarm, 15);
            EXPECT_EQ(n.category, 0x80000070u);
            EXPECT_EQ(n.startYear, 2003);
            EXPECT_EQ(n.startDay, 20);
            EXPECT_EQ(n.startHour, 9);
            EXPECT_EQ(n.startMinute, 30);
            EXPECT_EQ(n.endHour, 10);
            EXPECT_EQ(n.birthYear, 0xFFFF);
            EXPECT_EQ(n.noteType, 1);
            EXPECT_EQ(n.blockFlag, 1);
            EXPECT_EQ(n.text1, u"");
            EXPECT_EQ(n.subject, u"Dentist");
            EXPECT_EQ(n.number, u"");
            EXPECT_TRUE(n.sms);
            EXPECT_FALSE(n.link);
            EXPECT_EQ(n.centre, u"+447911");
            EXPECT_EQ(n.recipientLength, 26);
            EXPECT_EQ(n.recipient, u"+441234567890");
            // The fixed part, 7 units of subject, the short-message block and the recipient: 128
            // bytes.
            EXPECT_EQ(n.payload.size(), 44u + 14 + 44 + 26);
        });
    }
}

TEST(VersitStandinNotes, AHeldBackResultComesWhenTheTestSendsItAndACancelIsAnswered) {
    OnPhone([] {
        versit_server_standin_note_result(false, 0);
        SrvvcsNote* n = srvvcs_note_msg_new();
        n->tid = 9;
        n->kind = SRVVCS_KIND_INFRARED;
        n->length3 = 3;
        n->text3 = Text(u"123");
        Send(srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, n));
        srvvcs_obj_msg_free(&n);
        ASSERT_TRUE(SettleUntil([] { return Got(1); }));
        dialog_test::Settle();
        ASSERT_EQ(All().size(), 1u);
        EXPECT_EQ(All()[0].bytes, (Bytes{9, 0x29, 0}));
        // The cancel: 0x30 with the cancel's transaction.
        SrvvcsStatus cancel{4, 0, 0};
        std::uint8_t* m = srvvcs_status_msg_pack(SRVVCS_NOTE_CANCEL, &cancel);
        CM_KMFMes_SetLength(m, 2);  // the two bytes the applications send
        Send(m);
        ASSERT_TRUE(SettleUntil([] { return Got(2); }));
        EXPECT_EQ(All()[1].key, SRVVCS_KEY_NOTE_CANCELLED);
        EXPECT_EQ(All()[1].bytes, (Bytes{4, 0x30, 0}));
        // The result the test holds back, then sends.
        InUi([] { EXPECT_TRUE(versit_server_standin_note_result_now(1)); });
        ASSERT_TRUE(SettleUntil([] { return Got(3); }));
        EXPECT_EQ(All()[2].key, SRVVCS_KEY_NOTE_SEND_RESULT);
        EXPECT_EQ(All()[2].bytes, (Bytes{9, 0x2A, 1}));
        const std::vector<VersitNoteSeen> notes = versit_server_standin_notes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].transport, SRVVCS_KIND_INFRARED);
        EXPECT_EQ(notes[0].number, u"123");
        EXPECT_FALSE(notes[0].sms);
        EXPECT_EQ(notes[0].payload.size(), 44u + 6);
        std::vector<std::uint8_t> ids;
        // The requests are listed in the order they arrived, the cancel after the note.
        for (const VersitRequestSeen& r : versit_server_standin_requests()) ids.push_back(r.id);
        EXPECT_EQ(ids, (std::vector<std::uint8_t>{SRVVCS_NOTE_SEND, SRVVCS_NOTE_CANCEL}));
    });
}

// A note whose texts run past its end is dropped: no answer, no note; the
// next one is served.
TEST(VersitStandinNotes, ANoteCutShortIsDroppedUnanswered) {
    OnPhone([] {
        std::uint8_t* cut = SmsNote(5);
        // The subject needs 14 bytes, so 13 leave it one byte short, and the block after it is
        // gone as well.
        CM_KMFMes_SetLength(cut, 44 + 13);
        Send(cut);
        Send(SmsNote(6));
        // Both awaited messages belong to the second note. Transaction 6 in each, and a count of
        // exactly two after settling, show that the cut note got no answer.
        ASSERT_TRUE(SettleUntil([] { return Got(2); }));
        dialog_test::Settle();
        const std::vector<Received> got = All();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].bytes, (Bytes{6, 0x29, 0}));
        EXPECT_EQ(got[1].bytes, (Bytes{6, 0x2A, 0}));
        const std::vector<VersitNoteSeen> notes = versit_server_standin_notes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].tid, 6);
    });
}

}  // namespace

}  // namespace vcs_standin_test
