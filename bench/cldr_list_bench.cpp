// The calendar server's note list request (0xA8) over 100 days on a full
// calendar (250 calendar notes, repeating and not, and 30 to-do notes on the
// real permanent memory), beside the same per-day counts computed by calling
// cldr_occurrence_find for each calendar note and each day, in the same run.
// The ratio of the two is what to read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "cldr_lists.h"
#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_store.h"
#include "kmf_msg.h"
#include "pmm.h"

namespace {

// Fills one calendar store and then counts notes per day over it in two ways. Ready() writes the
// notes on its first call and remembers whether that worked; both benchmarks ask it first, so
// either can run alone. The request path hands a packed message to srvcldr_note_list_handle, whose
// answer comes back through the Reply port into g_reply. The baseline skips messages and walks the
// store's index directly. Both report notes times days as items, 25,000 an iteration, so their
// item rates compare directly.
constexpr std::uint16_t kCalendarNotes = 250;
constexpr std::uint16_t kTodoNotes = 30;
constexpr std::uint16_t kDays = 100;
constexpr CldrDateTime kNow = {2003, 1, 1, 8, 0, 0, 0};
constexpr CldrDateTime kFirstDay = {2003, 3, 1, 0, 0, 0, 0};
// Both ends count: 31 days of March, 30 of April, 31 of May and 8 of June make 100. Change it
// together with kDays.
constexpr CldrDateTime kLastDay = {2003, 6, 8, 0, 0, 0, 0};  // the 100th day

CalendarServer g_server{};
std::vector<std::uint8_t> g_reply;

// Takes over the reply message: the payload is copied out before the message is freed, and each
// reply replaces the one before.
void Reply(CalendarServer*, CldrRequestEntry*, std::uint8_t* reply) {
    g_reply.assign(reply, reply + kmf_payload_available(reply));
    CM_KMFMes_Free(reply);
}
void Drop(CalendarServer*, std::uint8_t* m) { CM_KMFMes_Free(m); }
constexpr CldrServerPorts kPorts = {Reply, Drop, Drop, Drop};

// Every fifth calendar note does not repeat; the others repeat daily,
// weekly, every 8 hours, monthly or yearly.
std::uint16_t RepeatOf(std::uint16_t n) {
    // Plain numbers are hours between occurrences. Notes 0, 6, 12 and so on up to 246 take
    // CLDR_REPEAT_NONE, 42 of the 250.
    static const std::uint16_t repeats[] = {CLDR_REPEAT_NONE, 24, 168, 8, CLDR_REPEAT_MONTHLY, CLDR_REPEAT_YEARLY};
    return repeats[n % 6];
}

// Stores one note directly, without a request message: it fills the note, derives the index entry
// from a small header, reserves room for the category, then builds and adds the record. False
// means that the reservation or the add failed.
bool Write(std::uint32_t id, std::uint8_t category, std::uint16_t type, CldrDateTime start, std::uint32_t minutes,
           std::uint16_t repeat) {
    CldrNote note{};
    note.message = CLDR_NOTE_WRITE_REQ;
    note.category = category;
    note.note_id = id;
    note.type = type;
    note.alarm_lead = CLDR_ALARM_LEAD_NONE;
    note.icon = 0x8000005E;
    // The end is computed as a full date because a note may run past midnight: 19:45 plus 270
    // minutes ends at 00:15 the next day.
    const CldrDateTime end = cldr_datetime_add_secs(&start, minutes * 60);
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
    CldrNoteHeader h{};
    h.start = start;
    h.type = type;
    h.birth_year = note.birth_year;
    const CldrIndexEntry e = srvcldr_index_entry_build(&h, 0);
    CldrStore* store = &g_server.store;
    if (cldr_note_record_reserve(store, cldr_note_reserve_size_get(category)) != PMM_OK) return false;
    return srvcldr_note_add(store, srvcldr_note_record_build(store, &note, &e.start, &kNow)) == CLDR_STATUS_DONE;
}

bool Ready() {
    static const bool ready = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "r740-cldr-list-bench-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so the string must be writable and holds the real
        // folder name afterwards.
        if (!::mkdtemp(folder.data())) return false;
        // Set ahead of pmm_init() so that the permanent memory starts in the new, empty folder.
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
        pmm_init();
        srvcldr_server_parts_init(&g_server);
        srvcldr_settings_load(&g_server.store);
        srvcldr_ports_set(&kPorts);
        pmm_batch_begin();
        bool ok = true;
        std::uint32_t id = 0;
        // A failed write ends both loops through ok, yet pmm_batch_end() is still reached.
        for (std::uint16_t n = 0; n < kCalendarNotes && ok; ++n) {
            // Spread over 2002-12 to 2003-08, some before the window.
            const CldrDateTime day = cldr_datetime_add_secs(&kNow, (n * 97u % 240u) * 86400u - 60u * 86400u);
            const CldrDateTime start = {day.year, day.month, day.day, static_cast<std::uint8_t>(6 + n % 14),
                                        static_cast<std::uint8_t>(n % 4 * 15), 0, 0};
            // Type and repeat both follow n, so they are tied: meetings are single or every 8
            // hours, calls daily or monthly, reminders weekly or yearly.
            const std::uint16_t type = n % 3 == 0 ? CLDR_TYPE_MEETING : n % 3 == 1 ? CLDR_TYPE_CALL : CLDR_TYPE_REMINDER;
            ok = Write(++id, 0, type, start, 30u + n % 5 * 60u, RepeatOf(n));
        }
        for (std::uint16_t n = 0; n < kTodoNotes && ok; ++n)
            ok = Write(++id, 1, CLDR_TYPE_CALL, cldr_datetime_add_secs(&kFirstDay, n * 86400u), 0, CLDR_REPEAT_NONE);
        pmm_batch_end();
        // The ids 1 to 280 were handed out here, so the store's counter is brought up to the last
        // one.
        g_server.store.note_id_counter = id;
        return ok && g_server.store.count == kCalendarNotes + kTodoNotes;
    }();
    return ready;
}

