// The note store on the permanent memory of a test folder: records, index,
// limits, settings, and the failure paths through ports that fail one call.
#include <gtest/gtest.h>

#include <cstring>

#include "cldr_store_test_support.h"
#include "os_mem.h"

namespace {

using cst::Ids;
using cst::Request;
using cst::StoreTest;

using cst::D;

// Entries are compared byte for byte, and the counts first, because the loop runs over both
// indexes with one count. ASSERT_EQ leaves only this helper, so the calling test goes on. The
// reservation is not compared; tests that care check it themselves.
void ExpectSameIndex(const CldrStore& a, const CldrStore& b) {
    ASSERT_EQ(a.count, b.count);
    for (std::uint16_t p = 0; p < a.count; ++p)
        EXPECT_EQ(std::memcmp(&a.index[p], &b.index[p], sizeof(CldrIndexEntry)), 0) << "position " << p;
    EXPECT_EQ(std::memcmp(a.category_count, b.category_count, sizeof a.category_count), 0);
    EXPECT_EQ(std::memcmp(a.alarm_marks, b.alarm_marks, sizeof a.alarm_marks), 0);
}

// The wanted ids follow from the rules: 8 on 5 January 2002, the birthday 6 as 10 March 2002, 9 on
// 1 June 2002. On 1 June 2003 birthday 3 precedes meetings 2 at 08:00 and 1 at 09:00, and
// reminders 5 and 7 close the list by id.
TEST_F(StoreTest, NotesWrittenAreLoadedAgainInOrderWithTheSameRecords) {
    // The order's rules: birthdays before meetings at one time, meetings by
    // time, reminders by id whatever their times, a birth year as 2002.
    std::vector<Request> notes;
    notes.emplace_back(1, CLDR_TYPE_MEETING, D(2003, 6, 1, 9, 0));
    notes.emplace_back(2, CLDR_TYPE_MEETING, D(2003, 6, 1, 8, 0));
    notes.emplace_back(3, CLDR_TYPE_BIRTHDAY, D(2003, 6, 1, 9, 0));
    notes.emplace_back(7, CLDR_TYPE_REMINDER, D(2003, 6, 2, 7, 0));
    notes.emplace_back(5, CLDR_TYPE_REMINDER, D(2003, 6, 2, 10, 0));
    notes.emplace_back(6, CLDR_TYPE_BIRTHDAY, D(2004, 3, 10, 12, 0));
    notes.back().note.birth_year = 1980;  // sorts as 2002-03-10
    notes.emplace_back(8, CLDR_TYPE_MEETING, D(2002, 1, 5, 9, 0));
    notes.emplace_back(9, CLDR_TYPE_CALL, D(2002, 6, 1, 9, 0), 1);  // a to-do note
    notes[0].parts(3, 5, 4, 1);
    notes[4].parts(0, 7, 0, 0);
    notes[7].parts(256, 160, 48, 1);
    for (const Request& r : notes) ASSERT_EQ(cst::Write(&store_, r), CLDR_STATUS_DONE) << r.note.note_id;
    EXPECT_EQ(Ids(store_), (std::vector<std::uint32_t>{8, 6, 9, 3, 2, 1, 5, 7}));
    EXPECT_EQ(store_.category_count[0], 7);
    EXPECT_EQ(store_.category_count[1], 1);
    // Writing uses up the reservation, and -1 means that there is none.
    EXPECT_EQ(store_.reserved_record, -1);

    std::vector<std::vector<std::uint8_t>> records;
    for (std::uint16_t p = 0; p < store_.count; ++p)
        records.push_back(cst::RecordBytes(CLDR_NOTE_GROUP, store_.index[p].record));
    const CldrStore before = store_;
    Restart();
    ExpectSameIndex(before, store_);
    for (std::uint16_t p = 0; p < store_.count; ++p)
        EXPECT_EQ(cst::RecordBytes(CLDR_NOTE_GROUP, store_.index[p].record), records[p]) << p;

    // A full read gives the parts as written.
    std::uint8_t st = 0xEE;
    const std::uint16_t p = srvcldr_index_find_by_id(&store_, 1);
    ASSERT_NE(p, CLDR_INDEX_NONE);
    CldrNoteRecord* note = cldr_note_read_record(&store_, store_.index[p].record, &st);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(st, PMM_OK);
    EXPECT_EQ(note->header.text1_length, 3);
    EXPECT_EQ(note->header.subject_length, 5);
    EXPECT_EQ(note->header.number_length, 4);
    EXPECT_EQ(note->header.block_length, 1);
    EXPECT_EQ(std::memcmp(note->subject, notes[0].subject.data(), 10), 0);
    EXPECT_EQ(note->block[0], 1);
    cldr_note_free(&note);
    EXPECT_EQ(note, nullptr);
}

// Each pair is compared in both directions, because sorting and insertion need an order that does
// not depend on which entry is passed first. The results are exactly -1, 0 and 1.
TEST_F(StoreTest, IndexOrderRules) {
    struct Case {
        const char* what;
        std::uint16_t type_a;
        CldrDateTime a;
        std::uint32_t id_a;
        std::uint16_t type_b;
        CldrDateTime b;
        std::uint32_t id_b;
        // On one day birthdays come first, then anniversaries, then reminders, and the remaining
        // types by value. That is why the meeting at 07:00 follows the reminder at 10:00: their
        // types decide, not their times.
        int order;  // a against b
    } cases[] = {
        {"birthday before meeting at one time", 4, D(2003, 6, 1), 9, 1, D(2003, 6, 1), 1, -1},
        {"08:00 before 09:00 for meetings", 1, D(2003, 6, 1, 8, 0), 9, 1, D(2003, 6, 1, 9, 0), 1, -1},
        {"reminders by id whatever their times", 8, D(2003, 6, 1, 10, 0), 3, 8, D(2003, 6, 1, 7, 0), 5, -1},
        {"time ignored unless both are timed", 1, D(2003, 6, 1, 7, 0), 1, 8, D(2003, 6, 1, 10, 0), 2, 1},
        {"anniversary after birthday, before reminder", 32, D(2003, 6, 1), 1, 8, D(2003, 6, 1), 1, -1},
        {"birthday before anniversary", 4, D(2003, 6, 1), 5, 32, D(2003, 6, 1), 1, -1},
        {"other types by value", 2, D(2003, 6, 1), 1, 16, D(2003, 6, 1), 1, -1},
        {"dates first", 4, D(2003, 6, 2), 1, 1, D(2003, 6, 1, 23, 0), 9, 1},
        {"birth year 1980 as 2002", 4, D(1980, 3, 10), 1, 1, D(2002, 3, 11), 2, -1},
        {"birth year 1980 after an earlier 2002 day", 4, D(1980, 3, 10), 1, 1, D(2002, 3, 9), 2, 1},
        {"equal", 1, D(2003, 6, 1), 4, 1, D(2003, 6, 1), 4, 0},
    };
    // The two 1980 rows lie on either side of 10 March 2002; a comparison by the real year would
    // put both birthdays first.
    for (const Case& c : cases) {
        CldrIndexEntry a{}, b{};
        a.type = c.type_a, a.start = c.a, a.note_id = c.id_a;
        b.type = c.type_b, b.start = c.b, b.note_id = c.id_b;
        EXPECT_EQ(srvcldr_index_compare(&a, &b), c.order) << c.what;
        EXPECT_EQ(srvcldr_index_compare(&b, &a), -c.order) << c.what;
    }
}

// The entry is not a plain copy: a birth year replaces the year of the start, absent times of 0xFF
// become 0, and minutes become seconds, 90 x 60 = 5400.
TEST_F(StoreTest, EntryFromHeader) {
    CldrNoteHeader h{};
    h.type = CLDR_TYPE_BIRTHDAY;
    h.start = {2004, 2, 29, 0xFF, 0xFF, 0, 0};
    h.birth_year = 1980;
    h.duration = 90;
    h.priority = 0x37;
    h.todo_state = 0x21;
    h.category = 1;
    CldrIndexEntry e = srvcldr_index_entry_build(&h, 17);
    EXPECT_EQ(e.start.year, 1980);
    EXPECT_EQ(e.start.hour, 0);
    EXPECT_EQ(e.start.minute, 0);
    EXPECT_EQ(e.duration, 5400u);
    EXPECT_EQ(e.record, 17);
    // The flags mix priority 0x37 and to-do state 0x21 in one byte; the bits 0x06 of the priority
    // are not carried over.
    EXPECT_EQ(e.list_flags, 0x31);
    h.birth_year = CLDR_BIRTH_YEAR_NONE;
    EXPECT_EQ(srvcldr_index_entry_build(&h, 0).start.year, 2004);
    h.type = CLDR_TYPE_MEETING;
    h.birth_year = 1980;  // only birthdays and anniversaries take it
    EXPECT_EQ(srvcldr_index_entry_build(&h, 0).start.year, 2004);
}

TEST_F(StoreTest, ShortAndLongRecordsAtLoad) {
    // 59 bytes: no header; stays, not indexed. One byte too long: indexed,
    // but a full read is inconsistent (20), answered as 1.
    std::vector<std::uint8_t> short_record(59, 0);
    // The header takes 60 bytes, so this record is one byte short of it. The load must step over
    // it without deleting it.
    ASSERT_EQ(pmm_record_write(CLDR_NOTE_GROUP, 3, short_record.data(), 59), PMM_OK);
    CldrNoteHeader h{};
    h.note_id = 1;
    h.type = CLDR_TYPE_MEETING;
    h.start = D(2003, 1, 1);
    h.text1_length = 2;
    std::vector<std::uint8_t> long_record(CLDR_NOTE_HEADER_SIZE + 4 + 1, 0x41);
    std::memcpy(long_record.data(), &h, sizeof h);
    ASSERT_EQ(pmm_record_write(CLDR_NOTE_GROUP, 5, long_record.data(), static_cast<std::int32_t>(long_record.size())),
              PMM_OK);
    std::vector<std::uint8_t> exact(long_record.begin(), long_record.end() - 1);
    h.note_id = 2;
    std::memcpy(exact.data(), &h, sizeof h);
    ASSERT_EQ(pmm_record_write(CLDR_NOTE_GROUP, 6, exact.data(), static_cast<std::int32_t>(exact.size())), PMM_OK);

    // srvcldr_note_read refuses ids above the counter, so the counter must cover id 1 for the
    // later read to fail on the record itself.
    store_.note_id_counter = 10;
    srvcldr_index_load(&store_);
    // The overlong record is indexed because its header is whole; its lengths are held against the
    // size only in a full read.
    EXPECT_EQ(Ids(store_), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(cst::RecordBytes(CLDR_NOTE_GROUP, 3).size(), 59u);
    EXPECT_EQ(srvcldr_index_find_by_record(&store_, 3), CLDR_INDEX_NONE);

    std::uint8_t st = 0;
    EXPECT_EQ(cldr_note_read_record(&store_, 5, &st), nullptr);
    EXPECT_EQ(st, CLDR_RECORD_INCONSISTENT);
    EXPECT_EQ(cldr_note_read_record(&store_, 3, &st), nullptr);
    EXPECT_EQ(st, CLDR_RECORD_INCONSISTENT);
    EXPECT_EQ(srvcldr_status_from_pmm(st), CLDR_STATUS_FAILED);
    CldrNoteRead* reply = srvcldr_note_read(&store_, 5, 1, nullptr);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->status, CLDR_STATUS_FAILED);
    cldr_note_read_resp_free(&reply);
    CldrNoteRecord* note = cldr_note_read_record(&store_, 6, &st);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text1[1], 0x4141);
    cldr_note_free(&note);
}

