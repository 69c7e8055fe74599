// Notes between messages and records: request defaults, the record built
// from a request, the read reply of a record, the date format byte.
#include <gtest/gtest.h>

#include <cstring>

#include "SettingsItems.h"
#include "kmf_msg.h"
#include "cldr_store_test_support.h"
#include "time_text.h"

namespace {

using cst::Request;
using cst::StoreTest;

using cst::D;

// Each row runs through srvcldr_note_defaults_apply in place, and the same note is then compared
// with the wanted dates. 29 February shows the choice of year: 2003 has no such day, so the
// birthday moves to 2004, while a birthday on 7 June 2003 keeps its year.
TEST(CldrNoteDefaults, Table) {
    struct Case {
        const char* what;
        std::uint16_t type;
        CldrDateTime start;
        std::uint16_t birth_year;
        // Expected start, end date-time (second unused), repeat, birth year.
        CldrDateTime want_start, want_end;
        // Birthdays and anniversaries get the repeat 0xFFFF, the other types in the table 0. A
        // birth year given with a meeting is replaced by 0xFFFF.
        std::uint16_t want_repeat, want_birth;
    } cases[] = {
        {"meeting without year", 1, {0xFFFF, 6, 7, 9, 30, 0, 0}, 1990, {2004, 6, 7, 9, 30, 0, 0},
         {2004, 6, 7, 9, 30, 0, 0}, 0, 0xFFFF},
        {"meeting keeps its dates", 1, D(2003, 6, 7, 9, 30), 1990, D(2003, 6, 7, 9, 30), D(2003, 6, 7, 9, 30), 0,
         0xFFFF},
        {"undated note on the epoch", 0x80, D(2005, 6, 7, 9, 30), 0xFFFF, D(2002, 1, 1, 9, 30),
         D(2002, 1, 1, 9, 30), 0, 0xFFFF},
        {"birthday: yearly, noon without time", 4, {2003, 6, 7, 0xFF, 0xFF, 0, 0}, 1970,
         D(2003, 6, 7, 12, 0), D(2003, 6, 7, 12, 0), 0xFFFF, 1970},
        {"birthday on 29 February in a leap year", 4, D(2003, 2, 29, 8, 0), 1980, D(2004, 2, 29, 8, 0),
         D(2004, 2, 29, 8, 0), 0xFFFF, 1980},
        {"anniversary without year", 32, {0xFFFF, 2, 29, 0xFF, 0xFF, 0, 0}, 0xFFFF, D(2004, 2, 29, 12, 0),
         D(2004, 2, 29, 12, 0), 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        Request r(1, c.type, c.start);
        r.note.end_year = 2010;  // replaced where the rules say so
        r.note.end_day = 28;
        r.note.birth_year = c.birth_year;
        // The dated meeting gets an end on its own day, which must survive. In the other rows the
        // end of 2010 on the 28th must give way to the start's date, so an end left alone would
        // fail.
        if (c.type == 1 && c.start.year != 0xFFFF) r.note.end_year = c.start.year, r.note.end_day = c.start.day;
        srvcldr_note_defaults_apply(&r.note);
        const CldrNote& n = r.note;
        EXPECT_EQ(CldrDateTime({n.start_year, n.start_month, n.start_day, n.start_hour, n.start_minute, 0, 0}).year,
                  c.want_start.year)
            << c.what;
        EXPECT_EQ(n.start_month, c.want_start.month) << c.what;
        EXPECT_EQ(n.start_day, c.want_start.day) << c.what;
        EXPECT_EQ(n.start_hour, c.want_start.hour) << c.what;
        EXPECT_EQ(n.end_year, c.want_end.year) << c.what;
        EXPECT_EQ(n.end_month, c.want_end.month) << c.what;
        EXPECT_EQ(n.end_day, c.want_end.day) << c.what;
        EXPECT_EQ(n.end_hour, c.want_end.hour) << c.what;
        EXPECT_EQ(n.repeat, c.want_repeat) << c.what;
        EXPECT_EQ(n.birth_year, c.want_birth) << c.what;
    }
}

// The record's duration is computed from the request's start and end, in minutes. An end before
// the start counts as 0, whether by a minute or a year, so the field does not go negative.
TEST_F(StoreTest, RecordFromRequest) {
    struct Case {
        const char* what;
        CldrDateTime start, end;
        // Crossing midnight works on dates, so 23:00 on 31 December to 01:00 gives 120. Without
        // times the days alone count: 17 to 19 May is 2 x 1440 = 2880.
        std::int32_t duration;
    } cases[] = {
        {"ninety minutes", D(2003, 5, 17, 9, 0), D(2003, 5, 17, 10, 30), 90},
        {"end equal to start", D(2003, 5, 17, 9, 0), D(2003, 5, 17, 9, 0), 0},
        {"end one minute before start", D(2003, 5, 17, 9, 0), D(2003, 5, 17, 8, 59), 0},
        {"end a year before", D(2003, 5, 17, 9, 0), D(2002, 5, 17, 9, 0), 0},
        {"across a year end", D(2003, 12, 31, 23, 0), D(2004, 1, 1, 1, 0), 120},
        {"without time: whole days", {2003, 5, 17, 0xFF, 0xFF, 0, 0}, {2003, 5, 19, 0xFF, 0xFF, 0, 0}, 2880},
    };
    for (const Case& c : cases) {
        Request r(4, CLDR_TYPE_MEETING, c.start, 7);
        r.note.end_year = c.end.year, r.note.end_month = c.end.month, r.note.end_day = c.end.day;
        r.note.end_hour = c.end.hour, r.note.end_minute = c.end.minute;
        CldrNoteRecord* note = cst::Build(&store_, r);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->header.duration, c.duration) << c.what;
        EXPECT_EQ(note->header.category, 1) << c.what;  // class 7 counts as to-do
        EXPECT_EQ(note->header.start.second, 0) << c.what;
        // No alarm is waiting in a new record; the load would mark the entry of a header that has
        // one.
        EXPECT_TRUE(cldr_datetime_is_zero(&note->header.pending_alarm)) << c.what;
        cldr_note_free(&note);
    }
    // A length whose part is missing is stored as 0; parts are copies.
    Request r(5, CLDR_TYPE_CALL, D(2003, 5, 17));
    r.parts(2, 3, 4, 1);
    // The length of 3 stays in the request while the pointer goes, so the builder has to look at
    // both. Going by the length alone would store a record that claims six bytes it does not have.
    r.note.subject = nullptr;
    r.note.icon = 0x8000005D;
    r.note.alarm_option = 0xFFFFFFFF;
    r.note.todo_state = 1;
    CldrNoteRecord* note = cst::Build(&store_, r);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->header.text1_length, 2);
    EXPECT_EQ(note->header.subject_length, 0);
    EXPECT_EQ(note->subject, nullptr);
    EXPECT_EQ(note->header.number_length, 4);
    // Separate buffers let the record outlive the request.
    EXPECT_NE(note->text1, r.text1.data());
    EXPECT_EQ(note->text1[1], r.text1[1]);
    EXPECT_EQ(note->header.icon, 0x8000005Du);
    EXPECT_EQ(note->header.alarm_option, 0xFFFFFFFFu);
    EXPECT_EQ(note->header.todo_state, 1);
    cldr_note_free(&note);
}

