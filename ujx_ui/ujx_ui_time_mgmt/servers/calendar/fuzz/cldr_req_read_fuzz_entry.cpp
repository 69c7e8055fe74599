// A reading or browsing request of arbitrary bytes on a calendar of twelve
// notes (repeating and not, of both classes, one without time) whose records
// are headers held in memory: a request is answered once, with the reply id
// and transaction it asks for and a reply that unpacks, or dropped when it
// is shorter than its fixed part; the index stays as it was.
#include "cldr_req_read_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cldr_lists.h"
#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_store.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

constexpr std::uint16_t kNotes = 12;
// Record number i is g_headers[i]; Server() fills the array and Read() serves its bytes.
CldrNoteHeader g_headers[kNotes];

// Each record is exactly one header long, so a read that reaches beyond the header gets PMM_RANGE,
// and a negative length reads from the offset to the header's end.
std::uint8_t Read(std::uint8_t group, std::uint16_t record, std::uint32_t offset, std::int32_t length, void* buffer) {
    if (group != CLDR_NOTE_GROUP || record >= kNotes) return PMM_MISSING;
    const std::uint32_t n = length < 0 ? (offset <= CLDR_NOTE_HEADER_SIZE ? CLDR_NOTE_HEADER_SIZE - offset : 0)
                                       : static_cast<std::uint32_t>(length);
    if (std::uint64_t{offset} + n > CLDR_NOTE_HEADER_SIZE) return PMM_RANGE;
    if (n) std::memcpy(buffer, reinterpret_cast<const std::uint8_t*>(&g_headers[record]) + offset, n);
    return PMM_OK;
}
std::uint8_t Size(std::uint8_t group, std::uint16_t record, std::uint32_t* size) {
    if (group != CLDR_NOTE_GROUP || record >= kNotes) return PMM_MISSING;
    *size = CLDR_NOTE_HEADER_SIZE;
    return PMM_OK;
}
std::uint8_t Alloc(std::uint8_t, std::uint32_t, std::uint16_t*) { return PMM_NO_SPACE; }
// Serves as both the partial and the whole write. It refuses the data but still frees the block,
// because a write takes over the block it is given.
std::uint8_t Put(std::uint8_t, std::uint16_t, void* data, std::int32_t) {
    os_block_dealloc(data);
    return PMM_NO_SPACE;
}
std::uint8_t Record(std::uint8_t, std::uint16_t) { return PMM_MISSING; }
std::uint8_t Group(std::uint8_t) { return PMM_OK; }
std::uint8_t Max(std::uint8_t, std::uint16_t* count) {
    *count = kNotes;
    return PMM_OK;
}
// Reports no records at all: the index is filled directly by Server(), not by stepping through the
// store.
std::uint8_t Next(std::uint8_t, std::uint16_t* cursor) {
    *cursor = PMM_CURSOR_NONE;
    return PMM_INDEX_RANGE;
}
// The order is that of the ports table: Record stands for commit and delete, Group for discarding
// open records. Nothing here can change the notes.
const CldrStorePorts kHeaders = {Read, Size, Alloc, Put, Record, Record, Group, Max, Next, Put};

std::vector<std::vector<std::uint8_t>> g_replies;
// The reply is copied before it is freed, so its bytes can be checked after the handler has
// returned, and the number of copies tells how often it answered.
void Reply(CalendarServer*, CldrRequestEntry*, std::uint8_t* reply) {
    g_replies.emplace_back(reply, reply + kmf_payload_available(reply));
    CM_KMFMes_Free(reply);
}
void Drop(CalendarServer*, std::uint8_t* m) { CM_KMFMes_Free(m); }
const CldrServerPorts kPorts = {Reply, Drop, Drop, Drop};

struct Handler {
    std::uint8_t id;
    CldrRequestHandler run;
};
// The input's first byte picks an entry modulo the eight here, so 10 picks the third,
// CLDR_NOTE_IDS_REQ. Reordering or adding entries changes what existing inputs exercise.
const Handler kHandlers[] = {
    {CLDR_DATE_FIND_REQ, srvcldr_date_find_handle},
    {CLDR_NOTE_READ_REQ, srvcldr_note_read_handle},
    {CLDR_NOTE_IDS_REQ, srvcldr_note_ids_handle},
    {CLDR_TODO_NEXT_REQ, srvcldr_todo_next_handle},
    {CLDR_NOTE_LIST_REQ, srvcldr_note_list_handle},
    {CLDR_DAY_NOTES_REQ, srvcldr_day_notes_handle},
    {CLDR_OCCURRENCE_TIME_REQ, srvcldr_occurrence_time_handle},
    {CLDR_NOTE_READ_AT_REQ, srvcldr_note_read_at_handle},
};

