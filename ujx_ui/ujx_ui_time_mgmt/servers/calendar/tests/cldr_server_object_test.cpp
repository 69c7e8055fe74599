// The server object's queue, dispatcher, common replies, time driver and
// indications on a server without the framework: a recording ports table
// takes every message the server sends, requesters are fake proxies that
// count their references, and the store stands on the permanent memory of
// a test folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SettingsItems.h"
#include "cldr_alarm.h"
#include "cldr_icon.h"
#include "cldr_lowrange.h"
#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_server_object.h"
#include "cldr_store_test_support.h"
#include "cldr_time_msg.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "time_msg.h"
#include "time_text.h"

namespace cldr_object_test {

using Bytes = std::vector<std::uint8_t>;

// Takes over the message: its bytes are copied into a vector and the block is freed, so a caller
// must not touch the pointer afterwards. The length comes from the message block itself, and a
// null message gives an empty vector.
Bytes Take(std::uint8_t* m) {
    if (!m) return {};
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

// The reverse of Take: builds a message block from literal bytes. The tests hand the block to the
// server and do not free it themselves.
std::uint8_t* Msg(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

// ---- Requesters: fake proxies counting their references ----

struct FakeProxy {
    const OocClass* cls;
    // Duplicates minus releases, starting at 0. A reference kept too long leaves it above 0 and
    // one released too often leaves it below, so comparing with 0 at the end of a test finds both
    // mistakes.
    int refs;
    int id;
};
// Returns the same object as its own duplicate. The requester in a queue entry is therefore still
// one of the fixture's proxies, which lets PReply cast it back and read its id.
OocWord Dup(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<FakeProxy*>(o)->refs;
    return ooc_ptr(o);
}
// Only counts. The proxies are members of the fixture, so reaching 0 must not free anything.
OocWord Rel(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    --static_cast<FakeProxy*>(o)->refs;
    return 0;
}
// The zero entry ends the table and is left out of the 2 given in the class below.
const OocEvent kProxyEvents[] = {{CL_DUPLICATE, Dup}, {CL_RELEASE, Rel}, {0, nullptr}};
const OocClass kProxyClass = {&kProxyClass, &Object_Class, kProxyEvents, 2, sizeof(FakeProxy), "FakeProxy"};

// ---- Recording ports ----

struct Sent {
    char port;  // 'r' reply, 't' time server, 'i' indication, 'o' own resource
    Bytes bytes;
    int requester;  // the reply's requester id, -1 otherwise
};
std::vector<Sent> g_sent;

// The server gives up the message here, so Take must free it. The requester's id is noted at once
// because the entry and its reference may be gone when the test looks; an entry without a
// requester is recorded as -1.
void PReply(CalendarServer*, CldrRequestEntry* e, std::uint8_t* m) {
    g_sent.push_back({'r', Take(m), e && e->requester ? static_cast<FakeProxy*>(e->requester)->id : -1});
}
void PTime(CalendarServer*, std::uint8_t* m) { g_sent.push_back({'t', Take(m), -1}); }
void PInd(CalendarServer*, std::uint8_t* m) { g_sent.push_back({'i', Take(m), -1}); }
void POwn(CalendarServer*, std::uint8_t* m) { g_sent.push_back({'o', Take(m), -1}); }
const CldrServerPorts kPorts = {PReply, PTime, PInd, POwn};

// Returns copies, in the order sent. A test can therefore clear g_sent and still use a list it
// fetched before, as the factory reset test does with its own-resource messages and replies.
std::vector<Sent> Of(char port) {
    std::vector<Sent> v;
    for (const Sent& s : g_sent)
        if (s.port == port) v.push_back(s);
    return v;
}
std::vector<std::uint8_t> ReplyIds() {
    std::vector<std::uint8_t> v;
    for (const Sent& s : Of('r')) v.push_back(s.bytes[1]);
    return v;
}
// Counts only the date-and-time reads. Tick subscriptions, alarm sets and alarm clears go through
// the same port but are left out, so a test can tell whether one more read was sent.
unsigned TimeReads() {
    unsigned n = 0;
    for (const Sent& s : Of('t')) n += s.bytes[1] == TIME_GET_REQ;
    return n;
}

// ---- Recording handlers ----

std::vector<std::uint8_t> g_handled;
// Stands for any request that is answered at once, without the time. It notes the request id, then
// sends four bytes that are zero except for what srvcldr_reply_hdr_copy puts in; the tests expect
// the request's transaction in byte 0 and the matching reply id in byte 1.
void Answer(CalendarServer* s, CldrRequestEntry* e) {
    g_handled.push_back(e->request[1]);
    std::uint8_t* r = CM_KMFMes_Alloc(4);
    std::memset(r, 0, 4);
    srvcldr_reply_hdr_copy(e->request, r);
    srvcldr_reply_send(s, e, r);
}
// The note write, the old-notes deletion, the alarm hold and the alarm acknowledgement are not
// listed although tests send them. Their replies do not come from Answer, and g_handled does not
// show them. The zero entry ends the table.
const CldrRequestHandlerEntry kHandlers[] = {
    {CLDR_NOTE_ID_REQ, Answer},        {CLDR_NOTE_CHECK_REQ, Answer},       {CLDR_AUTO_DELETE_SET_REQ, Answer},
    {CLDR_WEEK_START_SET_REQ, Answer}, {CLDR_NOTES_DELETE_ALL_REQ, Answer}, {CLDR_DATE_FORMAT_GET_REQ, Answer},
    {0, nullptr}};

// The date-and-time reply {1, 0x0B, status, 2, date-time, status sub-block}.
Bytes TimeReply(std::uint8_t status, std::uint8_t kind, CldrDateTime t = cst::kNow) {
    // Twenty bytes: a head of 4, a date-time block that starts with type 1 and its length 12, and
    // a status block that starts with type 4 and its length 4. The year goes high byte first, so
    // 2003 (0x07D3) is sent as 7, 211. Changing a block's content means changing its length byte
    // too.
    return {1, TIME_GET_RESP, status, 2, 1, 12, 1, kind, static_cast<std::uint8_t>(t.year >> 8),
            static_cast<std::uint8_t>(t.year), t.month, t.day, t.hour, t.minute, t.second, 0, 4, 4, 1, 0};
}

// The transaction is set on the note before packing, so it becomes byte 0 of the request and
// returns in byte 0 of the reply. Take frees the packed message and leaves plain bytes, which can
// be sent more than once.
Bytes WriteRequest(std::uint8_t tid, std::uint32_t id = 0) {
    cst::Request r(id, 8, cst::D(2003, 6, 1));
    r.note.transaction = tid;
    return Take(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &r.note));
}

class ServerObject : public ::testing::Test {
protected:
    // The order matters: the folder is emptied before the permanent memory starts on it, and the
    // settings are loaded last because they need both that memory and an initialised store. Ports
    // and handlers are global, so they are set anew for each test, before the server parts are
    // built.
    void SetUp() override {
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        g_sent.clear();
        g_handled.clear();
        srvcldr_ports_set(&kPorts);
        srvcldr_request_handlers_set(kHandlers);
        std::memset(static_cast<void*>(&s_), 0, sizeof s_);
        srvcldr_server_parts_init(&s_);
        srvcldr_settings_load(&s_.store);
    }
    // Entries still queued are removed first, since each holds a reference to its requester. Only
    // after that can the last loop demand a count of 0 from every proxy, even in a test that ended
    // with a request waiting.
    void TearDown() override {
        while (s_.queue) srvcldr_request_remove(&s_, s_.queue);
        srvcldr_server_parts_free(&s_);
        // Built by a write; the next test's memory start drops every block.
        srvcldr_icon_table_free();
        srvcldr_request_handlers_set(nullptr);
        srvcldr_ports_set(nullptr);
        pmm_stop();
        for (const FakeProxy& p : proxies_) EXPECT_EQ(p.refs, 0) << "requester " << p.id;
    }
    // The key holds the sending resource in its high byte and the message id in its low byte. Only
    // messages to the calendar's own resource get a requester; time-server, MTC and settings
    // messages arrive with null, as no one waits for a reply to them.
    void In(std::uint16_t key, const Bytes& b, int requester = 0) {
        srvcldr_message_handle(&s_, key >> 8 == CLDR_RESOURCE ? &proxies_[requester] : nullptr, Msg(b), key);
    }
    // Takes the id for the key from byte 1, so the message must have at least two bytes.
    void Request(const Bytes& b, int requester = 0) { In(CLDR_RESOURCE << 8 | b[1], b, requester); }
    void Time(const Bytes& b) { In(TIME_RESOURCE << 8 | b[1], b); }

    CalendarServer s_{};
    FakeProxy proxies_[3] = {{&kProxyClass, 0, 0}, {&kProxyClass, 0, 1}, {&kProxyClass, 0, 2}};
};

// ---- The queue ----

TEST_F(ServerObject, TwoRequestsBehindAWaitingWriteAreAnsweredAfterItInArrivalOrder) {
    // A write needs the current date and time, so it is not run on arrival: it stays at the head
    // of the queue, marked as waiting, and one time read goes out.
    Request(WriteRequest(5), 0);
    EXPECT_EQ(TimeReads(), 1u);
    ASSERT_NE(s_.queue, nullptr);
    EXPECT_EQ(s_.queue->waiting, 1u);
    // Both of these have handlers that answer without the time. They stay silent only because the
    // entry at the head is waiting, which is what keeps replies in arrival order.
    Request({6, CLDR_NOTE_ID_REQ, 0, 0}, 1);
    Request({7, CLDR_NOTE_CHECK_REQ, 0, 0, 0, 0, 0, 1}, 2);
    EXPECT_TRUE(Of('r').empty());
    EXPECT_EQ(proxies_[1].refs, 1);  // held by the queued entry

    // One time reply empties the whole queue: the write runs and leaves, and the two entries
    // behind it are then handled within the same call, with no further read.
    Time(TimeReply(TIME_OK, 3));
    const auto replies = Of('r');
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].bytes[1], CLDR_NOTE_WRITE_RESP);
    EXPECT_EQ(replies[0].bytes[0], 5);
    EXPECT_EQ(replies[0].requester, 0);
    EXPECT_EQ(replies[1].bytes[1], CLDR_NOTE_ID_RESP);
    EXPECT_EQ(replies[1].requester, 1);
    EXPECT_EQ(replies[2].bytes[1], CLDR_NOTE_CHECK_RESP);
    EXPECT_EQ(replies[2].bytes[0], 7);
    EXPECT_EQ(s_.queue, nullptr);
    for (const FakeProxy& p : proxies_) EXPECT_EQ(p.refs, 0);
}

