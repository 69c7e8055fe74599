// The calendar server on the running UI task, created with
// CalendarServer_create, against the fake time server and the client of
// the harness.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "SettingsItems.h"
#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_server_harness.h"
#include "cldr_server_object.h"
#include "cldr_store_test_support.h"
#include "kmf_msg.h"
#include "time_msg.h"
#include "time_text.h"

namespace cldr_phone_test {

using cldr_harness::Bytes;
namespace h = cldr_harness;

// Guards g_handled: Answer appends in the UI task while the test body reads in the driving task.
std::mutex g_lock;
std::vector<Bytes> g_handled;

// Returns a copy made under the lock, so the caller can index it while further requests are being
// recorded.
std::vector<Bytes> Handled() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_handled;
}

// Records the request and answers {transaction, id + 1, 0, 0}.
void Answer(CalendarServer* s, CldrRequestEntry* e) {
    {
        // The inner block releases the lock before the reply is built and sent. The bytes are
        // copied because the record outlives the handler call.
        std::lock_guard<std::mutex> lock(g_lock);
        g_handled.emplace_back(e->request, e->request + CM_KMFMes_GetLength(e->request));
    }
    std::uint8_t* r = CM_KMFMes_Alloc(4);
    std::memset(r, 0, 4);
    srvcldr_reply_hdr_copy(e->request, r);
    srvcldr_reply_send(s, e, r);
}
// The pair {0, nullptr} ends the table. The note write and the alarm hold are not listed, so tests
// that send those exercise the server's own handling of them.
const CldrRequestHandlerEntry kHandlers[] = {
    {CLDR_NOTE_ID_REQ, Answer},        {CLDR_NOTE_CHECK_REQ, Answer},       {CLDR_AUTO_DELETE_SET_REQ, Answer},
    {CLDR_WEEK_START_SET_REQ, Answer}, {CLDR_NOTES_DELETE_ALL_REQ, Answer}, {0, nullptr}};

// Packs a note of type 8 on 2003-06-01 with id 0. The transaction comes back as the first byte of
// the reply, which is how tests match the two. The packed message is copied into the vector and
// freed here, so the caller has nothing to release.
Bytes WriteRequest(std::uint8_t tid) {
    cst::Request r(0, 8, cst::D(2003, 6, 1));
    r.note.transaction = tid;
    std::uint8_t* m = cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &r.note);
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

// The server started with the recording handlers, its first time change
// run to its end.
void Start() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_handled.clear();
    }
    // Passed as `before`, so the recording handlers are in place when the server is created.
    h::StartServer([] { srvcldr_request_handlers_set(kHandlers); });
    // The first time change: its read, the due check's and the reschedule's.
    ASSERT_TRUE(h::WaitFor([] { return h::TimeReads() >= 3; })) << h::TimeReads();
    std::uint32_t code = 99;
    // Read in the UI task, where the server runs. With no time request pending, later reads belong
    // to what the test itself sends.
    h::InUi([&] { code = srvcldr_server()->pending_time_request; });
    ASSERT_EQ(code, CLDR_TREQ_NONE);
}

// Byte 1 of a message is its id. The order of arrival is kept, and indications would be listed as
// well as replies.
std::vector<std::uint8_t> ReplyIds() {
    std::vector<std::uint8_t> v;
    for (const h::Received& r : h::ReceivedAll()) v.push_back(r.bytes[1]);
    return v;
}

// A null head means that no request is waiting or in progress. The pointer is read in the UI task,
// which works on the queue.
bool QueueEmpty() {
    bool empty = false;
    h::InUi([&] { empty = srvcldr_server()->queue == nullptr; });
    return empty;
}

// The handler table is set apart from any one server and outlasts a Run. The tests reset it as
// their last step, but a failed ASSERT skips that step, so TearDown resets it again; otherwise a
// later test meant for the server's own handlers could meet kHandlers.
class CalendarServerPhone : public ::testing::Test {
protected:
    void TearDown() override {
        h::InUi([] {});
        srvcldr_request_handlers_set(nullptr);
    }
};

