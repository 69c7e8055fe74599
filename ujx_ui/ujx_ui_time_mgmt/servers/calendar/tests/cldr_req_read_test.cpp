// The reading and browsing requests answered on notes written to the
// permanent memory of a test folder: each handler called with a queued
// request, its reply taken from a recording ports table and read byte by
// byte or unpacked with the message family.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cldr_lists.h"
#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_store_test_support.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using cst::D;
using cst::Request;

// Collects what the server sends. The port functions get no test context, so the replies go
// through this global, which SetUp, Run and TearDown clear so that one request's reply is not
// taken for another's.
std::vector<Bytes> g_replies;

// Stands in for sending a reply. The port owns the payload it is handed, so the bytes are copied
// first and the payload freed after; a test then reads its own copy.
void RecordReply(CalendarServer*, CldrRequestEntry*, std::uint8_t* reply) {
    g_replies.emplace_back(reply, reply + kmf_payload_available(reply));
    CM_KMFMes_Free(reply);
}
// The port owns these messages as well, so they are freed even though no test here looks at them.
void Discard(CalendarServer*, std::uint8_t* m) { CM_KMFMes_Free(m); }
constexpr CldrServerPorts kRecording = {RecordReply, Discard, Discard, Discard};

// Builds a write request whose end is the start plus the minutes: 23:30 with 60 gives 00:30 on the
// next day. A numeric repeat is a period in hours, so 8 is every eight hours, 24 daily and 24 * 7
// weekly.
Request Note(std::uint32_t id, std::uint16_t type, CldrDateTime start, std::uint32_t minutes = 0,
             std::uint16_t repeat = CLDR_REPEAT_NONE, std::uint8_t category = 0) {
    Request r(id, type, start, category);
    CldrDateTime from = start;
    // The no-time mark is not an hour the date arithmetic can work with, so the end is computed
    // from midnight. The mark is put back into the end's hour and minute below.
    if (from.hour == CLDR_NO_TIME) from.hour = from.minute = 0;
    const CldrDateTime end = cldr_datetime_add_secs(&from, minutes * 60);
    r.note.end_year = end.year;
    r.note.end_month = end.month;
    r.note.end_day = end.day;
    r.note.end_hour = start.hour == CLDR_NO_TIME ? CLDR_NO_TIME : end.hour;
    r.note.end_minute = start.hour == CLDR_NO_TIME ? CLDR_NO_TIME : end.minute;
    r.note.repeat = repeat;
    // Gives each id its own icon value. The day notes reply carries icons and no ids, so this is
    // how a test recognises a note there: note 2 appears as 80 00 00 02.
    r.note.icon = 0x80000000u + id;
    return r;
}

// A to-do is a note of category 1. It is made here as a call without duration, so its start and
// its end are both the due time. State 0 is not done, 1 is done.
Request Todo(std::uint32_t id, std::uint8_t state, CldrDateTime due) {
    Request r = Note(id, CLDR_TYPE_CALL, due, 0, CLDR_REPEAT_NONE, 1);
    r.note.todo_state = state;
    return r;
}