TEST_F(ServerObject, ARequestTooShortForAnIdIsDroppedWithoutAReference) {
    Request({9, CLDR_NOTE_ID_REQ}, 0);  // two bytes: answered
    // Handed over directly, because Request would read a byte 1 that does not exist. The key still
    // carries an id, so it is the message's length that gets it dropped. The zero count shows no
    // reference is left behind for it.
    std::uint8_t* m = CM_KMFMes_Alloc(1);
    m[0] = 3;
    srvcldr_message_handle(&s_, &proxies_[1], m, CLDR_RESOURCE << 8 | 0x95);
    EXPECT_EQ(ReplyIds(), (std::vector<std::uint8_t>{CLDR_NOTE_ID_RESP}));
    EXPECT_EQ(proxies_[1].refs, 0);
}

// A time reply serves the pending code first and reaches the waiting write only when that code
// ends at none. Here the code goes from time changed to alarm check to reschedule to none, so the
// write, although it asked first, is answered by the third reply.
TEST_F(ServerObject, TimeChangedWhileAWriteWaitsRunsThePurgeFirstAndTheWriteWithALaterReply) {
    auto* days = static_cast<std::uint8_t*>(os_block_alloc(1));
    *days = 1;
    ASSERT_EQ(cldr_store_ports()->record_write(CLDR_SETTINGS_GROUP, CLDR_SETTING_AUTO_DELETE, days, 1), 0);
    ASSERT_EQ(cst::Write(&s_.store, cst::Request(1, 8, cst::D(2003, 5, 15))), CLDR_STATUS_DONE);
    s_.store.note_id_counter = 5;
    Request(WriteRequest(1));
    // The change does not reuse the read already under way but sends a second one. Replies are not
    // matched to the reads that caused them: whichever comes first is taken by the pending code.
    Time({1, TIME_CHANGED_IND, 0, 0});
    EXPECT_EQ(s_.pending_time_request, CLDR_TREQ_TIME_CHANGED);
    EXPECT_EQ(TimeReads(), 2u);

    // The write's own read is answered: the purge (of the note ended two
    // days ago, auto-delete 1 day) and the references run, then the due
    // check; the write still waits.
    ASSERT_EQ(s_.store.count, 1u);
    Time(TimeReply(TIME_OK, 3));
    EXPECT_TRUE(Of('r').empty());
    EXPECT_EQ(s_.store.count, 0u);
    EXPECT_EQ(s_.pending_time_request, CLDR_TREQ_ALARM_CHECK);
    Time(TimeReply(TIME_OK, 3));
    EXPECT_TRUE(Of('r').empty());
    EXPECT_EQ(s_.pending_time_request, CLDR_TREQ_RESCHEDULE);
    // Rescheduling finishes with code none, and since this reply carries a date and time the write
    // can run on it straight away.
    Time(TimeReply(TIME_OK, 3));
    EXPECT_EQ(ReplyIds(), (std::vector<std::uint8_t>{CLDR_NOTE_WRITE_RESP}));
    EXPECT_EQ(s_.pending_time_request, CLDR_TREQ_NONE);
}

