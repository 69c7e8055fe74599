// The calendar server's note write (0x95 for the id and its reservation,
// then 0x65 of a new note) into a store of 279 notes (249 calendar notes,
// repeating and not, and 30 to-do notes, on the real permanent memory),
// beside the bare store adding the same note (reservation, record build,
// srvcldr_note_add), in the same run. The ratio of the two is what to read.
// Each iteration's note is deleted again outside the timing, so every write
// meets 279 notes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_store.h"
#include "kmf_msg.h"
#include "pmm.h"

namespace {

// The two counts add up to 279. Ready fills the store with that many notes, and Remove checks that
// the store is back at the same sum, so changing either count keeps both checks in step.
constexpr std::uint16_t kCalendarNotes = 249;
constexpr std::uint16_t kTodoNotes = 30;
constexpr CldrDateTime kNow = {2003, 1, 1, 8, 0, 0, 0};

// Both benchmarks share this one server and its store. Its note_id_counter runs on from one
// benchmark into the next, so no id is used twice.
CalendarServer g_server{};
std::vector<std::uint8_t> g_reply;

// The reply port has to free the message, so its bytes are copied out first. g_reply keeps the
// last reply only: the answer to the write request replaces the answer to the id request before
// it.
void Reply(CalendarServer*, CldrRequestEntry*, std::uint8_t* reply) {
    g_reply.assign(reply, reply + kmf_payload_available(reply));
    CM_KMFMes_Free(reply);
}
void Drop(CalendarServer*, std::uint8_t* m) { CM_KMFMes_Free(m); }
constexpr CldrServerPorts kPorts = {Reply, Drop, Drop, Drop};

// The notes point into these vectors instead of owning their text, so neither vector may be
// resized while a note is in use.
std::vector<ucs2_char> g_text(40, 0x41), g_subject(12, 0x53);

CldrNote Note(std::uint32_t id, std::uint8_t category, CldrDateTime start, std::uint16_t repeat) {
    CldrNote note{};
    note.message = CLDR_NOTE_WRITE_REQ;
    note.category = category;
    note.note_id = id;
    note.type = CLDR_TYPE_MEETING;
    note.alarm_lead = 15;
    note.icon = 0x8000005E;
    // The end is found with date arithmetic and not by adding 1 to the hour, so a late start
    // carries into the next day: 9:30 ends at 10:30, 23:30 at 0:30 a day later.
    const CldrDateTime end = cldr_datetime_add_secs(&start, 3600);
    note.start_year = start.year;
    note.start_month = start.month;
    note.start_day = start.day;
    note.start_hour = start.hour;
    note.start_minute = start.minute;
    note.end_year = end.year;
    note.end_month = end.month;
    note.end_day = end.day;
    note.end_hour = end.hour;
    note.end_minute = end.minute;
    note.repeat = repeat;
    note.birth_year = CLDR_BIRTH_YEAR_NONE;
    note.priority = 0x20;
    note.text1_length = static_cast<std::uint16_t>(g_text.size());
    note.text1 = g_text.data();
    note.subject_length = static_cast<std::uint16_t>(g_subject.size());
    note.subject = g_subject.data();
    return note;
}

// The bare store's add of the note.
bool Add(const CldrNote& note) {
    CldrNoteHeader h{};
    h.start = {note.start_year, note.start_month, note.start_day, note.start_hour, note.start_minute, 0, 0};
    h.type = note.type;
    h.birth_year = note.birth_year;
    const CldrIndexEntry e = srvcldr_index_entry_build(&h, 0);
    CldrStore* store = &g_server.store;
    // The reservation comes before the record is built, in the order the server path keeps with
    // its two requests. If it is refused, nothing is built or added.
    if (cldr_note_record_reserve(store, cldr_note_reserve_size_get(note.category)) != PMM_OK) return false;
    return srvcldr_note_add(store, srvcldr_note_record_build(store, &note, &e.start, &kNow)) == CLDR_STATUS_DONE;
}

// The lambda runs once, at the first call, and its result is kept. The second benchmark therefore
// meets the store as the first left it, and after a failed set-up both are skipped.
bool Ready() {
    static const bool ready = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "r740-cldr-write-bench-XXXXXX").string();
        if (!::mkdtemp(folder.data())) return false;
        // mkdtemp has put the real name into the string by now. The property must be set before
        // pmm_init starts the permanent memory, so that the notes go into this new folder.
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
        pmm_init();
        srvcldr_server_parts_init(&g_server);
        srvcldr_settings_load(&g_server.store);
        srvcldr_ports_set(&kPorts);
        // One batch spans all the adds. A failed add ends the loop through ok and not through a
        // return, so the batch is closed in that case too.
        pmm_batch_begin();
        bool ok = true;
        std::uint32_t id = 0;
        for (std::uint16_t n = 0; n < kCalendarNotes + kTodoNotes && ok; ++n) {
            // Spreads the notes over 240 days in mixed order: n = 0, 1, 2, 3 gives day 0, 97, 194,
            // 51. As 97 and 240 share no factor, the first 240 notes fall on different days.
            const CldrDateTime day = cldr_datetime_add_secs(&kNow, (n * 97u % 240u) * 86400u);
            const CldrDateTime start = {day.year, day.month, day.day, static_cast<std::uint8_t>(6 + n % 14),
                                        static_cast<std::uint8_t>(n % 4 * 15), 0, 0};
            // Notes 0 to 248 get category 0 and notes 249 to 278 category 1. Every fifth note,
            // from n = 0, repeats. The ids run from 1 to 279.
            ok = Add(Note(++id, n < kCalendarNotes ? 0 : 1, start, n % 5 ? CLDR_REPEAT_NONE : 24));
        }
        pmm_batch_end();
        // Add takes its id from the caller and leaves the counter alone, so it is set here. The
        // next id is then 280 and meets no stored note.
        g_server.store.note_id_counter = id;
        return ok && g_server.store.count == kCalendarNotes + kTodoNotes;
    }();
    return ready;
}