// Payload numbers have their high byte first: 07 D3 reads as 2003.
std::uint16_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }
std::uint32_t U32(const Bytes& b, std::size_t at) {
    // The bytes are widened before the shift. A plain byte would be promoted to a signed int, and
    // an icon's leading 0x80 shifted by 24 does not fit in one.
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The mark counts only when year, month and day all carry it; a date with just some of them set is
// refused as invalid, as NoteReadRefusals checks.
constexpr CldrDateTime kNoDate = {CLDR_NO_YEAR, 0xFF, 0xFF, 0, 0, 0, 0};

// Runs the handlers directly on one server over a fresh permanent memory. A test stores notes with
// Add, then calls a request helper, which fills the request's fields, packs them and passes the
// payload to Run. The helpers use the transaction numbers 5 to 12, a different one for each
// request, and the tests expect that number back in the reply's first byte.
class ReadRequests : public ::testing::Test {
protected:
    // The order matters: the folder is emptied before the permanent memory starts on it, and the
    // settings are loaded into a store that the server parts have already set up.
    void SetUp() override {
        pmm_test_folder_anew();
        // A fatal failure here makes the framework skip the test body, so no handler runs without
        // a working permanent memory. TearDown still runs.
        ASSERT_TRUE(pmm_test_start());
        srvcldr_server_parts_init(&server_);
        srvcldr_settings_load(&server_.store);
        srvcldr_ports_set(&kRecording);
        g_replies.clear();
    }
    // The ports are set for the whole process, not for this server, so they are put back to null
    // before the next test. The server parts are freed while the permanent memory is still
    // running.
    void TearDown() override {
        srvcldr_ports_set(nullptr);
        cldr_store_ports_set(nullptr);
        srvcldr_server_parts_free(&server_);
        pmm_stop();
        g_replies.clear();
    }
    // A new note as the write request stores it, its id handed out.
    void Add(const Request& r) {
        // The note goes straight into the store without passing a request handler, so the two
        // steps after this one, the id counter and the list, have to be done by hand.
        ASSERT_EQ(cst::Write(&server_.store, r), CLDR_STATUS_DONE) << r.note.note_id;
        // The counter only moves up, so notes may be added in any id order. Left behind, it would
        // make a stored note's id count as never handed out.
        if (r.note.note_id > server_.store.note_id_counter) server_.store.note_id_counter = r.note.note_id;
        // A list built before this note was added would not contain it; marking it invalid makes
        // the next request build it again.
        srvcldr_list_invalidate(server_.list);
    }
    // The one reply to a request (empty when there was none).
    Bytes Run(CldrRequestHandler handler, std::uint8_t* request) {
        // A function that returns a value cannot use the fatal ASSERT forms, so this check and the
        // one on the reply count are EXPECTs.
        EXPECT_NE(request, nullptr);
        g_replies.clear();
        CldrRequestEntry entry{};
        entry.request = request;
        handler(&server_, &entry);
        // The request belongs to this function, not to the handler, which only borrows it through
        // the entry. It must stay alive until the handler has returned.
        CM_KMFMes_Free(request);
        EXPECT_LE(g_replies.size(), 1u);
        // An empty result means the handler sent nothing, which is how a dropped request is told
        // from a refused one: a refusal still has a reply with a status.
        return g_replies.empty() ? Bytes{} : g_replies.front();
    }

    // Asks for one note by id. A real date asks for the occurrence on that day, while kNoDate asks
    // for the note as it was stored.
    Bytes Read(std::uint32_t id, CldrDateTime date, std::uint8_t tx = 5) {
        cldr_note_read_req r{};
        r.transaction = tx;
        r.note_id = id;
        r.year = date.year;
        r.month = date.month;
        r.day = date.day;
        return Run(srvcldr_note_read_handle, cldr_kmf_note_read_req_pack(CLDR_NOTE_READ_REQ, &r));
    }
    // Asks for the note at a position, counted from 0, in the list that order, category and date
    // select together.
    Bytes ReadAt(std::uint16_t position, CldrDateTime date, std::uint8_t order, std::uint8_t category) {
        cldr_note_read_at_req r{};
        r.transaction = 6;
        r.position = position;
        r.year = date.year;
        r.month = date.month;
        r.day = date.day;
        r.order = order;
        r.category = category;
        return Run(srvcldr_note_read_at_handle, cldr_kmf_note_read_at_req_pack(CLDR_NOTE_READ_AT_REQ, &r));
    }
    // Asks for the first day, from this date on, that has a note of a type in the mask; 0xFFFF
    // lets every type through.
    Bytes DateFind(CldrDateTime date, std::uint16_t mask) {
        cldr_date_find_req r{};
        r.transaction = 7;
        r.year = date.year;
        r.month = date.month;
        r.day = date.day;
        r.type_mask = mask;
        return Run(srvcldr_date_find_handle, cldr_kmf_date_find_req_pack(CLDR_DATE_FIND_REQ, &r));
    }
    // Asks for the ids that follow a given one. 0 starts at the beginning, and passing the last id
    // received continues the list.
    Bytes Ids(std::uint16_t mask, std::uint32_t after, std::uint8_t category) {
        cldr_note_ids_req r{};
        r.transaction = 8;
        r.type_mask = mask;
        r.note_id = after;
        r.category = category;
        return Run(srvcldr_note_ids_handle, cldr_kmf_note_ids_req_pack(CLDR_NOTE_IDS_REQ, &r));
    }
    Bytes TodoNext(std::uint32_t after) {
        cldr_todo_next_req r{};
        r.transaction = 9;
        r.note_id = after;
        return Run(srvcldr_todo_next_handle, cldr_kmf_todo_next_req_pack(CLDR_TODO_NEXT_REQ, &r));
    }
    // Asks how many notes fall in a window of days, or in a whole category, and at which position
    // the given id stands; id 0 asks for no position.
    Bytes List(CldrDateTime first, CldrDateTime last, std::uint16_t mask, std::uint32_t id, std::uint8_t category,
               std::uint8_t order) {
        cldr_note_list_req r{};
        r.transaction = 10;
        r.first_year = first.year;
        r.first_month = first.month;
        r.first_day = first.day;
        r.last_year = last.year;
        r.last_month = last.month;
        r.last_day = last.day;
        r.type_mask = mask;
        r.note_id = id;
        r.category = category;
        r.order = order;
        return Run(srvcldr_note_list_handle, cldr_kmf_note_list_req_pack(CLDR_NOTE_LIST_REQ, &r));
    }
    Bytes DayNotes(CldrDateTime date, std::uint8_t category) {
        cldr_day_notes_req r{};
        r.transaction = 11;
        r.year = date.year;
        r.month = date.month;
        r.day = date.day;
        r.category = category;
        return Run(srvcldr_day_notes_handle, cldr_kmf_day_notes_req_pack(CLDR_DAY_NOTES_REQ, &r));
    }
    Bytes OccurrenceTime(std::uint32_t id, CldrDateTime date) {
        cldr_occurrence_time_req r{};
        r.transaction = 12;
        r.year = date.year;
        r.month = date.month;
        r.day = date.day;
        r.note_id = id;
        return Run(srvcldr_occurrence_time_handle,
                   cldr_kmf_occurrence_time_req_pack(CLDR_OCCURRENCE_TIME_REQ, &r));
    }

    // Value-initialised, so the parts are set up from zeroed memory. The framework makes a new
    // fixture object for each test, so no server state carries over.
    CalendarServer server_{};
};

// A 52-byte read reply with only these bytes set besides the header.
Bytes EmptyRead(std::uint8_t tx, std::uint8_t id, std::uint8_t status, std::uint32_t note_id, bool failed = false) {
    Bytes b(52, 0);
    b[0] = tx;
    b[1] = id;
    b[2] = status;
    b[8] = static_cast<std::uint8_t>(note_id >> 24);
    b[9] = static_cast<std::uint8_t>(note_id >> 16);
    b[10] = static_cast<std::uint8_t>(note_id >> 8);
    b[11] = static_cast<std::uint8_t>(note_id);
    // Byte 24 is the high byte of the type field, so a failed read shows type 0x0100 where a good
    // one shows the note's own type.
    if (failed) b[24] = 0x01;
    return b;
}

// The fields stand in the order of reply bytes 26 to 37, which lets StartOf fill them from a plain
// list. Keep both in step when changing either.
struct Start {
    std::uint16_t year;
    std::uint8_t month, day, hour, minute;
    std::uint16_t end_year;
    std::uint8_t end_month, end_day, end_hour, end_minute;
};
Start StartOf(const Bytes& b) {
    return {U16(b, 26), b[28], b[29], b[30], b[31], U16(b, 32), b[34], b[35], b[36], b[37]};
}
// The size check comes first because a refused or dropped request may leave fewer bytes than the
// offsets need. It ends this helper only; the calling test goes on.
void ExpectStart(const Bytes& b, Start want) {
    ASSERT_GE(b.size(), 52u);
    const Start s = StartOf(b);
    EXPECT_EQ(s.year, want.year);
    EXPECT_EQ(s.month, want.month);
    EXPECT_EQ(s.day, want.day);
    EXPECT_EQ(s.hour, want.hour);
    EXPECT_EQ(s.minute, want.minute);
    EXPECT_EQ(s.end_year, want.end_year);
    EXPECT_EQ(s.end_month, want.end_month);
    EXPECT_EQ(s.end_day, want.end_day);
    EXPECT_EQ(s.end_hour, want.end_hour);
    EXPECT_EQ(s.end_minute, want.end_minute);
}

// Declared ahead of its definition because the birthday test below already needs it.
Bytes DateFindReply(std::uint8_t tx, CldrDateTime d, std::uint16_t types, std::uint8_t status);

// ---- 0x7D ----

TEST_F(ReadRequests, NoteReadGivesTheOccurrenceOfTheDateOrTheStoredStart) {
    // The 3 and 2 given to parts are text lengths. They account for the 2 * 5 bytes that the reply
    // has beyond its fixed 52, two for each character.
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 10, 9, 0), 90, 24).parts(3, 2, 0, 0));  // daily 09:00-10:30
    Add(Note(2, CLDR_TYPE_REMINDER, D(2003, 5, 10, CLDR_NO_TIME, CLDR_NO_TIME), 0, 24));  // daily, no time
    Add(Note(3, CLDR_TYPE_MEETING, D(2003, 5, 10, 23, 30), 60));  // into the 11th

    // Before the first occurrence: 4, the id at 8, nothing else.
    EXPECT_EQ(Read(1, D(2003, 5, 9)), EmptyRead(5, 0x7E, 4, 1));

    Bytes b = Read(1, kNoDate);
    ASSERT_EQ(b.size(), 52u + 2 * 5);
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(b[1], 0x7E);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(U32(b, 8), 1u);
    EXPECT_EQ(U16(b, 24), CLDR_TYPE_MEETING);
    ExpectStart(b, {2003, 5, 10, 9, 0, 2003, 5, 10, 10, 30});

    // A later day: that date, the stored time, the end keeping the duration.
    b = Read(1, D(2003, 5, 17));
    ExpectStart(b, {2003, 5, 17, 9, 0, 2003, 5, 17, 10, 30});
    EXPECT_EQ(U16(b, 38), 24);  // repeat

    // A note without time keeps its no-time mark on its occurrence.
    ExpectStart(Read(2, D(2003, 6, 1)), {2003, 6, 1, 0xFF, 0xFF, 2003, 6, 1, 0xFF, 0xFF});

    // The day after a note that runs past midnight: its own start.
    ExpectStart(Read(3, D(2003, 5, 11)), {2003, 5, 10, 23, 30, 2003, 5, 11, 0, 30});
    // The note ends at 00:30 on the 11th, so the 12th is the first day it no longer touches.
    EXPECT_EQ(Read(3, D(2003, 5, 12)), EmptyRead(5, 0x7E, 4, 3));
}