TEST_F(ServerObject, TheDayIndicationAlsoStartsTheTimeChange) {
    // An alarm set is given as pending to show that the indication overwrites the code instead of
    // waiting for the set's reply.
    s_.pending_time_request = CLDR_TREQ_ALARM_SET;
    Time({1, TIME_DAY_TICK_IND, 0, 2});
    EXPECT_EQ(s_.pending_time_request, CLDR_TREQ_TIME_CHANGED);
    EXPECT_EQ(TimeReads(), 1u);
}

// A date-and-time reply that gives no date and time answers the waiting
// request with status 11.
TEST_F(ServerObject, AReplyWithoutDateAndTimeAnswersTheWaitingWriteWithStatus11AndId0) {
    struct Case {
        std::uint8_t status, kind;
        bool available;
    };
    // A date and time counts as available only when the status is TIME_OK and the kind is 3 or 5.
    // The first case has a usable kind but a bad status; the next three have a good status but
    // kinds 2, 1 and 4.
    const Case cases[] = {{0, 3, false}, {TIME_OK, 2, false}, {TIME_OK, 1, false}, {TIME_OK, 4, false},
                          {TIME_OK, 5, true}, {TIME_OK, 3, true}};
    for (const Case& c : cases) {
        g_sent.clear();
        // The request names note 0x11, so the 0 expected in the refused replies cannot be an echo
        // of the request's id.
        Request(WriteRequest(4, 0x11));
        Time(TimeReply(c.status, c.kind));
        const auto r = Of('r');
        ASSERT_EQ(r.size(), 1u) << int(c.status) << "/" << int(c.kind);
        cldr_note_write_resp w{};
        ASSERT_TRUE(cldr_kmf_note_write_resp_unpack(r[0].bytes.data() ? Msg(r[0].bytes) : nullptr, &w));
        EXPECT_EQ(w.transaction, 4);
        EXPECT_EQ(w.message, CLDR_NOTE_WRITE_RESP);
        if (!c.available) {
            EXPECT_EQ(w.status, CLDR_STATUS_NO_TIME) << int(c.status) << "/" << int(c.kind);
            EXPECT_EQ(w.note_id, 0u);
        } else {
            // No note 0x11 was ever stored here, so the result of the write itself is left open.
            // The check is only that the time was accepted.
            EXPECT_NE(w.status, CLDR_STATUS_NO_TIME) << int(c.kind);
        }
        EXPECT_EQ(s_.queue, nullptr);
    }
}

