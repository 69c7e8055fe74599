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

constexpr std::uint8_t kResource = 0x13, kQuery = 0x89, kAnswer = 0x8A;
constexpr std::uint8_t kDateFormatReq = 0x25, kDateFormatResp = 0x26;

StandinServer g_server;
std::atomic<std::uint8_t> g_format{3};
std::atomic<std::uint8_t> g_failed{0};
std::atomic<unsigned> g_queries{0};
std::atomic<std::uint8_t> g_date_status{0};
std::atomic<std::uint8_t> g_date_format{0};
std::atomic<unsigned> g_date_requests{0};
std::atomic<bool> g_hold{false};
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
    a[2] = n >= 4 ? payload[2] : g_date_status.load();
    a[3] = n >= 4 ? payload[3] : g_date_format.load();
    ConnLayer_SendResponse(sender, &g_server, a);
}

std::mutex g_notes_lock;
std::uint8_t g_id_status = 0;
std::uint32_t g_next_id = 1;
std::uint8_t g_write_status = 0;
std::vector<std::uint8_t> g_id_requests;
std::vector<CldrRecordedNote> g_notes;

void AnswerNote(void* sender, std::uint8_t tid, std::uint8_t id, std::uint8_t status, std::uint32_t note) {
    std::uint8_t* a = CM_KMFMes_Alloc(7);
    if (!a) return;
    a[0] = tid, a[1] = id, a[2] = status;
    for (int i = 0; i < 4; ++i) a[3 + i] = static_cast<std::uint8_t>(note >> (24 - 8 * i));
    ConnLayer_SendResponse(sender, &g_server, a);
}

void NoteId(void* sender, const std::uint8_t* payload, std::uint32_t n) {
    std::uint8_t status;
    std::uint32_t id;
    {
        std::lock_guard<std::mutex> lock(g_notes_lock);
        g_id_requests.push_back(n >= 3 ? payload[2] : 0);
        status = g_id_status;
        id = g_next_id;
    }
    AnswerNote(sender, payload[0], CLDR_NOTE_ID_RESP, status, status == 0 ? id : 0);
}

void NoteWrite(void* sender, const std::uint8_t* payload, std::uint32_t n) {
    CldrNote note{};
    std::uint8_t status;
    if (!cldr_kmf_note_write_req_unpack(payload, n, &note)) {
        AnswerNote(sender, payload[0], CLDR_NOTE_WRITE_RESP, 1, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_notes_lock);
        CldrRecordedNote r{note, {}};
        r.fields.text = nullptr;
        if (note.text) r.text.assign(note.text, note.text + note.text_length);
        g_notes.push_back(r);
        status = g_write_status;
    }
    SM_Free(note.text);
    AnswerNote(sender, payload[0], CLDR_NOTE_WRITE_RESP, status, status == 0 ? note.note_id : 0);
}