// Empty and missing records share status 6, the one a read of an absent record answers with. A
// lack of space keeps its own status 2, and the other failures listed fall together into 1.
TEST_F(StoreTest, StatusesFromPermanentMemory) {
    const std::pair<std::uint8_t, std::uint8_t> table[] = {
        {PMM_OK, 0}, {PMM_NO_SPACE, 2}, {PMM_EMPTY, 6}, {PMM_MISSING, 6}, {CLDR_RECORD_INCONSISTENT, 1},
        {PMM_RANGE, 1}, {PMM_STOPPED, 1}, {PMM_INDEX_RANGE, 1},
    };
    for (auto [pmm, cldr] : table) EXPECT_EQ(srvcldr_status_from_pmm(pmm), cldr) << int(pmm);
}

// The classes have separate limits: 250 meetings in class 0 leave room for 30 notes in class 1.
// Class 2 is refused although it holds nothing, and class 3 counts as full as well. The refused
// writes leave the count at 250 + 30 = 280.
TEST_F(StoreTest, ClassLimitsWithShortNotes) {
    for (std::uint32_t i = 1; i <= 250; ++i)
        ASSERT_EQ(cst::Write(&store_, Request(i, CLDR_TYPE_MEETING, D(2003, 1, 1 + i % 28))), CLDR_STATUS_DONE) << i;
    EXPECT_EQ(cst::Write(&store_, Request(251, CLDR_TYPE_MEETING, D(2003, 2, 1))), CLDR_STATUS_CLASS_FULL);
    for (std::uint32_t i = 300; i < 330; ++i)
        ASSERT_EQ(cst::Write(&store_, Request(i, CLDR_TYPE_CALL, D(2003, 2, 1), 1)), CLDR_STATUS_DONE) << i;
    EXPECT_EQ(cst::Write(&store_, Request(330, CLDR_TYPE_CALL, D(2003, 2, 1), 1)), CLDR_STATUS_CLASS_FULL);
    EXPECT_EQ(cst::Write(&store_, Request(331, CLDR_TYPE_CALL, D(2003, 2, 1), 2)), CLDR_STATUS_CLASS_FULL);
    EXPECT_EQ(store_.count, 280);
    EXPECT_TRUE(srvcldr_category_is_full(&store_, 3));
    EXPECT_EQ(cst::GroupCount(CLDR_NOTE_GROUP), 280);
}

