// The vCalendar store: its object and message handler, and the IrMC
// operations on "/telecom/cal" (whole calendar, one entry, the folder
// listing and the information log). The transfers of single notes are in
// srvvcs_xfer.cpp.
//
// Every message is handled synchronously for the versit server's router,
// which frees it afterwards: handlers read it bounded by
// kmf_payload_available and keep no pointer into it. Requests to the
// calendar, the time server and the OBEX server go out with the versit
// server's object as the sender, so that their answers come back through
// the router.
#include "srvvcs.h"

#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "cldr_icon.h"
#include "kmf_msg.h"
#include "os_fast_trace.h"
#include "os_mem.h"
#include "srvvxx.h"
#include "srvvxx_help.h"
#include "versit_charset.h"
#include "versit_store_common.h"
#include "versit_template.h"

SrvvcsState srvvcs_state{};
void* srvvcs_self = nullptr;

namespace {

constexpr std::uint8_t kType = SRVVXX_TYPE_VCAL;

// Message keys (resource << 8 | message id).
constexpr std::uint16_t kConnectAccepted = 0x3602;
constexpr std::uint16_t kDisconnectInd = 0x360A;
constexpr std::uint16_t kDisconnectAccepted = 0x360C;
constexpr std::uint16_t kPutInd = 0x3611;
constexpr std::uint16_t kPutData = 0x3613;
constexpr std::uint16_t kPutDone = 0x3615;
constexpr std::uint16_t kPush = 0x3616;
constexpr std::uint16_t kGetInd = 0x361B;
constexpr std::uint16_t kGetData = 0x361D;
constexpr std::uint16_t kGetDone = 0x361F;
constexpr std::uint16_t kAborted = 0x3623;
constexpr std::uint16_t kClosed = 0x3627;
constexpr std::uint16_t kWdpData = 0x260E;
constexpr std::uint16_t kSendNote = 0x5D20;
constexpr std::uint16_t kNoteStatus = 0x5D2B;
constexpr std::uint16_t kViewerStore = 0x5D2D;
constexpr std::uint16_t kCalList = 0x139F;
constexpr std::uint16_t kCalRead = 0x137E;
constexpr std::uint16_t kCalDelete = 0x1370;
constexpr std::uint16_t kCalNewId = 0x1396;
constexpr std::uint16_t kCalDeleteKind = 0x13A7;
constexpr std::uint16_t kTime = 0x190B;

bool IsWriteAnswer(std::uint16_t key) {
    return key == 0x135B || key == 0x135D || key == 0x135F || key == 0x1361 || key == 0x1366;
}

// Monitor trace points of the store (vCalendar side).
constexpr std::uint32_t kTrCreate = VCAL_TRACE | 0x80;
constexpr std::uint32_t kTrMessage = VCAL_TRACE | 0x81;
constexpr std::uint32_t kTrStart = VCAL_TRACE | 0x82;
constexpr std::uint32_t kTrOperation = VCAL_TRACE | 0x83;

// Steps.
enum : std::uint8_t {
    kStepNone = 0,
    kStepNewTime = 3,
    kStepAnswered = 9,
    kStepList = 10,
    kStepNewData = 11,
    kStepOneData = 12,
    kStepOneDelete = 13,
    kStepOneNewId = 14,
    kStepOneReplace = 15,
    kStepOneWrite = 16,
    kStepAllData = 17,
    kStepAllDelete = 18,
    kStepAllNewId = 20,
    kStepAllWrite = 21,
    kStepOneGet = 22,
    kStepAllGet = 23,
    kStepNewStatus = 24,
    kStepInfoGet = 25,
    kStepRead = 29,
    kStepTime = 30,
    kStepAllDone = 31,
};

// Name kinds.
constexpr std::uint32_t kNameNew = 0;
constexpr std::uint32_t kNameInfo = 1;
constexpr std::uint32_t kNameAll = 2;
constexpr std::uint32_t kNameEntry = 3;

const char kEntryType[] = "text/x-vCal";

// The store object: the framework fields and the record of the OBEX
// message a step is handling (unpacked on entry to the step, freed before
// it returns).
struct SrvvcsObject {
    ConnLayer base;
    ObexStdRec* record;
};
SrvvcsObject g_store{};

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, srvvcs_message},
    {SRVVCS_EV_SEND_IR, srvvcs_on_send_ir},
    {SRVVCS_EV_CLIENT_END, srvvcs_on_client_end},
    {SRVVCS_EV_START, srvvcs_on_start},
    {SRVVCS_EV_PUT_NEW, srvvcs_on_put_new},
    {SRVVCS_EV_PUT_ALL, srvvcs_on_put_all},
    {SRVVCS_EV_GET_ALL, srvvcs_on_get_all},
    {SRVVCS_EV_PUT_ONE, srvvcs_on_put_one},
    {SRVVCS_EV_GET_ONE, srvvcs_on_get_one},
    {SRVVCS_EV_PUSH, srvvcs_on_push},
    {SRVVCS_EV_CANCEL, srvvcs_on_cancel},
    {SRVVCS_EV_GET_INFO, srvvcs_on_get_info},
    {SRVVCS_EV_SMS_IN, srvvcs_on_sms_in},
    {SRVVCS_EV_SEND_SMS, srvvcs_on_send_sms},
    {SRVVCS_EV_VIEWER, srvvcs_on_viewer},
    {0, nullptr},
};

SrvvcsState& S() { return srvvcs_state; }
void* Sender() { return srvvxx_self; }

