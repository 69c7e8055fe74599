/*
 * Answers calendar requests from values a test has set and keeps what was asked for the test to
 * read back. Handle picks a branch by the request's key, and the branch returns the request's
 * first byte as the answer's transaction id. The scripted format bytes and the counters are
 * atomics, while the note script and the recorded notes share g_notes_lock.
 */
#include "CalendarServer.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "StandinServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "sm_runtime.h"

namespace {

constexpr std::uint8_t kResource = CLDR_RESOURCE, kQuery = CLDR_DATE_FORMAT_GET_REQ, kAnswer = CLDR_DATE_FORMAT_GET_RESP;
constexpr std::uint8_t kDateFormatReq = 0x25, kDateFormatResp = 0x26;

StandinServer g_server;
std::atomic<std::uint8_t> g_format{3};
std::atomic<std::uint8_t> g_failed{0};
std::atomic<unsigned> g_queries{0};
std::atomic<std::uint8_t> g_date_status{0};
std::atomic<std::uint8_t> g_date_format{0};
std::atomic<unsigned> g_date_requests{0};
std::atomic<bool> g_hold{false};
// One slot for a held query, with neither lock nor atomic: Handle fills it and
// calendar_standin_release empties it, so both belong in the server's task. A later query replaces
// the one held.
void* g_held_sender = nullptr;
std::uint8_t g_held_tid = 0;

void Answer(void* sender, std::uint8_t tid) {
    std::uint8_t* a = CM_KMFMes_Alloc(4);
    if (!a) return;
    a[0] = tid, a[1] = kAnswer, a[2] = g_format, a[3] = g_failed;
    ConnLayer_SendResponse(sender, &g_server, a);
}

// The date format: the request's bytes 2 and 3 when it has them.
void AnswerDateFormat(void* sender, const std::uint8_t* payload, std::uint32_t n) {
    std::uint8_t* a = CM_KMFMes_Alloc(4);
    if (!a) return;
    a[0] = payload[0], a[1] = kDateFormatResp;
    // A request {5, 0x25, 1, 2} comes back as {5, 0x26, 1, 2}; with only two or three bytes the
    // scripted pair is used.
    a[2] = n >= 4 ? payload[2] : g_date_format.load();
    a[3] = n >= 4 ? payload[3] : g_date_status.load();
    ConnLayer_SendResponse(sender, &g_server, a);
}

std::mutex g_notes_lock;
std::uint8_t g_id_status = 0;
std::uint32_t g_next_id = 1;
std::uint8_t g_write_status = 0;
std::vector<std::uint8_t> g_id_requests;
std::vector<CldrRecordedNote> g_notes;

// 0x96 and 0x66 have one layout: status, pad, note id, 0.
void AnswerNote(void* sender, std::uint8_t tid, std::uint8_t id, std::uint8_t status, std::uint32_t note) {
    cldr_note_id_resp r{};
    r.transaction = tid, r.status = status, r.note_id = note;
    std::uint8_t* a = cldr_kmf_note_id_resp_pack(id, &r);
    if (a) ConnLayer_SendResponse(sender, &g_server, a);
}

void NoteId(void* sender, const std::uint8_t* payload, std::uint32_t n) {
    std::uint8_t status;
    std::uint32_t id;
    {
        std::lock_guard<std::mutex> lock(g_notes_lock);
        g_id_requests.push_back(n >= 3 ? payload[2] : 0);
        status = g_id_status;
        // The id is not advanced here, so repeated requests get the same one until the test sets
        // another.
        id = g_next_id;
    }
    AnswerNote(sender, payload[0], CLDR_NOTE_ID_RESP, status, status == 0 ? id : 0);
}

void NoteWrite(void* sender, const std::uint8_t* payload) {
    CldrNote note{};
    std::uint8_t status;
    if (!cldr_kmf_note_write_req_unpack(payload, &note)) {
        AnswerNote(sender, payload[0], CLDR_NOTE_WRITE_RESP, CLDR_STATUS_INVALID, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_notes_lock);
        CldrRecordedNote r{note, {}};
        // These pointers lead into the unpacked note, which is cleaned below, so the stored record
        // must not keep them; the subject text is copied instead.
        r.fields.text1 = r.fields.subject = r.fields.number = nullptr;
        r.fields.block = nullptr;
        if (note.subject) r.subject.assign(note.subject, note.subject + note.subject_length);
        g_notes.push_back(r);
        status = g_write_status;
    }
    // Read before the clean call, so the answer does not depend on what that leaves in the note.
    const std::uint32_t id = note.note_id;
    cldr_note_write_req_clean(&note);
    AnswerNote(sender, payload[0], CLDR_NOTE_WRITE_RESP, status, status == 0 ? id : 0);
}

// The key holds the resource in its high byte and the message number in its low byte: 0x13 and
// 0x89 give 0x1389. A payload under two bytes is ignored.
std::uint16_t Handle(StandinServer*, void* sender, std::uint8_t* payload, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(payload);
    if (key == (kResource << 8 | CLDR_NOTE_ID_REQ) && n >= 2) {
        NoteId(sender, payload, n);
        return 0;
    }
    if (key == (kResource << 8 | CLDR_NOTE_WRITE_REQ) && n >= 2) {
        NoteWrite(sender, payload);
        return 0;
    }
    if (key == (kResource << 8 | kDateFormatReq) && n >= 2) {
        ++g_date_requests;
        AnswerDateFormat(sender, payload, n);
        return 0;
    }
    if (key != (kResource << 8 | kQuery) || n < 2) return 0;
    ++g_queries;
    if (g_hold) {
        g_held_sender = sender;
        g_held_tid = payload[0];
        return 0;
    }
    Answer(sender, payload[0]);
    return 0;
}

}  // namespace

