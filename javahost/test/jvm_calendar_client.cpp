#include "jvm_calendar_client.h"

#include "cldr_msg.h"
#include "cldr_test_peers.h"

namespace jvm_calendar {

bool Client(std::ostringstream& problems) {
    static bool made = false;
    if (!made && !jvm_sms::OnUi([] {
            cldr_client::Reset();
            cldr_client::Create(0);
            made = true;
        }))
        problems << "the calendar test client could not be made\n";
    return made;
}

bool Ask(const Bytes& request, std::uint8_t reply_id, Bytes* reply) {
    std::size_t before = 0;
    if (!jvm_sms::OnUi([&] {
            before = cldr_client::Id(reply_id).size();
            cldr_client::Send(request);
        }))
        return false;
    if (!jvm_sms::WaitFor([&] { return cldr_client::Id(reply_id).size() > before; })) return false;
    *reply = cldr_client::Id(reply_id).back();
    return true;
}

bool Read(std::uint32_t id, Note* note) {
    Bytes reply;
    cldr_note_read_req q{};
    q.transaction = 0x32;
    q.note_id = id;
    q.year = CLDR_NO_YEAR, q.month = 0xFF, q.day = 0xFF;
    if (!AskPacked(cldr_kmf_note_read_req_pack, CLDR_NOTE_READ_REQ, q, CLDR_NOTE_READ_RESP, &reply)) return false;
    bool ok = false;
    jvm_sms::OnUi([&] {
        CldrNoteRead a{};
        if (!Unpack(reply, cldr_kmf_note_read_resp_unpack, &a)) return;
        note->status = a.status;
        note->id = a.note_id;
        note->type = a.type;
        note->alarm_lead = a.alarm_lead;
        note->start_year = a.start_year, note->start_month = a.start_month, note->start_day = a.start_day;
        note->start_hour = a.start_hour, note->start_minute = a.start_minute;
        note->end_year = a.end_year, note->end_month = a.end_month, note->end_day = a.end_day;
        note->end_hour = a.end_hour, note->end_minute = a.end_minute;
        note->repeat = a.repeat;
        if (a.subject) note->subject.assign(a.subject, a.subject + a.subject_length);
        cldr_note_read_resp_clean(&a);
        ok = true;
    });
    return ok;
}

bool NoteIds(std::vector<std::uint32_t>* ids) {
    ids->clear();
    Bytes reply;
    cldr_note_ids_req q{};
    q.transaction = 0x31;
    q.type_mask = 0xFFFF;
    if (!AskPacked(cldr_kmf_note_ids_req_pack, CLDR_NOTE_IDS_REQ, q, CLDR_NOTE_IDS_RESP, &reply)) return false;
    bool ok = false;
    jvm_sms::OnUi([&] {
        cldr_note_ids_resp a{};
        if (!Unpack(reply, cldr_kmf_note_ids_resp_unpack, &a)) return;
        ok = a.status == CLDR_STATUS_END || a.status == CLDR_STATUS_DONE || a.status == CLDR_STATUS_NOT_FOUND;
        if (a.ids) ids->assign(a.ids, a.ids + a.count);
        cldr_note_ids_resp_clean(&a);
    });
    return ok;
}

}  // namespace jvm_calendar