TEST(CalendarServerPhone, RequestsBehindAWaitingWriteAreAnsweredAfterItInOrder) {
    h::Run([] {
        Start();
        // Held only after Start, whose own time change needs its reads answered before it can end.
        h::TimeHold(true);
        h::Send(WriteRequest(3));
        ASSERT_TRUE(h::WaitFor([] { return h::TimeHeld() == 1; }));
        h::Send({4, CLDR_NOTE_ID_REQ, 0, 0});
        h::Send({5, CLDR_NOTE_CHECK_REQ, 0, 0, 0, 0, 0, 1});
        // There is no message to wait for when checking that nothing arrived, so an empty action
        // gives the UI task a turn first.
        h::InUi([] {});
        EXPECT_TRUE(h::ReceivedAll().empty());
        EXPECT_EQ(h::TimeAnswerHeld(), 1u);
        ASSERT_TRUE(h::WaitFor([] { return h::ReceivedAll().size() >= 3; }));
        EXPECT_EQ(ReplyIds(), (std::vector<std::uint8_t>{CLDR_NOTE_WRITE_RESP, CLDR_NOTE_ID_RESP, CLDR_NOTE_CHECK_RESP}));
        // Transactions 3 and 5 tie the first and last replies to the write and the check request.
        EXPECT_EQ(h::ReceivedAll()[0].bytes[0], 3);
        EXPECT_EQ(h::ReceivedAll()[2].bytes[0], 5);
        srvcldr_request_handlers_set(nullptr);
    });
}

TEST(CalendarServerPhone, TimeChangedWhileAWriteWaitsRunsThePurgeFirst) {
    h::Run([] {
        Start();
        h::TimeHold(true);
        h::Send(WriteRequest(3));
        ASSERT_TRUE(h::WaitFor([] { return h::TimeHeld() == 1; }));
        // The write already holds one read; the time change adds its own, which makes two.
        h::TimeIndicate(TIME_CHANGED_IND);
        ASSERT_TRUE(h::WaitFor([] { return h::TimeHeld() == 2; }));
        // Answer the reads one round at a time until the write is answered.
        unsigned answered = 0;
        // Ten rounds bound the loop, so a server that kept asking for the time would fail the test
        // rather than hang it.
        for (int round = 0; round < 10 && h::ReceivedId(CLDR_NOTE_WRITE_RESP).empty(); ++round) {
            // Either event ends the wait: another held read to answer, or the write's reply, which
            // the next line tells apart.
            ASSERT_TRUE(h::WaitFor([] { return h::TimeHeld() > 0 || !h::ReceivedId(CLDR_NOTE_WRITE_RESP).empty(); }));
            if (!h::ReceivedId(CLDR_NOTE_WRITE_RESP).empty()) break;
            // The first round answers the two reads waited for above, so reaching the total of 3
            // checked below takes at least one more round.
            answered += h::TimeAnswerHeld();
            h::InUi([] {});
        }
        ASSERT_EQ(h::ReceivedId(CLDR_NOTE_WRITE_RESP).size(), 1u);
        // The time change (purge, references) and the due check took the
        // first replies; the write the one that found nothing pending.
        EXPECT_GE(answered, 3u);
        srvcldr_request_handlers_set(nullptr);
    });
}

TEST(CalendarServerPhone, NoDateAndTimeAnswersTheWriteWith11AndId0) {
    h::Run([] {
        Start();
        // Switched to failure after Start, so the server's first time change still gets a valid
        // date and time.
        h::TimeSet(cst::kNow, false);
        h::Send(WriteRequest(6));
        ASSERT_TRUE(h::WaitFor([] { return !h::ReceivedId(CLDR_NOTE_WRITE_RESP).empty(); }));
        const Bytes r = h::ReceivedId(CLDR_NOTE_WRITE_RESP)[0];
        ASSERT_GE(r.size(), 8u);
        EXPECT_EQ(r[0], 6);
        EXPECT_EQ(r[2], CLDR_STATUS_NO_TIME);
        // Bytes 4 to 7 carry the note id, here 0 because nothing was stored.
        EXPECT_EQ(Bytes(r.begin() + 4, r.begin() + 8), (Bytes{0, 0, 0, 0}));
        // The failed write must leave the queue too, or later requests would wait behind it.
        EXPECT_TRUE(QueueEmpty());
        srvcldr_request_handlers_set(nullptr);
    });
}