// The event of each operation state; 0 for the states the message handler
// keeps (2 and 5) and for values outside the table.
std::uint16_t EventOf(std::uint8_t state) {
    switch (state) {
    case SRVVCS_START: return SRVVCS_EV_START;
    case SRVVCS_CLIENT_END: return SRVVCS_EV_CLIENT_END;
    case SRVVCS_SEND_IR: return SRVVCS_EV_SEND_IR;
    case SRVVCS_PUT_NEW: return SRVVCS_EV_PUT_NEW;
    case SRVVCS_GET_INFO: return SRVVCS_EV_GET_INFO;
    case SRVVCS_PUT_ALL: return SRVVCS_EV_PUT_ALL;
    case SRVVCS_GET_ALL: return SRVVCS_EV_GET_ALL;
    case SRVVCS_PUT_ONE: return SRVVCS_EV_PUT_ONE;
    case SRVVCS_GET_ONE: return SRVVCS_EV_GET_ONE;
    case SRVVCS_PUSH: return SRVVCS_EV_PUSH;
    case SRVVCS_SMS_IN: return SRVVCS_EV_SMS_IN;
    case SRVVCS_SEND_SMS: return SRVVCS_EV_SEND_SMS;
    case SRVVCS_VIEWER: return SRVVCS_EV_VIEWER;
    case SRVVCS_CANCEL: return SRVVCS_EV_CANCEL;
    default: return 0;
    }
}

const std::uint8_t* Payload(OocWord payload) { return ooc_as<const std::uint8_t>(payload); }
std::uint32_t Available(const std::uint8_t* p) { return p ? kmf_payload_available(p) : 0; }
std::uint16_t KeyOf(OocWord key) { return static_cast<std::uint16_t>(key); }

// ---- Buffer, template and entry ----

void BufferFree() { versit_buf_free(&S().buffer); }
bool BufferOpen(std::uint16_t capacity) {
    BufferFree();
    return versit_buf_init(&S().buffer, capacity) == 0;
}
// Empties the template's slots for the next entry of the same object.
void TemplateNextEntry() {
    if (S().slot > 0) versit_template_reset(S().slot);
}
// A new parse run: slots emptied and the object's nesting forgotten.
void TemplateRestart() {
    if (S().slot > 0) versit_template_release(S().slot);
}
void EntryFree() { vcal_entry_texts_free(&S().entry); }
void EntryClear() {
    EntryFree();
    S().entry = VcalEntry{};
}

// ---- Ending an operation ----

// What an operation holds besides the session: the parse, the text and
// the entry.
void DropWork() {
    TemplateRestart();
    BufferFree();
    EntryFree();
}
void IdleKeepingHold() {
    DropWork();
    S().session = 0;
    S().state = SRVVCS_IDLE;
    S().step = kStepNone;
}
void ReleaseIdle() {
    DropWork();
    srvvcs_release_idle();
}
void BackToSession() {
    DropWork();
    S().state = SRVVCS_START;
    S().step = kStepNone;
}

// 0x3615, 0x361F, 0x3623 and 0x3627 end every entry operation in every
// step; true when the key was one of them.
bool SessionEnd(std::uint16_t key) {
    switch (key) {
    case kPutDone:
    case kGetDone:
    case kClosed: ReleaseIdle(); return true;
    case kAborted: IdleKeepingHold(); return true;
    default: return false;
    }
}

// ---- Answers to the peer ----

void PutAnswer(std::uint8_t status) { srvvxx_obex_put_data_resp(kType, S().session, status); }
void GetAnswer(const VersitBuffer* buffer, std::uint8_t status, std::uint8_t final_flag) {
    srvvxx_obex_get_data_resp(kType, S().session, buffer, status, final_flag);
}
void GetFailed() { GetAnswer(nullptr, SRVVXX_GET_NO_DATA, 1); }

// ---- Name rules ----

