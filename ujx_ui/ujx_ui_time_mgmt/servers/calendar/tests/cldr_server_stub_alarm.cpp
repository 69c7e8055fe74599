// The alarm scheduling's operations as they behave on a store without
// alarms (no alarm to set, none due), for the server object's tests while
// the scheduling is not in the library. Each call is logged.
#include <string>
#include <vector>

#include "cldr_alarm.h"
#include "cldr_server_stub_log.h"
#include "cldr_time_msg.h"
#include "os_mem.h"

namespace {
void Log(const char* what) { cldr_stub_calls().emplace_back(what); }
}  // namespace

// Leaves the pending code alone, so the reply serves whatever code or waiting request is there
// when it arrives.
void srvcldr_time_read_send(CalendarServer* server) { srvcldr_time_send(server, cldr_kmf_time_get_req_pack()); }

// The code is stored before the read is sent, so the reply finds it in place. There is room for
// one code only: a new one replaces the one before.
void srvcldr_time_request_set(CalendarServer* server, std::uint32_t code) {
    server->pending_time_request = code;
    srvcldr_time_read_send(server);
}

void srvcldr_alarm_clear_send(CalendarServer* server, std::uint32_t secs) {
    srvcldr_time_send(server, cldr_kmf_alarm_clear_req_pack(secs));
}

std::uint32_t srvcldr_alarm_schedule_next(CalendarServer*, const CldrDateTime*) {
    Log("schedule_next");
    return CLDR_TREQ_NONE;
}

// Always asks for a reschedule, which costs one more time read; schedule_next then returns none
// and ends the chain.
std::uint32_t srvcldr_alarm_due_check(CalendarServer*, const CldrDateTime*) {
    Log("due_check");
    return CLDR_TREQ_RESCHEDULE;
}

void srvcldr_alarm_expired(CalendarServer*, std::uint32_t) { Log("expired"); }
void srvcldr_alarm_expired_in_hold(CalendarServer*, std::uint32_t) { Log("expired_in_hold"); }

void srvcldr_alarm_hold_start(CalendarServer* server, const CldrDateTime* now) {
    Log("hold_start");
    std::uint32_t secs = cldr_datetime_to_secs(now) + 60;
    // Rounds up to a whole minute. With now at 1000005 the sum is 1000065, 45 past the minute, so
    // 15 is added to give 1000080. The outer remainder keeps an exact minute in place, where 60
    // would otherwise be added. The alarm thus lies 60 to 119 seconds ahead.
    secs += (60 - secs % 60) % 60;
    server->hold_alarm_time = secs;
    srvcldr_time_send(server, cldr_kmf_alarm_set_req_pack(secs));
}

// Resets the server's own state only; no alarm clear goes to the time server from here.
void srvcldr_alarm_hold_end(CalendarServer* server) {
    Log("hold_end");
    server->alarm_hold = 0;
    server->hold_alarm_time = 0;
}

void srvcldr_alarm_refs_update(CalendarServer*, const CldrDateTime*) { Log("refs_update"); }

void srvcldr_alarm_drop(CalendarServer* server) {
    // A server_time of 0 means there is no alarm to clear at the time server. The clear must come
    // before the block is freed, as the time is read from it.
    if (server->current_alarm && server->current_alarm->server_time)
        srvcldr_alarm_clear_send(server, server->current_alarm->server_time);
    os_block_dealloc(server->current_alarm);
    server->current_alarm = nullptr;
}

std::uint8_t srvcldr_old_notes_purge(CalendarServer*, const CldrDateTime*, std::uint8_t, std::uint16_t) {
    Log("purge");
    return CLDR_STATUS_NOTHING_DELETED;
}

namespace {
std::uint32_t AlarmDoneAnswer(CalendarServer* server, CldrRequestEntry* entry, std::uint8_t status) {
    cldr_alarm_done_req req{};
    cldr_kmf_alarm_done_req_unpack(entry->request, &req);
    cldr_alarm_done_resp r{};
    r.status = status;
    r.note_id = req.note_id;
    std::uint8_t* reply = cldr_kmf_alarm_done_resp_pack(CLDR_ALARM_DONE_RESP, &r);
    srvcldr_reply_hdr_copy(entry->request, reply);
    srvcldr_reply_send(server, entry, reply);
    // Set for success and failure alike, so an acknowledgement arms the alarms even when there was
    // no time to work with.
    server->alarms_armed = 1;
    // The result is the next time request: a check for other due alarms after success, and nothing
    // after a failure.
    return status == CLDR_STATUS_DONE ? CLDR_TREQ_ALARM_CHECK : CLDR_TREQ_NONE;
}
}  // namespace

std::uint32_t srvcldr_alarm_done(CalendarServer* server, const CldrDateTime*, CldrRequestEntry* entry) {
    Log("alarm_done");
    return AlarmDoneAnswer(server, entry, CLDR_STATUS_DONE);
}

std::uint32_t srvcldr_alarm_done_fail(CalendarServer* server, CldrRequestEntry* entry) {
    Log("alarm_done_fail");
    return AlarmDoneAnswer(server, entry, CLDR_STATUS_NO_TIME);
}