TEST_F(ServerObject, WithoutTimeTheOldNotesAndTheAlarmAcknowledgementAnswer11) {
    Request({2, CLDR_OLD_NOTES_DELETE_REQ, 0, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0});
    // The two requests cover both ways of having no time: here the status is bad, and for the
    // acknowledgement below the status is good but kind 2 brings no date and time.
    Time(TimeReply(0, 0));
    Bytes ack = {3, CLDR_ALARM_DONE_REQ, 0, 0, 0, 0, 0, 9};
    Request(ack);
    Time(TimeReply(TIME_OK, 2));
    const auto r = Of('r');
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].bytes[1], CLDR_OLD_NOTES_DELETE_RESP);
    EXPECT_EQ(r[0].bytes[2], CLDR_STATUS_NO_TIME);
    EXPECT_EQ(r[1].bytes[1], CLDR_ALARM_DONE_RESP);
    EXPECT_EQ(r[1].bytes[2], CLDR_STATUS_NO_TIME);
    EXPECT_EQ(r[1].bytes[7], 9);  // the request's note id
    // The acknowledgement arms the alarms even when it is answered with a failure.
    EXPECT_EQ(s_.alarms_armed, 1);
}

TEST_F(ServerObject, NoTimeWhileTheHoldStartsEndsTheHold) {
    s_.pending_time_request = CLDR_TREQ_HOLD_START;
    s_.alarm_hold = 1;
    Time(TimeReply(0, 3));
    EXPECT_EQ(s_.pending_time_request, CLDR_TREQ_NONE);
    EXPECT_EQ(s_.alarm_hold, 0);
    // The same failed reply under another code: the code is dropped again, but a hold that is
    // already running stays. Only a hold still being started is undone.
    s_.pending_time_request = CLDR_TREQ_RESCHEDULE;
    s_.alarm_hold = 1;
    Time(TimeReply(0, 3));
    EXPECT_EQ(s_.pending_time_request, CLDR_TREQ_NONE);
    EXPECT_EQ(s_.alarm_hold, 1);
}