bool Equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool Begins(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

bool IsInfoName(const char* name) {
    return Equal(name, "/telecom/cal/info.log") || Equal(name, "/telecom\\cal\\info.log");
}

std::uint32_t NameKind(const char* name, std::uint16_t* index) {
    if (IsInfoName(name)) return kNameInfo;
    if (Equal(name, "/telecom/cal.vcs") || Equal(name, "/telecom\\cal.vcs") || Equal(name, "/telecom/cal.ics") ||
        Equal(name, "/telecom\\cal.ics"))
        return kNameAll;
    if (Begins(name, "/telecom/cal/") || Begins(name, "/telecom\\cal\\")) {
        const std::uint16_t i = versit_name_index(name, 0);
        if (i != VERSIT_NONE) {
            *index = i;
            return kNameEntry;
        }
    }
    return kNameNew;
}

// ---- The OBEX record of the step ----

// Unpacks the standard-layout message into the object's record slot; null
// (logged) for a short or malformed one.
ObexStdRec* RecordTake(const std::uint8_t* p) {
    if (!p) return nullptr;
    ObexStdRec* rec = obex_std_new();
    if (!rec) {
        SimTraceWrite("vcal store: no memory for an OBEX record; message dropped");
        return nullptr;
    }
    if (!obex_std_unpack(p, Available(p), rec)) {
        SimTraceWrite("vcal store: malformed OBEX message dropped");
        obex_std_free(&rec);
        return nullptr;
    }
    g_store.record = rec;
    return rec;
}
void RecordFree() {
    if (g_store.record) obex_std_free(&g_store.record);
    g_store.record = nullptr;
}
// The record is freed whichever way the step returns.
struct RecordScope {
    ObexStdRec* rec;
    explicit RecordScope(const std::uint8_t* p) : rec(RecordTake(p)) {}
    ~RecordScope() { RecordFree(); }
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;
};

// ---- The note table ----

void TableClear() {
    for (VcalNoteSlot& s : S().table) s.note_id = SRVVCS_FREE_NOTE;
    S().table_count = 0;
}
bool Used(std::uint16_t index) {
    return index < VCAL_NOTE_TABLE_SIZE && S().table[index].note_id != SRVVCS_FREE_NOTE;
}
std::uint32_t UsedCount() {
    std::uint32_t n = 0;
    for (std::uint16_t i = 0; i < VCAL_NOTE_TABLE_SIZE; ++i) n += Used(i) ? 1 : 0;
    return n;
}
// Whether the operation reads the to-do notes after the calendar notes.
bool ReadsTodos(std::uint8_t state) { return state == SRVVCS_GET_ALL || state == SRVVCS_GET_INFO; }

// The table cleared and the first part of the calendar notes' list asked.
void ListStart(std::uint8_t state) {
    TableClear();
    S().todo_pass = 0;
    S().list_after = 0;
    S().state = state;
    S().step = kStepList;
    srvvcs_cal_list_req(Sender(), 0, 0xFFFF, 0);
}

void ListComplete() {
    switch (S().state) {
    case SRVVCS_PUT_NEW:
        srvvxx_obex_put_ind_resp(kType, S().session);
        S().step = kStepNewData;
        break;
    case SRVVCS_PUT_ALL:
        srvvxx_obex_put_ind_resp(kType, S().session);
        S().step = kStepAllData;
        break;
    case SRVVCS_PUT_ONE:
        srvvxx_obex_put_ind_resp(kType, S().session);
        S().step = kStepOneData;
        break;
    case SRVVCS_GET_ALL:
        srvvxx_obex_get_ind_resp(kType, S().session);
        S().step = kStepAllGet;
        break;
    case SRVVCS_GET_ONE:
        srvvxx_obex_get_ind_resp(kType, S().session);
        S().step = kStepOneGet;
        break;
    case SRVVCS_GET_INFO:
        srvvxx_obex_get_ind_resp(kType, S().session);
        S().step = kStepInfoGet;
        break;
    default: break;
    }
}

// Step 10: one part of the note list. True when the key was the list's.
bool ListPart(std::uint16_t key, const std::uint8_t* p) {
    if (key != kCalList) return false;
    const int r = srvvcs_cal_list_resp(p, S().table, &S().table_count, &S().list_after);
    if (r == VCAL_REPLY_MORE && S().table_count < VCAL_NOTE_TABLE_SIZE) {
        srvvcs_cal_list_req(Sender(), S().list_after, 0xFFFF, S().todo_pass);
        return true;
    }
    // A full table takes no more ids: asking on would repeat the same part
    // for ever, so the list counts as complete.
    if (r == VCAL_REPLY_MORE || r == VCAL_REPLY_LAST) {
        if (ReadsTodos(S().state) && S().todo_pass == 0) {
            S().todo_pass = 1;
            S().list_after = 0;
            srvvcs_cal_list_req(Sender(), 0, 0xFFFF, 1);
            return true;
        }
        ListComplete();
        return true;
    }
    SimTraceWrite("vcal store: the calendar's note list failed; operation ended");
    ReleaseIdle();
    return true;
}

// ---- Generating ----

// The entry record written as one object entry into the open buffer, with
// the header and footer asked for. The entry's texts are freed. True when
// the entry was written.
bool Generate(bool header, bool footer) {
    VersitBuffer& b = S().buffer;
    if (header) vcal_write_header(&b);
    const int r = vcal_write_entry(&b, &S().entry, 1);
    if (footer) vcal_write_footer(&b);
    return r == 0;
}

// Answers a one-entry GET with the entry record as a whole vCalendar.
void AnswerOneEntry() {
    if (BufferOpen(SRVVCS_BUFFER_GENERATED) && Generate(true, true))
        GetAnswer(&S().buffer, SRVVXX_GET_DATA, 1);
    else
        GetFailed();
    BufferFree();
    EntryFree();
    S().step = kStepAnswered;
}

// The listing line of one index; `subject` may be null.
void ListingLine(VersitBuffer* b, std::uint16_t index, std::uint32_t size, const char* subject) {
    versit_store_listing_line(b, index, ".vcs", size, kEntryType, subject);
}

// The whole-store GET's answer for the current position: a calendar part
// or a listing part from the entry record (an empty record for a free
// index). `size` and `subject` are the listing's.
void AnswerPosition(std::uint32_t size, const char* subject) {
    SrvvcsState& s = S();
    const bool first = s.position == 0;
    const bool last = s.position >= s.last_index;
    bool ok = BufferOpen(SRVVCS_BUFFER_GENERATED);
    if (ok && s.folder_listing) {
        if (s.first_line) {
            versit_store_listing_head(&s.buffer);
            s.first_line = 0;
        }
        ListingLine(&s.buffer, s.position, size, subject);
        if (last) versit_store_listing_tail(&s.buffer);
        EntryFree();
    } else if (ok) {
        ok = Generate(first, last);
    }
    if (ok) {
        GetAnswer(&s.buffer, SRVVXX_GET_DATA, last ? 1 : 0);
    } else {
        GetFailed();
    }
    BufferFree();
    EntryFree();
    ++s.position;
    s.step = (ok && !last) ? kStepAnswered : kStepAllDone;
}

// The subject of the entry record for the listing (its description when
// the subject is empty) as a new UTF-8 text, or null.
std::uint8_t* ListingSubject() {
    const ucs2_char* t = S().entry.text1;
    if (!t || !t[0]) t = S().entry.text2;
    if (!t || !t[0]) return nullptr;
    return versit_ucs2_encode(VERSIT_CS_UTF8, t);
}

// The listing part of the note now in the entry record: its size measured
// by writing it once.
void AnswerListedNote() {
    std::uint8_t* subject = ListingSubject();
    std::uint32_t size = 0;
    VersitBuffer measure{};
    if (versit_buf_init(&measure, SRVVCS_BUFFER_GENERATED) == 0) {
        if (vcal_write_entry(&measure, &S().entry, 1) == 0) size = measure.length;
        versit_buf_free(&measure);
    }
    EntryFree();
    AnswerPosition(size, reinterpret_cast<const char*>(subject));
    if (subject) os_block_dealloc(subject);
}

// The next data request of the whole-store GET.
void AnswerNextIndex() {
    SrvvcsState& s = S();
    if (Used(s.position)) {
        srvvcs_cal_read_req(Sender(), s.table[s.position].note_id);
        s.step = kStepRead;
        return;
    }
    EntryClear();
    AnswerPosition(0, nullptr);
}

// The note read into the entry record (step 29); 0 read, 1 failed, 2 a
// birthday that waits for the time server.
int ReadNote(const std::uint8_t* p, bool birthday_waits) {
    EntryClear();
    std::uint8_t birthday = 0;
    if (vcal_entry_from_read_resp(p, &S().entry, &birthday, nullptr) != 0) return 1;
    if (birthday && birthday_waits) {
        srvvcs_time_req(Sender());
        S().step = kStepTime;
        return 2;
    }
    return 0;
}

bool NoStartDate(const VcalEntry& e) { return e.start.year == 0 && e.start.month == 0 && e.start.day == 0; }
bool NoText(const ucs2_char* t) { return !t || !t[0]; }

}  // namespace

