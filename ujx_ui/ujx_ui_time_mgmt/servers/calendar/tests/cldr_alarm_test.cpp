// The note alarms on a server's parts: notes written to the permanent
// memory of a test folder, the time server's requests and the indications
// recorded at the server's ports.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "cldr_alarm.h"
#include "cldr_store_test_support.h"
#include "cldr_time_msg.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "time_msg.h"

namespace {

using cst::D;

// One message caught at a server port. The byte copy serves plain comparisons, while msg keeps the
// message itself alive, because the unpack functions need a real message rather than a byte
// vector.
struct Sent {
    char port;  // 'r' reply, 't' time server, 'i' indication, 'o' own
    std::vector<std::uint8_t> bytes;
    std::shared_ptr<std::uint8_t> msg;  // the message itself, for the unpacks
};
std::vector<Sent> g_sent;

// The port hands over the message, so Keep becomes its owner. The shared pointer frees it with
// CM_KMFMes_Free once g_sent and the last copy returned by Take have let go of it.
void Keep(char port, std::uint8_t* msg) {
    g_sent.push_back({port, std::vector<std::uint8_t>(msg, msg + CM_KMFMes_GetLength(msg)),
                      std::shared_ptr<std::uint8_t>(msg, CM_KMFMes_Free)});
}
void RecReply(CalendarServer*, CldrRequestEntry*, std::uint8_t* m) { Keep('r', m); }
void RecTime(CalendarServer*, std::uint8_t* m) { Keep('t', m); }
void RecInd(CalendarServer*, std::uint8_t* m) { Keep('i', m); }
void RecOwn(CalendarServer*, std::uint8_t* m) { Keep('o', m); }
// The order is that of the server's ports: reply, time server, indication, own message. Nothing is
// answered here, so a test sees a request go out and must itself play what follows, such as an
// expiry.
constexpr CldrServerPorts kRecording = {RecReply, RecTime, RecInd, RecOwn};

// Builds a moment with seconds, for the cases that need more than the whole minutes given by D.
constexpr CldrDateTime DS(std::uint16_t y, std::uint8_t mo, std::uint8_t d, std::uint8_t h, std::uint8_t mi,
                          std::uint8_t s) {
    return {y, mo, d, h, mi, s, 0};
}
std::uint32_t Secs(CldrDateTime dt) { return cldr_datetime_to_secs(&dt); }

// The moment of a time-server alarm request (its date-time sub-block).
std::uint32_t AlarmSecs(const Sent& s) {
    // Within the sub-block the year is two bytes, high byte first, at 4 and 5 (2003 is 07 D3),
    // followed by month, day, hour, minute and second, one byte apiece.
    const std::uint8_t* sb = s.bytes.data() + CLDR_TIME_SB_FIRST;
    const CldrDateTime dt = DS(static_cast<std::uint16_t>(sb[4] << 8 | sb[5]), sb[6], sb[7], sb[8], sb[9], sb[10]);
    return Secs(dt);
}

// A fresh server over the store test's folder, with recording ports. The tests call the alarm
// functions directly, without the request queue, and pass in the current time, so no clock is
// involved. Some tests call SetUp and TearDown themselves to give each case an empty store.
class AlarmTest : public cst::StoreTest {
protected:
    void SetUp() override {
        g_sent.clear();
        cst::StoreTest::SetUp();
        srvcldr_ports_set(&kRecording);
        server_ = std::make_unique<CalendarServer>();
        srvcldr_server_parts_init(server_.get());
    }
    void TearDown() override {
        srvcldr_server_parts_free(server_.get());
        srvcldr_ports_set(nullptr);
        // The ports and this hook outlive the server object, so they are put back here; otherwise
        // the next test would still run with them.
        srvcldr_alarm_lowrange_hook_set(nullptr);
        // Frees the recorded messages before the base class tears down.
        g_sent.clear();
        cst::StoreTest::TearDown();
    }
    CldrStore& store() { return server_->store; }

