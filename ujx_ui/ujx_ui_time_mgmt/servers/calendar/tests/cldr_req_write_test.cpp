// The note write and maintenance requests on a server's parts: new ids and
// the category limits, the write's cuts, defaults and checks, the deletions
// and the data block request.
#include <gtest/gtest.h>

#include <cstring>

#include "cldr_alarm.h"
#include "cldr_req_test_support.h"
#include "os_mem.h"
#include "pmm.h"

namespace {

using crq::Bytes;
using crq::g_recorded;
using crq::Payload;
using cst::D;
using cst::Request;

// A fixed reply: transaction 1, the id, the status, a pad, a u32 and
// trailing zeros up to `size`.
Bytes Fixed(std::uint8_t id, std::uint8_t status, std::uint32_t u32, std::size_t size) {
    Bytes b(size, 0);
    b[0] = 1;
    b[1] = id;
    b[2] = status;
    // Replies of fewer than 8 bytes have no room for the u32, so it is left out. From 8 on it sits
    // big-endian in bytes 4 to 7, the place where the request builders below put an id.
    if (size >= 8) crq::Put32(b, 4, u32);
    return b;
}

// A meeting of one hour.
Request Meeting(std::uint32_t id, CldrDateTime start = D(2003, 6, 1, 9, 0), std::uint8_t category = 0) {
    Request r(id, CLDR_TYPE_MEETING, start, category);
    // The end is the start's hour plus one with no carry into the next day, so pass a start before
    // 23:00; a start at 23 would give hour 24.
    r.note.end_hour = static_cast<std::uint8_t>(start.hour + 1);
    r.note.icon = 0x8000005E;
    return r;
}

// The stored note of an id.
CldrNoteRecord* Stored(CalendarServer& s, std::uint32_t id) {
    // Returns null when the index lacks the id, which the tests use to show that a refused write
    // stored nothing. A record that is returned belongs to the caller, who ends with
    // cldr_note_free.
    const std::uint16_t p = srvcldr_index_find_by_id(&s.store, id);
    if (p == CLDR_INDEX_NONE) return nullptr;
    std::uint8_t st = 0;
    return cldr_note_read_record(&s.store, s.store.index[p].record, &st);
}

// Ports of permanent memory that fail chosen calls.
struct FailingPorts {
    // Static storage, because cldr_store_ports_set is handed the address of this table and the
    // store goes on calling through its ports after Install has returned.
    static inline CldrStorePorts table{};
    static inline int deletes_left = -1;  // -1: never fail
    static inline bool alloc_fails = false;
    static std::uint8_t Delete(std::uint8_t g, std::uint16_t r) {
        // The test for 0 comes before the countdown. With deletes_left at 1 the first note
        // deletion passes and lowers it to 0, and the second and later ones get PMM_RANGE. Other
        // groups are neither counted nor failed.
        if (g == CLDR_NOTE_GROUP && deletes_left == 0) return PMM_RANGE;
        if (g == CLDR_NOTE_GROUP && deletes_left > 0) --deletes_left;
        return cldr_store_pmm_ports()->record_delete(g, r);
    }
    static std::uint8_t Alloc(std::uint8_t g, std::uint32_t size, std::uint16_t* out) {
        // Fails for every group, not just the notes, and leaves *out unwritten.
        if (alloc_fails) return PMM_NO_SPACE;
        return cldr_store_pmm_ports()->record_alloc(g, size, out);
    }
    static void Install(int deletes, bool alloc) {
        deletes_left = deletes;
        alloc_fails = alloc;
        // The real ports are copied first and two of them replaced, so reads and writes still
        // reach the permanent memory. The fixture's TearDown takes the table out again with
        // cldr_store_ports_set(nullptr).
        table = *cldr_store_pmm_ports();
        table.record_delete = Delete;
        table.record_alloc = Alloc;
        cldr_store_ports_set(&table);
    }
};

// The helpers reach the server in two ways. Fill and AlarmFor put state straight into server_,
// past the request handlers and their limits, while Delete and DeleteAll pack a request and go
// through Run, which expects exactly one reply.
class WriteTest : public crq::ServerTest {
protected:
    // `n` notes of the category stored directly, ids from `first`, with the
    // counter moved past them.
    void Fill(std::uint16_t n, std::uint8_t category, std::uint32_t first = 1) {
        for (std::uint16_t i = 0; i < n; ++i) {
            // The day runs from 1 to 28 and then starts over, so any n gives valid January dates;
            // notes 28 apart share a start and differ only in their id.
            Request r = Meeting(first + i, D(2003, 1, 1 + i % 28, 8, 0), category);
            ASSERT_EQ(cst::Write(&server_.store, r), CLDR_STATUS_DONE) << i;
        }
        // Direct writes do not move the counter, and the write handler refuses ids above it.
        // Taking the larger value keeps it from going back: Fill(249, 0, 10) moves it to 10 + 249
        // - 1 = 258, so the next new id is 259.
        server_.store.note_id_counter = std::max(server_.store.note_id_counter, first + n - 1);
        srvcldr_note_id_store(&server_.store);
    }
    Bytes Delete(std::uint32_t id) {
        Bytes req(12, 0);
        req[0] = 1;
        req[1] = CLDR_NOTE_DELETE_REQ;
        // The note id goes big-endian into bytes 4 to 7; bytes 2 and 3 stay 0.
        crq::Put32(req, 4, id);
        return Run(srvcldr_note_delete_handle, Payload(req));
    }
    Bytes DeleteAll(std::uint16_t mask, std::uint8_t category) {
        // The type mask is big-endian in bytes 2 and 3, and the category is byte 8. The old notes
        // request further down has the category in byte 9 instead, after the days.
        Bytes req = {1, CLDR_NOTES_DELETE_ALL_REQ, static_cast<std::uint8_t>(mask >> 8), static_cast<std::uint8_t>(mask),
                     0xFF, 0xFF, 0xFF, 0xFF, category, 0, 0, 0};
        return Run(srvcldr_notes_delete_all_handle, Payload(req));
    }
    // A current alarm record of the note, set at the time server.
    void AlarmFor(std::uint32_t id, std::uint32_t secs) {
        // Taken from the block allocator because the server holds the record from here on; the
        // deletion tests expect current_alarm to be null afterwards and free nothing themselves.
        auto* a = static_cast<CldrAlarmRecord*>(os_block_alloc(sizeof(CldrAlarmRecord)));
        *a = {D(2003, 6, 1, 8, 45), 900, secs, id};
        // The pointer is replaced without a look at the old one, so call this only while no
        // current alarm is set.
        server_.current_alarm = a;
    }
};

TEST_F(WriteTest, NewIdsAndTheCategoryLimits) {
    // Ids count up from the stored counter and survive in group 0x38.
    EXPECT_EQ(NewId(0), 1u);
    EXPECT_EQ(NewId(0), 2u);
    // Both categories draw from one counter, so the to-do gets 3 and not 1.
    EXPECT_EQ(NewId(1), 3u);
    EXPECT_EQ(Run(srvcldr_note_id_handle, Payload({7, CLDR_NOTE_ID_REQ, 2})),
              Bytes({7, 0x96, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
        << "category 2 holds no notes";
    std::uint32_t stored = 0;
    // Read after the refused request for category 2: the stored counter is still 3, so a refusal
    // uses up no id.
    ASSERT_EQ(pmm_record_read(CLDR_SETTINGS_GROUP, CLDR_SETTING_NOTE_ID, 0, 4, &stored), PMM_OK);
    EXPECT_EQ(stored, 3u);

    // 249 calendar notes: the 250th still gets an id and is written.
    Fill(249, 0, 10);
    // Ids 1 to 3 were handed out but never written. Only stored notes count towards the limit, so
    // the category stands at 249 here.
    const std::uint32_t id250 = NewId(0);
    EXPECT_EQ(id250, 259u);
    EXPECT_EQ(Write(Meeting(id250)), Fixed(0x66, 0, id250, 12));
    EXPECT_EQ(server_.store.category_count[0], 250);
    // The 251st: no id, a new write refused, a rewrite still done.
    EXPECT_EQ(Run(srvcldr_note_id_handle, Payload({1, CLDR_NOTE_ID_REQ, 0})), Fixed(0x96, 3, 0, 12));
    // Id 3 lies below the counter, so the refusal can only come from the full category (status 3)
    // and not from an id that was never handed out (status 4).
    EXPECT_EQ(Write(Meeting(3)), Fixed(0x66, 3, 3, 12));
    Request rewrite = Meeting(id250, D(2003, 7, 1, 10, 0));
    EXPECT_EQ(Write(rewrite), Fixed(0x66, 0, id250, 12));
    EXPECT_EQ(server_.store.category_count[0], 250);
    // The to-do category has room of its own; a class byte other than 0 or
    // 2 counts as a to-do.
    EXPECT_EQ(NewId(5), 260u);
    EXPECT_EQ(Write(Meeting(260, D(2003, 6, 1, 9, 0), 5)), Fixed(0x66, 0, 260, 12));
    EXPECT_EQ(server_.store.category_count[1], 1);
    // Moving a to-do into the full calendar category is refused like a new
    // note there: the category would hold 251 and lose one at the next start.
    EXPECT_EQ(Write(Meeting(260, D(2003, 6, 2, 9, 0), 0)), Fixed(0x66, 3, 260, 12));
    EXPECT_EQ(server_.store.category_count[0], 250);
    EXPECT_EQ(server_.store.category_count[1], 1);
}

TEST_F(WriteTest, NewIdSkipsIdsInUseAndWantsRoom) {
    Fill(2, 0, 1);
    // Counting on from 0 would give 1 and then 2, both stored by Fill, so the first free id is 3.
    server_.store.note_id_counter = 0;  // the counter behind the stored ids
    EXPECT_EQ(NewId(0), 3u);
    // No room for the category's largest record: 2, and no id taken.
    server_.store.reserved_record = -1;
    // Record allocation has to be needed again for the failing port to matter, so what was
    // reserved or left open earlier is dropped before the ports are swapped.
    pmm_group_discard_open(CLDR_NOTE_GROUP);
    FailingPorts::Install(-1, true);
    EXPECT_EQ(Run(srvcldr_note_id_handle, Payload({1, CLDR_NOTE_ID_REQ, 0})), Fixed(0x96, 2, 0, 12));
    EXPECT_EQ(server_.store.note_id_counter, 3u);
}

TEST_F(WriteTest, NoteCheck) {
    Fill(1, 1, 1);
    // The id is in bytes 4 to 7, so changing req[7] alone picks the note: 1 is stored, 2 is not
    // and answers status 1.
    Bytes req = {1, CLDR_NOTE_CHECK_REQ, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(Run(srvcldr_note_check_handle, Payload(req)), Fixed(0x99, 0, 0, 8));
    EXPECT_GE(server_.store.reserved_record, 0) << "a record is reserved for the rewrite";
    req[7] = 2;
    EXPECT_EQ(Run(srvcldr_note_check_handle, Payload(req)), Fixed(0x99, 1, 0, 8));
    server_.store.reserved_record = -1;
    pmm_group_discard_open(CLDR_NOTE_GROUP);
    FailingPorts::Install(-1, true);
    // Back to the stored id, so that status 2 comes from the failing allocation and not from a
    // missing note.
    req[7] = 1;
    EXPECT_EQ(Run(srvcldr_note_check_handle, Payload(req)), Fixed(0x99, 2, 0, 8));
}

TEST_F(WriteTest, IdsNeverHandedOutAreRefused) {
    const std::uint32_t id = NewId(0);
    EXPECT_EQ(Write(Meeting(id + 1)), Fixed(0x66, 4, id + 1, 12)) << "one above the counter";
    EXPECT_EQ(server_.store.count, 0);
    EXPECT_EQ(Write(Meeting(id)), Fixed(0x66, 0, id, 12)) << "the counter itself";
    EXPECT_EQ(server_.store.count, 1);
}

TEST_F(WriteTest, LengthsAreCutAndLimitsRefuse) {
    // Lengths count units of two bytes, as the memcmp sizes show. Text 1 and subject are shortened
    // to 256 and 160 and the write succeeds, whereas a number text over 48 or a block over 1
    // refuses the whole note with status 4.
    struct Case {
        const char* what;
        std::uint16_t type;
        std::uint16_t text1, subject;
        std::uint8_t number, block;
        std::uint8_t status;
        std::uint16_t stored_text1, stored_subject;
    } cases[] = {
        {"text 1 of 300", 1, 300, 0, 0, 0, 0, 256, 0},
        {"text 1 of 256", 1, 256, 0, 0, 0, 0, 256, 0},
        {"subject of 161", 1, 0, 161, 0, 0, 0, 0, 160},
        {"call with a subject of 161 (cut first)", 2, 0, 161, 0, 0, 0, 0, 160},
        {"number text of 48", 1, 0, 0, 48, 0, 0, 0, 0},
        {"number text of 49", 1, 0, 0, 49, 0, 4, 0, 0},
        {"block of 1", 1, 0, 0, 0, 1, 0, 0, 0},
        {"block of 2", 1, 0, 0, 0, 2, 4, 0, 0},
    };
    for (const Case& c : cases) {
        const std::uint32_t id = NewId(0);
        Request r = Meeting(id);
        r.note.type = c.type;
        // With icon 0 the write picks the icon itself, so the row of type 2 is not judged by the
        // meeting icon that Meeting sets.
        r.note.icon = 0;
        r.parts(c.text1, c.subject, c.number, c.block);
        EXPECT_EQ(Write(r), Fixed(0x66, c.status, id, 12)) << c.what;
        CldrNoteRecord* note = Stored(server_, id);
        // Each row has an id of its own, so a null here proves that this refused write left
        // nothing behind.
        if (c.status != 0) {
            EXPECT_EQ(note, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(note, nullptr) << c.what;
        EXPECT_EQ(note->header.text1_length, c.stored_text1) << c.what;
        EXPECT_EQ(note->header.subject_length, c.stored_subject) << c.what;
        // A length of 0 is skipped, so memcmp is not given the pointer of an empty part. For cut
        // texts the first units must match what was sent: the cut is at the end.
        if (c.stored_text1)
            EXPECT_EQ(std::memcmp(note->text1, r.text1.data(), 2u * c.stored_text1), 0) << c.what;
        if (c.stored_subject)
            EXPECT_EQ(std::memcmp(note->subject, r.subject.data(), 2u * c.stored_subject), 0) << c.what;
        cldr_note_free(&note);
    }
}

TEST_F(WriteTest, EndsStartsTypesAndIcons) {
    // Each row is one write with its expected status; the stored values count only when the status
    // is 0. Example: the reminder from 1 June 10:00 to 2 June 07:00 is stored as ending on 2 June
    // at 10:00, so its duration is 24 * 60 = 1440 minutes.
    struct Case {
        const char* what;
        std::uint16_t type;
        std::uint8_t category;
        CldrDateTime start, end;
        std::uint32_t icon;
        std::uint8_t status;
        std::int32_t duration;  // minutes, stored
        std::uint32_t stored_icon;
    } cases[] = {
        {"call ending before its start: end := start", 2, 0, D(2003, 6, 1, 10, 0), D(2003, 5, 1, 8, 0), 0, 0, 0,
         0x8000005D},
        {"type 16 starting after its end", 16, 0, D(2003, 6, 1, 10, 0), D(2003, 6, 1, 9, 59), 255, 4, 0, 0},
        {"meeting ending a minute before its start", 1, 0, D(2003, 6, 1, 10, 0), D(2003, 6, 1, 9, 59), 0, 4, 0, 0},
        {"meeting ending at its start", 1, 0, D(2003, 6, 1, 10, 0), D(2003, 6, 1, 10, 0), 0, 0, 0, 0x8000005E},
        {"reminder takes the start's time, keeps its end date", 8, 0, D(2003, 6, 1, 10, 0), D(2003, 6, 2, 7, 0), 0,
         0, 24 * 60, 0x8000005F},
        {"reminder note", 0x200, 0, D(2003, 6, 1, 10, 0), D(2003, 6, 9, 7, 0), 0, 0, 0, 0x80000084},
        {"not a note type", 3, 0, D(2003, 6, 1, 10, 0), D(2003, 6, 1, 10, 0), 255, 4, 0, 0},
        {"an icon outside the table", 1, 0, D(2003, 6, 1, 10, 0), D(2003, 6, 1, 11, 0), 0x1234, 4, 0, 0},
        {"no icon (255)", 1, 0, D(2003, 6, 1, 10, 0), D(2003, 6, 1, 11, 0), 255, 0, 60, 255},
        {"a to-do takes the meeting icon", 2, 1, D(2003, 6, 1, 10, 0), D(2003, 6, 1, 10, 0), 0x80000084, 0, 0,
         0x8000005E},
        {"meeting without times", 1, 0, {2003, 6, 1, 0xFF, 0xFF, 0, 0}, {2003, 6, 1, 0xFF, 0xFF, 0, 0}, 0, 0, 0,
         0x8000005E},
        {"a start without time counts from 00:00", 1, 0, {2003, 6, 1, 0xFF, 0xFF, 0, 0}, D(2003, 6, 1, 10, 0), 0, 0,
         600, 0x8000005E},
        {"13th month", 1, 0, D(2003, 13, 1, 10, 0), D(2003, 13, 1, 10, 0), 0, 4, 0, 0},
        {"minute 60", 1, 0, D(2003, 6, 1, 10, 60), D(2003, 6, 1, 11, 0), 0, 4, 0, 0},
    };
    for (const Case& c : cases) {
        const std::uint32_t id = NewId(c.category);
        Request r(id, c.type, c.start, c.category);
        // The end fields are set one by one from the row, so that ends before the start or without
        // a time reach the handler as given.
        r.note.end_year = c.end.year;
        r.note.end_month = c.end.month;
        r.note.end_day = c.end.day;
        r.note.end_hour = c.end.hour;
        r.note.end_minute = c.end.minute;
        r.note.icon = c.icon;
        EXPECT_EQ(Write(r), Fixed(0x66, c.status, id, 12)) << c.what;
        CldrNoteRecord* note = Stored(server_, id);
        if (c.status != 0) {
            EXPECT_EQ(note, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(note, nullptr) << c.what;
        EXPECT_EQ(note->header.duration, c.duration) << c.what;
        EXPECT_EQ(note->header.icon, c.stored_icon) << c.what;
        // The start must come back as sent, also where the time is 0xFF: counting from 00:00
        // shapes the duration (600 minutes up to 10:00) but is not written into the start.
        EXPECT_EQ(cldr_datetime_compare(&note->header.start, &c.start), 0) << c.what;
        cldr_note_free(&note);
    }
}

TEST_F(WriteTest, AWriteInvalidatesTheListAndReschedulesForAlarms) {
    // A new note without alarm: no time request.
    server_.list->valid = 1;
    // The list was marked valid beforehand, as a zeroed server would pass the check for 0 without
    // the write having done anything.
    std::uint32_t id = NewId(0);
    EXPECT_EQ(Write(Meeting(id)), Fixed(0x66, 0, id, 12));
    EXPECT_EQ(server_.list->valid, 0);
    EXPECT_EQ(server_.pending_time_request, CLDR_TREQ_NONE);
    EXPECT_TRUE(g_recorded.time.empty());
    // A new note with an alarm: the next alarm is looked for.
    id = NewId(0);
    Request r = Meeting(id);
    r.note.alarm_lead = 15;
    EXPECT_EQ(Write(r), Fixed(0x66, 0, id, 12));
    EXPECT_EQ(server_.pending_time_request, CLDR_TREQ_RESCHEDULE);
    EXPECT_EQ(g_recorded.time_ids(), Bytes({0x0A}));
    // A rewrite always reschedules; the stored alarm reference is as of now
    // (the 09:00 occurrence's alarm came at 08:45).
    server_.pending_time_request = CLDR_TREQ_NONE;
    // The recorder adds up requests, so without this the 0x0A of the first write would still be in
    // the list compared below.
    g_recorded.clear();
    server_.list->valid = 1;
    r.note.repeat = 24;
    // Five minutes after the alarm of the 3 June occurrence (09:00 less the lead of 15 is 08:45)
    // and ten before its start. The reference therefore has to be 3 June 09:00, not the note's
    // first start on 1 June.
    const CldrDateTime now = D(2003, 6, 3, 8, 50);
    EXPECT_EQ(Write(r, now), Fixed(0x66, 0, id, 12));
    EXPECT_EQ(server_.list->valid, 0);
    EXPECT_EQ(server_.pending_time_request, CLDR_TREQ_RESCHEDULE);
    EXPECT_EQ(g_recorded.time_ids(), Bytes({0x0A}));
    // Two ids, three writes: the rewrite replaced its note and added none.
    EXPECT_EQ(server_.store.count, 2);
    const std::uint16_t p = srvcldr_index_find_by_id(&server_.store, id);
    ASSERT_NE(p, CLDR_INDEX_NONE);
    const CldrDateTime want = D(2003, 6, 3, 9, 0);
    EXPECT_EQ(cldr_datetime_compare(&server_.store.index[p].alarm_reference, &want), 0);
}

TEST_F(WriteTest, ATruncatedNoteIsDropped) {
    const std::uint32_t id = NewId(0);
    std::uint8_t* whole = crq::WriteReq(Meeting(id));
    Bytes bytes(whole, whole + 51);
    CM_KMFMes_Free(whole);
    const CldrDateTime now = cst::kNow;
    // RunAll and not Run, because a dropped note sends no reply at all and Run would fail the test
    // on that.
    EXPECT_TRUE(RunAll([&now](CalendarServer* s, CldrRequestEntry* e) { srvcldr_note_write_run(s, e, &now); },
                       Payload(bytes))
                    .empty());
    EXPECT_EQ(server_.store.count, 0);
}

TEST_F(WriteTest, DeleteOneNote) {
    Fill(2, 0, 1);
    server_.list->valid = 1;
    // Status 6 answers with id 0, while a done or failed deletion returns the id asked for.
    EXPECT_EQ(Delete(0x7FFFFFFF), Fixed(0x70, 6, 0, 12)) << "never handed out";
    EXPECT_EQ(Delete(2), Fixed(0x70, 0, 2, 12));
    EXPECT_EQ(server_.list->valid, 0);
    EXPECT_EQ(server_.store.count, 1);
    EXPECT_EQ(Delete(2), Fixed(0x70, 6, 0, 12)) << "handed out, no longer stored";
    // Note 2 was not the current alarm's note, so the time server is not troubled.
    EXPECT_TRUE(g_recorded.time.empty());
    // The current alarm's note: its alarm is cleared and the next looked for.
    AlarmFor(1, 12345 * 60);
    EXPECT_EQ(Delete(1), Fixed(0x70, 0, 1, 12));
    EXPECT_EQ(server_.current_alarm, nullptr);
    EXPECT_EQ(server_.pending_time_request, CLDR_TREQ_RESCHEDULE);
    // The order matters: 0x1B clears the alarm already set, and only then does 0x0A start the
    // search for the next.
    EXPECT_EQ(g_recorded.time_ids(), Bytes({0x1B, 0x0A}));
    // A failing deletion: 1 with the id, the note stays.
    Fill(1, 0, 3);
    FailingPorts::Install(0, false);
    EXPECT_EQ(Delete(3), Fixed(0x70, 1, 3, 12));
    EXPECT_EQ(server_.store.count, 1);
}

TEST_F(WriteTest, DeleteAll) {
    // An empty store has its own status 9; once notes exist, a mask or category that matches none
    // of them answers 6.
    EXPECT_EQ(DeleteAll(0xFFFF, 0), Fixed(0xA7, 9, 0, 8)) << "no notes at all";
    Fill(3, 0, 1);  // meetings
    Fill(2, 1, 4);  // to-dos
    EXPECT_EQ(DeleteAll(CLDR_TYPE_CALL, 0), Fixed(0xA7, 6, 0, 8)) << "no call stored";
    EXPECT_EQ(DeleteAll(0xFFFF, 2), Fixed(0xA7, 6, 0, 8)) << "nothing in category 2";
    server_.list->valid = 1;
    // The alarm belongs to note 5, one of the two about to go, so this deletion must also clear it
    // and reschedule.
    AlarmFor(5, 600);
    EXPECT_EQ(DeleteAll(CLDR_TYPE_MEETING, 1), Fixed(0xA7, 0, 0, 8));
    EXPECT_EQ(cst::Ids(server_.store), std::vector<std::uint32_t>({1, 2, 3}));
    EXPECT_EQ(server_.store.category_count[1], 0);
    EXPECT_EQ(server_.list->valid, 0);
    EXPECT_EQ(server_.current_alarm, nullptr);
    EXPECT_EQ(server_.pending_time_request, CLDR_TREQ_RESCHEDULE);
    EXPECT_EQ(g_recorded.time_ids(), Bytes({0x1B, 0x0A}));
    // The second deletion fails: the walk stops with 1, the first stays deleted.
    server_.pending_time_request = CLDR_TREQ_NONE;
    g_recorded.clear();
    FailingPorts::Install(1, false);
    EXPECT_EQ(DeleteAll(0xFFFF, 0), Fixed(0xA7, 1, 0, 8));
    // Notes 1 to 3 were left and one deletion was allowed, so 1 is gone and 2 and 3 remain;
    // nothing is rolled back.
    EXPECT_EQ(cst::Ids(server_.store), std::vector<std::uint32_t>({2, 3}));
    EXPECT_TRUE(g_recorded.time.empty()) << "no alarm was dropped";
}

TEST_F(WriteTest, OldNotesByCategory) {
    auto run = [this](std::uint16_t mask, std::uint8_t days, std::uint8_t category) {
        Bytes req = {1, CLDR_OLD_NOTES_DELETE_REQ, static_cast<std::uint8_t>(mask >> 8), static_cast<std::uint8_t>(mask),
                     0xFF, 0xFF, 0xFF, 0xFF, days, category, 0, 0};
        const CldrDateTime now = cst::kNow;
        // Set to another value before each run, so that finding CLDR_TREQ_NONE afterwards shows
        // that the handler reset it.
        server_.pending_time_request = CLDR_TREQ_ALARM_CHECK;
        Bytes reply = Run([&now](CalendarServer* s, CldrRequestEntry* e) { srvcldr_old_notes_delete_run(s, e, &now); },
                          Payload(req));
        return reply;
    };
    Fill(1, 0, 1);  // a meeting of 2003-01-01, long ended at 2003-05-17
    Request todo = Meeting(2, D(2003, 1, 1, 8, 0), 1);
    // Marks the to-do as done, which is what makes it fall to the category 1 deletion below even
    // with 0 days.
    todo.note.todo_state = 1;
    ASSERT_EQ(cst::Write(&server_.store, todo), CLDR_STATUS_DONE);
    server_.store.note_id_counter = 2;
    EXPECT_EQ(run(0x37F, 0, 0), Fixed(0x90, 5, 0, 8)) << "0 days deletes nothing";
    EXPECT_EQ(server_.pending_time_request, CLDR_TREQ_NONE);
    EXPECT_EQ(server_.store.count, 2);
    EXPECT_EQ(run(0x37F, 0, 2), Fixed(0x90, 5, 0, 8)) << "category 2";
    // One day is enough here, as the meeting ended months before cst::kNow. The to-do of the same
    // date stays because only category 0 was asked for.
    EXPECT_EQ(run(0x37F, 1, 0), Fixed(0x90, 0, 0, 8));
    EXPECT_EQ(cst::Ids(server_.store), std::vector<std::uint32_t>({2}));
    EXPECT_EQ(run(0xFFFF, 0, 1), Fixed(0x90, 0, 0, 8)) << "done to-dos, whatever the days";
    EXPECT_EQ(server_.store.count, 0);
    // The same request again finds nothing left and answers 5, the status also given for 0 days.
    EXPECT_EQ(run(0xFFFF, 0, 1), Fixed(0x90, 5, 0, 8));
}

TEST_F(WriteTest, DataBlockIsNotServed) {
    // Written out in full since Fixed is bound to transaction 1, while this request carries 9 and
    // expects it back.
    EXPECT_EQ(Run(srvcldr_data_block_handle, Payload({9, CLDR_DATA_BLOCK_REQ, 3})),
              Bytes({9, 0x6B, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
