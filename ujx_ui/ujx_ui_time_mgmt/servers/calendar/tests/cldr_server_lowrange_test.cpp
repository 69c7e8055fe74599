// The low-range requests through the running calendar server with its own
// handlers: saved and read in the typed layouts, listed, written as note
// records, the date format, and the low-range copy of the alarm indication.
#include <gtest/gtest.h>

#include <cstring>

#include "cldr_lowrange.h"
#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_server_harness.h"
#include "cldr_server_object.h"
#include "cldr_store_test_support.h"
#include "kmf_msg.h"
#include "time_text.h"

namespace cldr_lowrange_phone_test {

using cldr_harness::Bytes;
namespace h = cldr_harness;

std::uint16_t Be16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }
std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// The server started with its own handlers at the given time, its first
// time change run to its end.
void Start(const CldrDateTime& now) {
    h::TimeSet(now);
    h::StartServer();
    ASSERT_TRUE(h::WaitFor([] { return h::TimeReads() >= 3; })) << h::TimeReads();
    std::uint32_t code = 99;
    h::InUi([&] { code = srvcldr_server()->pending_time_request; });
    ASSERT_EQ(code, CLDR_TREQ_NONE);
}

// Sends the request and returns the one reply of the id (empty if none
// came within the bound).
Bytes Ask(const Bytes& request, std::uint8_t reply_id) {
    h::ClearReceived();
    h::Send(request);
    if (!h::WaitFor([&] { return !h::ReceivedId(reply_id).empty(); })) return {};
    const std::vector<Bytes> r = h::ReceivedId(reply_id);
    EXPECT_EQ(r.size(), 1u);
    return r[0];
}

// A new low-range note id through 0x31.
std::uint16_t NewId(std::uint8_t tid) {
    const Bytes r = Ask({tid, CLDR_LR_NOTE_ID_REQ, 0, 0}, CLDR_LR_NOTE_ID_RESP);
    EXPECT_EQ(r.size(), 8u);
    if (r.size() < 5) return 0;
    EXPECT_EQ(r[4], CLDR_STATUS_DONE);
    return Be16(r, 2);
}

// A high-range note of the class written through 0x95 and 0x65.
std::uint32_t WriteHigh(std::uint8_t category, std::uint16_t type, const CldrDateTime& start, std::uint32_t lead) {
    const Bytes idr = Ask({1, CLDR_NOTE_ID_REQ, category, 0}, CLDR_NOTE_ID_RESP);
    EXPECT_EQ(idr.size(), 12u);
    if (idr.size() < 8) return 0;
    EXPECT_EQ(idr[2], CLDR_STATUS_DONE);
    const std::uint32_t id = Be32(idr, 4);
    cst::Request r(id, type, start, category);
    r.note.transaction = 2;
    r.note.alarm_lead = lead;
    std::uint8_t* m = cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &r.note);
    const Bytes w = Ask(Bytes(m, m + CM_KMFMes_GetLength(m)), CLDR_NOTE_WRITE_RESP);
    CM_KMFMes_Free(m);
    EXPECT_EQ(w.size() > 2 ? w[2] : 0xFF, CLDR_STATUS_DONE);
    return id;
}

// A meeting save (0x01) of the id at 2025-06-14 09:30 with lead 15, repeat
// 24, subject "ab" and a one-byte block.
Bytes MeetingSave(std::uint8_t tid, std::uint16_t id, std::uint8_t hour = 9, std::uint8_t minute = 30,
                  std::uint16_t lead = 15) {
    return {tid, 0x01, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 1, 0, 0x07, 0xE9, 6, 14,
            hour, minute, static_cast<std::uint8_t>(lead >> 8), static_cast<std::uint8_t>(lead), 0, 24, 2, 1, 0, 'a', 0,
            'b', 7};
}