TEST_F(ReadRequests, NoteReadOfABirthdayWithItsBirthYearGivesTheYearOfTheDate) {
    Request birthday = Note(1, CLDR_TYPE_BIRTHDAY, D(2003, 7, 4, 12, 0), 0, CLDR_REPEAT_YEARLY);
    // The birth year is kept apart from the note's start. It comes back unchanged at byte 40,
    // while the occurrence takes its year from the date asked for.
    birthday.note.birth_year = 1970;
    Add(birthday);
    Bytes b = Read(1, D(2005, 7, 4));
    EXPECT_EQ(b[2], 0);
    ExpectStart(b, {2005, 7, 4, 12, 0, 2005, 7, 4, 12, 0});
    EXPECT_EQ(U16(b, 40), 1970);
    ExpectStart(Read(1, kNoDate), {2003, 7, 4, 12, 0, 2003, 7, 4, 12, 0});
    EXPECT_EQ(Read(1, D(2005, 7, 5)), EmptyRead(5, 0x7E, 4, 1));
    // The birthday of 2004 is already past on 1 August, so the search has to cross into the next
    // year to find 4 July 2005.
    EXPECT_EQ(DateFind(D(2004, 8, 1), 0xFFFF), DateFindReply(7, {2005, 7, 4, 0, 0, 0, 0}, CLDR_TYPE_BIRTHDAY, 0));
}

TEST_F(ReadRequests, NoteReadRefusals) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 10, 9, 0), 30));
    server_.store.note_id_counter = 4;  // 2 to 4 handed out, never written
    struct Case {
        std::uint32_t id;
        CldrDateTime date;
        const char* what;
    } cases[] = {
        {5, kNoDate, "an id never handed out"},
        {4, kNoDate, "handed out, not indexed"},
        {0, kNoDate, "id 0"},
        {1, D(2003, 2, 29), "no such date"},
        {1, {0xFFFF, 0xFF, 0x01, 0, 0, 0, 0}, "half a no-date mark"},
        {1, D(2102, 1, 1), "past the last year"},
    };
    // Each refusal must look the same: status 4, the id sent back, and the rest of the 52 bytes
    // zero.
    for (const Case& c : cases) EXPECT_EQ(Read(c.id, c.date), EmptyRead(5, 0x7E, 4, c.id)) << c.what;
    // The same note with a valid date is read, which shows that the refusals above come from the
    // ids and dates and not from the note.
    EXPECT_EQ(Read(1, D(2003, 5, 10)).size(), 52u);
}