// ---- The object ----

const OocClass srvvxxVcsApplication_Class = {&srvvxxVcsApplication_Class, &ConnLayer_Class, kEvents, 15,
                                             sizeof(SrvvcsObject), "srvvxxVcsApplication"};

void srvvcs_create() {
    mon_trace_point(kTrCreate);
    RecordFree();
    std::memset(static_cast<void*>(&g_store), 0, sizeof g_store);
    g_store.base.cls = &srvvxxVcsApplication_Class;
    g_store.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    srvvcs_self = &g_store;
    srvvxx_trans_vcal = 50;
    // The codec looks the note types' icons up in the calendar's table.
    if (!cldr_icon_table) srvcldr_icon_table_build();
    SrvvcsState& s = S();
    s.slot = versit_store_template_slot(s.slot, "VCALENDAR", 1, 0, vcal_template_build, "vcal store");
    DropWork();
    TableClear();
    s.session = 0;
    s.step = kStepNone;
    s.state = SRVVCS_IDLE;
}

void srvvcs_release_idle() {
    srvvxx_wdp_ports_release(kType);
    S().session = 0;
    S().state = SRVVCS_IDLE;
    S().step = kStepNone;
}

bool srvvcs_name_acceptable(const char* name) {
    if (!name) return false;
    const std::size_t n = std::strlen(name);
    if (n < 5) return false;
    if (IsInfoName(name)) return true;
    const char* ext = name + n - 4;
    return versit_strnicmp(ext, ".vcs", 4) == 0 || versit_strnicmp(ext, ".ics", 4) == 0;
}

void srvvcs_reset() {
    RecordFree();
    SrvvcsState& s = S();
    BufferFree();
    EntryFree();
    if (s.requester) ooc_send0(s.requester, CL_RELEASE);
    const int slot = s.slot;
    s = SrvvcsState{};
    s.slot = slot;
    TableClear();
    s.state = SRVVCS_IDLE;
}

OocWord srvvcs_message(void* self, std::uint16_t, OocWord sender, OocWord payload, OocWord key) {
    mon_trace_point(kTrMessage);
    SrvvcsState& s = S();
    const std::uint16_t k = KeyOf(key);
    if (s.state == SRVVCS_DISCONNECTING) {
        if (k == kDisconnectAccepted || k == kClosed) srvvcs_release_idle();
        return 0;
    }
    if (s.state != SRVVCS_IDLE) {
        const std::uint16_t ev = EventOf(s.state);
        if (ev) ooc_send(self, ev, sender, payload, key);
        return 0;
    }
    switch (k) {
    case kPutInd:
    case kGetInd:
        srvvxx_wdp_ports_hold(kType);
        TemplateRestart();
        s.state = SRVVCS_START;
        s.step = kStepNone;
        ooc_send(self, SRVVCS_EV_START, sender, payload, key);
        break;
    case kPush:
        srvvxx_wdp_ports_hold(kType);
        s.state = SRVVCS_PUSH;
        s.step = 2;
        ooc_send(self, SRVVCS_EV_PUSH, sender, payload, key);
        break;
    case kWdpData:
        srvvxx_wdp_ports_hold(kType);
        s.state = SRVVCS_SMS_IN;
        s.step = 37;
        ooc_send(self, SRVVCS_EV_SMS_IN, sender, payload, key);
        break;
    case kConnectAccepted: ooc_send(self, SRVVCS_EV_SEND_IR, sender, payload, key); break;
    case kSendNote: {
        const std::uint8_t* p = Payload(payload);
        if (Available(p) < 3) {
            SimTraceWrite("vcal store: short send request dropped");
            break;
        }
        if (p[2] == 0 || p[2] == 2) {
            s.state = SRVVCS_SEND_IR;
            s.step = 1;
            ooc_send(self, SRVVCS_EV_SEND_IR, sender, payload, key);
        } else {
            s.state = SRVVCS_SEND_SMS;
            s.step = 40;
            ooc_send(self, SRVVCS_EV_SEND_SMS, sender, payload, key);
        }
        break;
    }
    case kViewerStore:
        srvvxx_wdp_ports_hold(kType);
        s.state = SRVVCS_VIEWER;
        s.step = 41;
        s.session = 0xFF;
        ooc_send(self, SRVVCS_EV_VIEWER, sender, payload, key);
        break;
    default: break;
    }
    return 0;
}

// ---- Request start ----