// Both ways to the reference are checked with the same rows: srvcldr_alarm_ref_get directly, then
// the header that srvcldr_note_record_build fills.
TEST_F(StoreTest, AlarmReferenceOfANewRecord) {
    // A daily 09:00 note with a lead of 15 minutes, written at 08:50: today's
    // 09:00 (its alarm at 08:45 has come); at 08:40 yesterday's; no lead or
    // no occurrence yet: the epoch.
    struct Case {
        const char* what;
        std::uint16_t repeat;
        // Minutes before the start. The one-time note of 10 May 09:00 has its alarm at 08:45 that
        // day, so on 1 May nothing is found and on 20 May its own start is.
        std::uint32_t lead;
        CldrDateTime now;
        bool found;
        CldrDateTime reference;
    } cases[] = {
        {"written at 08:50", 24, 15, D(2003, 5, 17, 8, 50), true, D(2003, 5, 17, 9, 0)},
        {"written at 08:40", 24, 15, D(2003, 5, 17, 8, 40), true, D(2003, 5, 16, 9, 0)},
        {"no alarm", 24, CLDR_ALARM_LEAD_NONE, D(2003, 5, 17, 8, 50), false, CLDR_DATETIME_EPOCH},
        {"one-time note still to come", 0, 15, D(2003, 5, 1, 8, 50), false, CLDR_DATETIME_EPOCH},
        {"one-time note whose alarm came", 0, 15, D(2003, 5, 20, 8, 50), true, D(2003, 5, 10, 9, 0)},
    };
    for (const Case& c : cases) {
        CldrDateTime reference{};
        const CldrDateTime start = D(2003, 5, 10, 9, 0);
        // When nothing is found the call still writes the epoch into reference, so the comparison
        // below holds for both results.
        EXPECT_EQ(srvcldr_alarm_ref_get(&c.now, &start, c.repeat, 0, c.lead, &reference), c.found) << c.what;
        EXPECT_EQ(cldr_datetime_compare(&reference, &c.reference), 0) << c.what;

        Request r(1, CLDR_TYPE_MEETING, start);
        r.note.repeat = c.repeat;
        r.note.alarm_lead = c.lead;
        CldrIndexEntry e{};
        e.start = start;
        // The builder is called directly so that the row's now reaches it; the reference depends
        // on that time.
        CldrNoteRecord* note = srvcldr_note_record_build(&store_, &r.note, &e.start, &c.now);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(cldr_datetime_compare(&note->header.alarm_reference, &c.reference), 0) << c.what;
        cldr_note_free(&note);
    }
}