TEST(CalendarLowRange, MeetingWithLead15SavedThrough01AndReadThrough19) {
    h::Run([] {
        Start(cst::D(2025, 6, 1, 8, 0));
        const std::uint16_t id = NewId(3);
        ASSERT_NE(id, 0);
        EXPECT_EQ(Ask(MeetingSave(5, id), 0x02), (Bytes{5, 0x02, static_cast<std::uint8_t>(id >> 8),
                                                        static_cast<std::uint8_t>(id), 0, 0}));
        // The stored note: class 0, a meeting of 09:30 with lead 15.
        std::uint32_t lead = 0;
        h::InUi([&] {
            CldrStore* s = &srvcldr_server()->store;
            const std::uint16_t at = srvcldr_index_find_by_id(s, id);
            ASSERT_NE(at, CLDR_INDEX_NONE);
            EXPECT_EQ(s->index[at].category, 0);
            CldrNoteRead* n = srvcldr_note_read(s, s->index[at].record, id, nullptr);
            ASSERT_NE(n, nullptr);
            lead = n->alarm_lead;
            EXPECT_EQ(n->type, CLDR_LR_TYPE_MEETING);
            EXPECT_EQ(n->start_hour, 9);
            EXPECT_EQ(n->start_minute, 30);
            cldr_note_read_resp_free(&n);
        });
        EXPECT_EQ(lead, 15u);

        Bytes expected = MeetingSave(9, id);
        expected[1] = CLDR_LR_NOTE_READ_RESP;
        EXPECT_EQ(Ask({9, 0x19, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)},
                      CLDR_LR_NOTE_READ_RESP),
                  expected);
        // A note id that does not exist: the short reply with status 6.
        const std::uint16_t none = static_cast<std::uint16_t>(id + 1);
        EXPECT_EQ(Ask({10, 0x19, static_cast<std::uint8_t>(none >> 8), static_cast<std::uint8_t>(none)},
                      CLDR_LR_NOTE_READ_RESP),
                  (Bytes{10, 0x1A, 0xFF, 0xFE, CLDR_LR_SHORT_TYPE, CLDR_STATUS_NOT_FOUND}));
    });
}

TEST(CalendarLowRange, BirthdayOf1970IsStoredAs2002WithItsBirthYear) {
    h::Run([] {
        Start(cst::D(2025, 6, 1, 8, 0));
        const std::uint16_t id = NewId(3);
        ASSERT_NE(id, 0);
        const auto hi = static_cast<std::uint8_t>(id >> 8), lo = static_cast<std::uint8_t>(id);
        // Birth year 1970, 3 April, alarm value 53998 (09:00 on the day) with the flag.
        EXPECT_EQ(Ask({4, 0x05, hi, lo, 4, 0, 0x07, 0xB2, 4, 3, 0, 0, 0, 0, 0xD2, 0xEE, 1, 1, 0, 'y'}, 0x06),
                  (Bytes{4, 0x06, hi, lo, 0, 0, 0, 0}));
        const Bytes r = Ask({9, 0x19, hi, lo}, CLDR_LR_NOTE_READ_RESP);
        ASSERT_EQ(r.size(), 22u);
        EXPECT_EQ(r[4], CLDR_LR_TYPE_BIRTHDAY);
        EXPECT_EQ(Be16(r, 6), 2002);  // the stored date
        EXPECT_EQ(r[8], 4);
        EXPECT_EQ(r[9], 3);
        EXPECT_EQ(Be32(r, 12), 53998u);
        EXPECT_EQ(Be16(r, 16), 1970);  // the birth year
        EXPECT_EQ(r[18], 1);
    });
}

TEST(CalendarLowRange, NoteIdsAnswerStatus1AndCount0OnceAnIdReaches0xFFFE) {
    h::Run([] {
        Start(cst::D(2025, 6, 1, 8, 0));
        // The next id handed out is 0xFFFD, then 0xFFFE.
        h::InUi([] { srvcldr_server()->store.note_id_counter = 0xFFFC; });
        ASSERT_EQ(WriteHigh(0, CLDR_LR_TYPE_REMINDER, cst::D(2025, 6, 2), CLDR_ALARM_LEAD_NONE), 0xFFFDu);
        // One step inside: the id is listed.
        EXPECT_EQ(Ask({7, 0x3A, 0xFF, 0xFE}, 0x3B), (Bytes{7, 0x3B, 0, 1, 1, CLDR_STATUS_END, 0xFF, 0xFD}));
        ASSERT_EQ(WriteHigh(0, CLDR_LR_TYPE_REMINDER, cst::D(2025, 6, 3), CLDR_ALARM_LEAD_NONE), 0xFFFEu);
        const Bytes r = Ask({8, 0x3A, 0xFF, 0xFE}, 0x3B);
        ASSERT_EQ(r.size(), 6u);
        EXPECT_EQ(r[4], 0);  // count
        EXPECT_EQ(r[5], 1);  // status
    });
}