std::uint16_t Handle(StandinServer*, void* sender, std::uint8_t* payload, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(payload);
    if (key == (kResource << 8 | CLDR_NOTE_ID_REQ) && n >= 2) {
        NoteId(sender, payload, n);
        return 0;
    }
    if (key == (kResource << 8 | CLDR_NOTE_WRITE_REQ) && n >= 2) {
        NoteWrite(sender, payload, n);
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

void calendar_standin_hold(bool hold) { g_hold = hold; }

void calendar_standin_release() {
    if (!g_held_sender) return;
    void* sender = g_held_sender;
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

// ---- The note messages ----

namespace {

void Put16(std::uint8_t* p, std::uint16_t v) { p[0] = static_cast<std::uint8_t>(v >> 8), p[1] = static_cast<std::uint8_t>(v); }
void Put32(std::uint8_t* p, std::uint32_t v) { Put16(p, static_cast<std::uint16_t>(v >> 16)), Put16(p + 2, static_cast<std::uint16_t>(v)); }
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t Get32(const std::uint8_t* p) { return static_cast<std::uint32_t>(Get16(p)) << 16 | Get16(p + 2); }

bool RespUnpack(const std::uint8_t* p, std::uint32_t n, std::uint8_t id, CldrNoteResp* out) {
    if (!out) return false;
    *out = CldrNoteResp{};
    if (!p || n < 7 || p[1] != id) return false;
    out->transaction = p[0], out->message = p[1], out->status = p[2];
    out->note_id = Get32(p + 3);
    return true;
}

}  // namespace

std::uint8_t* cldr_kmf_note_id_req_pack(const CldrNoteIdReq* req) {
    if (!req) return nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(3);
    if (m) m[0] = req->transaction, m[1] = CLDR_NOTE_ID_REQ, m[2] = req->type;
    return m;
}

std::uint8_t* cldr_kmf_note_write_req_pack(const CldrNote* note) {
    if (!note) return nullptr;
    const std::uint16_t units = note->text ? note->text_length : 0;
    std::uint8_t* m = CM_KMFMes_Alloc(CLDR_NOTE_WRITE_HEADER + 2u * units);
    if (!m) return nullptr;
    m[0] = note->transaction, m[1] = CLDR_NOTE_WRITE_REQ, m[2] = note->status;
    Put32(m + 3, note->note_id);
    Put32(m + 7, note->icon);
    Put16(m + 11, note->type);
    Put16(m + 13, note->start.year), m[15] = note->start.month, m[16] = note->start.day;
    Put16(m + 17, note->end.year), m[19] = note->end.month, m[20] = note->end.day;
    m[21] = note->field1, m[22] = note->field2;
    Put16(m + 23, units);
    Put16(m + 25, note->field3);
    for (std::uint16_t i = 0; i < units; ++i) Put16(m + CLDR_NOTE_WRITE_HEADER + 2 * i, note->text[i]);
    return m;
}

bool cldr_kmf_note_write_req_unpack(const std::uint8_t* p, std::uint32_t n, CldrNote* out) {
    if (!out) return false;
    *out = CldrNote{};
    if (!p || n < CLDR_NOTE_WRITE_HEADER || p[1] != CLDR_NOTE_WRITE_REQ) return false;
    const std::uint16_t units = Get16(p + 23);
    if (units > CLDR_NOTE_TEXT_MAX || n < CLDR_NOTE_WRITE_HEADER + 2u * units) return false;
    CldrNote note{};
    note.transaction = p[0], note.status = p[2];
    note.note_id = Get32(p + 3);
    note.icon = Get32(p + 7);
    note.type = Get16(p + 11);
    note.start = CldrDate{Get16(p + 13), p[15], p[16]};
    note.end = CldrDate{Get16(p + 17), p[19], p[20]};
    note.field1 = p[21], note.field2 = p[22];
    note.text_length = units;
    note.field3 = Get16(p + 25);
    if (units) {
        note.text = SM_AllocZeroed<ucs2_char>(units + 1u);
        if (!note.text) return false;
        for (std::uint16_t i = 0; i < units; ++i) note.text[i] = Get16(p + CLDR_NOTE_WRITE_HEADER + 2 * i);
    }
    *out = note;
    return true;
}

bool cldr_kmf_note_id_resp_unpack(const std::uint8_t* p, std::uint32_t n, CldrNoteResp* out) {
    return RespUnpack(p, n, CLDR_NOTE_ID_RESP, out);
}

bool cldr_kmf_note_write_resp_unpack(const std::uint8_t* p, std::uint32_t n, CldrNoteResp* out) {
    return RespUnpack(p, n, CLDR_NOTE_WRITE_RESP, out);
}

void cldr_note_write_req_init(CldrNote* note) {
    if (note) *note = CldrNote{};
}

void cldr_note_write_req_free(CldrNote** note) {
    if (!note || !*note) return;
    SM_Free((*note)->text);
    SM_Free(*note);
}

void cldr_note_write_resp_init(CldrNoteResp* resp) {
    if (resp) *resp = CldrNoteResp{};
}

void cldr_note_write_resp_free(CldrNoteResp** resp) {
    if (resp) SM_Free(*resp);
}

// Meeting, call, birthday, memo, reminder.
const CldrNoteType cldr_note_type_table[CLDR_NOTE_TYPES] = {
    {0x8000005B, 1, 1625}, {0x8000005C, 2, 1626}, {0x8000005D, 4, 1627}, {0x8000005F, 8, 1628}, {0x8000005E, 16, 1629}};

std::uint8_t cldr_icon_index_get(std::uint32_t icon) {
    for (std::uint8_t i = 0; i < CLDR_NOTE_TYPES; ++i)
        if (cldr_note_type_table[i].icon == icon) return i;
    return 255;
}

void cldr_makenote_default_type_get(std::uint16_t* type, std::uint32_t* icon) {
    if (type) *type = 8;
    if (icon) *icon = 0x8000005F;
}