    // A note written as of `now`; `tweak` may change its header before it
    // is stored (a received note's seconds, a to-do state).
    void Write(std::uint32_t id, CldrDateTime start, std::uint32_t lead, std::uint16_t repeat, CldrDateTime now,
               std::uint32_t duration_minutes = 0, std::uint8_t category = 0,
               const std::function<void(CldrNoteHeader&)>& tweak = {}) {
        // The steps from here are: fill a request, reserve space, build the index entry's start,
        // build the record, add it. An ASSERT that fails in this helper leaves the helper but not
        // the test that called it.
        cst::Request r(id, CLDR_TYPE_MEETING, start, category);
        r.note.alarm_lead = lead;
        r.note.repeat = repeat;
        // The end is worked out as a moment and then split into fields, so it may cross midnight:
        // 23:00 with 60 minutes ends at 00:00 on the next day.
        const CldrDateTime end = cldr_datetime_add_secs(&start, duration_minutes * 60);
        r.note.end_year = end.year;
        r.note.end_month = end.month;
        r.note.end_day = end.day;
        r.note.end_hour = end.hour;
        r.note.end_minute = end.minute;
        // Raises the counter so that the id counts as one already given out. It is not lowered, so
        // notes may be written in any order of ids.
        if (store().note_id_counter < id) store().note_id_counter = id;
        const std::uint8_t cat = srvcldr_category_of(category);
        ASSERT_EQ(cldr_note_record_reserve(&store(), cldr_note_reserve_size_get(cat)), PMM_OK);
        CldrNoteHeader h{};
        h.start = start;
        h.type = r.note.type;
        h.birth_year = CLDR_BIRTH_YEAR_NONE;
        CldrIndexEntry e = srvcldr_index_entry_build(&h, 0);
        // The tweak runs twice: here, so that the start handed to the record builder already has
        // the change, and below on the finished record, whose other header fields come from the
        // request. It must therefore set values, not add to them.
        if (tweak) {
            tweak(h);
            e.start = h.start;
        }
        CldrNoteRecord* note = srvcldr_note_record_build(&store(), &r.note, &e.start, &now);
        ASSERT_NE(note, nullptr);
        // Must come before the add, so that the stored record carries the change too.
        if (tweak) tweak(note->header);
        ASSERT_EQ(srvcldr_note_add(&store(), note), CLDR_STATUS_DONE);
    }
    // Positions shift when notes are inserted or deleted, so tests look them up again by id
    // instead of keeping them. An id without a note gives CLDR_INDEX_NONE.
    std::uint16_t Pos(std::uint32_t id) { return srvcldr_index_find_by_id(&store(), id); }
    // Reads the header from permanent memory, not from the index, so a test can compare the two
    // copies of a value. The id must have a note. EXPECT is used because a gtest ASSERT cannot
    // stand in a function that returns a value.
    CldrNoteHeader Header(std::uint32_t id) {
        CldrNoteHeader h{};
        EXPECT_EQ(cldr_note_read_header(&store(), store().index[Pos(id)].record, &h), PMM_OK);
        return h;
    }
    // Returns copies and leaves g_sent as it was, so counts add up over a test until g_sent is
    // cleared.
    std::vector<Sent> Take(char port) {
        std::vector<Sent> out;
        for (const Sent& s : g_sent)
            if (s.port == port) out.push_back(s);
        return out;
    }
    // The note ids and occurrences of the alarm indications sent, in order.
    std::vector<std::pair<std::uint32_t, CldrDateTime>> Rung() {
        // The occurrence is rebuilt to the minute, so a start of 09:00:30 appears here as 09:00.
        // Like Take, the result covers everything since g_sent was last cleared.
        std::vector<std::pair<std::uint32_t, CldrDateTime>> out;
        for (const Sent& s : Take('i')) {
            // An indication answers no request, so its transaction byte is 0.
            EXPECT_EQ(s.bytes[0], 0);
            EXPECT_EQ(s.bytes[1], CLDR_ALARM_IND);
            CldrNoteRead r{};
            EXPECT_TRUE(cldr_kmf_alarm_ind_unpack(s.msg.get(), &r));
            out.push_back({r.note_id, D(r.start_year, r.start_month, r.start_day, r.start_hour, r.start_minute)});
            cldr_alarm_ind_clean(&r);
        }
        return out;
    }
    // Acknowledges a note's alarm as a request would, checks that exactly one reply went out with
    // the same transaction and note id, and passes its status back through the pointer. The return
    // value is the server's code for what it wants from the time server next.
    std::uint32_t Done(std::uint32_t id, CldrDateTime now, std::uint8_t* status) {
        cldr_alarm_done_req req{};
        req.transaction = 7;
        req.note_id = id;
        CldrRequestEntry entry{};
        entry.request = cldr_kmf_alarm_done_req_pack(CLDR_ALARM_DONE_REQ, &req);
        const std::size_t before = Take('r').size();
        const std::uint32_t code = srvcldr_alarm_done(server_.get(), &now, &entry);
        // The request stays with the caller of srvcldr_alarm_done, so it is freed here; the reply
        // belongs to the recorder.
        CM_KMFMes_Free(entry.request);
        const std::vector<Sent> replies = Take('r');
        EXPECT_EQ(replies.size(), before + 1);
        cldr_alarm_done_resp resp{};
        EXPECT_TRUE(cldr_kmf_alarm_done_resp_unpack(replies.back().msg.get(), &resp));
        EXPECT_EQ(resp.transaction, 7);
        EXPECT_EQ(resp.message, CLDR_ALARM_DONE_RESP);
        EXPECT_EQ(resp.note_id, id);
        *status = resp.status;
        return code;
    }
    std::unique_ptr<CalendarServer> server_;
};

bool Same(CldrDateTime a, CldrDateTime b) { return cldr_datetime_compare(&a, &b) == 0; }

// The daily 09:00 note with lead 15: written at 08:50 its alarm today has
// passed with the write, at 08:40 it is still to come.
TEST_F(AlarmTest, DailyNoteRingsAtItsNextUnalarmedMoment) {
    struct Case {
        CldrDateTime written;
        CldrDateTime alarm;
    } cases[] = {
        {D(2003, 5, 17, 8, 50), D(2003, 5, 18, 8, 45)},
        {D(2003, 5, 17, 8, 40), D(2003, 5, 17, 8, 45)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.minute);
        // Each case starts from an empty store, so note 1 can be written again and the requests
        // counted from zero.
        SetUp();
        Write(1, D(2003, 5, 1, 9, 0), 15, 24, c.written);
        EXPECT_EQ(srvcldr_alarm_schedule_next(server_.get(), &c.written), CLDR_TREQ_ALARM_SET);
        ASSERT_NE(server_->current_alarm, nullptr);
        EXPECT_TRUE(Same(server_->current_alarm->moment, c.alarm));
        EXPECT_EQ(server_->current_alarm->note_id, 1u);
        // The note gives its lead in minutes, the alarm record in seconds: 15 becomes 900.
        EXPECT_EQ(server_->current_alarm->lead, 15 * 60);
        const std::vector<Sent> t = Take('t');
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].bytes[1], TIME_ALARM_SET_REQ);
        EXPECT_EQ(AlarmSecs(t[0]), Secs(c.alarm));
        // The record also remembers the time that was asked for. An expiry is later matched
        // against this value.
        EXPECT_EQ(server_->current_alarm->server_time, Secs(c.alarm));
        TearDown();
    }
    // The framework runs TearDown once more after the body, so a set-up fixture must be standing
    // again.
    SetUp();
}