// ---- Common message replies ----

TEST_F(ServerObject, CommonRepliesOfRequestsTheServerDoesNotServe) {
    struct Case {
        const char* what;
        Bytes request;
        Bytes reply;  // empty: dropped
    };
    // The answer to byte 2 = 2 has a fixed length of 137 bytes; the nine bytes of head are
    // followed by zeros, and the comparison covers all of them.
    Bytes info(137, 0);
    const Bytes head = {9, 0xF0, 3, 1, 6, 3, 3, 1, 21};
    std::copy(head.begin(), head.end(), info.begin());
    // The scan looks for the first byte after the id that is not 0xF2 and reports its position and
    // value. Position 1 is byte 2, so position is the byte index less one: these 256 bytes end at
    // index 255, position 254, and the byte appended to at_255 has index 256, position 255.
    Bytes long_f2(2 + 254, 0xF2);
    // The fill also covered byte 0, which must be the transaction, as the reply repeats it.
    long_f2[0] = 9;
    Bytes at_254 = long_f2;
    at_254.back() = 0x44;  // position 254: inside the scan
    Bytes at_255 = long_f2;
    at_255.push_back(0x44);  // position 255: outside
    const Case cases[] = {
        {"0x20 not served", {9, 0x20, 0, 0}, {9, 0xF0, 1, 0x20, 0, 0, 0, 0}},
        {"0xF0 byte 2 = 1", {9, 0xF0, 1, 0}, {}},
        {"0xF0 byte 2 = 2", {9, 0xF0, 2, 0}, info},
        {"0xF0 byte 2 = 0x12", {9, 0xF0, 0x12, 0}, {9, 0xF0, 0x13, 1, 0, 0, 0, 0}},
        {"0xF0 byte 2 = 5", {9, 0xF0, 5, 0}, {9, 0xF0, 1, 0xF0, 0, 5, 0, 0}},
        {"0xF0 byte 2 = 0", {9, 0xF0, 0, 0}, {9, 0xF0, 1, 0xF0, 0, 0, 0, 0}},
        {"0xF2 third byte", {9, 0xF2, 0xF2, 0xF2, 7}, {9, 0xF0, 1, 0xF2, 3, 7, 0, 0}},
        {"0xF2 byte 2", {9, 0xF2, 0, 0xF2}, {9, 0xF0, 1, 0xF2, 1, 0, 0, 0}},
        {"0xF2 none", {9, 0xF2, 0xF2, 0xF2}, {9, 0xF0, 1, 0xF2, 0, 0, 0, 0}},
        {"0xF2 at 254", at_254, {9, 0xF0, 1, 0xF2, 254, 0x44, 0, 0}},
        {"0xF2 at 255", at_255, {9, 0xF0, 1, 0xF2, 0, 0, 0, 0}},
        {"0xF2 alone", {9, 0xF2}, {9, 0xF0, 1, 0xF2, 0, 0, 0, 0}},
        {"a reply 0x84", {0, 0x84, 0, 0}, {0, 0xF0, 1, 0x84, 0, 0, 0, 0}},
        {"a low-range id without translation", {9, 0x01, 0, 0}, {9, 0xF0, 1, 0x01, 0, 0, 0, 0}},
    };
    srvcldr_request_handlers_set(srvcldr_request_handlers);  // nothing served
    for (const Case& c : cases) {
        g_sent.clear();
        Request(c.request);
        const auto r = Of('r');
        if (c.reply.empty()) {
            EXPECT_TRUE(r.empty()) << c.what;
        } else {
            ASSERT_EQ(r.size(), 1u) << c.what;
            EXPECT_EQ(r[0].bytes, c.reply) << c.what;
        }
        // Answered or dropped, the entry has left the queue, so an unknown request cannot block
        // the ones behind it.
        EXPECT_EQ(s_.queue, nullptr) << c.what;
    }
}

// ---- The low-range seam ----