TEST(CalendarServerPhone, FactoryResetRunsItsOwnRequestsAndTheExchangeEnds) {
    h::Run([] {
        Start();
        h::Indicate(0x30, {0, 0x01, 7, 0});
        // Both conditions are needed: the queue is also empty before the indication has been taken
        // up.
        ASSERT_TRUE(h::WaitFor([] { return Handled().size() >= 2 && QueueEmpty(); }));
        auto handled = Handled();
        ASSERT_EQ(handled.size(), 2u);
        EXPECT_EQ(handled[0], (Bytes{0, CLDR_AUTO_DELETE_SET_REQ, 255}));
        EXPECT_EQ(handled[1], (Bytes{0, CLDR_WEEK_START_SET_REQ, 255}));

        h::Indicate(0x30, {0, 0x01, 255, 0});
        // The record is not cleared between the two indications: 2 requests from the first and 5
        // from the second make 7.
        ASSERT_TRUE(h::WaitFor([] { return Handled().size() >= 7 && QueueEmpty(); }));
        handled = Handled();
        ASSERT_EQ(handled.size(), 7u);
        for (int c = 0; c < 3; ++c) {
            // Indexes 0 and 1 belong to the first indication, and 2 and 3 are left unchecked. The
            // three deletions follow at 4, 5 and 6, with byte 8 running 0, 1, 2.
            EXPECT_EQ(handled[4 + c][1], CLDR_NOTES_DELETE_ALL_REQ);
            EXPECT_EQ(handled[4 + c][8], c);
        }
        // The replies came back to the server and ended with the dropped
        // common reply: nothing is left, nothing reached the client.
        h::InUi([] {});
        EXPECT_TRUE(QueueEmpty());
        EXPECT_TRUE(h::ReceivedAll().empty());
        srvcldr_request_handlers_set(nullptr);
    });
}

// Takes the count from the server's store in the UI task, so it needs a started server.
std::uint16_t NoteCount() {
    std::uint16_t n = 0;
    h::InUi([&] { n = srvcldr_server()->store.count; });
    return n;
}

TEST(CalendarServerPhone, FactoryResetWithTheServersHandlersKeepsOrDeletesTheNotes) {
    h::Run([] {
        // Start is not used here because it would install kHandlers, which only record; the notes
        // must really be stored and deleted.
        h::StartServer();
        ASSERT_TRUE(h::WaitFor([] { return h::TimeReads() >= 3; }));
        for (std::uint8_t category : {0, 1}) {
            // A new note's id first (0x95), then its write.
            h::ClearReceived();
            // The category serves as the transaction number as well.
            h::Send({category, CLDR_NOTE_ID_REQ, category, 0});
            ASSERT_TRUE(h::WaitFor([] { return !h::ReceivedId(CLDR_NOTE_ID_RESP).empty(); }));
            const Bytes idr = h::ReceivedId(CLDR_NOTE_ID_RESP)[0];
            ASSERT_EQ(idr[2], CLDR_STATUS_DONE);
            // The id is sent highest byte first: bytes 0, 0, 1, 2 would give 1 * 256 + 2 = 258.
            const std::uint32_t id = static_cast<std::uint32_t>(idr[4]) << 24 | idr[5] << 16 | idr[6] << 8 | idr[7];
            h::ClearReceived();
            // The note type goes with the category: 8 for category 0 and 0x40 for category 1.
            cst::Request r(id, category ? 0x40 : 8, cst::D(2003, 6, 1), category);
            r.note.transaction = category;
            std::uint8_t* m = cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &r.note);
            h::Send(Bytes(m, m + CM_KMFMes_GetLength(m)));
            CM_KMFMes_Free(m);
            ASSERT_TRUE(h::WaitFor([] { return h::ReceivedId(CLDR_NOTE_WRITE_RESP).size() == 1; }));
            EXPECT_EQ(h::ReceivedId(CLDR_NOTE_WRITE_RESP)[0][2], CLDR_STATUS_DONE);
        }
        h::ClearReceived();
        ASSERT_EQ(NoteCount(), 2u);

        h::Indicate(0x30, {0, 0x01, 7, 0});
        ASSERT_TRUE(h::WaitFor(QueueEmpty));
        h::InUi([] {});
        EXPECT_EQ(NoteCount(), 2u);

        // Byte 2 is what differs from the indication above: 7 left both notes in place, 255
        // removes them.
        h::Indicate(0x30, {0, 0x01, 255, 0});
        ASSERT_TRUE(h::WaitFor([] { return NoteCount() == 0 && QueueEmpty(); }));
        EXPECT_TRUE(h::ReceivedAll().empty());  // nothing reached the client
    });
}