TEST_F(AlarmTest, NothingToScheduleLeavesNoRecordAndSendsNothing) {
    const CldrDateTime now = D(2003, 5, 17, 10, 0);
    Write(1, D(2003, 5, 17, 9, 0), 15, CLDR_REPEAT_NONE, D(2003, 5, 17, 8, 50));  // alarmed with the write
    Write(2, D(2003, 5, 18, 9, 0), CLDR_ALARM_LEAD_NONE, 24, now);
    // Note 1 rang for the last time at 08:45, before it was written, and note 2 has no alarm, so
    // no candidate is left.
    EXPECT_EQ(srvcldr_alarm_schedule_next(server_.get(), &now), CLDR_TREQ_NONE);
    EXPECT_EQ(server_->current_alarm, nullptr);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(AlarmTest, OneTimeNoteAlarmedIsDoneAMonthlyOneGetsNextMonth) {
    const CldrDateTime now = D(2003, 5, 17, 8, 50);
    Write(1, D(2003, 5, 17, 9, 0), 15, CLDR_REPEAT_MONTHLY, now, 60);
    Write(2, D(2003, 5, 17, 9, 0), 15, CLDR_REPEAT_NONE, now, 60);
    // Both moments were 08:45, five minutes before the writing, although the notes themselves
    // start later at 09:00. The one-time note has nothing left, while the monthly one moves on to
    // 17 June.
    EXPECT_EQ(srvcldr_alarm_schedule_next(server_.get(), &now), CLDR_TREQ_ALARM_SET);
    ASSERT_NE(server_->current_alarm, nullptr);
    EXPECT_EQ(server_->current_alarm->note_id, 1u);
    EXPECT_TRUE(Same(server_->current_alarm->moment, D(2003, 6, 17, 8, 45)));
}

// Index order is start order: note 2 (09:00, lead 15) comes before note 1
// (09:15, lead 30); both ring at 08:45.
TEST_F(AlarmTest, EqualMomentsTakeTheEarlierIndexEntry) {
    const CldrDateTime now = D(2003, 5, 17, 8, 0);
    // The note with the lower id is also written first, so neither id nor writing order can
    // explain why note 2 wins.
    Write(1, D(2003, 5, 17, 9, 15), 30, CLDR_REPEAT_NONE, now);
    Write(2, D(2003, 5, 17, 9, 0), 15, CLDR_REPEAT_NONE, now);
    ASSERT_EQ(store().index[0].note_id, 2u);
    EXPECT_EQ(srvcldr_alarm_schedule_next(server_.get(), &now), CLDR_TREQ_ALARM_SET);
    ASSERT_NE(server_->current_alarm, nullptr);
    EXPECT_EQ(server_->current_alarm->note_id, 2u);
    EXPECT_TRUE(Same(server_->current_alarm->moment, D(2003, 5, 17, 8, 45)));
}

// The time server takes alarms at whole minutes only: a received note
// whose start carries seconds is set at the next whole minute and still
// rings with its own occurrence; the hold alarm likewise.
TEST_F(AlarmTest, AlarmsAreSetAtWholeMinutesRoundedUp) {
    const CldrDateTime now = D(2003, 5, 17, 8, 0);
    Write(1, D(2003, 5, 17, 9, 0), 0, CLDR_REPEAT_NONE, now, 0, 0,
          [](CldrNoteHeader& h) { h.start.second = 30; });
    EXPECT_EQ(srvcldr_alarm_schedule_next(server_.get(), &now), CLDR_TREQ_ALARM_SET);
    ASSERT_NE(server_->current_alarm, nullptr);
    // The record keeps the exact moment, 09:00:30, while the time server is asked for 09:01:00.
    // The two fields differ here, and the expiry has to carry the second one.
    EXPECT_TRUE(Same(server_->current_alarm->moment, DS(2003, 5, 17, 9, 0, 30)));
    std::vector<Sent> t = Take('t');
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(AlarmSecs(t[0]), Secs(D(2003, 5, 17, 9, 1)));
    EXPECT_EQ(server_->current_alarm->server_time, Secs(D(2003, 5, 17, 9, 1)));
    server_->alarms_armed = 1;
    srvcldr_alarm_expired(server_.get(), Secs(D(2003, 5, 17, 9, 1)));
    const auto rung = Rung();
    ASSERT_EQ(rung.size(), 1u);
    EXPECT_EQ(rung[0].first, 1u);
    EXPECT_TRUE(Same(rung[0].second, D(2003, 5, 17, 9, 0)));
    // A delivered alarm leaves no current record and clears alarms_armed, so nothing further rings
    // until the acknowledgement sets it again.
    EXPECT_EQ(server_->current_alarm, nullptr);
    EXPECT_EQ(server_->alarms_armed, 0);
    EXPECT_EQ(Take('t').size(), 1u);  // no clear of an alarm that has rung

    // The expected times are one minute from now, rounded up to a whole minute: 10:00:00 gives
    // 10:01:00 exactly, while 10:00:01 gives 10:01:01 and so 10:02. A hold thus lasts at least a
    // full minute.
    struct Hold {
        CldrDateTime now;
        CldrDateTime alarm;
    } holds[] = {
        {DS(2003, 5, 17, 10, 0, 0), D(2003, 5, 17, 10, 1)},
        {DS(2003, 5, 17, 10, 0, 1), D(2003, 5, 17, 10, 2)},
        {DS(2003, 5, 17, 10, 0, 59), D(2003, 5, 17, 10, 2)},
    };
    for (const Hold& h : holds) {
        g_sent.clear();
        srvcldr_alarm_hold_start(server_.get(), &h.now);
        EXPECT_EQ(server_->hold_alarm_time, Secs(h.alarm));
        t = Take('t');
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].bytes[1], TIME_ALARM_SET_REQ);
        EXPECT_EQ(AlarmSecs(t[0]), Secs(h.alarm));
    }
}