void calendar_server_standin_create(std::uint16_t object) {
    // Cleared before the server exists, so none of its requests can be lost from the records. The
    // format bytes and the hold flag keep what was set earlier.
    g_queries = 0;
    g_date_requests = 0;
    g_held_sender = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_notes_lock);
        g_id_status = 0, g_next_id = 1, g_write_status = 0;
        g_id_requests.clear();
        g_notes.clear();
    }
    standin_server_create(&g_server, object, kResource, Handle);
    CM_ComMgr_SetReady(&g_server);
}

void calendar_standin_answer_set(std::uint8_t format, std::uint8_t failed) {
    g_format = format;
    g_failed = failed;
}

unsigned calendar_standin_queries() { return g_queries; }

void calendar_standin_date_format_set(std::uint8_t status, std::uint8_t format) {
    g_date_status = status;
    g_date_format = format;
}

unsigned calendar_standin_date_format_requests() { return g_date_requests; }

// Turning the hold off does not answer a query already held.
void calendar_standin_hold(bool hold) { g_hold = hold; }

void calendar_standin_release() {
    if (!g_held_sender) return;
    void* sender = g_held_sender;
    // Emptied before the answer goes out, so a second release sends nothing. The hold flag stays
    // as it is.
    g_held_sender = nullptr;
    Answer(sender, g_held_tid);
}

void calendar_standin_note_id_set(std::uint8_t status, std::uint32_t note_id) {
    std::lock_guard<std::mutex> lock(g_notes_lock);
    g_id_status = status;
    g_next_id = note_id;
}

void calendar_standin_note_write_set(std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_notes_lock);
    g_write_status = status;
}

std::vector<std::uint8_t> calendar_standin_note_id_requests() {
    std::lock_guard<std::mutex> lock(g_notes_lock);
    return g_id_requests;
}

std::vector<CldrRecordedNote> calendar_standin_notes() {
    std::lock_guard<std::mutex> lock(g_notes_lock);
    return g_notes;
}