TEST_F(ReadRequests, NoteReadOfALostRecordGivesTheStoreStatusAndTheFailedType) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 10, 9, 0), 30));
    // Deletes the record behind the store's back. The index still lists the note, so the id passes
    // the lookup and the failure comes only when the record is read.
    ASSERT_EQ(pmm_record_delete(CLDR_NOTE_GROUP, server_.store.index[0].record), PMM_OK);
    EXPECT_EQ(Read(1, D(2003, 5, 10)), EmptyRead(5, 0x7E, CLDR_STATUS_NOT_FOUND, 1, true));
    EXPECT_EQ(Read(1, kNoDate), EmptyRead(5, 0x7E, CLDR_STATUS_NOT_FOUND, 1, true));
}

TEST_F(ReadRequests, ShortRequestIsDropped) {
    // The payload is allocated by hand because the pack function would produce one of full length.
    // Only its message id is set, and Run frees it.
    std::uint8_t* m = CM_KMFMes_Alloc(11);
    std::memset(m, 0, 11);
    m[1] = CLDR_NOTE_READ_REQ;
    EXPECT_TRUE(Run(srvcldr_note_read_handle, m).empty());
}

// ---- 0xB3 ----

TEST_F(ReadRequests, ReadAtWalksTheDayListUntilSevenWithEachNoteAsItOccurs) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 1, 8, 0), 30, 24));  // daily 08:00
    Add(Note(2, CLDR_TYPE_CALL, D(2003, 5, 17, 12, 0), 0));
    Add(Note(3, CLDR_TYPE_MEETING, D(2003, 5, 16, 23, 30), 60));  // into the 17th
    Add(Note(4, CLDR_TYPE_MEETING, D(2003, 5, 18, 9, 0), 0));     // another day
    Add(Todo(5, 0, D(2003, 5, 17, 10, 0)));                       // another class

    // The list goes by the time of day at which a note starts, not by its date: note 3 began on
    // the 16th, yet its 23:30 puts it after the 12:00 call of the 17th.
    const std::uint32_t want_ids[] = {1, 2, 3};
    const Start want_starts[] = {{2003, 5, 17, 8, 0, 2003, 5, 17, 8, 30},
                                 {2003, 5, 17, 12, 0, 2003, 5, 17, 12, 0},
                                 {2003, 5, 16, 23, 30, 2003, 5, 17, 0, 30}};
    for (std::uint16_t p = 0; p < 3; ++p) {
        const Bytes b = ReadAt(p, D(2003, 5, 17), CLDR_ORDER_TIME, 0);
        ASSERT_GE(b.size(), 52u) << p;
        EXPECT_EQ(b[0], 6);
        EXPECT_EQ(b[1], 0xB4);
        EXPECT_EQ(b[2], 0);
        EXPECT_EQ(U32(b, 8), want_ids[p]) << p;
        ExpectStart(b, want_starts[p]);
    }
    // Status 7 is the end of the list. Unlike a refusal of a read by id, this reply has no id in
    // it.
    Bytes end(52, 0);
    end[0] = 6;
    end[1] = 0xB4;
    end[2] = 7;
    EXPECT_EQ(ReadAt(3, D(2003, 5, 17), CLDR_ORDER_TIME, 0), end);
    // The largest position must end the list just like the first one past it.
    EXPECT_EQ(ReadAt(0xFFFF, D(2003, 5, 17), CLDR_ORDER_TIME, 0), end);
}

TEST_F(ReadRequests, ReadAtOfOtherListsReadsTheStoredStartAndRefusesTheCalendarWithoutDate) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 1, 8, 0), 30, 24));
    Add(Todo(2, 0, D(2003, 6, 1, 10, 0)));
    Add(Todo(3, 1, D(2003, 5, 1, 10, 0)));

    // The to-do list in the deadline order: not done before done.
    Bytes b = ReadAt(0, kNoDate, CLDR_ORDER_DEADLINE, 1);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(U32(b, 8), 2u);
    EXPECT_EQ(b[3], 1);  // class
    ExpectStart(b, {2003, 6, 1, 10, 0, 2003, 6, 1, 10, 0});
    // To-do 3 is due a month before to-do 2 but is done, so it comes second: the state is compared
    // before the date.
    EXPECT_EQ(U32(ReadAt(1, kNoDate, CLDR_ORDER_DEADLINE, 1), 8), 3u);
    EXPECT_EQ(ReadAt(2, kNoDate, CLDR_ORDER_DEADLINE, 1)[2], 7);

    // Calendar notes of a day in the deadline order: the whole calendar,
    // each as stored.
    ExpectStart(ReadAt(0, D(2003, 5, 20), CLDR_ORDER_DEADLINE, 0), {2003, 5, 1, 8, 0, 2003, 5, 1, 8, 30});

    Bytes refused(52, 0);
    refused[0] = 6;
    refused[1] = 0xB4;
    refused[2] = 4;
    EXPECT_EQ(ReadAt(0, kNoDate, CLDR_ORDER_TIME, 0), refused);
    EXPECT_EQ(ReadAt(0, D(2003, 2, 29), CLDR_ORDER_DEADLINE, 1), refused);
    // Class byte 9 is a to-do list: the no-date mark is its date.
    EXPECT_EQ(ReadAt(0, kNoDate, CLDR_ORDER_TIME, 9)[2], 0);
}

TEST_F(ReadRequests, ReadAtOfALostRecordGivesOnlyTheStatus) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 17, 8, 0), 30));
    // No list has been built yet, so the first request below builds it after the record is gone. A
    // read by id would still find the index entry and report the lost record; a walk by position
    // meets the end instead.
    ASSERT_EQ(pmm_record_delete(CLDR_NOTE_GROUP, server_.store.index[0].record), PMM_OK);
    // The header is gone too: the day list no longer lists the note.
    EXPECT_EQ(ReadAt(0, D(2003, 5, 17), CLDR_ORDER_TIME, 0)[2], 7);
}