TEST(CalendarServerPhone, AnUnreadableRequestIsAnsweredFourWithoutWaitingForTheTime) {
    h::Run([] {
        Start();
        // Taken after Start, so any later rise would come from the requests below.
        const unsigned reads = h::TimeReads();
        Bytes cut = WriteRequest(6);
        cut.pop_back();  // its lengths claim one byte more than it holds
        h::Send(cut);
        h::Send({7, CLDR_NOTE_ID_REQ});  // shorter than its three bytes
        h::Send({8, CLDR_NOTE_ID_REQ, 0});
        ASSERT_TRUE(h::WaitFor([] { return h::ReceivedAll().size() >= 3; }));
        const auto r = h::ReceivedAll();
        // Both refusals have the same 12 bytes: transaction, reply id, status 4, then zeros.
        EXPECT_EQ(r[0].bytes, (Bytes{6, CLDR_NOTE_WRITE_RESP, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(r[1].bytes, (Bytes{7, CLDR_NOTE_ID_RESP, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        // Three bytes are enough for this request, so it goes on to the recording handler instead
        // of being refused with status 4.
        EXPECT_EQ(r[2].bytes[0], 8);
        EXPECT_EQ(r[2].bytes[1], CLDR_NOTE_ID_RESP);
        EXPECT_EQ(h::TimeReads(), reads) << "the unreadable write waits for no time";
        srvcldr_request_handlers_set(nullptr);
    });
}

TEST(CalendarServerPhone, CommonRepliesReachTheClient) {
    h::Run([] {
        Start();
        h::Send({1, 0x20, 0, 0});
        h::Send({2, 0xF0, 1, 0});
        h::Send({3, 0xF0, 2, 0});
        h::Send({4, 0xF2, 0xF2, 9});
        // Four requests give three replies: transaction 2, itself a common reply (0xF0) with 1 in
        // byte 2, gets none. The empty action afterwards gives a stray fourth a chance to arrive
        // before the exact count is checked.
        ASSERT_TRUE(h::WaitFor([] { return h::ReceivedAll().size() >= 3; }));
        h::InUi([] {});
        const auto r = h::ReceivedAll();
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].bytes, (Bytes{1, 0xF0, 1, 0x20, 0, 0, 0, 0}));
        // Only the length and the first nine of the 137 bytes are compared.
        EXPECT_EQ(r[1].bytes.size(), 137u);
        EXPECT_EQ(Bytes(r[1].bytes.begin(), r[1].bytes.begin() + 9), (Bytes{3, 0xF0, 3, 1, 6, 3, 3, 1, 21}));
        EXPECT_EQ(r[2].bytes, (Bytes{4, 0xF0, 1, 0xF2, 2, 9, 0, 0}));
        srvcldr_request_handlers_set(nullptr);
    });
}

TEST(CalendarServerPhone, TheMtcPairArmsOnceAndARepeatDisarms) {
    h::Run([] {
        Start();
        h::Indicate(0x15, {0, 0xC0, 1, 4});
        ASSERT_TRUE(h::WaitFor([] { return h::TimeRequests(TIME_TICK_SUBSCRIBE_REQ).size() == 1; }));
        const Bytes reg = h::TimeRequests(TIME_TICK_SUBSCRIBE_REQ)[0];
        ASSERT_GE(reg.size(), 4u);
        EXPECT_EQ(Bytes(reg.begin(), reg.begin() + 4), (Bytes{1, TIME_TICK_SUBSCRIBE_REQ, 4, 1}));
        std::uint8_t armed = 0;
        h::InUi([&] { armed = srvcldr_server()->alarms_armed; });
        EXPECT_EQ(armed, 1);
        // The same indication again turns alarms_armed from 1 back to 0.
        h::Indicate(0x15, {0, 0xC0, 1, 4});
        h::InUi([&] { armed = srvcldr_server()->alarms_armed; });
        EXPECT_EQ(armed, 0);
        // The count is still 1, so disarming sent no further registration.
        EXPECT_EQ(h::TimeRequests(TIME_TICK_SUBSCRIBE_REQ).size(), 1u);
        srvcldr_request_handlers_set(nullptr);
    });
}

TEST(CalendarServerPhone, ASecondHoldWhoseClearIsRefusedStillStartsItsHoldAlarm) {
    h::Run([] {
        Start();
        // Alarm sets are accepted while clears are answered with TIME_NOT_FOUND.
        h::TimeAlarmStatus(TIME_OK, TIME_NOT_FOUND);
        h::Send({1, CLDR_ALARM_HOLD_REQ, 0, 0});
        // The first hold alarm must be set before the second hold is sent, so that the second has
        // an alarm to clear.
        ASSERT_TRUE(h::WaitFor([] { return h::TimeRequests(TIME_ALARM_SET_REQ).size() == 1; }));
        h::Send({2, CLDR_ALARM_HOLD_REQ, 0, 0});
        ASSERT_TRUE(h::WaitFor([] { return h::TimeRequests(TIME_ALARM_DELETE_REQ).size() == 1; }));
        // The time server answers the clear with 9: the new hold alarm is set
        // all the same, and the server takes requests again.
        ASSERT_TRUE(h::WaitFor([] { return h::TimeRequests(TIME_ALARM_SET_REQ).size() == 2; }));
        // The 0xF0 reply to this plain request shows that the queue moves on after the refused
        // clear.
        h::Send({3, 0x20, 0, 0});
        ASSERT_TRUE(h::WaitFor([] { return !h::ReceivedId(0xF0).empty(); }));
        EXPECT_EQ(h::ReceivedId(CLDR_ALARM_HOLD_RESP).size(), 2u);
        srvcldr_request_handlers_set(nullptr);
    });
}

TEST(CalendarServerPhone, TheDateAndTimeSettingsChangeRaisesTheDateFormatIndication) {
    h::Run([] {
        Start();
        // Cleared here and again at the end, so neither an earlier setting reaches this test nor
        // this one a later test.
        settings_items_clear_for_test();
        const std::uint8_t setting[3] = {2, 2, 32};  // year-month-day with ' '
        ASSERT_EQ(time_format_setting_write(setting), 0);
        h::Indicate(0x43, {0, 0x0A, 0x37, 0, 0x00, 0x37, 0x00, 0x00});
        ASSERT_TRUE(h::WaitFor([] { return !h::ReceivedId(CLDR_DATE_FORMAT_IND).empty(); }));
        // One byte carries both the date order and the separator: 2 | 32 = 34, where 32 is the
        // space character.
        EXPECT_EQ(h::ReceivedId(CLDR_DATE_FORMAT_IND)[0], (Bytes{0, CLDR_DATE_FORMAT_IND, 2 | 32}));
        settings_items_clear_for_test();
        srvcldr_request_handlers_set(nullptr);
    });
}

}  // namespace cldr_phone_test