TEST_F(AlarmTest, AnExpiryOfAnotherTimeIsIgnored) {
    const CldrDateTime now = D(2003, 5, 17, 8, 0);
    Write(1, D(2003, 5, 17, 9, 0), 0, CLDR_REPEAT_NONE, now);
    srvcldr_alarm_schedule_next(server_.get(), &now);
    // The alarm is set for 09:00 and the expiry says 09:01. Both handlers, outside and inside a
    // hold, must leave the record, the indications and the marks as they are.
    srvcldr_alarm_expired(server_.get(), Secs(D(2003, 5, 17, 9, 1)));
    srvcldr_alarm_expired_in_hold(server_.get(), Secs(D(2003, 5, 17, 9, 1)));
    EXPECT_NE(server_->current_alarm, nullptr);
    EXPECT_TRUE(Take('i').empty());
    EXPECT_FALSE(srvcldr_alarm_mark_get(&store(), 0));
}

// Due alarms reach back 14 days: one step inside and one outside.
TEST_F(AlarmTest, AnAlarmDueMoreThanFourteenDaysAgoIsNotDelivered) {
    // With a lead of 0 the start is the alarm moment. The window's edge, 3 May 10:00, still rings;
    // 09:59 that day does not. The notes are written as of 1 April, so neither alarm has passed
    // with the write.
    const CldrDateTime now = D(2003, 5, 17, 10, 0);
    const CldrDateTime inside = cldr_datetime_sub_secs(&now, CLDR_ALARM_DUE_WINDOW);
    const CldrDateTime outside = cldr_datetime_sub_secs(&inside, 60);
    struct Case {
        CldrDateTime start;
        std::uint32_t code;
        std::size_t rung;
    } cases[] = {{inside, CLDR_TREQ_NONE, 1}, {outside, CLDR_TREQ_RESCHEDULE, 0}};
    for (const Case& c : cases) {
        SetUp();
        Write(1, c.start, 0, CLDR_REPEAT_NONE, D(2003, 4, 1, 8, 0));
        server_->alarms_armed = 1;
        // A delivery returns CLDR_TREQ_NONE because the server now waits for the acknowledgement.
        // With nothing to deliver, the check asks for the next alarm to be scheduled instead.
        EXPECT_EQ(srvcldr_alarm_due_check(server_.get(), &now), c.code);
        const auto rung = Rung();
        ASSERT_EQ(rung.size(), c.rung);
        if (c.rung) {
            EXPECT_TRUE(Same(rung[0].second, c.start));
            EXPECT_EQ(server_->alarms_armed, 0);
        }
        TearDown();
    }
    SetUp();
}

