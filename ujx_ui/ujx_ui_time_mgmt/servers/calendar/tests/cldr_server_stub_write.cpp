// The note write, the old-notes deletion and the alarm hold as the server
// object's tests need them while the write requests are not in the
// library: the write answers done with the request's note id (1 for a new
// note), the deletion answers nothing deleted, the hold answers done and
// clears an earlier hold's alarm first. Each call is logged.
#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_server_stub_log.h"

void srvcldr_note_write_run(CalendarServer* server, CldrRequestEntry* entry, const CldrDateTime*) {
    cldr_stub_calls().emplace_back("write");
    const std::uint8_t* q = entry->request;
    const std::uint32_t id = static_cast<std::uint32_t>(q[4]) << 24 | q[5] << 16 | q[6] << 8 | q[7];
    cldr_note_write_resp r{};
    r.status = CLDR_STATUS_DONE;
    r.note_id = id ? id : 1;
    std::uint8_t* reply = cldr_kmf_note_write_resp_pack(CLDR_NOTE_WRITE_RESP, &r);
    srvcldr_reply_hdr_copy(q, reply);
    srvcldr_reply_send(server, entry, reply);
}

void srvcldr_old_notes_delete_run(CalendarServer* server, CldrRequestEntry* entry, const CldrDateTime*) {
    cldr_stub_calls().emplace_back("old_notes");
    cldr_old_notes_delete_resp r{};
    r.status = CLDR_STATUS_NOTHING_DELETED;
    std::uint8_t* reply = cldr_kmf_old_notes_delete_resp_pack(CLDR_OLD_NOTES_DELETE_RESP, &r);
    srvcldr_reply_hdr_copy(entry->request, reply);
    srvcldr_reply_send(server, entry, reply);
}

std::uint32_t srvcldr_alarm_hold_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_stub_calls().emplace_back("hold");
    cldr_alarm_hold_resp r{};
    r.status = CLDR_STATUS_DONE;
    std::uint8_t* reply = cldr_kmf_alarm_hold_resp_pack(CLDR_ALARM_HOLD_RESP, &r);
    srvcldr_reply_hdr_copy(entry->request, reply);
    srvcldr_reply_send(server, entry, reply);
    if (server->alarm_hold && server->hold_alarm_time) return CLDR_TREQ_HOLD_CLEAR;
    server->alarm_hold = 1;
    return CLDR_TREQ_HOLD_START;
}