// ---- 0x73 ----

Bytes DateFindReply(std::uint8_t tx, CldrDateTime d, std::uint16_t types, std::uint8_t status) {
    // The year is split high byte first, and the date in front is the day found or, when nothing
    // was found, the date asked for. The casts are needed because a braced list does not accept a
    // narrowing conversion.
    return {tx, 0x74, static_cast<std::uint8_t>(d.year >> 8), static_cast<std::uint8_t>(d.year), d.month, d.day,
            static_cast<std::uint8_t>(types >> 8), static_cast<std::uint8_t>(types), status, 0};
}


TEST_F(ReadRequests, DateFindOnAnEmptyCalendarAndAfterEveryNoteEchoesTheDate) {
    EXPECT_EQ(DateFind(D(2003, 5, 17), 0xFFFF), DateFindReply(7, D(2003, 5, 17), 0, 7));
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 10, 9, 0), 30));
    Add(Note(2, CLDR_TYPE_CALL, D(2003, 5, 12, 9, 0), 30));
    EXPECT_EQ(DateFind(D(2003, 5, 13), 0xFFFF), DateFindReply(7, D(2003, 5, 13), 0, 7));
    // An invalid date gets status 4, not the 7 of a search that found nothing, though both send
    // the date back.
    EXPECT_EQ(DateFind(D(2003, 2, 29), 0xFFFF), DateFindReply(7, D(2003, 2, 29), 0, 4));
    // Only meetings asked for, none after the 10th.
    EXPECT_EQ(DateFind(D(2003, 5, 11), CLDR_TYPE_MEETING), DateFindReply(7, D(2003, 5, 11), 0, 7));
}

TEST_F(ReadRequests, DateFindGivesTheFirstDayWithTheTypesOfThatDay) {
    // From 1 May the weekly meeting falls on the 8th, 15th and 22nd, so on the 22nd it meets the
    // call, and the reply has to combine two types.
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 1, 10, 0), 30, 24 * 7));  // weekly from Thursday 1st
    Add(Note(2, CLDR_TYPE_CALL, D(2003, 5, 22, 8, 0), 0));            // on a Thursday, earlier
    Add(Note(3, CLDR_TYPE_REMINDER, D(2003, 5, 20, 9, 0), 0));
    Add(Note(4, CLDR_TYPE_BIRTHDAY, D(2003, 7, 4, 12, 0), 0, CLDR_REPEAT_YEARLY));

    // From the 21st: the 22nd holds the call and the weekly meeting, which
    // lies earlier in the index.
    const CldrDateTime d22 = {2003, 5, 22, 0, 0, 0, 0};
    EXPECT_EQ(DateFind(D(2003, 5, 21), 0xFFFF), DateFindReply(7, d22, CLDR_TYPE_MEETING | CLDR_TYPE_CALL, 0));
    // The mask also limits the types reported: the meeting on the same day is left out.
    EXPECT_EQ(DateFind(D(2003, 5, 21), CLDR_TYPE_CALL), DateFindReply(7, d22, CLDR_TYPE_CALL, 0));
    const CldrDateTime d20 = {2003, 5, 20, 0, 0, 0, 0};
    EXPECT_EQ(DateFind(D(2003, 5, 16), CLDR_TYPE_REMINDER), DateFindReply(7, d20, CLDR_TYPE_REMINDER, 0));
    // From the earliest note of the mask.
    const CldrDateTime d1 = {2003, 5, 1, 0, 0, 0, 0};
    EXPECT_EQ(DateFind(kNoDate, 0xFFFF), DateFindReply(7, d1, CLDR_TYPE_MEETING, 0));
    // With the no-date mark the search starts at the earliest note that the mask lets through, so
    // the meeting of the 1st is passed over.
    EXPECT_EQ(DateFind(kNoDate, CLDR_TYPE_REMINDER), DateFindReply(7, d20, CLDR_TYPE_REMINDER, 0));
    // A birthday repeats every year.
    const CldrDateTime birthday = {2005, 7, 4, 0, 0, 0, 0};
    EXPECT_EQ(DateFind(D(2005, 6, 1), CLDR_TYPE_BIRTHDAY), DateFindReply(7, birthday, CLDR_TYPE_BIRTHDAY, 0));
    EXPECT_EQ(DateFind(kNoDate, CLDR_TYPE_UNDATED), DateFindReply(7, kNoDate, 0, 7));
}

// ---- 0x9E ----

TEST_F(ReadRequests, NoteIdsOnAnEmptyCalendarAnswerSixWithNoIds) {
    // An empty calendar has its own status, 6. Once there are notes, a list with nothing left to
    // give answers 7.
    EXPECT_EQ(Ids(0xFFFF, 0, 0), (Bytes{8, 0x9F, 0, 6, 0, 0, 0, 0}));
}

