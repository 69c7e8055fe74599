#include "VersitServer.h"

#include <cstring>
#include <mutex>

#include "StandinServer.h"
#include "SimTrace.h"
#include "kmf_msg.h"
#include "vcs_cal_msg.h"

namespace {

std::mutex g_lock;
std::vector<VersitRequestSeen> g_requests;
std::uint8_t g_cardStatus = 0;
std::vector<VersitCard> g_cards;
std::uint8_t g_calendarStatus = 0;
bool g_calendarAsStatus = false;
StandinServer g_server;

std::uint8_t g_sendStatus = 0;

// ---- The result of a card sent (test view) ----
bool g_resultAtOnce = true;
std::uint8_t g_resultStatus = 0;
// ---- End ----

// ---- Calendar notes sent (test view) ----
std::vector<VersitNoteSeen> g_notes;
std::uint8_t g_noteStatus = 0;
bool g_noteResultAtOnce = true;
std::uint8_t g_noteResultStatus = 0;
std::uint8_t g_noteTid = 0;

std::u16string Units(const ucs2_char* text) {
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

VersitNoteSeen Seen(const SrvvcsNote& n, const std::uint8_t* p, std::uint32_t available) {
    VersitNoteSeen s;
    s.tid = n.tid;
    s.id = n.id;
    s.transport = n.kind;
    s.noteClass = n.todo;
    s.alarm = n.alarm;
    s.category = n.category;
    s.alarmTone = n.alarm_tone;
    s.startYear = n.start_year;
    s.startMonth = n.start_month;
    s.startDay = n.start_day;
    s.startHour = n.start_hour;
    s.startMinute = n.start_minute;
    s.endYear = n.end_year;
    s.endMonth = n.end_month;
    s.endDay = n.end_day;
    s.endHour = n.end_hour;
    s.endMinute = n.end_minute;
    s.repeat = n.repeat;
    s.birthYear = n.birth_year;
    s.priority = n.priority;
    s.todoStatus = n.todo_status;
    s.extra = n.extra;
    s.blockFlag = n.block;
    s.noteType = n.note_type;
    s.text1 = Units(n.text1);
    s.subject = Units(n.text2);
    s.number = Units(n.text3);
    if (n.sms) {
        s.sms = true;
        const auto* centre = reinterpret_cast<const char16_t*>(n.sms->number);
        std::size_t units = 0;
        while (units < SRVVCS_NUMBER_UNITS && centre[units]) ++units;
        s.centre.assign(centre, units);
        s.recipientLength = n.sms->recipient_length;
        s.recipient = Units(n.sms->recipient);
    }
    if (n.link) {
        s.link = true;
        s.linkDevice = n.link->device;
        s.linkObject = n.link->object;
    }
    s.payload.assign(reinterpret_cast<const char*>(p), available);
    return s;
}

std::uint8_t* NoteStatus(std::uint8_t tid, std::uint8_t id, std::uint8_t status) {
    SrvvcsStatus r{tid, id, status};
    return srvvcs_status_msg_pack(id, &r);
}
// ---- End ----

// The cards as the field sequences of a parsed run, chained.
kmf_sb_node* Cards(const std::vector<VersitCard>& cards) {
    kmf_sb_node* first = nullptr;
    kmf_sb_node** tail = &first;
    const auto add = [](kmf_sb_node* seq, std::uint8_t type, std::uint8_t id, const std::u16string& text,
                        std::uint8_t numberType) {
        if (kmf_sb_node* sb = PbCard_TextSb(type, id, reinterpret_cast<const ucs2_char*>(text.c_str()),
                                             static_cast<std::uint32_t>(text.size()), numberType))
            kmf_sb_seq_append(seq, sb);
    };
    for (const VersitCard& c : cards) {
        kmf_sb_node* seq = kmf_sb_seq_new();
        if (!seq) break;
        *tail = seq;
        tail = &seq->next;
        std::uint8_t id = 1;
        if (!c.name.empty()) add(seq, PB_FT_NAME, id++, c.name, 0);
        for (const auto& [text, type] : c.numbers) add(seq, PB_FT_NUMBER, id++, text, type);
        for (const auto& [text, type] : c.texts) add(seq, PbCard_TextFieldType(type), id++, text, 0);
    }
    return first;
}

std::uint8_t* HeadOnly(std::uint8_t tid, std::uint8_t id, std::uint8_t status) {
    PbEntryData r{};
    r.tid = tid;
    r.byte2 = status;
    return pb_entry_data_pack(id, &r);
}

std::uint16_t MessageIn(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t available = kmf_payload_available(p);
    if (available < 2) return 0;
    const std::uint8_t tid = p[0];
    const std::uint8_t msg = p[1];
    std::uint8_t* answer = nullptr;
    std::uint8_t* result = nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    if (msg == VCS_VCALENDAR_REQ) {
        std::uint8_t id = 0;
        const std::uint8_t* data = nullptr;
        std::uint32_t length = 0;
        if (!PbCard_UnpackRaw(p, &id, &data, &length)) return 0;
        g_requests.push_back({id, std::string(reinterpret_cast<const char*>(data), length)});
        answer = CM_KMFMes_Alloc(VCS_VCALENDAR_MSG_SIZE);
        if (answer) {
            answer[0] = tid;
            answer[1] = g_calendarAsStatus ? VCS_VCALENDAR_STATUS : VCS_VCALENDAR_DONE;
            answer[2] = g_calendarStatus;
        }
        standin_server_answer(self, sender, answer);
        return 0;
    }
    if (msg == SRVVCS_NOTE_SEND) {
        g_requests.push_back({msg, std::string(reinterpret_cast<const char*>(p), available)});
        SrvvcsNote* note = srvvcs_note_msg_new();
        if (!note || !srvvcs_note_msg_unpack(p, note)) {
            SimTraceWrite("versit stand-in: a calendar note that cannot be read dropped\n");
            srvvcs_obj_msg_free(&note);
            return 0;
        }
        g_notes.push_back(Seen(*note, p, available));
        srvvcs_obj_msg_free(&note);
        g_noteTid = tid;
        answer = NoteStatus(tid, SRVVCS_NOTE_SEND_ANSWER, g_noteStatus);
        if (g_noteStatus == SRVVCS_STATUS_OK && g_noteResultAtOnce)
            result = NoteStatus(tid, SRVVCS_NOTE_SEND_RESULT, g_noteResultStatus);
        standin_server_answer(self, sender, answer);
        if (result) CM_ComMgr_SendInd(&g_server, result);
        return 0;
    }
    if (msg == SRVVCS_NOTE_RECEIVED_ANSWER) {
        g_requests.push_back({msg, std::string(reinterpret_cast<const char*>(p), available)});
        return 0;
    }
    if (msg == SRVVCS_NOTE_CANCEL) {
        g_requests.push_back({msg, std::string(reinterpret_cast<const char*>(p), available)});
        standin_server_answer(self, sender, NoteStatus(tid, SRVVCS_NOTE_CANCELLED, SRVVCS_STATUS_OK));
        return 0;
    }
    PbEntryData in{};
    if (!pb_entry_data_unpack(p, &in)) return 0;  // dropped
    if (msg == PB_ENTRY_DATA_VCARD)
        g_requests.push_back({msg, std::string(reinterpret_cast<const char*>(in.data), pb_entry_data_length(&in))});
    else
        g_requests.push_back({msg, std::string(reinterpret_cast<const char*>(p), available)});
    pb_entry_data_clear(&in);
    switch (msg) {
    case PB_ENTRY_DATA_VCARD: {
        PbEntryData r{};
        r.tid = tid;
        r.id = PB_ENTRY_DATA_PARSED;
        r.byte2 = g_cardStatus;
        r.sequence = g_cardStatus ? nullptr : Cards(g_cards);
        for (kmf_sb_node* s = r.sequence; s; s = s->next) ++r.byte3;
        answer = pb_entry_data_pack(PB_ENTRY_DATA_PARSED, &r);
        pb_entry_data_clear(&r);
        break;
    }
    case PB_ENTRY_DATA_SEND:
        answer = HeadOnly(tid, PB_ENTRY_DATA_SEND_ACCEPT, g_sendStatus);
        if (g_sendStatus == 0 && g_resultAtOnce)
            result = HeadOnly(PB_ENTRY_DATA_RESULT_TID, PB_ENTRY_DATA_SEND_RESULT, g_resultStatus);
        break;
    case PB_ENTRY_DATA_CANCEL: answer = HeadOnly(tid, PB_ENTRY_DATA_CANCELLED, 0); break;
    default: break;
    }
    standin_server_answer(self, sender, answer);
    if (result) CM_ComMgr_SendInd(&g_server, result);
    return 0;
}

}  // namespace

void* versit_server_standin_create(std::uint16_t object) {
    standin_server_create(&g_server, object, VERSIT_SERVER_RESOURCE, MessageIn);
    if (g_server.cl.app_index == COMMMGR_NOT_REGISTERED_INDEX) return nullptr;
    CM_ComMgr_SetReady(&g_server);
    return &g_server;
}

void versit_server_standin_delete() {
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

void versit_server_standin_vcard_answer(std::uint8_t status, const std::vector<VersitCard>& cards) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_cardStatus = status;
    g_cards = cards;
}

bool versit_server_standin_card_received(kmf_sb_node* card) {
    PbEntryData r{};
    r.tid = 1;
    r.extra[0] = 1;
    r.sequence = card;
    std::uint8_t* m = pb_entry_data_pack(PB_ENTRY_DATA_RECEIVED, &r);
    if (!m) return false;
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}

// ---- Test view of the business card reception ----
bool versit_server_standin_card_received_as(kmf_sb_node* card, std::uint8_t mode, std::uint8_t tid) {
    PbEntryData r{};
    r.tid = tid;
    r.byte2 = mode;
    r.extra[0] = 1;
    r.sequence = card;
    std::uint8_t* m = pb_entry_data_pack(PB_ENTRY_DATA_RECEIVED, &r);
    if (!m) return false;
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}

std::vector<std::pair<std::uint8_t, std::uint8_t>> versit_server_standin_received_answers() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
    for (const VersitRequestSeen& r : g_requests)
        if (r.id == PB_ENTRY_DATA_RECEIVED_ANSWER && r.data.size() >= 3)
            out.emplace_back(static_cast<std::uint8_t>(r.data[0]), static_cast<std::uint8_t>(r.data[2]));
    return out;
}
// ---- End of the business card reception's test view ----