std::uint16_t Be16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

void NoteListRequest(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("the calendar could not be written");
        return;
    }
    cldr_note_list_req r{};
    r.transaction = 1;
    r.first_year = kFirstDay.year;
    r.first_month = kFirstDay.month;
    r.first_day = kFirstDay.day;
    r.last_year = kLastDay.year;
    r.last_month = kLastDay.month;
    r.last_day = kLastDay.day;
    r.type_mask = 0xFFFF;
    // Packed once and reused by each iteration; this function keeps ownership and frees it after
    // the loop.
    std::uint8_t* request = cldr_kmf_note_list_req_pack(CLDR_NOTE_LIST_REQ, &r);
    CldrRequestEntry entry{};
    entry.request = request;
    for (auto _ : state) {
        srvcldr_note_list_handle(&g_server, &entry);
        // A full reply is 210 bytes: 10 ahead of the counts, with the number of days at offset 4,
        // then two bytes for each of the 100 days.
        if (g_reply.size() != 10u + 2 * kDays || Be16(g_reply, 4) != kDays) {
            state.SkipWithError("the reply did not count 100 days");
            break;
        }
        benchmark::DoNotOptimize(g_reply.data());
    }
    CM_KMFMes_Free(request);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCalendarNotes * kDays);
}
BENCHMARK(NoteListRequest)->Unit(benchmark::kMillisecond);

// The baseline: each calendar note's occurrences looked for on each day.
void OccurrencePerNoteAndDay(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("the calendar could not be written");
        return;
    }
    std::uint16_t counts[kDays];
    const CldrStore& store = g_server.store;
    for (auto _ : state) {
        std::memset(counts, 0, sizeof counts);
        for (std::uint16_t p = 0; p < store.count; ++p) {
            const CldrIndexEntry& e = store.index[p];
            // Leaves out the 30 to-do notes, which were written with category 1.
            if (e.category != 0) continue;
            for (std::uint16_t d = 0; d < kDays; ++d) {
                const CldrDateTime day = cldr_datetime_add_secs(&kFirstDay, d * 86400u);
                CldrDateTime from, to, first, clipped, last;
                cldr_day_span(&day, &from, &to);
                // Adds at most one per note and day, however often the note recurs: one repeating
                // every 8 hours still counts once for a day.
                if (cldr_occurrence_find(&e.start, e.repeat, e.duration, &from, &to, &first, &clipped, &last) ==
                    CLDR_OCC_FOUND)
                    ++counts[d];
            }
        }
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCalendarNotes * kDays);
}
BENCHMARK(OccurrencePerNoteAndDay)->Unit(benchmark::kMillisecond);

}  // namespace