// The load takes records in ascending order. Records 10 and 20 have classes without room, so 0 to
// 251 supply the 250 notes that fit, and 252 is the first calendar note dropped.
TEST_F(StoreTest, LoadDropsNotesBeyondTheLimits) {
    // 260 calendar notes, a third-class note and one of class 5 written
    // behind the store's back: the first 250 load, the rest are deleted.
    for (std::uint16_t r = 0; r < 262; ++r) {
        CldrNoteHeader h{};
        // Ids fall as record numbers rise: record 251 has id 749 and sorts first, record 0 has id
        // 1000 and sorts last.
        h.note_id = 1000u - r;
        h.type = CLDR_TYPE_MEETING;
        h.start = D(2003, 1, 1);
        h.category = r == 10 ? 2 : r == 20 ? 5 : 0;
        ASSERT_EQ(pmm_record_write(CLDR_NOTE_GROUP, r, &h, sizeof h), PMM_OK);
    }
    srvcldr_index_load(&store_);
    EXPECT_EQ(store_.count, 250);
    EXPECT_EQ(store_.category_count[0], 250);
    EXPECT_EQ(cst::GroupCount(CLDR_NOTE_GROUP), 250);
    EXPECT_TRUE(cst::RecordBytes(CLDR_NOTE_GROUP, 10).empty());
    EXPECT_TRUE(cst::RecordBytes(CLDR_NOTE_GROUP, 20).empty());
    EXPECT_FALSE(cst::RecordBytes(CLDR_NOTE_GROUP, 251).empty());
    EXPECT_TRUE(cst::RecordBytes(CLDR_NOTE_GROUP, 252).empty());
    // Same day and time: by id, the last record (lowest id) first.
    EXPECT_EQ(store_.index[0].record, 251);
    EXPECT_EQ(store_.index[249].record, 0);
}