CldrLowrangeResult Translate(CalendarServer*, CldrRequestEntry* e) {
    // An id that is not translated leaves the entry untouched, and the server goes on to give it
    // the common reply.
    if (e->request[1] != 0x13) return CLDR_LOWRANGE_NOT;
    std::uint8_t* high = CM_KMFMes_Alloc(4);
    high[0] = e->request[0], high[1] = CLDR_NOTE_ID_REQ, high[2] = 0, high[3] = 0;
    // The entry owns one request at a time, so the old one is freed when it is replaced, but only
    // after its transaction has been copied into the new one.
    CM_KMFMes_Free(e->request);
    e->request = high;
    // The request now carries only the high-range id. This field keeps the original one, which is
    // needed to turn the handler's reply back into a low-range reply.
    e->lowrange_id = 0x13;
    return CLDR_LOWRANGE_TRANSLATED;
}

TEST_F(ServerObject, ATranslatedLowRangeRequestRunsItsHighRangeHandler) {
    srvcldr_lowrange_translate_set(Translate);
    Request({4, 0x13, 0, 0});
    // Translate refuses 0x20, so this one ends in the common reply 0xF0 and never reaches a
    // handler.
    Request({4, 0x20, 0, 0});
    // The translator is global and TearDown does not reset it, so it is removed here; otherwise
    // later tests would run with it.
    srvcldr_lowrange_translate_set(nullptr);
    EXPECT_EQ(g_handled, (std::vector<std::uint8_t>{CLDR_NOTE_ID_REQ}));
    // The handler's reply leaves through the low-range reply of 0x13.
    EXPECT_EQ(ReplyIds(), (std::vector<std::uint8_t>{CLDR_LR_NOTE_PREV_RESP, 0xF0}));
}

// ---- MTC state ----

TEST_F(ServerObject, TheMtcPairOneFourArmsOnceAndARepeatDisarms) {
    // Key 0x15C0 is resource 0x15 with message id 0xC0, and bytes 2 and 3 hold the pair. Arming
    // sends the tick subscription first and then the time read that the alarm check needs.
    In(0x15C0, {0, 0xC0, 1, 4});
    EXPECT_EQ(s_.alarms_armed, 1);
    EXPECT_EQ(s_.pending_time_request, CLDR_TREQ_ALARM_CHECK);
    auto t = Of('t');
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(Bytes(t[0].bytes.begin(), t[0].bytes.begin() + 4), (Bytes{1, TIME_TICK_SUBSCRIBE_REQ, 4, 1}));
    EXPECT_EQ(t[1].bytes[1], TIME_GET_REQ);

    g_sent.clear();
    s_.pending_time_request = CLDR_TREQ_NONE;
    // The same pair arriving while the alarms are armed switches them off and sends nothing.
    In(0x15C0, {0, 0xC0, 1, 4});
    EXPECT_EQ(s_.alarms_armed, 0);
    EXPECT_TRUE(Of('t').empty());

    // One wrong second value, one wrong first value and one message too short to hold a pair. The
    // flag is set again before each, because otherwise the 0 would only be left over from the
    // message before.
    const Bytes others[] = {{0, 0xC0, 1, 3}, {0, 0xC0, 2, 4}, {0, 0xC0, 1}};
    for (const Bytes& b : others) {
        s_.alarms_armed = 1;
        In(0x15C0, b);
        EXPECT_EQ(s_.alarms_armed, 0);
    }
    EXPECT_TRUE(Of('t').empty());
}

// ---- Factory reset ----