// Three alarms come due in a hold: each is marked by a due check of its
// own; the hold's end delivers the earliest, each acknowledgement the next.
TEST_F(AlarmTest, AlarmsOfAHoldAreDeliveredEarliestFirstEachAfterItsAcknowledgement) {
    const CldrDateTime written = D(2003, 5, 17, 8, 0);
    // The writing order is mixed on purpose of the check: the ids follow the alarm times, so the
    // loop below can expect ids 1, 2, 3 in turn.
    Write(3, D(2003, 5, 17, 9, 10), 0, CLDR_REPEAT_NONE, written);
    Write(1, D(2003, 5, 17, 9, 0), 0, CLDR_REPEAT_NONE, written);
    Write(2, D(2003, 5, 17, 9, 5), 0, CLDR_REPEAT_NONE, written);
    Write(4, D(2003, 5, 17, 9, 30), 0, CLDR_REPEAT_NONE, written);  // not due yet
    // The hold is set by hand, without srvcldr_alarm_hold_start, so no hold alarm request is
    // recorded. Its time is not zero so that the reset at the hold's end can be seen.
    server_->alarm_hold = 1;
    server_->hold_alarm_time = Secs(D(2003, 5, 17, 9, 13));

    // The first rings at the time server while held.
    const CldrDateTime at_nine = DS(2003, 5, 17, 9, 0, 1);
    srvcldr_alarm_schedule_next(server_.get(), &written);
    ASSERT_NE(server_->current_alarm, nullptr);
    g_sent.clear();
    // In a hold an expiry sends no indication. It marks the note, stores the occurrence in its
    // header as pending, drops the record and asks for the time, so that a due check can look for
    // others.
    srvcldr_alarm_expired_in_hold(server_.get(), Secs(D(2003, 5, 17, 9, 0)));
    EXPECT_EQ(server_->current_alarm, nullptr);
    EXPECT_EQ(server_->pending_time_request, CLDR_TREQ_ALARM_CHECK);
    ASSERT_EQ(Take('t').size(), 1u);
    EXPECT_EQ(Take('t')[0].bytes[1], TIME_GET_REQ);
    EXPECT_TRUE(srvcldr_alarm_mark_get(&store(), Pos(1)));
    EXPECT_TRUE(Same(Header(1).pending_alarm, D(2003, 5, 17, 9, 0)));
    // Note 1 is due but already marked, so it is not found again, and no other note is due one
    // second after nine.
    EXPECT_EQ(srvcldr_alarm_due_check(server_.get(), &at_nine), CLDR_TREQ_RESCHEDULE);

    // The others are found by due checks later on.
    const CldrDateTime later = D(2003, 5, 17, 9, 12);
    // A check marks one note and asks for another check. The first call takes one of notes 2 and
    // 3, the second the other, and the third finds nothing more, as note 4 is due only at 09:30.
    EXPECT_EQ(srvcldr_alarm_due_check(server_.get(), &later), CLDR_TREQ_ALARM_CHECK);
    EXPECT_EQ(srvcldr_alarm_due_check(server_.get(), &later), CLDR_TREQ_ALARM_CHECK);
    EXPECT_EQ(srvcldr_alarm_due_check(server_.get(), &later), CLDR_TREQ_RESCHEDULE);
    for (std::uint32_t id : {1u, 2u, 3u}) EXPECT_TRUE(srvcldr_alarm_mark_get(&store(), Pos(id))) << id;
    EXPECT_FALSE(srvcldr_alarm_mark_get(&store(), Pos(4)));
    EXPECT_TRUE(Rung().empty());

    // Ending the hold delivers the earliest marked alarm at once, which is what the first round of
    // the loop finds. The later rounds find the one sent by the due check at the end of the round
    // before.
    srvcldr_alarm_hold_end(server_.get());
    EXPECT_EQ(server_->alarm_hold, 0);
    EXPECT_EQ(server_->hold_alarm_time, 0u);
    const CldrDateTime expected[] = {D(2003, 5, 17, 9, 0), D(2003, 5, 17, 9, 5), D(2003, 5, 17, 9, 10)};
    const CldrDateTime ack = D(2003, 5, 17, 9, 14);
    for (std::uint32_t id = 1; id <= 3; ++id) {
        auto rung = Rung();
        ASSERT_EQ(rung.size(), id);
        EXPECT_EQ(rung.back().first, id);
        EXPECT_TRUE(Same(rung.back().second, expected[id - 1]));
        // Mark and pending alarm are cleared with the delivery, before any acknowledgement, so the
        // same occurrence cannot be delivered again from its mark.
        EXPECT_FALSE(srvcldr_alarm_mark_get(&store(), Pos(id)));
        const CldrNoteHeader h = Header(id);
        EXPECT_TRUE(cldr_datetime_is_zero(&h.pending_alarm));
        // Nothing more before the acknowledgement.
        EXPECT_EQ(server_->alarms_armed, 0);
        std::uint8_t status = 0xFF;
        EXPECT_EQ(Done(id, ack, &status), CLDR_TREQ_ALARM_CHECK);
        EXPECT_EQ(status, CLDR_STATUS_DONE);
        EXPECT_EQ(server_->alarms_armed, 1);
        // After the acknowledgement the reference is the occurrence that rang, in the index and in
        // the stored header alike. Scheduling then looks for a later one.
        EXPECT_TRUE(Same(store().index[Pos(id)].alarm_reference, expected[id - 1]));
        EXPECT_TRUE(Same(Header(id).alarm_reference, expected[id - 1]));
        // After notes 1 and 2 this check delivers the next marked alarm and returns
        // CLDR_TREQ_NONE; after note 3 no mark is left and it asks for scheduling.
        EXPECT_EQ(srvcldr_alarm_due_check(server_.get(), &ack), id < 3 ? CLDR_TREQ_NONE : CLDR_TREQ_RESCHEDULE);
    }
    EXPECT_EQ(Rung().size(), 3u);
}

TEST_F(AlarmTest, AcknowledgementStatuses) {
    const CldrDateTime now = D(2003, 5, 17, 9, 5);
    Write(1, D(2003, 5, 17, 9, 0), 0, CLDR_REPEAT_NONE, D(2003, 5, 17, 8, 0));
    Write(2, D(2003, 5, 18, 9, 0), CLDR_ALARM_LEAD_NONE, CLDR_REPEAT_NONE, now);
    // With the counter at 5, id 5 counts as given out but has no note and fails, while id 6 is
    // beyond the counter and is invalid. Note 2 exists but has no alarm, which also fails.
    store().note_id_counter = 5;
    struct Case {
        std::uint32_t id;
        std::uint8_t status;
    } cases[] = {{1, CLDR_STATUS_DONE}, {2, CLDR_STATUS_FAILED}, {5, CLDR_STATUS_FAILED}, {6, CLDR_STATUS_INVALID}};
    for (const Case& c : cases) {
        server_->alarms_armed = 0;
        std::uint8_t status = 0xFF;
        EXPECT_EQ(Done(c.id, now, &status), CLDR_TREQ_ALARM_CHECK) << c.id;
        EXPECT_EQ(status, c.status) << c.id;
        // Even a refused acknowledgement arms delivery again; otherwise one bad id would hold back
        // the alarms that follow.
        EXPECT_EQ(server_->alarms_armed, 1);
    }
    CldrRequestEntry entry{};
    cldr_alarm_done_req req{};
    req.note_id = 1;
    entry.request = cldr_kmf_alarm_done_req_pack(CLDR_ALARM_DONE_REQ, &req);
    server_->alarms_armed = 0;
    // The answer for when the time could not be read: the reply carries CLDR_STATUS_NO_TIME, and
    // delivery is armed again here too, but no further time request is wanted.
    EXPECT_EQ(srvcldr_alarm_done_fail(server_.get(), &entry), CLDR_TREQ_NONE);
    CM_KMFMes_Free(entry.request);
    EXPECT_EQ(server_->alarms_armed, 1);
    cldr_alarm_done_resp resp{};
    ASSERT_TRUE(cldr_kmf_alarm_done_resp_unpack(Take('r').back().msg.get(), &resp));
    EXPECT_EQ(resp.status, CLDR_STATUS_NO_TIME);
    EXPECT_EQ(resp.note_id, 1u);
}