namespace {

void StartPut(const std::uint8_t* p) {
    SrvvcsState& s = S();
    s.object_taken = 0;
    RecordScope r(p);
    if (!r.rec) {
        ReleaseIdle();
        return;
    }
    s.session = r.rec->head[2];
    char* name = versit_store_name_of(r.rec, srvvcs_name_acceptable);
    if (!name) {
        ReleaseIdle();
        return;
    }
    std::uint16_t index = 0;
    s.kind = NameKind(name, &index);
    os_block_dealloc(name);
    s.last_parse = 0;
    switch (s.kind) {
    case kNameNew:
    case kNameEntry:
        s.index = index;
        if (!BufferOpen(SRVVCS_BUFFER_RECEIVED)) {
            SimTraceWrite("vcal store: no memory for a received note");
            ReleaseIdle();
            return;
        }
        ListStart(s.kind == kNameNew ? SRVVCS_PUT_NEW : SRVVCS_PUT_ONE);
        break;
    case kNameAll:
        s.stored = 0;
        s.first_packet = 1;
        s.old_deleted = 0;
        s.delete_answers = 0;
        BufferFree();
        ListStart(SRVVCS_PUT_ALL);
        break;
    default:
        // A PUT of the information log is left to the OBEX server.
        break;
    }
}

void StartGet(const std::uint8_t* p) {
    SrvvcsState& s = S();
    s.object_taken = 0;
    s.first_line = 1;
    RecordScope r(p);
    if (!r.rec) {
        ReleaseIdle();
        return;
    }
    s.session = r.rec->head[2];
    const ObexHeaderItem* type = srvvxx_obex_item_find(r.rec, SRVVXX_HI_TYPE);
    s.folder_listing = type && srvvxx_obex_is_folder_listing(type) ? 1 : 0;
    char* name = versit_store_name_of(r.rec, nullptr);
    if (!name) {
        ReleaseIdle();
        return;
    }
    if (s.folder_listing) {
        const bool ours = std::strncmp(name, "/telecom/cal", 12) == 0 || std::strncmp(name, "\\telecom\\cal", 12) == 0;
        os_block_dealloc(name);
        if (ours)
            ListStart(SRVVCS_GET_ALL);
        else
            ReleaseIdle();
        return;
    }
    if (!srvvcs_name_acceptable(name)) {
        os_block_dealloc(name);
        ReleaseIdle();
        return;
    }
    std::uint16_t index = 0;
    s.kind = NameKind(name, &index);
    os_block_dealloc(name);
    switch (s.kind) {
    case kNameInfo:
        // The information log's total is counted from the calendar's lists
        // as they are now, calendar and to-do notes.
        ListStart(SRVVCS_GET_INFO);
        break;
    case kNameAll: ListStart(SRVVCS_GET_ALL); break;
    case kNameEntry:
        s.index = index;
        ListStart(SRVVCS_GET_ONE);
        break;
    default:
        // No object of this store: the request stays unanswered until the
        // session ends.
        break;
    }
}

}  // namespace

OocWord srvvcs_on_start(void*, std::uint16_t, OocWord sender, OocWord payload, OocWord key) {
    mon_trace_point(kTrStart);
    SrvvcsState& s = S();
    if (s.step != kStepNone) return 0;
    const std::uint8_t* p = Payload(payload);
    switch (KeyOf(key)) {
    case kDisconnectInd:
        srvvxx_obex_disc_ind_resp(kType, s.session);
        s.state = SRVVCS_DISCONNECTING;
        break;
    case kPutInd: StartPut(p); break;
    case kGetInd: StartGet(p); break;
    case kPutDone:
    case kGetDone:
    case kAborted:
    case kClosed: ReleaseIdle(); break;
    case kSendNote:
        if (Available(p) < 2) break;
        srvvcs_msg29_reply(Sender(), ooc_as<void>(sender), 1, p[0]);
        break;
    default: break;
    }
    return 0;
}

// ---- The IrMC operations ----

