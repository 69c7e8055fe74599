// Requests of arbitrary bytes through the calendar server's dispatcher and
// the real handler table. The input is: a flags byte (bit 0 arms alarm
// delivery, bit 1 makes the time server answer date-and-time reads with a
// failure), then requests, each a length byte followed by that many bytes
// (the id first, then the payload; the transaction is the request's
// number). Each request is queued and the queue run; the time server's
// requests are answered at once (a date-and-time read with 0x0B, an alarm
// set with 0x12, an alarm clear with 0x1C), and the queue run after each
// answer. Afterwards every request has had exactly one reply (none for the
// dropped 0xF0 with byte 2 = 1), nothing is left queued or pending, and
// every index entry's record is readable with its note id.
#include "cldr_server_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "cldr_mem_store.h"
#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_server_object.h"
#include "kmf_msg.h"
#include "pmm.h"
#include "time_msg.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

using Bytes = std::vector<std::uint8_t>;

std::vector<unsigned> g_replies;  // per transaction
std::deque<Bytes> g_time;         // the time server's requests not yet answered
std::uint16_t g_last_notes = 0;

Bytes Take(std::uint8_t* m) {
    Bytes b(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return b;
}

void Reply(CalendarServer*, CldrRequestEntry*, std::uint8_t* reply) {
    const Bytes b = Take(reply);
    Check(b.size() >= 2 && b[0] < g_replies.size());
    ++g_replies[b[0]];
}
void Time(CalendarServer*, std::uint8_t* request) { g_time.push_back(Take(request)); }
void Drop(CalendarServer*, std::uint8_t* m) { CM_KMFMes_Free(m); }
const CldrServerPorts kPorts = {Reply, Time, Drop, Drop};

std::uint8_t* Msg(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

constexpr CldrDateTime kNow = {2003, 5, 17, 10, 0, 0, 0};

Bytes Answer(const Bytes& req, bool time_fails) {
    const std::uint8_t tid = req.size() ? req[0] : 0;
    switch (req.size() >= 2 ? req[1] : 0) {
    case TIME_GET_REQ:
        if (time_fails) return {tid, TIME_GET_RESP, 0, 0};
        return {tid, TIME_GET_RESP, TIME_OK, 2, 1, 12, 1, 3, static_cast<std::uint8_t>(kNow.year >> 8),
                static_cast<std::uint8_t>(kNow.year), kNow.month, kNow.day, kNow.hour, kNow.minute, kNow.second,
                0, 4, 4, 1, 0};
    case TIME_ALARM_SET_REQ:
        return {tid, TIME_ALARM_SET_RESP, TIME_OK, 1};
    case TIME_ALARM_DELETE_REQ:
        return {tid, TIME_ALARM_DELETE_RESP, TIME_OK, 0};
    default:
        return {};
    }
}

void Drive(CalendarServer* server, bool time_fails) {
    srvcldr_queue_run(server);
    for (unsigned rounds = 0; !g_time.empty(); ++rounds) {
        Check(rounds < 4096);  // the exchange with the time server ends
        const Bytes req = g_time.front();
        g_time.pop_front();
        const Bytes answer = Answer(req, time_fails);
        if (answer.empty()) continue;
        std::uint8_t* m = Msg(answer);
        srvcldr_time_msg_handle(server, m);
        CM_KMFMes_Free(m);
        srvcldr_queue_run(server);
    }
}

}  // namespace

std::uint16_t cldr_server_fuzz_last_notes() { return g_last_notes; }

int cldr_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 8192) return 0;
    cldr_mem_store_clear();
    cldr_store_ports_set(cldr_mem_store_ports());
    srvcldr_ports_set(&kPorts);
    srvcldr_request_handlers_set(nullptr);

    static CalendarServer server;
    server = CalendarServer{};
    srvcldr_server_parts_init(&server);
    server.store.note_id_counter = 0;
    server.alarms_armed = data[0] & 1;
    const bool time_fails = data[0] & 2;

    // The requests and whether each must be answered.
    std::vector<bool> answered;
    g_replies.clear();
    g_time.clear();
    std::size_t at = 1;
    while (at < size && answered.size() < 255) {
        const std::size_t n = data[at++];
        if (n == 0 || at + n > size) break;
        Bytes req(1 + n);
        req[0] = static_cast<std::uint8_t>(answered.size());
        std::memcpy(req.data() + 1, data + at, n);
        at += n;
        // The whole request is one byte more than the id: at least the
        // transaction and the id.
        answered.push_back(!(req[1] == 0xF0 && req.size() > 2 && req[2] == 1));
        g_replies.push_back(0);
        Check(srvcldr_request_queue(&server, nullptr, Msg(req)));
        Drive(&server, time_fails);
    }
    Drive(&server, time_fails);

    Check(server.queue == nullptr);
    Check(server.pending_time_request == CLDR_TREQ_NONE);
    for (std::size_t i = 0; i < answered.size(); ++i) Check(g_replies[i] == (answered[i] ? 1u : 0u));

    // The index and the records agree.
    Check(server.store.count <= CLDR_INDEX_MAX);
    for (std::uint16_t i = 0; i < server.store.count; ++i) {
        const CldrIndexEntry& e = server.store.index[i];
        CldrNoteHeader h{};
        Check(cldr_note_read_header(&server.store, e.record, &h) == PMM_OK);
        Check(h.note_id == e.note_id);
        std::uint8_t st = 0;
        CldrNoteRecord* note = cldr_note_read_record(&server.store, e.record, &st);
        Check(note != nullptr && st == PMM_OK);
        cldr_note_free(&note);
    }
    Check(cldr_mem_store_count(CLDR_NOTE_GROUP) == server.store.count);
    g_last_notes = server.store.count;

    while (server.queue) srvcldr_request_remove(&server, server.queue);
    srvcldr_server_parts_free(&server);
    g_replies.clear();
    g_time.clear();
    srvcldr_ports_set(nullptr);
    cldr_store_ports_set(nullptr);
    cldr_mem_store_clear();
    return 0;
}