TEST_F(ServerObject, FactoryResetKeepsTheNotesUnlessByteTwoIs255) {
    // Byte 2 is 7, so only the two settings are reset, each by a request with value 255 that the
    // server sends to itself.
    In(0x3001, {0, 0x01, 7, 0});
    auto own = Of('o');
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].bytes, (Bytes{0, CLDR_AUTO_DELETE_SET_REQ, 255}));
    EXPECT_EQ(own[1].bytes, (Bytes{0, CLDR_WEEK_START_SET_REQ, 255}));

    g_sent.clear();
    In(0x3001, {0, 0x01, 255, 0});
    own = Of('o');
    ASSERT_EQ(own.size(), 5u);
    // With 255 the two settings requests come first and three delete-all requests follow, alike
    // except for byte 8, which runs through 0, 1 and 2. That is why the index starts at 2.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(own[2 + c].bytes,
                  (Bytes{0, CLDR_NOTES_DELETE_ALL_REQ, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, static_cast<std::uint8_t>(c), 0, 0, 0}));

    // Sent to the server's own resource, they queue and run like any
    // request; their replies come back as requests, get the common reply,
    // and that common reply (byte 2 = 1) coming back is dropped.
    g_sent.clear();
    for (const Sent& o : own) Request(o.bytes, 0);
    EXPECT_EQ(g_handled, (std::vector<std::uint8_t>{CLDR_AUTO_DELETE_SET_REQ, CLDR_WEEK_START_SET_REQ,
                                                    CLDR_NOTES_DELETE_ALL_REQ, CLDR_NOTES_DELETE_ALL_REQ,
                                                    CLDR_NOTES_DELETE_ALL_REQ}));
    const auto replies = Of('r');
    ASSERT_EQ(replies.size(), 5u);
    g_sent.clear();
    // The reply id has no handler, so it gets the common reply, which names it in byte 3.
    Request(replies[0].bytes, 0);
    ASSERT_EQ(Of('r').size(), 1u);
    const Bytes common = Of('r')[0].bytes;
    EXPECT_EQ(common, (Bytes{0, 0xF0, 1, CLDR_AUTO_DELETE_SET_RESP, 0, 0, 0, 0}));
    g_sent.clear();
    Request(common, 0);
    EXPECT_TRUE(g_sent.empty());
}

// ---- The time-server replies ----