TEST(CalendarLowRange, RecordWriteWithUnequalLengthBytesAnswersStatus1) {
    h::Run([] {
        Start(cst::D(2025, 6, 1, 8, 0));
        const std::uint16_t id = NewId(3);
        ASSERT_NE(id, 0);
        ASSERT_EQ(Ask(MeetingSave(5, id), 0x02).size(), 6u);
        // The meeting read as a record through 0x3E from the start.
        const Bytes read = Ask({6, 0x3E, 0xFF, 0xFE}, 0x3F);
        ASSERT_GT(read.size(), 6u);
        EXPECT_EQ(Be16(read, 2), id);
        EXPECT_EQ(read[4], CLDR_STATUS_DONE);
        const std::uint8_t length = read[5];
        ASSERT_EQ(read.size(), 6u + length);
        Bytes write = {7, 0x40, length};
        write.insert(write.end(), read.begin() + 6, read.end());
        for (int delta : {-1, 1}) {
            Bytes bad = write;
            bad[3 + 12] = static_cast<std::uint8_t>(length + delta);
            EXPECT_EQ(Ask(bad, 0x41), (Bytes{7, 0x41, 1, 0})) << delta;
        }
        std::uint16_t count = 0;
        h::InUi([&] { count = srvcldr_server()->store.count; });
        EXPECT_EQ(count, 1);
        // Equal lengths: written back under a new id, as a reminder note.
        EXPECT_EQ(Ask(write, 0x41), (Bytes{7, 0x41, 0, 0}));
        std::uint16_t type = 0;
        h::InUi([&] {
            CldrStore* s = &srvcldr_server()->store;
            count = s->count;
            for (std::uint16_t i = 0; i < s->count; ++i)
                if (s->index[i].note_id != id) {
                    CldrNoteRead* n = srvcldr_note_read(s, s->index[i].record, s->index[i].note_id, nullptr);
                    ASSERT_NE(n, nullptr);
                    type = n->type;
                    cldr_note_read_resp_free(&n);
                }
        });
        EXPECT_EQ(count, 2);
        EXPECT_EQ(type, 0x0200);
    });
}

TEST(CalendarLowRange, DateFormatReadAnswers26WithFormatThenStatus) {
    h::Run([] {
        Start(cst::D(2025, 6, 1, 8, 0));
        // Without a clock format setting: the default format, status 1.
        EXPECT_EQ(Ask({1, 0x25, 0, 0}, 0x26), (Bytes{1, 0x26, 3, 1}));
        int written = -1;
        h::InUi([&] {
            const std::uint8_t setting[3] = {2, 1, 4};
            written = time_format_setting_write(setting);
        });
        ASSERT_EQ(written, 0);
        EXPECT_EQ(Ask({2, 0x23, 0x21, 0}, 0x24), (Bytes{2, 0x24, 0, 0}));
        EXPECT_EQ(Ask({3, 0x25, 0, 0}, 0x26), (Bytes{3, 0x26, 0x21, 0}));
        // A separator code outside its list is refused (4 becomes 1), the format kept.
        EXPECT_EQ(Ask({4, 0x23, 0x0C, 0}, 0x24), (Bytes{4, 0x24, 1, 0}));
        EXPECT_EQ(Ask({5, 0x25, 0, 0}, 0x26), (Bytes{5, 0x26, 0x21, 0}));
    });
}