namespace {

// The note id a write waits for while a birthday asks the time server.
std::uint32_t g_new_id = 0;

// The status answered, back to the session.
void PutAnswerBack(std::uint8_t status) {
    PutAnswer(status);
    BackToSession();
}

// A packet taken: 115, then the next packet or, after the final one, the
// session.
void ChangeDone(std::uint8_t next_step) {
    PutAnswer(SRVVXX_PUT_OK);
    if (S().final_flag)
        BackToSession();
    else
        S().step = next_step;
}

// The entry written to the calendar under `id`, its answer awaited in
// `answer_step`.
void WriteNote(std::uint32_t id, std::uint8_t answer_step) {
    g_new_id = id;
    if (srvvcs_cal_write_req(Sender(), &S().entry, id) != 0) {
        PutAnswerBack(SRVVXX_PUT_NOT_ACCEPTABLE);
        return;
    }
    S().step = answer_step;
}

// The calendar's new note id: the entry written under it; a birthday asks
// the time server first.
void NewIdAnswered(const std::uint8_t* p, std::uint8_t answer_step) {
    std::uint32_t id = 0;
    if (srvvcs_cal_new_id_resp(p, &id) != 0) {
        PutAnswerBack(SRVVXX_PUT_NOT_ACCEPTABLE);
    } else if (S().entry.note_type == VCAL_TYPE_BIRTHDAY) {
        g_new_id = id;
        srvvcs_time_req(Sender());
        S().step = kStepTime;
    } else {
        WriteNote(id, answer_step);
    }
}

// The time server's answer for a birthday: the entry moved to its next
// year and written under the id the calendar gave.
void TimeAnswered(const std::uint8_t* p, std::uint8_t answer_step) {
    if (vcal_entry_next_year(p, &S().entry) == 0)
        WriteNote(g_new_id, answer_step);
    else
        PutAnswerBack(SRVVXX_PUT_REFUSED);
}

// The put data message of the step: the final flag and the first body
// appended to the text buffer. 0 without body, 1 appended, -1 for a
// malformed message (dropped), -2 when the body could not be buffered.
int PutPacket(const std::uint8_t* p) {
    RecordScope r(p);
    if (!r.rec) return -1;
    S().final_flag = r.rec->head[3];
    const ObexHeaderItem* body = srvvxx_obex_body_find(r.rec);
    if (!body) return 0;
    if (!S().buffer.data && !BufferOpen(SRVVCS_BUFFER_RECEIVED)) return -2;
    // An empty End-of-Body (the usual last packet) adds nothing.
    if (body->value_length > 0 && versit_buf_append(&S().buffer, body->value, body->value_length) != 0) return -2;
    return 1;
}

// ---- PUT of one entry ----

// Index i counts as deleted: free, answered, and the next packet awaited
// (or the session, after the last one).
void OneDeleted() {
    SrvvcsState& s = S();
    if (s.index < VCAL_NOTE_TABLE_SIZE) s.table[s.index].note_id = SRVVCS_FREE_NOTE;
    ChangeDone(kStepOneData);
}

// The note of index i deleted, then `next`. A free index has no note to
// delete; an index beyond the table none to name.
void OneDelete(std::uint8_t next) {
    SrvvcsState& s = S();
    if (s.index >= VCAL_NOTE_TABLE_SIZE) {
        PutAnswerBack(SRVVXX_PUT_REFUSED);
        return;
    }
    if (!Used(s.index)) {
        if (next == kStepOneDelete) {
            OneDeleted();
        } else {
            srvvcs_cal_new_id_req(Sender());
            s.step = kStepOneNewId;
        }
        return;
    }
    srvvcs_cal_delete_req(Sender(), s.table[s.index].note_id);
    s.step = next;
}

void OneParse() {
    SrvvcsState& s = S();
    const int r = versit_parse(s.slot, &s.buffer, 0);
    s.last_parse = static_cast<std::uint8_t>(r);
    switch (r) {
    case VERSIT_PARSE_MORE:
        if (!s.final_flag)
            PutAnswer(SRVVXX_PUT_OK);
        else
            PutAnswerBack(s.object_taken ? SRVVXX_PUT_OK : SRVVXX_PUT_REFUSED);
        return;
    case VERSIT_PARSE_DONE:
        s.object_taken = 1;
        PutAnswer(SRVVXX_PUT_OK);
        if (s.final_flag) BackToSession();
        return;
    case VERSIT_PARSE_NESTED_DONE: {
        EntryClear();
        const int cr = vcal_template_to_entry(s.slot, &s.entry);
        TemplateNextEntry();
        s.object_taken = 1;
        if (cr != 0 || s.index >= VCAL_NOTE_TABLE_SIZE) {
            PutAnswerBack(SRVVXX_PUT_REFUSED);
            return;
        }
        if (NoStartDate(s.entry)) {
            // Nothing to store: an existing note of the index goes.
            EntryFree();
            OneDelete(kStepOneDelete);
            return;
        }
        if (Used(s.index)) {
            OneDelete(kStepOneReplace);
        } else {
            srvvcs_cal_new_id_req(Sender());
            s.step = kStepOneNewId;
        }
        return;
    }
    default: PutAnswerBack(SRVVXX_PUT_REFUSED); return;
    }
}

void OneData(const std::uint8_t* p) {
    SrvvcsState& s = S();
    const int got = PutPacket(p);
    if (got < 0) {
        if (got == -2) PutAnswerBack(SRVVXX_PUT_REFUSED);
        return;
    }
    if (got == 0) {
        if (!s.object_taken)
            OneDelete(kStepOneDelete);
        else if (s.final_flag)
            PutAnswerBack(SRVVXX_PUT_OK);
        else
            PutAnswer(SRVVXX_PUT_REFUSED);
        return;
    }
    OneParse();
}

// ---- PUT of a new entry ----

void NewHandOver(std::uint8_t kind) {
    SrvvcsState& s = S();
    if (srvvcs_note_ind(Sender(), &s.entry, kind) != 0) {
        // Nobody would answer a note that was not sent.
        EntryFree();
        PutAnswerBack(SRVVXX_PUT_REFUSED);
        return;
    }
    s.object_taken = 1;
    s.step = kStepNewStatus;
}

void NewData(const std::uint8_t* p) {
    SrvvcsState& s = S();
    const int got = PutPacket(p);
    if (got < 0) {
        if (got == -2) PutAnswerBack(SRVVXX_PUT_REFUSED);
        return;
    }
    if (got == 0) {
        if (s.final_flag)
            PutAnswerBack(s.last_parse == VERSIT_PARSE_MORE ? SRVVXX_PUT_REFUSED : SRVVXX_PUT_OK);
        else
            PutAnswer(SRVVXX_PUT_OK);
        return;
    }
    const int r = versit_parse(s.slot, &s.buffer, 0);
    s.last_parse = static_cast<std::uint8_t>(r);
    switch (r) {
    case VERSIT_PARSE_MORE:
        if (!s.final_flag)
            PutAnswer(SRVVXX_PUT_OK);
        else
            PutAnswerBack(s.object_taken ? SRVVXX_PUT_OK : SRVVXX_PUT_REFUSED);
        return;
    case VERSIT_PARSE_DONE:
        // The object's end; the session's end follows the last packet.
        s.object_taken = 1;
        if (s.final_flag) BufferFree();
        PutAnswer(SRVVXX_PUT_OK);
        return;
    case VERSIT_PARSE_NESTED_DONE: {
        EntryClear();
        const int cr = vcal_template_to_entry(s.slot, &s.entry);
        TemplateNextEntry();
        if (cr != 0) {
            EntryFree();
            PutAnswerBack(SRVVXX_PUT_REFUSED);
            return;
        }
        if (s.entry.note_type == VCAL_TYPE_BIRTHDAY) {
            srvvcs_time_req(Sender());
            s.step = kStepNewTime;
            return;
        }
        NewHandOver(4);
        return;
    }
    default: PutAnswerBack(SRVVXX_PUT_REFUSED); return;
    }
}

// ---- PUT of the whole calendar ----

// Parses on from the buffer until a note needs the calendar or the data
// is used up.
void AllProcess() {
    SrvvcsState& s = S();
    for (;;) {
        const int r = versit_parse(s.slot, &s.buffer, 1);
        s.last_parse = static_cast<std::uint8_t>(r);
        if (r == VERSIT_PARSE_MORE) {
            if (!s.final_flag) {
                PutAnswer(SRVVXX_PUT_OK);
                s.step = kStepAllData;
            } else {
                PutAnswerBack(s.object_taken ? SRVVXX_PUT_OK : SRVVXX_PUT_REFUSED);
            }
            return;
        }
        if (r == VERSIT_PARSE_DONE) {
            s.object_taken = 1;
            ChangeDone(kStepAllData);
            return;
        }
        if (r != VERSIT_PARSE_NESTED_DONE) {
            PutAnswerBack(SRVVXX_PUT_REFUSED);
            return;
        }
        EntryClear();
        const int cr = vcal_template_to_entry(s.slot, &s.entry);
        TemplateNextEntry();
        s.object_taken = 1;
        if (s.stored >= VCAL_NOTE_TABLE_SIZE) {
            PutAnswerBack(SRVVXX_PUT_NOT_ACCEPTABLE);
            return;
        }
        const bool empty = cr == 0 && NoStartDate(s.entry) && NoText(s.entry.text1) && NoText(s.entry.text2);
        if (empty || cr == VCAL_REFUSED) {
            EntryFree();
            ++s.stored;
            continue;
        }
        if (cr != 0) {
            PutAnswerBack(SRVVXX_PUT_REFUSED);
            return;
        }
        srvvcs_cal_new_id_req(Sender());
        s.step = kStepAllNewId;
        return;
    }
}

void AllData(const std::uint8_t* p) {
    SrvvcsState& s = S();
    RecordScope r(p);
    if (!r.rec) return;
    s.final_flag = r.rec->head[3];
    const ObexHeaderItem* body = srvvxx_obex_body_find(r.rec);
    if (!body) {
        PutAnswerBack(s.final_flag ? SRVVXX_PUT_OK : SRVVXX_PUT_BAD_REQUEST);
        return;
    }
    if (s.first_packet && !BufferOpen(SRVVCS_BUFFER_RECEIVED)) {
        PutAnswerBack(SRVVXX_PUT_BAD_REQUEST);
        return;
    }
    if (body->value_length > 0 && versit_buf_append(&s.buffer, body->value, body->value_length) != 0) {
        PutAnswerBack(SRVVXX_PUT_BAD_REQUEST);
        return;
    }
    if (s.first_packet) {
        // The old calendar goes before the first new entry is written.
        s.first_packet = 0;
        s.delete_answers = 0;
        srvvcs_cal_delete_kind_req(Sender());
        srvvcs_cal_delete_kind1_req(Sender());
        s.step = kStepAllDelete;
        return;
    }
    AllProcess();
}

void AllDeleted(const std::uint8_t* p) {
    SrvvcsState& s = S();
    const bool ok = srvvcs_cal_delete_kind_resp(p) == 0;
    switch (s.delete_answers) {
    case 0: s.delete_answers = ok ? 1 : 3; break;
    case 1: s.delete_answers = ok ? 2 : 4; break;
    default: s.delete_answers = 4; break;
    }
    if (s.delete_answers == 2) {
        TableClear();
        s.delete_answers = 0;
        s.old_deleted = 1;
        AllProcess();
    } else if (s.delete_answers == 4) {
        s.delete_answers = 0;
        PutAnswerBack(SRVVXX_PUT_BAD_REQUEST);
    }
}

// ---- GET of the whole calendar or the listing ----

void AllFirstRequest() {
    SrvvcsState& s = S();
    int last = -1;
    for (int i = 0; i < VCAL_NOTE_TABLE_SIZE; ++i)
        if (Used(static_cast<std::uint16_t>(i))) last = i;
    if (last < 0) {
        bool ok = BufferOpen(SRVVCS_BUFFER_GENERATED);
        if (ok && s.folder_listing) {
            versit_store_listing_head(&s.buffer);
            versit_store_listing_tail(&s.buffer);
        } else if (ok) {
            vcal_write_header(&s.buffer);
            vcal_write_footer(&s.buffer);
        }
        if (ok)
            GetAnswer(&s.buffer, SRVVXX_GET_DATA, 1);
        else
            GetFailed();
        BufferFree();
        s.step = kStepAllDone;
        return;
    }
    s.last_index = static_cast<std::uint16_t>(last);
    s.position = 0;
    AnswerNextIndex();
}

void AllReadAnswer(const std::uint8_t* p) {
    SrvvcsState& s = S();
    const int r = ReadNote(p, !s.folder_listing);
    if (r == 1) {
        EntryFree();
        GetFailed();
        s.step = kStepAllDone;
        return;
    }
    if (r == 2) return;
    if (s.folder_listing)
        AnswerListedNote();
    else
        AnswerPosition(0, nullptr);
}

}  // namespace