// Purge with 1 day at 2003-05-17 10:00: the cutoff is 2003-05-16 00:00:00.
TEST_F(AlarmTest, PurgeDeletesOneTimeCalendarNotesEndedByTheCutoff) {
    const CldrDateTime now = D(2003, 5, 17, 10, 0);
    // 23:00 plus 60 minutes ends exactly on the cutoff and is deleted, while note 2 ends one
    // second later and stays. The cutoff itself is thus included.
    Write(1, D(2003, 5, 15, 23, 0), CLDR_ALARM_LEAD_NONE, CLDR_REPEAT_NONE, now, 60);  // ends 05-16 00:00:00
    Write(2, D(2003, 5, 16, 0, 0), CLDR_ALARM_LEAD_NONE, CLDR_REPEAT_NONE, now, 0, 0,
          [](CldrNoteHeader& h) { h.start.second = 1; });                                  // ends 05-16 00:00:01
    Write(3, D(2003, 1, 1, 9, 0), CLDR_ALARM_LEAD_NONE, 24, now);                        // repeating
    Write(4, D(2003, 1, 1, 9, 0), CLDR_ALARM_LEAD_NONE, CLDR_REPEAT_NONE, now, 0, 1);    // a to-do
    Write(5, D(2003, 1, 2, 9, 0), CLDR_ALARM_LEAD_NONE, CLDR_REPEAT_NONE, now);          // old
    // Set by hand so that the deletion can be seen to make the note list invalid.
    server_->list->valid = 1;
    // With 0 days the purge is off: nothing goes, although notes 1 and 5 have long ended.
    EXPECT_EQ(srvcldr_old_notes_purge(server_.get(), &now, 0, 0x37F), CLDR_STATUS_NOTHING_DELETED);
    EXPECT_EQ(store().count, 5);
    EXPECT_EQ(srvcldr_old_notes_purge(server_.get(), &now, 1, 0x37F), CLDR_STATUS_DONE);
    EXPECT_EQ(Pos(1), CLDR_INDEX_NONE);
    EXPECT_EQ(Pos(5), CLDR_INDEX_NONE);
    for (std::uint32_t id : {2u, 3u, 4u}) EXPECT_NE(Pos(id), CLDR_INDEX_NONE) << id;
    // Counts the stored records, so a note removed from the index but left in permanent memory
    // would show.
    EXPECT_EQ(cst::GroupCount(CLDR_NOTE_GROUP), 3);
    EXPECT_EQ(server_->list->valid, 0);
    EXPECT_EQ(srvcldr_old_notes_purge(server_.get(), &now, 1, 0x37F), CLDR_STATUS_NOTHING_DELETED);
    EXPECT_EQ(srvcldr_old_notes_purge(server_.get(), &now, 30, CLDR_TYPE_CALL), CLDR_STATUS_NOTHING_DELETED);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(AlarmTest, DeletingTheCurrentAlarmsNoteClearsItAndReschedules) {
    const CldrDateTime now = D(2003, 5, 17, 10, 0);
    Write(1, D(2003, 5, 1, 9, 0), 0, CLDR_REPEAT_NONE, D(2003, 4, 1, 8, 0));
    Write(2, D(2003, 5, 20, 9, 0), 0, CLDR_REPEAT_NONE, now, 0, 1, [](CldrNoteHeader& h) { h.todo_state = 1; });
    // Round 0 deletes note 1 through the purge, round 1 the finished to-do, note 2. Both ways must
    // handle the current alarm alike.
    for (int round = 0; round < 2; ++round) {
        // The record stands for the note to be deleted, set at the time server.
        auto* record = static_cast<CldrAlarmRecord*>(os_block_alloc(sizeof(CldrAlarmRecord)));
        *record = {D(2003, 5, 20, 9, 0), 0, Secs(D(2003, 5, 20, 9, 0)), round == 0 ? 1u : 2u};
        // The server takes the record over and drops it with the note. The note id alone ties the
        // two together: in round 0 the moment is not even one of note 1's own.
        server_->current_alarm = record;
        g_sent.clear();
        if (round == 0)
            EXPECT_EQ(srvcldr_old_notes_purge(server_.get(), &now, 1, 0x37F), CLDR_STATUS_DONE);
        else
            EXPECT_EQ(srvcldr_finished_notes_delete(server_.get(), 0xFFFF), CLDR_STATUS_DONE);
        EXPECT_EQ(server_->current_alarm, nullptr);
        EXPECT_EQ(server_->pending_time_request, CLDR_TREQ_RESCHEDULE);
        const auto t = Take('t');
        // The order matters: the old alarm is cleared first, then the time is asked for, and its
        // answer starts the scheduling.
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].bytes[1], TIME_ALARM_DELETE_REQ);
        EXPECT_EQ(AlarmSecs(t[0]), Secs(D(2003, 5, 20, 9, 0)));
        EXPECT_EQ(t[1].bytes[1], TIME_GET_REQ);
    }
}