TEST_F(ReadRequests, NoteIdsOfOneHundredTwentyNotesComeInFiftyFiftyAndTwenty) {
    // 28 days a month keep each date valid in February too: id 29 falls on 1 February and id 120
    // on 8 May. The dates rise with the ids, so the expected order is simply 1 to 120.
    for (std::uint32_t id = 1; id <= 120; ++id)
        Add(Note(id, CLDR_TYPE_MEETING, D(2003, 1 + (id - 1) / 28, 1 + (id - 1) % 28, 9, 0)));
    Add(Note(121, CLDR_TYPE_CALL, D(2003, 1, 1, 8, 0)));              // another type
    Add(Todo(122, 0, D(2003, 1, 1, 8, 0)));                           // another class (a meeting mask misses it)
    Add(Note(123, CLDR_TYPE_MEETING, D(2003, 3, 3, 9, 0), 0, 0, 1));  // a meeting of the to-do class

    std::vector<std::uint32_t> got;
    std::uint32_t after = 0;
    const std::uint8_t want_count[] = {50, 50, 20};
    // Status 0 means ask again with the last id, and 7 means that the list is complete. The 20
    // last ids therefore come with the 7 already.
    const std::uint8_t want_status[] = {0, 0, 7};
    for (int i = 0; i < 3; ++i) {
        const Bytes b = Ids(CLDR_TYPE_MEETING, after, 0);
        ASSERT_EQ(b.size(), 8u + 4 * want_count[i]) << i;
        EXPECT_EQ(b[2], want_count[i]);
        EXPECT_EQ(b[3], want_status[i]);
        EXPECT_EQ(U32(b, 4), 123u);  // every note of every class
        for (int k = 0; k < b[2]; ++k) got.push_back(U32(b, 8 + 4 * k));
        // The last id of one reply is the starting point of the next; a gap or a repeat between
        // the replies would show up in the comparison with want.
        after = got.back();
    }
    std::vector<std::uint32_t> want;
    for (std::uint32_t id = 1; id <= 120; ++id) want.push_back(id);
    EXPECT_EQ(got, want);

    // The to-do class with its own meeting.
    const Bytes todo = Ids(CLDR_TYPE_MEETING, 0, 1);
    // To-do 122 is in this class as well, but it is a call and the mask asks for meetings, so one
    // id remains: 8 bytes of header and 4 for the id.
    ASSERT_EQ(todo.size(), 12u);
    EXPECT_EQ(U32(todo, 8), 123u);
    EXPECT_EQ(todo[3], 7);
}

TEST_F(ReadRequests, NoteIdsOfExactlyFiftyEndWithAnEmptySeven) {
    // Ids 29 to 50 share the days of 1 to 22, one minute later, so the list runs 1, 29, 2, 30 and
    // so on and ends with id 28. That is why the last id is taken from the reply below.
    for (std::uint32_t id = 1; id <= 50; ++id) Add(Note(id, CLDR_TYPE_MEETING, D(2003, 2, 1 + (id - 1) % 28, 9, id / 28)));
    Bytes b = Ids(0xFFFF, 0, 0);
    // A full reply of 50 says 0 even when nothing follows, so a caller learns of the end only from
    // one more request.
    EXPECT_EQ(b[2], 50);
    EXPECT_EQ(b[3], 0);
    const std::uint32_t last = U32(b, 8 + 4 * 49);
    EXPECT_EQ(Ids(0xFFFF, last, 0), (Bytes{8, 0x9F, 0, 7, 0, 0, 0, 50}));
    // 49 in one reply are the whole list.
    b = Ids(0xFFFF, U32(b, 8), 0);
    EXPECT_EQ(b[2], 49);
    EXPECT_EQ(b[3], 7);
}

TEST_F(ReadRequests, NoteIdsAfterAnUnknownIdAnswerFour) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 10, 9, 0)));
    server_.store.note_id_counter = 3;
    EXPECT_EQ(Ids(0xFFFF, 4, 0), (Bytes{8, 0x9F, 0, 4, 0, 0, 0, 1}));  // never handed out
    EXPECT_EQ(Ids(0xFFFF, 3, 0), (Bytes{8, 0x9F, 0, 4, 0, 0, 0, 1}));  // not indexed
    EXPECT_EQ(Ids(0xFFFF, 1, 0), (Bytes{8, 0x9F, 0, 7, 0, 0, 0, 1}));  // after the last
}

// ---- 0xA0 ----

TEST_F(ReadRequests, TodoNextStepsThroughTheDoneToDosInIndexOrder) {
    // The index goes by date, so the walk is 5, 1, 2, 4, 3. Of these, 2 is not done and 4 is a
    // calendar note, and both have to be stepped over.
    Add(Todo(1, 1, D(2003, 5, 10, 9, 0)));
    Add(Todo(2, 0, D(2003, 5, 11, 9, 0)));
    Add(Todo(3, 1, D(2003, 5, 12, 9, 0)));
    Request done_meeting = Note(4, CLDR_TYPE_MEETING, D(2003, 5, 11, 10, 0));
    done_meeting.note.todo_state = 1;  // a calendar note keeps its state: not a to-do
    Add(done_meeting);
    Add(Todo(5, 1, D(2003, 5, 1, 9, 0)));
    server_.store.note_id_counter = 6;

    // The id takes bytes 4 to 7, high byte first. Filling only the last of them is enough for the
    // small ids used here.
    auto reply = [](std::uint8_t status, std::uint32_t id) {
        return Bytes{9, 0xA1, status, 0, 0, 0, 0, static_cast<std::uint8_t>(id), 0, 0, 0, 0};
    };
    EXPECT_EQ(TodoNext(0), reply(0, 5));
    EXPECT_EQ(TodoNext(5), reply(0, 1));
    EXPECT_EQ(TodoNext(1), reply(0, 3));
    EXPECT_EQ(TodoNext(3), reply(7, 0));
    // The starting note need not be a done to-do itself; it only has to be in the index.
    EXPECT_EQ(TodoNext(2), reply(0, 3));
    EXPECT_EQ(TodoNext(7), reply(4, 0));  // never handed out
    EXPECT_EQ(TodoNext(6), reply(4, 0));  // not indexed
}

// ---- 0xA8 ----