OocWord srvvcs_on_put_one(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    mon_trace_point(kTrOperation);
    const std::uint16_t k = KeyOf(key);
    const std::uint8_t* p = Payload(payload);
    if (SessionEnd(k)) return 0;
    SrvvcsState& s = S();
    switch (s.step) {
    case kStepList: ListPart(k, p); break;
    case kStepOneData:
        if (k == kPutData) OneData(p);
        break;
    case kStepOneDelete:
    case kStepOneReplace:
        if (k != kCalDelete) break;
        if (srvvcs_cal_delete_resp(p) != 0) {
            EntryFree();
            PutAnswerBack(SRVVXX_PUT_NOT_ACCEPTABLE);
        } else if (s.step == kStepOneDelete) {
            OneDeleted();
        } else {
            s.table[s.index].note_id = SRVVCS_FREE_NOTE;
            srvvcs_cal_new_id_req(Sender());
            s.step = kStepOneNewId;
        }
        break;
    case kStepOneNewId:
        if (k == kCalNewId) NewIdAnswered(p, kStepOneWrite);
        break;
    case kStepTime:
        if (k == kTime) TimeAnswered(p, kStepOneWrite);
        break;
    case kStepOneWrite: {
        if (!IsWriteAnswer(k)) break;
        std::uint32_t id = 0;
        if (srvvcs_cal_write_resp(p, &id) != 0) {
            PutAnswerBack(SRVVXX_PUT_NOT_ACCEPTABLE);
            break;
        }
        s.table[s.index].note_id = id;
        if (s.index >= s.table_count) s.table_count = static_cast<std::uint16_t>(s.index + 1);
        ChangeDone(kStepOneData);
        break;
    }
    default: break;
    }
    return 0;
}