TEST_F(StoreTest, ReadReply) {
    // Ids up to the counter are accepted: 20 passes below and 21 gives status 4.
    store_.note_id_counter = 20;
    Request r(12, CLDR_TYPE_MEETING, D(2003, 5, 17, 23, 30), 1);
    r.note.end_year = 2003, r.note.end_month = 5, r.note.end_day = 18, r.note.end_hour = 1, r.note.end_minute = 0;
    r.note.alarm_lead = 10;
    r.note.repeat = 24;
    r.note.priority = 0x30;
    r.parts(2, 1, 3, 1);
    ASSERT_EQ(cst::Write(&store_, r), CLDR_STATUS_DONE);
    Request undated(13, CLDR_TYPE_REMINDER, {2003, 5, 17, 0xFF, 0xFF, 0, 0});
    undated.note.end_day = 19;
    ASSERT_EQ(cst::Write(&store_, undated), CLDR_STATUS_DONE);
    const std::uint16_t record = store_.index[srvcldr_index_find_by_id(&store_, 12)].record;
    const std::uint16_t no_time = store_.index[srvcldr_index_find_by_id(&store_, 13)].record;

    struct Case {
        const char* what;
        std::uint16_t record;
        // The note is found by its record number; the id need not be its own. The rows read note
        // 12 with id 0 and note 13 with id 20.
        std::uint32_t id;
        // A zero value keeps the stored start. Otherwise the stored length is added to the
        // occurrence: 31 December 23:30 plus 90 minutes ends on 1 January at 01:00.
        CldrDateTime occurrence;
        std::uint8_t status;
        CldrDateTime start, end;  // of the reply
    } cases[] = {
        {"as stored: end is start plus duration", record, 12, CLDR_DATETIME_ZERO, 0, D(2003, 5, 17, 23, 30),
         D(2003, 5, 18, 1, 0)},
        {"an occurrence replaces the start", record, 0, D(2003, 12, 31, 23, 30), 0, D(2003, 12, 31, 23, 30),
         D(2004, 1, 1, 1, 0)},
        {"no time: the days from 00:00, no end time", no_time, 20, CLDR_DATETIME_ZERO, 0,
         {2003, 5, 17, 0xFF, 0xFF, 0, 0}, {2003, 5, 19, 0xFF, 0xFF, 0, 0}},
        {"id above the counter", record, 21, CLDR_DATETIME_ZERO, 4, {}, {}},
        {"no such record", 99, 12, CLDR_DATETIME_ZERO, 6, {}, {}},
    };
    for (const Case& c : cases) {
        CldrNoteRead* reply = srvcldr_note_read(&store_, c.record, c.id, &c.occurrence);
        ASSERT_NE(reply, nullptr) << c.what;
        EXPECT_EQ(reply->status, c.status) << c.what;
        if (c.status != 0) {
            // The failure reply: status, the asked id and type 0x0100, all else zero.
            EXPECT_EQ(reply->note_id, c.id) << c.what;
            EXPECT_EQ(reply->type, 0x0100) << c.what;
            CldrNoteRead zero{};
            zero.status = reply->status, zero.note_id = reply->note_id, zero.type = reply->type;
            // The byte comparison takes in the part pointers and lengths, so a failed read cannot
            // hand out half of a note.
            EXPECT_EQ(std::memcmp(reply, &zero, sizeof zero), 0) << c.what;
            std::uint8_t* packed = cldr_kmf_note_read_resp_pack(CLDR_NOTE_READ_RESP, reply);
            EXPECT_NE(packed, nullptr);
            CM_KMFMes_Free(packed);
        } else {
            EXPECT_EQ(reply->start_year, c.start.year) << c.what;
            EXPECT_EQ(reply->start_month, c.start.month) << c.what;
            EXPECT_EQ(reply->start_day, c.start.day) << c.what;
            EXPECT_EQ(reply->start_hour, c.start.hour) << c.what;
            EXPECT_EQ(reply->start_minute, c.start.minute) << c.what;
            EXPECT_EQ(reply->end_year, c.end.year) << c.what;
            EXPECT_EQ(reply->end_month, c.end.month) << c.what;
            EXPECT_EQ(reply->end_day, c.end.day) << c.what;
            EXPECT_EQ(reply->end_hour, c.end.hour) << c.what;
            EXPECT_EQ(reply->end_minute, c.end.minute) << c.what;
        }
        cldr_note_read_resp_free(&reply);
        cldr_note_read_resp_free(&reply);  // a second free is harmless
    }
    CldrNoteRead* reply = srvcldr_note_read(&store_, record, 12, nullptr);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->category, 1);
    EXPECT_EQ(reply->note_id, 12u);
    EXPECT_EQ(reply->alarm_lead, 10u);
    EXPECT_EQ(reply->repeat, 24);
    EXPECT_EQ(reply->priority, 0x30);
    EXPECT_EQ(reply->birth_year, 0xFFFF);
    // The lengths stop the test here if they are wrong, before the parts are indexed.
    ASSERT_EQ(reply->text1_length, 2);
    ASSERT_EQ(reply->number_length, 3);
    ASSERT_EQ(reply->block_length, 1);
    EXPECT_EQ(reply->text1[0], r.text1[0]);
    EXPECT_EQ(reply->subject[0], r.subject[0]);
    EXPECT_EQ(reply->number[2], r.number[2]);
    EXPECT_EQ(reply->block[0], 12);
    cldr_note_read_resp_free(&reply);
}