void versit_server_standin_send_answer(std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_sendStatus = status;
}

void versit_server_standin_vcalendar_answer(std::uint8_t status, bool asStatus) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calendarStatus = status;
    g_calendarAsStatus = asStatus;
}

std::vector<VersitRequestSeen> versit_server_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

void versit_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_cardStatus = 0;
    g_cards.clear();
    g_calendarStatus = 0;
    g_calendarAsStatus = false;
    g_sendStatus = 0;
    g_resultAtOnce = true;
    g_resultStatus = 0;
    g_notes.clear();
    g_noteStatus = 0;
    g_noteResultAtOnce = true;
    g_noteResultStatus = 0;
    g_noteTid = 0;
}

// ---- Test view: the result of a card sent ----
void versit_server_standin_send_result(bool at_once, std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_resultAtOnce = at_once;
    g_resultStatus = status;
}

bool versit_server_standin_send_result_now(std::uint8_t status) {
    std::uint8_t* m = HeadOnly(PB_ENTRY_DATA_RESULT_TID, PB_ENTRY_DATA_SEND_RESULT, status);
    if (!m) return false;
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}
// ---- End of the test view of the result ----

// ---- Test view: calendar notes sent ----
std::vector<VersitNoteSeen> versit_server_standin_notes() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_notes;
}

void versit_server_standin_note_answer(std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_noteStatus = status;
}

void versit_server_standin_note_result(bool at_once, std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_noteResultAtOnce = at_once;
    g_noteResultStatus = status;
}

bool versit_server_standin_note_result_now(std::uint8_t status) {
    std::uint8_t tid = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        tid = g_noteTid;
    }
    std::uint8_t* m = NoteStatus(tid, SRVVCS_NOTE_SEND_RESULT, status);
    if (!m) return false;
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}
// ---- End of the test view of calendar notes ----

// ---- Test view: calendar objects received ----
bool versit_server_standin_object_received(const SrvvcsNoteReply* object) {
    std::uint8_t* m = object ? srvvcs_note_reply_pack(SRVVCS_NOTE_RECEIVED, object) : nullptr;
    if (!m) return false;
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}

std::vector<std::uint8_t> versit_server_standin_object_answers() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::uint8_t> out;
    for (const VersitRequestSeen& r : g_requests)
        if (r.id == SRVVCS_NOTE_RECEIVED_ANSWER && r.data.size() >= 3) out.push_back(static_cast<std::uint8_t>(r.data[2]));
    return out;
}
// ---- End of the test view of calendar objects received ----