TEST_F(AlarmTest, FinishedTodosAreDeleted) {
    const CldrDateTime now = D(2003, 5, 17, 10, 0);
    EXPECT_EQ(srvcldr_finished_notes_delete(server_.get(), 0xFFFF), CLDR_STATUS_NOTHING_DELETED);
    // Sets a fixed value, so it does no harm that Write applies it twice.
    auto done = [](CldrNoteHeader& h) { h.todo_state = 1; };
    Write(1, D(2003, 5, 18, 9, 0), CLDR_ALARM_LEAD_NONE, CLDR_REPEAT_NONE, now, 0, 1, done);
    Write(2, D(2003, 5, 19, 9, 0), CLDR_ALARM_LEAD_NONE, CLDR_REPEAT_NONE, now, 0, 1);  // open
    // Finished but not a to-do, so it must stay: the state alone is not enough.
    Write(3, D(2003, 5, 20, 9, 0), CLDR_ALARM_LEAD_NONE, CLDR_REPEAT_NONE, now, 0, 0, done);  // calendar note
    Write(4, D(2003, 5, 21, 9, 0), CLDR_ALARM_LEAD_NONE, CLDR_REPEAT_NONE, now, 0, 1, done);
    // The notes written here are meetings, so a call that names another type finds none of them.
    EXPECT_EQ(srvcldr_finished_notes_delete(server_.get(), CLDR_TYPE_CALL), CLDR_STATUS_NOTHING_DELETED);
    server_->list->valid = 1;
    EXPECT_EQ(srvcldr_finished_notes_delete(server_.get(), 0xFFFF), CLDR_STATUS_DONE);
    // The first and the last entry go in one call, so the walk has to cope with an index that
    // shrinks under it.
    EXPECT_EQ(cst::Ids(store()), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(server_->list->valid, 0);
    EXPECT_EQ(srvcldr_finished_notes_delete(server_.get(), 0xFFFF), CLDR_STATUS_NOTHING_DELETED);
}

// Setting the clock back a day moves each reference back to the latest
// occurrence whose alarm moment is not after the new time; never forward.
TEST_F(AlarmTest, ReferencesMoveBackAfterTheClockWasSetBack) {
    const CldrDateTime written = D(2003, 5, 17, 10, 0);
    Write(1, D(2003, 5, 1, 9, 0), 15, 24, written);
    Write(2, D(2003, 5, 1, 9, 0), CLDR_ALARM_LEAD_NONE, 24, written);
    // At 10:00 the alarm of 08:45 that day has passed, so the write itself sets the reference to
    // the 17th.
    ASSERT_TRUE(Same(store().index[Pos(1)].alarm_reference, D(2003, 5, 17, 9, 0)));
    struct Case {
        CldrDateTime now;
        CldrDateTime reference;
    } cases[] = {
        {D(2003, 5, 18, 10, 0), D(2003, 5, 17, 9, 0)},  // forward: kept
        {D(2003, 5, 16, 10, 0), D(2003, 5, 16, 9, 0)},
        {D(2003, 5, 15, 8, 45), D(2003, 5, 15, 9, 0)},
        {D(2003, 5, 15, 8, 44), D(2003, 5, 14, 9, 0)},
    };
    // The cases build on each other, each starting from the reference the last one left. At 08:45
    // on the 15th that day's alarm moment is reached and counts, at 08:44 it does not, so the
    // reference falls back to the 14th.
    for (const Case& c : cases) {
        srvcldr_alarm_refs_update(server_.get(), &c.now);
        EXPECT_TRUE(Same(store().index[Pos(1)].alarm_reference, c.reference)) << int(c.now.day) << int(c.now.minute);
        EXPECT_TRUE(Same(Header(1).alarm_reference, c.reference));
        // A note without an alarm keeps the epoch as its reference, whichever way the clock moves.
        EXPECT_TRUE(Same(store().index[Pos(2)].alarm_reference, CLDR_DATETIME_EPOCH));
    }
    // And the next alarm follows: 08:45 of the 15th.
    const CldrDateTime now = D(2003, 5, 15, 8, 44);
    srvcldr_alarm_schedule_next(server_.get(), &now);
    ASSERT_NE(server_->current_alarm, nullptr);
    EXPECT_TRUE(Same(server_->current_alarm->moment, D(2003, 5, 15, 8, 45)));
}

TEST_F(AlarmTest, DropSendsAClearOnlyForAnAlarmSet) {
    srvcldr_alarm_drop(server_.get());  // none
    EXPECT_TRUE(g_sent.empty());
    auto* record = static_cast<CldrAlarmRecord*>(os_block_alloc(sizeof(CldrAlarmRecord)));
    *record = {D(2003, 5, 17, 9, 0), 0, 0, 1};
    // The third field, the time set at the time server, is 0: no alarm was set there, so dropping
    // the record must send no clear.
    server_->current_alarm = record;
    EXPECT_TRUE(srvcldr_alarm_is_for_note(server_.get(), 1));
    EXPECT_FALSE(srvcldr_alarm_is_for_note(server_.get(), 2));
    srvcldr_alarm_drop(server_.get());
    EXPECT_EQ(server_->current_alarm, nullptr);
    EXPECT_FALSE(srvcldr_alarm_is_for_note(server_.get(), 1));
    EXPECT_TRUE(g_sent.empty());

    const CldrDateTime now = D(2003, 5, 17, 8, 0);
    Write(1, D(2003, 5, 17, 9, 0), 0, CLDR_REPEAT_NONE, now);
    // Scheduling fills in the time-server moment, so this drop does send a clear, for that same
    // moment.
    srvcldr_alarm_schedule_next(server_.get(), &now);
    g_sent.clear();
    srvcldr_alarm_drop(server_.get());
    EXPECT_EQ(server_->current_alarm, nullptr);
    const auto t = Take('t');
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].bytes[1], TIME_ALARM_DELETE_REQ);
    EXPECT_EQ(AlarmSecs(t[0]), Secs(D(2003, 5, 17, 9, 0)));
}