// The settings live outside the fixture, so they are emptied before and after each test. The check
// for a missing setting at the start of both tests depends on this.
class DateFormatTest : public ::testing::Test {
protected:
    void SetUp() override { settings_items_clear_for_test(); }
    void TearDown() override { settings_items_clear_for_test(); }
    // Byte 0 of the setting is the clock format and stays 2 here; the date order and separator
    // follow. A failed ASSERT_EQ leaves only this helper, not the test that called it.
    static void Put(std::uint8_t order, std::uint8_t separator) {
        const std::uint8_t setting[3] = {2, order, separator};
        ASSERT_EQ(time_format_setting_write(setting), 0);
    }
    static int Get() {
        // The preset 0xEE would show up in the result if the call reported success without
        // writing.
        std::uint8_t format = 0xEE;
        return srvcldr_date_format_get(&format) == 0 ? format : -1;
    }
};

// A known order and separator are joined by OR: 17 and 8 give 0x19, which is 25. If either is
// unknown the format is 3, as for order 18 or separator 0x0C, and the call still succeeds.
TEST_F(DateFormatTest, GetFromTheClockFormatSetting) {
    EXPECT_EQ(Get(), -1);  // no setting
    struct Case {
        std::uint8_t order, separator;
        int format;
    } cases[] = {
        {0, 0, 0}, {1, 4, 5}, {2, 8, 10}, {16, 32, 48}, {17, 8, 25},
        {3, 8, 3}, {4, 0, 3}, {18, 0, 3}, {0, 0x0C, 3}, {2, 1, 3}, {0, 3, 3},
    };
    for (const Case& c : cases) {
        Put(c.order, c.separator);
        EXPECT_EQ(Get(), c.format) << int(c.order) << "/" << int(c.separator);
    }
}

// A format is split the other way: 0x19 becomes order 17 and separator 8. The rows build on each
// other, since a refused format, status 4, must leave the order 3 and separator 3 stored by the
// second row.
TEST_F(DateFormatTest, SetIntoTheClockFormatSetting) {
    EXPECT_EQ(srvcldr_date_format_set(0x19), 1);  // no setting to change
    Put(1, 4);
    struct Case {
        std::uint8_t format, status;
        std::uint8_t order, separator;  // afterwards
    } cases[] = {
        {0x19, 0, 17, 8}, {3, 0, 3, 3}, {0x0C, 4, 3, 3}, {0x03 | 0x20, 4, 3, 3},
        {0x12, 4, 3, 3},  {0x22, 0, 2, 32}, {0x41, 0, 1, 0}, {0, 0, 0, 0},  // bits 0xC0 carry no code
    };
    for (const Case& c : cases) {
        EXPECT_EQ(srvcldr_date_format_set(c.format), c.status) << int(c.format);
        std::uint8_t setting[3] = {};
        ASSERT_EQ(time_format_setting_read(setting), 0);
        EXPECT_EQ(setting[0], 2) << "the clock format stays";
        EXPECT_EQ(setting[1], c.order) << int(c.format);
        EXPECT_EQ(setting[2], c.separator) << int(c.format);
    }
}

}  // namespace