// The reservation is as large as the largest note, which the test asserts while it writes. The
// group then runs out of space before 250 notes.
TEST_F(StoreTest, LargestRecordsFillTheGroupBeforeTheClassLimit) {
    std::uint8_t st = CLDR_STATUS_DONE;
    std::uint32_t written = 0;
    while (st == CLDR_STATUS_DONE && written < 250) {
        Request r(written + 1, CLDR_TYPE_MEETING, D(2003, 1, 1));
        r.parts(259, 160, 48, 1);
        ASSERT_EQ(cldr_note_record_size_get(259, 160, 48, 1), CLDR_NOTE_RESERVE_SIZE);
        st = cst::Write(&store_, r);
        if (st == CLDR_STATUS_DONE) ++written;
    }
    EXPECT_EQ(st, CLDR_STATUS_MEMORY_FULL);
    EXPECT_LT(written, 250u);
    EXPECT_GT(written, 60u);
    EXPECT_EQ(store_.count, written);
    // After the refused write the load must find the same number, so nothing half-written may be
    // left behind that would be indexed.
    Restart();
    EXPECT_EQ(store_.count, written);
}

TEST_F(StoreTest, SettingsCreatedWhereMissing) {
    // The fixture's load made them: 0, 4 and a counter of 0.
    EXPECT_EQ(cst::RecordBytes(CLDR_SETTINGS_GROUP, 0), (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(cst::RecordBytes(CLDR_SETTINGS_GROUP, 1), (std::vector<std::uint8_t>{4}));
    EXPECT_EQ(cst::RecordBytes(CLDR_SETTINGS_GROUP, 2), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    // Present ones are kept; a reservation is forgotten.
    std::uint8_t days = 7, week = 2;
    std::uint32_t id = 0x01020304;
    ASSERT_EQ(pmm_record_write(CLDR_SETTINGS_GROUP, 0, &days, 1), PMM_OK);
    ASSERT_EQ(pmm_record_write(CLDR_SETTINGS_GROUP, 1, &week, 1), PMM_OK);
    ASSERT_EQ(pmm_record_write(CLDR_SETTINGS_GROUP, 2, &id, 4), PMM_OK);
    store_.reserved_record = 4;
    srvcldr_settings_load(&store_);
    EXPECT_EQ(store_.note_id_counter, 0x01020304u);
    EXPECT_EQ(store_.reserved_record, -1);
    EXPECT_EQ(cst::RecordBytes(CLDR_SETTINGS_GROUP, 0), (std::vector<std::uint8_t>{7}));
    EXPECT_EQ(cst::RecordBytes(CLDR_SETTINGS_GROUP, 1), (std::vector<std::uint8_t>{2}));
    // Only the missing one is made again.
    ASSERT_EQ(pmm_record_delete(CLDR_SETTINGS_GROUP, 1), PMM_OK);
    srvcldr_settings_load(&store_);
    EXPECT_EQ(cst::RecordBytes(CLDR_SETTINGS_GROUP, 0), (std::vector<std::uint8_t>{7}));
    EXPECT_EQ(cst::RecordBytes(CLDR_SETTINGS_GROUP, 1), (std::vector<std::uint8_t>{4}));
}

// Ids run from 1 to 0xFFFFFFF0. From the upper bound, or a value beyond it, the next id is 1; 0 is
// skipped.
TEST_F(StoreTest, NoteIdCounterWrapsAndIsStored) {
    const std::pair<std::uint32_t, std::uint32_t> steps[] = {
        {0, 1}, {0xFFFFFFEE, 0xFFFFFFEF}, {0xFFFFFFEF, 0xFFFFFFF0}, {0xFFFFFFF0, 1}, {0xFFFFFFFF, 1}};
    for (auto [from, to] : steps) {
        store_.note_id_counter = from;
        ASSERT_EQ(srvcldr_note_id_next(&store_), PMM_OK);
        EXPECT_EQ(store_.note_id_counter, to) << from;
        std::uint32_t stored = 0;
        // The setting is read from permanent memory, not from the store, since a counter that
        // lives only in memory would hand out old ids again after a restart.
        ASSERT_EQ(pmm_record_read(CLDR_SETTINGS_GROUP, 2, 0, 4, &stored), PMM_OK);
        EXPECT_EQ(stored, to);
    }
    Restart();
    EXPECT_EQ(store_.note_id_counter, 1u);
}

// A replace writes the note into the reserved record, moves its entry and deletes the old record.
// It therefore needs a reservation beforehand, and an old record that the index knows.
TEST_F(StoreTest, ReplaceAndDelete) {
    ASSERT_EQ(cst::Write(&store_, Request(1, CLDR_TYPE_MEETING, D(2003, 1, 2))), CLDR_STATUS_DONE);
    ASSERT_EQ(cst::Write(&store_, Request(2, CLDR_TYPE_MEETING, D(2003, 1, 3))), CLDR_STATUS_DONE);
    const std::uint16_t old_record = store_.index[0].record;

    // Replace of a record not in the index: 1, nothing stored.
    ASSERT_EQ(cldr_note_record_reserve(&store_, CLDR_NOTE_RESERVE_SIZE), PMM_OK);
    const std::int16_t reserved = store_.reserved_record;
    const CldrStore before = store_;
    // The test keeps no pointer to the built note, so nothing here could free it after a failure.
    EXPECT_EQ(srvcldr_note_replace(&store_, cst::Build(&store_, Request(1, CLDR_TYPE_MEETING, D(2003, 1, 9))), 77),
              CLDR_STATUS_FAILED);
    ExpectSameIndex(before, store_);
    EXPECT_EQ(store_.reserved_record, reserved);
    // The reserved record is not counted until something is committed to it.
    EXPECT_EQ(cst::GroupCount(CLDR_NOTE_GROUP), 2);

    // Replace: the note moves to the reserved record and its new place.
    Request moved(1, CLDR_TYPE_MEETING, D(2003, 1, 9));
    moved.parts(2, 0, 0, 0);
    EXPECT_EQ(srvcldr_note_replace(&store_, cst::Build(&store_, moved), old_record), CLDR_STATUS_DONE);
    EXPECT_EQ(Ids(store_), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(store_.index[1].record, static_cast<std::uint16_t>(reserved));
    EXPECT_EQ(store_.reserved_record, -1);
    EXPECT_TRUE(cst::RecordBytes(CLDR_NOTE_GROUP, old_record).empty());
    EXPECT_EQ(cst::RecordBytes(CLDR_NOTE_GROUP, static_cast<std::uint16_t>(reserved)).size(), 64u);

    // Delete: unknown record 1; known one gone with its entry.
    EXPECT_EQ(srvcldr_note_delete(&store_, 77), CLDR_STATUS_FAILED);
    EXPECT_EQ(srvcldr_note_delete(&store_, store_.index[0].record), CLDR_STATUS_DONE);
    EXPECT_EQ(Ids(store_), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(store_.category_count[0], 1);
    EXPECT_EQ(cst::GroupCount(CLDR_NOTE_GROUP), 1);
}

// A request that fits, 80 within 100, keeps both the record and its larger size; 995 does not fit
// and gets a new size. Only the size is compared at the end, not the record number.
TEST_F(StoreTest, ReservationIsKeptUntilALargerOneIsAsked) {
    ASSERT_EQ(cldr_note_record_reserve(&store_, 100), PMM_OK);
    const std::int16_t first = store_.reserved_record;
    ASSERT_GE(first, 0);
    ASSERT_EQ(cldr_note_record_reserve(&store_, 80), PMM_OK);
    EXPECT_EQ(store_.reserved_record, first);
    EXPECT_EQ(store_.reserved_size, 100u);
    ASSERT_EQ(cldr_note_record_reserve(&store_, 995), PMM_OK);
    EXPECT_EQ(store_.reserved_size, 995u);
}

TEST_F(StoreTest, AlarmMarksMoveWithTheirEntries) {
    // Pending alarms in two headers: the load marks them, at their sorted places.
    for (std::uint16_t r = 0; r < 4; ++r) {
        CldrNoteHeader h{};
        h.note_id = 10u + r;
        h.type = CLDR_TYPE_MEETING;
        // Record 3 starts on the 7th and record 0 on the 10th, so sorting turns the four around
        // and the marks must follow: from records 0 and 2 to positions 3 and 1.
        h.start = D(2003, 1, static_cast<std::uint8_t>(10 - r));  // reverse order
        if (r == 0 || r == 2) h.pending_alarm = D(2003, 1, 1);
        ASSERT_EQ(pmm_record_write(CLDR_NOTE_GROUP, r, &h, sizeof h), PMM_OK);
    }
    srvcldr_index_load(&store_);
    ASSERT_EQ(Ids(store_), (std::vector<std::uint32_t>{13, 12, 11, 10}));
    // Marks are kept by position. Turning them into ids shows whether a mark still belongs to its
    // note after entries have shifted.
    auto marked = [&] {
        std::vector<std::uint32_t> ids;
        for (std::uint16_t p = 0; p < store_.count; ++p)
            if (srvcldr_alarm_mark_get(&store_, p)) ids.push_back(store_.index[p].note_id);
        return ids;
    };
    EXPECT_EQ(marked(), (std::vector<std::uint32_t>{12, 10}));
    // An entry inserted in front moves them up; one removed moves them down.
    CldrIndexEntry e{};
    e.type = CLDR_TYPE_MEETING;
    e.start = D(2003, 1, 1);
    e.note_id = 1;
    // The day lies before the others, so the position is 0 and the marks go from 1 and 3 to 2 and
    // 4.
    EXPECT_EQ(srvcldr_index_insert(&store_, &e), 0);
    EXPECT_EQ(marked(), (std::vector<std::uint32_t>{12, 10}));
    srvcldr_index_remove(&store_, 1);  // note 13
    EXPECT_EQ(marked(), (std::vector<std::uint32_t>{12, 10}));
    // A mark goes with its entry: had it stayed, position 1 would now mark note 11.
    srvcldr_index_remove(&store_, 1);  // note 12, marked
    EXPECT_EQ(marked(), (std::vector<std::uint32_t>{10}));
    srvcldr_index_remove(&store_, 9);  // beyond the count: nothing
    EXPECT_EQ(store_.count, 3);
    // Position 3 held the mark of note 10 until note 12 was removed; it must be cleared, or a
    // later entry there would inherit it.
    EXPECT_FALSE(srvcldr_alarm_mark_get(&store_, 3));
}

// ---- Failure paths: one call fails ----

struct FailingPorts {
    // Counted from 0 since the last Use(); -1 matches no write.
    static inline int fail_write_part = -1;  // the n-th write of a piece fails
    static inline bool fail_commit = false;
    static inline bool fail_delete = false;
    static inline bool fail_alloc = false;
    static inline int parts = 0;
    static inline CldrStorePorts table{};

    static std::uint8_t WritePart(std::uint8_t g, std::uint16_t r, void* data, std::int32_t length) {
        if (parts++ == fail_write_part) {
            // The buffer is handed over with the call, so the failing path has to free it.
            os_block_dealloc(data);
            return PMM_RANGE;
        }
        return cldr_store_pmm_ports()->record_write_part(g, r, data, length);
    }
    static std::uint8_t Commit(std::uint8_t g, std::uint16_t r) {
        return fail_commit ? PMM_COUNT_BUSY : cldr_store_pmm_ports()->record_commit(g, r);
    }
    static std::uint8_t Delete(std::uint8_t g, std::uint16_t r) {
        // Limited to record 0 of the notes, so that a store undoing its work can still delete the
        // new record.
        return fail_delete && g == CLDR_NOTE_GROUP && r == 0 ? PMM_DELETE_FAILED
                                                             : cldr_store_pmm_ports()->record_delete(g, r);
    }
    static std::uint8_t Alloc(std::uint8_t g, std::uint32_t size, std::uint16_t* r) {
        return fail_alloc ? PMM_NO_SPACE : cldr_store_pmm_ports()->record_alloc(g, size, r);
    }
    // Starts from the real ports and replaces four of them, so calls that do not fail reach the
    // permanent memory. The switches are reset too, which lets a test call it again for each case.
    static void Use() {
        table = *cldr_store_pmm_ports();
        table.record_write_part = WritePart;
        table.record_commit = Commit;
        table.record_delete = Delete;
        table.record_alloc = Alloc;
        fail_write_part = -1;
        fail_commit = fail_delete = fail_alloc = false;
        parts = 0;
        cldr_store_ports_set(&table);
    }
};

TEST_F(StoreTest, FailedCommitLeavesTheReservationAndTheIndex) {
    ASSERT_EQ(cst::Write(&store_, Request(1, CLDR_TYPE_MEETING, D(2003, 1, 2))), CLDR_STATUS_DONE);
    struct Case {
        const char* what;
        // Pieces are written in the order header, text1, subject, number, block, so 2 is the
        // subject and 4 the last.
        int write_part;
        bool commit;
    } cases[] = {
        {"header", 0, false},
        {"subject, half-way", 2, false},
        {"byte block, the last piece", 4, false},
        {"completion", -1, true},
    };
    std::uint32_t id = 10;
    for (const Case& c : cases) {
        FailingPorts::Use();
        FailingPorts::fail_write_part = c.write_part;
        FailingPorts::fail_commit = c.commit;
        ASSERT_EQ(cldr_note_record_reserve(&store_, CLDR_NOTE_RESERVE_SIZE), PMM_OK);
        const CldrStore before = store_;
        Request r(id++, CLDR_TYPE_MEETING, D(2003, 1, 1));
        r.parts(3, 4, 5, 1);
        EXPECT_EQ(srvcldr_note_add(&store_, cst::Build(&store_, r)), CLDR_STATUS_FAILED) << c.what;
        ExpectSameIndex(before, store_);
        EXPECT_GE(store_.reserved_record, 0) << c.what;
        EXPECT_EQ(store_.reserved_size, CLDR_NOTE_RESERVE_SIZE) << c.what;
        EXPECT_EQ(cst::GroupCount(CLDR_NOTE_GROUP), 1) << c.what;

        // The next write goes into the reservation and reads back whole.
        cldr_store_ports_set(nullptr);
        Request next(id++, CLDR_TYPE_MEETING, D(2003, 1, 3));
        next.parts(1, 2, 0, 0);
        // Read before the add, because a successful add sets the reservation back to -1.
        const auto record = static_cast<std::uint16_t>(store_.reserved_record);
        // This note is shorter than the failed one. If pieces of that were still there, the sizes
        // would not agree and the full read would fail.
        ASSERT_EQ(srvcldr_note_add(&store_, cst::Build(&store_, next)), CLDR_STATUS_DONE) << c.what;
        std::uint8_t st = 0xEE;
        CldrNoteRecord* note = cldr_note_read_record(&store_, record, &st);
        ASSERT_NE(note, nullptr) << c.what << " status " << int(st);
        EXPECT_EQ(note->header.note_id, id - 1);
        cldr_note_free(&note);
        ASSERT_EQ(srvcldr_note_delete(&store_, record), CLDR_STATUS_DONE);
    }
    // No reservation to be had: memory full.
    FailingPorts::Use();
    // There is no reservation left from the loop, so the write has to ask for one and meets the
    // failure.
    FailingPorts::fail_alloc = true;
    EXPECT_EQ(cst::Write(&store_, Request(99, CLDR_TYPE_MEETING, D(2003, 1, 1))), CLDR_STATUS_MEMORY_FULL);
    EXPECT_EQ(store_.count, 1);
}

TEST_F(StoreTest, FailedDeleteOfTheOldRecordUndoesAReplace) {
    ASSERT_EQ(cst::Write(&store_, Request(1, CLDR_TYPE_MEETING, D(2003, 1, 2))), CLDR_STATUS_DONE);
    ASSERT_EQ(store_.index[0].record, 0);
    FailingPorts::Use();
    FailingPorts::fail_delete = true;
    ASSERT_EQ(cldr_note_record_reserve(&store_, CLDR_NOTE_RESERVE_SIZE), PMM_OK);
    const CldrStore before = store_;
    // The new record is already stored when the old one cannot be deleted. The store has to take
    // it back, or note 1 would exist twice and load twice after a restart.
    EXPECT_EQ(srvcldr_note_replace(&store_, cst::Build(&store_, Request(1, CLDR_TYPE_MEETING, D(2003, 1, 5))), 0),
              CLDR_STATUS_FAILED);
    ExpectSameIndex(before, store_);
    EXPECT_EQ(cst::GroupCount(CLDR_NOTE_GROUP), 1);
    EXPECT_EQ(srvcldr_note_delete(&store_, 0), CLDR_STATUS_FAILED);
    EXPECT_EQ(store_.count, 1);
}

TEST_F(StoreTest, UnreadableGroupLoadsNothing) {
    ASSERT_EQ(cst::Write(&store_, Request(1, CLDR_TYPE_MEETING, D(2003, 1, 2))), CLDR_STATUS_DONE);
    FailingPorts::Use();
    // The store reads the ports through the pointer given in Use(), so a change to the table works
    // at once. A lambda without captures converts to the function pointer needed.
    FailingPorts::table.group_max_records_get = [](std::uint8_t, std::uint16_t*) -> std::uint8_t { return PMM_STOPPED; };
    srvcldr_index_load(&store_);
    // The note from before is dropped from the index too; a load that fails does not leave old
    // entries standing.
    EXPECT_EQ(store_.count, 0);
    EXPECT_EQ(store_.category_count[0], 0);
}

}  // namespace