TEST_F(ReadRequests, NoteListOfTheToDoClassAnswersOneItem) {
    Add(Todo(1, 0, D(2003, 5, 10, 9, 0)));
    Add(Todo(2, 1, D(2003, 5, 11, 9, 0)));
    Request meeting = Note(3, CLDR_TYPE_MEETING, D(2003, 5, 12, 9, 0), 0, 0, 1);
    Add(meeting);
    Add(Note(4, CLDR_TYPE_CALL, D(2003, 5, 12, 9, 0)));  // calendar

    // In the reply, the number of notes listed stands at 2, the number of counts at 4, the
    // position of the given id at 6 and the status at 8. The counts follow from byte 10, two bytes
    // each.
    Bytes b = List(kNoDate, kNoDate, CLDR_TYPE_CALL, 2, 1, CLDR_ORDER_DEADLINE);
    // Two calls listed; done to-do 2 after the not-done ones (1 and the
    // meeting 3, outside the mask): list position 2, where 0xB3 finds it.
    EXPECT_EQ(b, (Bytes{10, 0xA9, 0, 2, 0, 1, 0, 2, 0, 0, 0, 2}));
    EXPECT_EQ(U32(ReadAt(2, kNoDate, CLDR_ORDER_DEADLINE, 1), 8), 2u);
    b = List(kNoDate, kNoDate, 0xFFFF, 0, 1, CLDR_ORDER_DEADLINE);
    EXPECT_EQ(b, (Bytes{10, 0xA9, 0, 3, 0, 1, 0, 0, 0, 0, 0, 3}));
    // Two real dates build the category list too.
    b = List(D(2003, 1, 1), D(2003, 1, 2), 0xFFFF, 3, 1, CLDR_ORDER_DEADLINE);
    // The three notes lie in May, outside these two January days, and are counted all the same:
    // for this class the window does not filter.
    EXPECT_EQ(U16(b, 2), 3);
    EXPECT_EQ(U16(b, 4), 1);
    EXPECT_EQ(U16(b, 10), 3);
}

TEST_F(ReadRequests, NoteListCountsTheDaysOfAtMostOneHundredDays) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 1, 1, 9, 0), 0, 24 * 7));  // weekly from 01-01
    // 31 + 28 + 31 days make 90, so 10 April is day 100. The call runs from 22:00 to 02:00, and
    // its second day lies beyond the limit.
    Add(Note(2, CLDR_TYPE_CALL, D(2003, 4, 10, 22, 0), 240));           // day 100 into day 101
    Add(Note(3, CLDR_TYPE_REMINDER, D(2003, 4, 11, 9, 0)));             // day 101
    Add(Note(4, CLDR_TYPE_MEETING, D(2002, 12, 31, 23, 0), 120));       // the day before into day 1

    // Here listed counts notes, not occurrences: the weekly meeting falls on 15 days of the window
    // and still adds one.
    struct Case {
        CldrDateTime last;
        std::uint16_t days;
        std::uint16_t listed;
    } cases[] = {
        {D(2003, 4, 9), 99, 2},    // without the call of day 100
        {D(2003, 4, 10), 100, 3},  // the 100th day
        {D(2003, 4, 11), 100, 3},  // cut to 100: the reminder of day 101 not counted
        {D(2003, 12, 31), 100, 3},
    };
    for (const Case& c : cases) {
        const Bytes b = List(D(2003, 1, 1), c.last, 0xFFFF, 4, 0, CLDR_ORDER_DEADLINE);
        ASSERT_EQ(b.size(), 10u + 2 * c.days) << int(c.last.month) << "-" << int(c.last.day);
        EXPECT_EQ(U16(b, 2), c.listed) << int(c.last.day);
        EXPECT_EQ(U16(b, 4), c.days);
        EXPECT_EQ(b[8], 0);
        std::vector<std::uint16_t> want(c.days, 0);
        for (std::uint16_t d = 0; d < c.days; d += 7) want[d] += 1;  // the weekly meeting
        want[0] += 1;                                                // the note from the day before
        // Index 99 is 10 April. In the 99-day case that element does not exist, so the condition
        // also keeps the write inside the vector.
        if (c.days == 100) want[99] += 1;                            // the call
        for (std::uint16_t d = 0; d < c.days; ++d) EXPECT_EQ(U16(b, 10 + 2 * d), want[d]) << "day " << d;
    }
    // The position of note 1 in the category list (by date: 4, 1, 2, 3).
    EXPECT_EQ(U16(List(D(2003, 1, 1), D(2003, 1, 31), 0xFFFF, 1, 0, CLDR_ORDER_DEADLINE), 6), 1);
    // A mask without the meetings counts only the call.
    const Bytes calls = List(D(2003, 1, 1), D(2003, 4, 10), CLDR_TYPE_CALL, 4, 0, CLDR_ORDER_DEADLINE);
    EXPECT_EQ(U16(calls, 2), 1);
    EXPECT_EQ(U16(calls, 6), 0);  // note 4 not counted: no position
    EXPECT_EQ(U16(calls, 10 + 2 * 99), 1);
}

TEST_F(ReadRequests, NoteListOfOneDayCountsTheNotesOfThatDay) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 1, 8, 0), 30, 24));
    Add(Note(2, CLDR_TYPE_CALL, D(2003, 5, 17, 12, 0)));
    Add(Note(3, CLDR_TYPE_CALL, D(2003, 5, 18, 12, 0)));
    const Bytes b = List(D(2003, 5, 17), D(2003, 5, 17), 0xFFFF, 2, 0, CLDR_ORDER_TIME);
    // Two notes, one day: the daily meeting at 08:00 takes position 0 and call 2 at 12:00 position
    // 1. The call of the 18th is not counted.
    EXPECT_EQ(b, (Bytes{10, 0xA9, 0, 2, 0, 1, 0, 1, 0, 0, 0, 2}));
    // Answering the request leaves the day's list built on the server, holding just the notes
    // counted.
    EXPECT_EQ(server_.list->valid, 1);
    EXPECT_EQ(server_.list->count, 2);
}