TEST_F(ServerObject, AClearReplyWhileTheHoldClearIsPendingStartsTheNewHoldWhateverItsStatus) {
    // The outcome must not depend on whether the old alarm was still there to clear, so a success,
    // a not-found and a zero status are tried. The state is set anew each time because the reply
    // changes it.
    for (std::uint8_t status : {TIME_OK, TIME_NOT_FOUND, std::uint8_t{0}}) {
        g_sent.clear();
        s_.pending_time_request = CLDR_TREQ_HOLD_CLEAR;
        s_.alarm_hold = 1;
        s_.hold_alarm_time = 1000020;
        Time({1, TIME_ALARM_DELETE_RESP, status, 0});
        EXPECT_EQ(s_.pending_time_request, CLDR_TREQ_HOLD_START) << int(status);
        EXPECT_EQ(s_.alarm_hold, 1);
        // The time of the old hold's alarm is forgotten at once, while the hold flag stays set.
        // The new alarm's time is not known until the read sent here is answered.
        EXPECT_EQ(s_.hold_alarm_time, 0u);
        EXPECT_EQ(TimeReads(), 1u);
    }
    // Any other pending code: the clear reply is ignored.
    g_sent.clear();
    s_.pending_time_request = CLDR_TREQ_NONE;
    s_.hold_alarm_time = 5;
    Time({1, TIME_ALARM_DELETE_RESP, TIME_OK, 0});
    EXPECT_EQ(s_.pending_time_request, CLDR_TREQ_NONE);
    EXPECT_EQ(s_.hold_alarm_time, 5u);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(ServerObject, WhenTheCodeComesBackToNoneAWaitingRequestGetsAFreshRead) {
    Request(WriteRequest(8));
    EXPECT_EQ(TimeReads(), 1u);
    // An alarm set is outstanding: the write's reply is taken by it.
    s_.pending_time_request = CLDR_TREQ_ALARM_SET;
    // An alarm-set reply brings no date and time, so the waiting write cannot run on it. A new
    // read is sent instead, and only its reply lets the write finish.
    Time({1, TIME_ALARM_SET_RESP, TIME_OK, 1});
    EXPECT_EQ(s_.pending_time_request, CLDR_TREQ_NONE);
    EXPECT_EQ(TimeReads(), 2u);
    EXPECT_TRUE(Of('r').empty());
    Time(TimeReply(TIME_OK, 3));
    EXPECT_EQ(ReplyIds(), (std::vector<std::uint8_t>{CLDR_NOTE_WRITE_RESP}));
    // Nothing waits: no further read.
    s_.pending_time_request = CLDR_TREQ_ALARM_SET;
    Time({1, TIME_ALARM_SET_RESP, TIME_OK, 1});
    EXPECT_EQ(TimeReads(), 2u);
}

TEST_F(ServerObject, AFailedAlarmSetDropsTheCurrentAlarm) {
    struct Case {
        std::uint32_t code;
        std::uint8_t status;
        bool kept;
    };
    // The alarm is kept when the status is TIME_OK and the code is alarm set, hold set or none. A
    // bad status drops it under any code tried here, and a pending reschedule drops it even with
    // TIME_OK.
    const Case cases[] = {{CLDR_TREQ_ALARM_SET, TIME_OK, true},
                          {CLDR_TREQ_HOLD_SET, TIME_OK, true},
                          {CLDR_TREQ_ALARM_SET, TIME_INVALID, false},
                          {CLDR_TREQ_NONE, TIME_INVALID, false},
                          {CLDR_TREQ_RESCHEDULE, TIME_OK, false},
                          // The later of two sets in flight, the code taken
                          // by the first's reply.
                          {CLDR_TREQ_NONE, TIME_OK, true}};
    for (const Case& c : cases) {
        // The case before may have dropped the record, so one is allocated only when there is
        // none; allocating each time would lose the block that was kept.
        if (!s_.current_alarm) s_.current_alarm = static_cast<CldrAlarmRecord*>(os_block_alloc(sizeof(CldrAlarmRecord)));
        *s_.current_alarm = {cst::kNow, 0, 0, 1};
        s_.pending_time_request = c.code;
        Time({1, TIME_ALARM_SET_RESP, c.status, 1});
        EXPECT_EQ(s_.current_alarm != nullptr, c.kept) << c.code << "/" << int(c.status);
        EXPECT_EQ(s_.pending_time_request, CLDR_TREQ_NONE);
    }
}

TEST_F(ServerObject, TheHoldDispatchClearsAnEarlierHoldAlarmOrReadsTheTime) {
    Request({1, CLDR_ALARM_HOLD_REQ, 0, 0});
    // The hold is answered on arrival, before any time is known, so it never waits in the queue.
    EXPECT_EQ(ReplyIds(), (std::vector<std::uint8_t>{CLDR_ALARM_HOLD_RESP}));
    EXPECT_EQ(s_.queue, nullptr);
    // Both ways of going on are accepted: an earlier hold alarm is cleared first and its reply
    // awaited, or, with nothing to clear, the time is read at once.
    if (s_.pending_time_request == CLDR_TREQ_HOLD_CLEAR) {
        ASSERT_FALSE(Of('t').empty());
        EXPECT_EQ(Of('t').back().bytes[1], TIME_ALARM_DELETE_REQ);
    } else {
        EXPECT_EQ(TimeReads(), 1u);
    }
}

// ---- The date format indication ----

TEST_F(ServerObject, TheDateAndTimeSettingsItemRaisesTheDateFormatIndication) {
    // Without the clock format setting nothing is raised.
    settings_items_clear_for_test();
    // This message would raise the indication, as the first case below shows; with no clock format
    // stored there is nothing to report, so it stays silent.
    In(0x430A, {0, 0x0A, 0x37, 0, 0x00, 0x37, 0x00, 0x00});
    EXPECT_TRUE(Of('i').empty());
    const std::uint8_t setting[3] = {2, 1, 8};  // month-day-year with '-'
    ASSERT_EQ(time_format_setting_write(setting), 0);
    // The indication joins the second and third setting bytes into one: 1 | 8 = 9. The first
    // setting byte, 2, does not appear in it.
    const std::uint8_t format = 1 | 8;
    struct Case {
        Bytes ind;
        bool raised;
    };
    // Byte 2 must be 0x37 and bytes 4 to 7 must be either 00 37 00 00 or all 0xFF. The last three
    // cases each break one condition: a different last byte, a different byte 2, and a message one
    // byte too short.
    const Case cases[] = {{{0, 0x0A, 0x37, 0, 0x00, 0x37, 0x00, 0x00}, true},
                          {{0, 0x0A, 0x37, 0, 0xFF, 0xFF, 0xFF, 0xFF}, true},
                          {{0, 0x0A, 0x37, 0, 0x00, 0x37, 0x00, 0x01}, false},
                          {{0, 0x0A, 0x38, 0, 0x00, 0x37, 0x00, 0x00}, false},
                          {{0, 0x0A, 0x37, 0, 0x00, 0x37, 0x00}, false}};
    for (const Case& c : cases) {
        g_sent.clear();
        In(0x430A, c.ind);
        const auto i = Of('i');
        if (c.raised) {
            ASSERT_EQ(i.size(), 1u);
            EXPECT_EQ(i[0].bytes, (Bytes{0, CLDR_DATE_FORMAT_IND, format}));
        } else {
            EXPECT_TRUE(i.empty());
        }
    }
    // The settings items live outside the server object and TearDown does not clear them, so the
    // format written above would otherwise reach the next test.
    settings_items_clear_for_test();
}

}  // namespace cldr_object_test