TEST(CalendarLowRange, StepsThroughTheDayAndTheWholeCalendarFollowTheServersLists) {
    h::Run([] {
        Start(cst::D(2025, 6, 1, 8, 0));
        const std::uint16_t a = NewId(1);
        ASSERT_EQ(Ask(MeetingSave(2, a, 11, 0), 0x02).size(), 6u);
        const std::uint16_t b = NewId(3);
        ASSERT_EQ(Ask(MeetingSave(4, b, 9, 30), 0x02).size(), 6u);
        const std::uint16_t c = NewId(5);
        Bytes later = MeetingSave(6, c, 8, 0);
        later[9] = 15;  // 2025-06-15
        ASSERT_EQ(Ask(later, 0x02).size(), 6u);

        const auto step = [](std::uint8_t id, std::uint16_t from, std::uint8_t day) {
            return Bytes{9, id, static_cast<std::uint8_t>(from >> 8), static_cast<std::uint8_t>(from), 0x07, 0xE9, 6, day,
                         0, 0, 0, 0};
        };
        const auto listed = [](const Bytes& r) { return r.size() > 4 ? Be16(r, 2) : 0; };
        // The day of 06-14 by time: b (09:30), then a (11:00), then the end.
        EXPECT_EQ(listed(Ask(step(0x11, 0xFFFE, 14), 0x12)), b);
        EXPECT_EQ(listed(Ask(step(0x11, b, 14), 0x12)), a);
        EXPECT_EQ(Ask(step(0x11, a, 14), 0x12), (Bytes{9, 0x12, 0xFF, 0xFE, CLDR_LR_SHORT_TYPE, CLDR_STATUS_END}));
        EXPECT_EQ(listed(Ask(step(0x13, 0xFFFE, 14), 0x14)), a);
        EXPECT_EQ(listed(Ask(step(0x13, a, 14), 0x14)), b);
        // The whole calendar through 0x3E reaches the note of 06-15 too.
        std::vector<std::uint16_t> seen;
        std::uint16_t from = 0xFFFE;
        for (int i = 0; i < 4; ++i) {
            const Bytes r = Ask({7, 0x3E, static_cast<std::uint8_t>(from >> 8), static_cast<std::uint8_t>(from)}, 0x3F);
            if (r.size() < 5 || r[4] != CLDR_STATUS_DONE) break;
            from = Be16(r, 2);
            seen.push_back(from);
        }
        EXPECT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen.back(), c);
    });
}

TEST(CalendarLowRange, AnUnreadableLowRangeRequestIsDroppedAndTheNextAnswered) {
    h::Run([] {
        Start(cst::D(2025, 6, 1, 8, 0));
        h::ClearReceived();
        h::Send({1, 0x19, 0});             // one byte short of its note id
        h::Send({2, 0x0F, 0x07, 0xE9, 6});  // date find without its day
        h::Send({3, 0x25, 0, 0});
        ASSERT_TRUE(h::WaitFor([] { return !h::ReceivedId(0x26).empty(); }));
        h::InUi([] {});
        const std::vector<h::Received> got = h::ReceivedAll();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].bytes[0], 3);
        bool empty = false;
        h::InUi([&] { empty = srvcldr_server()->queue == nullptr; });
        EXPECT_TRUE(empty);
    });
}

TEST(CalendarLowRange, AlarmCopy33FollowsThe97OfAClass0MeetingAndNotOfAToDo) {
    h::Run([] {
        Start(cst::D(2025, 6, 14, 8, 0));
        h::Indicate(0x15, {0, 0xC0, 1, 4});  // alarm delivery armed
        const std::uint16_t id = NewId(3);
        ASSERT_NE(id, 0);
        ASSERT_EQ(Ask(MeetingSave(5, id, 9, 30, 0), 0x02).size(), 6u);
        const std::uint32_t todo = WriteHigh(1, CLDR_TYPE_MEETING, cst::D(2025, 6, 14, 10, 0), 0);
        ASSERT_NE(todo, 0u);

        h::ClearReceived();
        h::TimeSet(cst::D(2025, 6, 14, 9, 30));
        h::TimeAlarmExpire(cst::D(2025, 6, 14, 9, 30));
        ASSERT_TRUE(h::WaitFor([] { return !h::ReceivedId(CLDR_LR_ALARM_IND).empty(); }));
        std::vector<h::Received> got = h::ReceivedAll();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].key, CLDR_RESOURCE << 8 | CLDR_ALARM_IND);
        EXPECT_EQ(got[1].key, CLDR_RESOURCE << 8 | CLDR_LR_ALARM_IND);
        Bytes copy = MeetingSave(0, id, 9, 30, 0);
        copy[1] = CLDR_LR_ALARM_IND;
        EXPECT_EQ(got[1].bytes, copy);

        // Acknowledged; the to-do rings at 10:00 without a copy.
        EXPECT_EQ(Ask({6, 0x36, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)}, 0x37)[4], 0);
        h::ClearReceived();
        h::TimeSet(cst::D(2025, 6, 14, 10, 0));
        h::TimeAlarmExpire(cst::D(2025, 6, 14, 10, 0));
        ASSERT_TRUE(h::WaitFor([] { return !h::ReceivedId(CLDR_ALARM_IND).empty(); }));
        h::InUi([] {});
        got = h::ReceivedAll();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].key, CLDR_RESOURCE << 8 | CLDR_ALARM_IND);
        EXPECT_EQ(got[0].bytes[3], 1);  // class
        EXPECT_EQ(Be32(got[0].bytes, 8), todo);
    });
}

}  // namespace cldr_lowrange_phone_test