OocWord srvvcs_on_put_new(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    mon_trace_point(kTrOperation);
    const std::uint16_t k = KeyOf(key);
    const std::uint8_t* p = Payload(payload);
    if (SessionEnd(k)) return 0;
    SrvvcsState& s = S();
    switch (s.step) {
    case kStepList: ListPart(k, p); break;
    case kStepNewData:
        if (k == kPutData) NewData(p);
        break;
    case kStepNewTime:
        if (k != kTime) break;
        if (vcal_entry_next_year(p, &s.entry) == 0) {
            NewHandOver(0);
        } else {
            EntryFree();
            PutAnswerBack(SRVVXX_PUT_REFUSED);
        }
        break;
    case kStepNewStatus:
        if (k != kNoteStatus) break;
        if (srvvcs_status_taken(p) != 0) {
            PutAnswerBack(SRVVXX_PUT_NOT_ACCEPTABLE);
            break;
        }
        ChangeDone(kStepNewData);
        break;
    default: break;
    }
    return 0;
}

OocWord srvvcs_on_put_all(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    mon_trace_point(kTrOperation);
    const std::uint16_t k = KeyOf(key);
    const std::uint8_t* p = Payload(payload);
    if (SessionEnd(k)) return 0;
    SrvvcsState& s = S();
    switch (s.step) {
    case kStepList: ListPart(k, p); break;
    case kStepAllData:
        if (k == kPutData) AllData(p);
        break;
    case kStepAllDelete:
        if (k == kCalDeleteKind) AllDeleted(p);
        break;
    case kStepAllNewId:
        if (k == kCalNewId) NewIdAnswered(p, kStepAllWrite);
        break;
    case kStepTime:
        if (k == kTime) TimeAnswered(p, kStepAllWrite);
        break;
    case kStepAllWrite: {
        if (!IsWriteAnswer(k)) break;
        std::uint32_t id = 0;
        if (srvvcs_cal_write_resp(p, &id) != 0) {
            PutAnswerBack(SRVVXX_PUT_NOT_ACCEPTABLE);
            break;
        }
        if (s.stored < VCAL_NOTE_TABLE_SIZE) {
            s.table[s.stored].note_id = id;
            if (s.stored >= s.table_count) s.table_count = static_cast<std::uint16_t>(s.stored + 1);
        }
        ++s.stored;
        AllProcess();
        break;
    }
    default: break;
    }
    return 0;
}

OocWord srvvcs_on_get_all(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    mon_trace_point(kTrOperation);
    const std::uint16_t k = KeyOf(key);
    const std::uint8_t* p = Payload(payload);
    if (SessionEnd(k)) return 0;
    SrvvcsState& s = S();
    switch (s.step) {
    case kStepList: ListPart(k, p); break;
    case kStepAllGet:
        if (k == kGetData) AllFirstRequest();
        break;
    case kStepAnswered:
        if (k == kGetData) AnswerNextIndex();
        break;
    case kStepRead:
        if (k == kCalRead) AllReadAnswer(p);
        break;
    case kStepTime:
        if (k != kTime) break;
        if (vcal_entry_next_year(p, &s.entry) == 0) {
            AnswerPosition(0, nullptr);
        } else {
            EntryFree();
            GetFailed();
            s.step = kStepAllDone;
        }
        break;
    default: break;
    }
    return 0;
}

OocWord srvvcs_on_get_one(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    mon_trace_point(kTrOperation);
    const std::uint16_t k = KeyOf(key);
    const std::uint8_t* p = Payload(payload);
    if (SessionEnd(k)) return 0;
    SrvvcsState& s = S();
    switch (s.step) {
    case kStepList: ListPart(k, p); break;
    case kStepOneGet:
        if (k != kGetData) break;
        if (s.index >= VCAL_NOTE_TABLE_SIZE) {
            GetFailed();
            s.step = kStepAnswered;
        } else if (!Used(s.index)) {
            EntryClear();
            AnswerOneEntry();
        } else {
            srvvcs_cal_read_req(Sender(), s.table[s.index].note_id);
            s.step = kStepRead;
        }
        break;
    case kStepRead: {
        if (k != kCalRead) break;
        const int r = ReadNote(p, true);
        if (r == 1) {
            EntryFree();
            GetFailed();
            s.step = kStepAnswered;
        } else if (r == 0) {
            AnswerOneEntry();
        }
        break;
    }
    case kStepTime:
        if (k != kTime) break;
        if (vcal_entry_next_year(p, &s.entry) == 0) {
            AnswerOneEntry();
        } else {
            EntryFree();
            GetFailed();
            s.step = kStepAnswered;
        }
        break;
    default: break;
    }
    return 0;
}

OocWord srvvcs_on_get_info(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    mon_trace_point(kTrOperation);
    const std::uint16_t k = KeyOf(key);
    const std::uint8_t* p = Payload(payload);
    if (SessionEnd(k)) return 0;
    SrvvcsState& s = S();
    switch (s.step) {
    case kStepList: ListPart(k, p); break;
    case kStepInfoGet:
        if (k != kGetData) break;
        if (BufferOpen(SRVVCS_BUFFER_GENERATED) && vcal_irmc_info_write(UsedCount(), &s.buffer, 0) == 0)
            GetAnswer(&s.buffer, SRVVXX_GET_DATA, 1);
        else
            GetFailed();
        BufferFree();
        s.step = kStepAnswered;
        break;
    default: break;
    }
    return 0;
}