TEST_F(ReadRequests, NoteListRefusals) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 1, 8, 0), 30));
    Add(Todo(2, 0, D(2003, 5, 10, 9, 0)));
    server_.store.note_id_counter = 3;
    // A refusal has no counts, only the 10 bytes of header with status 4 at byte 8.
    const Bytes refused = {10, 0xA9, 0, 0, 0, 0, 0, 0, 4, 0};
    // The id has to be in the index but not in the class listed: id 1 is a calendar note, and the
    // request for category 2 is still answered.
    struct Case {
        CldrDateTime first, last;
        std::uint32_t id;
        std::uint8_t category;
        bool ok;
        const char* what;
    } cases[] = {
        {D(2003, 2, 29), D(2003, 3, 1), 0, 0, false, "first date invalid"},
        {D(2003, 3, 1), D(2003, 2, 29), 0, 0, false, "last date invalid"},
        {D(2003, 3, 1), D(2003, 3, 5), 4, 0, false, "an id never handed out"},
        {D(2003, 3, 1), D(2003, 3, 5), 3, 0, false, "an id not indexed"},
        {D(2003, 3, 1), D(2003, 3, 5), 3, 1, false, "an id not indexed, to-do class"},
        {kNoDate, kNoDate, 0, 0, false, "a calendar list without window"},
        {kNoDate, D(2003, 3, 5), 0, 0, false, "a calendar list with half a window"},
        {kNoDate, kNoDate, 4, 1, false, "an id never handed out, no window"},
        {kNoDate, kNoDate, 0, 1, true, "a to-do list without window"},
        {kNoDate, kNoDate, 1, 2, true, "the third class, an indexed id"},
        {D(2003, 3, 1), D(2003, 3, 5), 1, 0, true, "a calendar window"},
        {D(2003, 3, 5), D(2003, 3, 1), 0, 0, true, "a window given backwards"},
    };
    for (const Case& c : cases) {
        const Bytes b = List(c.first, c.last, 0xFFFF, c.id, c.category, CLDR_ORDER_DEADLINE);
        if (c.ok) {
            ASSERT_GE(b.size(), 10u) << c.what;
            EXPECT_EQ(b[8], 0) << c.what;
        } else {
            EXPECT_EQ(b, refused) << c.what;
        }
    }
}

// ---- 0xAF ----

TEST_F(ReadRequests, DayNotesListTheCalendarNotesOfTheDayWhateverTheClass) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 1, 8, 0), 30, 24));
    Add(Note(2, CLDR_TYPE_BIRTHDAY, D(2003, 5, 17, 12, 0)));
    Add(Todo(3, 0, D(2003, 5, 17, 10, 0)));
    // The birthday first: only two timed types are ordered by their times.
    const Bytes want = {11, 0xB0, 0, 2, 0, 0, 0, 0,
                        0, 4, 0, 1,  // types: the birthday, the 08:00 meeting
                        0x80, 0, 0, 2, 0x80, 0, 0, 1};
    // The reply gives the types of the notes first, two bytes each, and then their icons in the
    // same order, so two notes take 8 + 4 + 8 bytes.
    for (std::uint8_t category : {0, 1, 2, 0xFF}) EXPECT_EQ(DayNotes(D(2003, 5, 17), category), want) << int(category);
    EXPECT_EQ(DayNotes(D(2003, 5, 16), 0), (Bytes{11, 0xB0, 0, 1, 0, 0, 0, 0, 0, 1, 0x80, 0, 0, 1}));
    const Bytes refused = {11, 0xB0, 0, 0, 4, 0, 0, 0};
    // Even with the to-do class named, a real date is required, because the class is ignored and a
    // day is what gets listed.
    EXPECT_EQ(DayNotes(kNoDate, 1), refused);
    EXPECT_EQ(DayNotes(D(2003, 4, 31), 0), refused);
}

// ---- 0xB1 ----

TEST_F(ReadRequests, OccurrenceTimeGivesTheFirstAndLastTimesOfTheDay) {
    // Starting at 02:00, every 8 hours gives 02:00, 10:00 and 18:00. As 8 divides 24, the times
    // are the same each day, so the first and last on the 17th are 02:00 and 18:00.
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 10, 2, 0), 0, 8));  // every 8 hours
    Add(Note(2, CLDR_TYPE_CALL, D(2003, 5, 17, 14, 45), 30));
    Add(Note(3, CLDR_TYPE_MEETING, D(2003, 5, 16, 23, 30), 60));  // into the 17th
    server_.store.note_id_counter = 4;

    EXPECT_EQ(OccurrenceTime(1, D(2003, 5, 17)), (Bytes{12, 0xB2, 0, 2, 0, 18, 0}));
    // With one occurrence the first and last times are equal. Both are start times; the call's end
    // at 15:15 does not appear.
    EXPECT_EQ(OccurrenceTime(2, D(2003, 5, 17)), (Bytes{12, 0xB2, 0, 14, 45, 14, 45}));
    // A note carried over from the day before reports its own start, 23:30, and not the midnight
    // at which it enters the 17th.
    EXPECT_EQ(OccurrenceTime(3, D(2003, 5, 17)), (Bytes{12, 0xB2, 0, 23, 30, 23, 30}));
    // Status 1 means that the note exists but does not occur on that day, while 4 means that the
    // request itself was refused. In both cases the times are filled with 0xFF, so they cannot be
    // read as midnight.
    const Bytes none = {12, 0xB2, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(OccurrenceTime(2, D(2003, 5, 18)), none);
    EXPECT_EQ(OccurrenceTime(1, D(2003, 5, 9)), none);
    const Bytes refused = {12, 0xB2, 4, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(OccurrenceTime(5, D(2003, 5, 17)), refused);  // never handed out
    EXPECT_EQ(OccurrenceTime(4, D(2003, 5, 17)), refused);  // not indexed
    EXPECT_EQ(OccurrenceTime(1, D(2003, 13, 1)), refused);
    EXPECT_EQ(OccurrenceTime(1, kNoDate), refused);
}

}  // namespace