// A mark designates the same note when entries are inserted before it or
// removed in front of it.
TEST_F(AlarmTest, MarksMoveWithTheirEntries) {
    const CldrDateTime now = D(2003, 5, 17, 8, 0);
    Write(1, D(2003, 5, 17, 9, 0), 0, CLDR_REPEAT_NONE, now);
    Write(2, D(2003, 5, 17, 10, 0), 0, CLDR_REPEAT_NONE, now);
    const CldrDateTime pending = D(2003, 5, 17, 10, 0);
    // Note 2 is marked at position 1. Note 3 then pushes it to 2, and deleting note 1 brings it
    // back to 1; the mark has to follow both ways.
    EXPECT_EQ(srvcldr_alarm_mark(server_.get(), Pos(2), &pending), PMM_OK);
    ASSERT_EQ(Pos(2), 1);
    Write(3, D(2003, 5, 17, 8, 30), 0, CLDR_REPEAT_NONE, now);  // sorts first
    ASSERT_EQ(Pos(2), 2);
    CldrDateTime found{};
    EXPECT_EQ(srvcldr_alarm_marked_earliest(server_.get(), &found), Pos(2));
    EXPECT_TRUE(Same(found, pending));
    ASSERT_EQ(srvcldr_note_delete(&store(), store().index[Pos(1)].record), CLDR_STATUS_DONE);
    ASSERT_EQ(Pos(2), 1);
    EXPECT_EQ(srvcldr_alarm_marked_earliest(server_.get(), &found), Pos(2));
    EXPECT_FALSE(srvcldr_alarm_mark_get(&store(), Pos(3)));
    // Delivered when delivery is not held.
    server_->alarms_armed = 1;
    // Note 3's alarm of 08:30 is due by now as well, yet note 2 rings: a marked alarm goes before
    // the unmarked due ones, even an earlier one.
    EXPECT_EQ(srvcldr_alarm_due_check(server_.get(), &pending), CLDR_TREQ_NONE);
    const auto rung = Rung();
    ASSERT_EQ(rung.size(), 1u);
    EXPECT_EQ(rung[0].first, 2u);
    EXPECT_FALSE(srvcldr_alarm_mark_get(&store(), Pos(2)));
}

// A mark whose note holds no pending alarm (its header write failed)
// leaves nothing to deliver; it does not stop the due alarms.
TEST_F(AlarmTest, AStaleMarkDoesNotStopDueAlarms) {
    Write(1, D(2003, 5, 17, 9, 0), 0, CLDR_REPEAT_NONE, D(2003, 5, 17, 8, 0));
    Write(2, D(2003, 5, 17, 9, 30), 0, CLDR_REPEAT_NONE, D(2003, 5, 17, 8, 0));
    // Sets the mark without writing a pending alarm, which srvcldr_alarm_mark would do as well.
    srvcldr_alarm_mark_put(&store(), Pos(2), true);
    const CldrDateTime now = D(2003, 5, 17, 9, 1);
    server_->alarms_armed = 1;
    EXPECT_EQ(srvcldr_alarm_due_check(server_.get(), &now), CLDR_TREQ_NONE);
    const auto rung = Rung();
    ASSERT_EQ(rung.size(), 1u);
    EXPECT_EQ(rung[0].first, 1u);
    // The check also removes the stale mark, so it is not met again.
    EXPECT_FALSE(srvcldr_alarm_mark_get(&store(), Pos(2)));
}

// A note whose pending alarm cannot be written in a hold is not checked
// again and again: the check gives way to scheduling.
TEST_F(AlarmTest, AFailedMarkInAHoldEndsTheChecks) {
    Write(1, D(2003, 5, 17, 9, 0), 0, CLDR_REPEAT_NONE, D(2003, 5, 17, 8, 0));
    // Static, so that the table the store points to does not depend on this function's stack.
    static CldrStorePorts failing;
    failing = *cldr_store_pmm_ports();
    failing.record_write = [](std::uint8_t, std::uint16_t, void* data, std::int32_t) -> std::uint8_t {
        os_block_dealloc(data);
        return PMM_NO_SPACE;
    };
    // Installed after Write, so that the note itself is stored and just the marking fails.
    cldr_store_ports_set(&failing);
    server_->alarm_hold = 1;
    const CldrDateTime now = D(2003, 5, 17, 9, 1);
    // CLDR_TREQ_ALARM_CHECK would bring the same unmarked note up again at the next check, without
    // end.
    EXPECT_EQ(srvcldr_alarm_due_check(server_.get(), &now), CLDR_TREQ_RESCHEDULE);
    cldr_store_ports_set(nullptr);
    const CldrNoteHeader h = Header(1);
    EXPECT_TRUE(cldr_datetime_is_zero(&h.pending_alarm));
    EXPECT_TRUE(Rung().empty());
}

TEST_F(AlarmTest, TheLowRangeCopyFollowsTheIndicationWhenInstalled) {
    // Static so that the lambda can count without a capture, which a plain function pointer does
    // not allow; set to 0 for repeated runs in one process.
    static int copies;
    copies = 0;
    srvcldr_alarm_lowrange_hook_set([](CalendarServer*, const std::uint8_t* ind) {
        EXPECT_EQ(ind[1], CLDR_ALARM_IND);
        ++copies;
    });
    Write(1, D(2003, 5, 17, 9, 0), 0, CLDR_REPEAT_NONE, D(2003, 5, 17, 8, 0));
    // Exactly the alarm moment, which already counts as due.
    const CldrDateTime now = D(2003, 5, 17, 9, 0);
    server_->alarms_armed = 1;
    EXPECT_EQ(srvcldr_alarm_due_check(server_.get(), &now), CLDR_TREQ_NONE);
    EXPECT_EQ(copies, 1);
    // The copy comes in addition to the indication and does not replace it.
    EXPECT_EQ(Rung().size(), 1u);
}

}  // namespace