// Deletes the note of the id again (outside the timing).
bool Remove(benchmark::State& state, std::uint32_t id) {
    state.PauseTiming();
    const std::uint16_t p = srvcldr_index_find_by_id(&g_server.store, id);
    // The position is checked before it is used as an index. The count comes last and confirms
    // that the next write meets 279 notes again. There is no early return, so the timing is
    // resumed on failure too.
    const bool ok = p != CLDR_INDEX_NONE &&
                    srvcldr_note_delete(&g_server.store, g_server.store.index[p].record) == CLDR_STATUS_DONE &&
                    g_server.store.count == kCalendarNotes + kTodoNotes;
    state.ResumeTiming();
    return ok;
}

constexpr CldrDateTime kStart = {2003, 3, 12, 9, 30, 0, 0};

void NoteWriteRequest(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("the calendar could not be written");
        return;
    }
    for (auto _ : state) {
        // 0x95: an id and the reservation.
        std::uint8_t* id_request = CM_KMFMes_Alloc(3);
        id_request[0] = 1, id_request[1] = CLDR_NOTE_ID_REQ, id_request[2] = 0;
        CldrRequestEntry id_entry{};
        id_entry.request = id_request;
        srvcldr_note_id_handle(&g_server, &id_entry);
        CM_KMFMes_Free(id_request);
        // The id is read from the store's counter, where the handler has just left it, and not
        // unpacked from the reply.
        const std::uint32_t id = g_server.store.note_id_counter;
        // 0x65 of the note, completed with the time.
        CldrNote note = Note(id, 0, kStart, CLDR_REPEAT_NONE);
        note.transaction = 2;
        std::uint8_t* request = cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &note);
        CldrRequestEntry entry{};
        entry.request = request;
        srvcldr_note_write_run(&g_server, &entry, &kNow);
        CM_KMFMes_Free(request);
        // The size is tested before the bytes are read. A good answer carries the request's code
        // plus one, 0x66 for 0x65, and then the status.
        if (g_reply.size() < 3 || g_reply[1] != CLDR_NOTE_WRITE_REQ + 1 || g_reply[2] != CLDR_STATUS_DONE) {
            state.SkipWithError("the write was not answered with success");
            break;
        }
        if (!Remove(state, id)) {
            state.SkipWithError("the written note could not be deleted again");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(NoteWriteRequest)->Unit(benchmark::kMicrosecond);

// The baseline: the same note added to the bare store.
void BareNoteAdd(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("the calendar could not be written");
        return;
    }
    for (auto _ : state) {
        // Stands in for the id request: the counter is moved on by hand, so each added note has a
        // new id.
        const std::uint32_t id = ++g_server.store.note_id_counter;
        if (!Add(Note(id, 0, kStart, CLDR_REPEAT_NONE))) {
            state.SkipWithError("the note could not be added");
            break;
        }
        if (!Remove(state, id)) {
            state.SkipWithError("the added note could not be deleted again");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BareNoteAdd)->Unit(benchmark::kMicrosecond);

}  // namespace