struct NoteSpec {
    CldrDateTime start;
    std::uint16_t repeat, type;
    std::int32_t minutes;
    std::uint8_t category, todo_state;
};
// The rows cover date edges: a monthly note on the 31st, a yearly one on 29 February, a 60-minute
// meeting from 23:30 that ends at 00:30 the next day, a start in the last month of 2101, and a
// duration of 2000000 minutes, about 1389 days.
const NoteSpec kSpecs[kNotes] = {
    {{2003, 5, 1, 8, 0, 0, 0}, 24, CLDR_TYPE_MEETING, 30, 0, 0},
    {{2003, 5, 10, 2, 0, 0, 0}, 8, CLDR_TYPE_CALL, 0, 0, 0},
    {{2003, 5, 16, 23, 30, 0, 0}, 0, CLDR_TYPE_MEETING, 60, 0, 0},
    {{2003, 5, 17, 0xFF, 0xFF, 0, 0}, 168, CLDR_TYPE_REMINDER, 0, 0, 0},
    {{2003, 1, 31, 9, 0, 0, 0}, CLDR_REPEAT_MONTHLY, 0x0200, 90, 0, 0},
    {{2004, 2, 29, 12, 0, 0, 0}, CLDR_REPEAT_YEARLY, CLDR_TYPE_BIRTHDAY, 0, 0, 0},
    {{2002, 1, 1, 0, 0, 0, 0}, 0, CLDR_TYPE_UNDATED, 0, 0, 0},
    {{2101, 12, 31, 23, 0, 0, 0}, 1, CLDR_TYPE_CALL, 600, 0, 0},
    {{2003, 6, 1, 10, 0, 0, 0}, 0, CLDR_TYPE_CALL, 0, 1, 0},
    {{2003, 5, 1, 10, 0, 0, 0}, 0, CLDR_TYPE_CALL, 0, 1, 1},
    {{2003, 5, 17, 10, 0, 0, 0}, 0, 0x0040, 0, 1, 1},
    {{2003, 5, 17, 9, 0, 0, 0}, 0, CLDR_TYPE_MEETING, 2000000, 0, 0},
};

// Builds the server on the first call and returns the same one afterwards, so its index is shared
// by all inputs of the process. The parts are initialised before the first insert, and each header
// is filled before its index entry is built from it.
CalendarServer* Server() {
    static CalendarServer s{};
    static const bool ready = [] {
        srvcldr_server_parts_init(&s);
        for (std::uint16_t i = 0; i < kNotes; ++i) {
            CldrNoteHeader& h = g_headers[i];
            h.note_id = 2u * i + 1;  // the even ids are handed out, never written
            h.start = kSpecs[i].start;
            h.repeat = kSpecs[i].repeat;
            h.type = kSpecs[i].type;
            h.duration = kSpecs[i].minutes;
            h.alarm_lead = CLDR_ALARM_LEAD_NONE;
            h.icon = 0x8000005E;
            h.birth_year = kSpecs[i].type == CLDR_TYPE_BIRTHDAY ? 1970 : CLDR_BIRTH_YEAR_NONE;
            h.category = kSpecs[i].category;
            h.todo_state = kSpecs[i].todo_state;
            h.priority = 0x20;
            const CldrIndexEntry e = srvcldr_index_entry_build(&h, i);
            srvcldr_index_insert(&s.store, &e);
        }
        // Gives 26, above the highest note id in use, 2 * 11 + 1 = 23.
        s.store.note_id_counter = 2u * kNotes + 2;
        return true;
    }();
    (void)ready;
    return &s;
}

}  // namespace

int cldr_req_read_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    // Both tables are set for every input because the end of this function replaces them with
    // null.
    cldr_store_ports_set(&kHeaders);
    srvcldr_ports_set(&kPorts);
    CalendarServer* server = Server();
    // The server outlives the call, so a list left by an earlier request is invalidated to keep
    // this input's result independent of it.
    srvcldr_list_invalidate(server->list);
    const std::uint16_t count = server->store.count;

    const Handler& h = kHandlers[data[0] % (sizeof kHandlers / sizeof kHandlers[0])];
    // At least two bytes are allocated, since the transaction and the id are accessed below. An
    // input of one byte gives a zeroed two-byte request with transaction 0.
    const std::size_t n = size - 1 < 2 ? 2 : size - 1;
    std::uint8_t* request = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    std::memset(request, 0, n);
    if (size > 1) std::memcpy(request, data + 1, size - 1);
    request[1] = h.id;
    // Kept aside because the request is freed before the replies are compared with it.
    const std::uint8_t transaction = request[0];
    const CldrMessageType* type = cldr_message_type(h.id);
    Check(type != nullptr);
    // Measured on the padded length `n`, which is what the handler sees, not on the input's size.
    const bool whole = n >= type->fixed_length;

    g_replies.clear();
    CldrRequestEntry entry{};
    entry.request = request;
    h.run(server, &entry);
    // The handler only borrows the request through the entry; it is freed here whether or not it
    // was answered.
    CM_KMFMes_Free(request);

    Check(g_replies.size() == (whole ? 1u : 0u));
    for (const auto& reply : g_replies) {
        Check(reply.size() >= 2 && reply[0] == transaction && reply[1] == h.id + 1);
        const CldrMessageType* reply_type = cldr_message_type(reply[1]);
        Check(reply_type != nullptr);
        // The captured bytes are put back into a KMF message because the unpack takes a message's
        // payload, not a plain buffer.
        std::uint8_t* copy = CM_KMFMes_Alloc(static_cast<std::uint32_t>(reply.size()));
        std::memcpy(copy, reply.data(), reply.size());
        std::vector<std::uint8_t> record(reply_type->record_size);
        Check(reply_type->unpack(copy, record.data()));
        reply_type->clean(record.data());
        CM_KMFMes_Free(copy);
    }
    Check(server->store.count == count);
    g_replies.clear();
    srvcldr_ports_set(nullptr);
    cldr_store_ports_set(nullptr);
    return 0;
}
