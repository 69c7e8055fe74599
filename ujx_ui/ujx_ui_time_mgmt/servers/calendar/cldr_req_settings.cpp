// The calendar's settings requests (auto-delete days, date format, week
// start) and the hold and release of note alarm delivery.
#include <cstdio>
#include <cstring>

#include "cldr_alarm.h"
#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_store.h"
#include "os_mem.h"
#include "pmm.h"

namespace {

constexpr std::uint8_t kDefaultValue = 255;  // "back to the default"
// Stands in for a requested 255 and is also the highest value the set handler accepts.
constexpr std::uint8_t kWeekStartDefault = 4;

// Takes any reply record with transaction and message fields. Both are filled here, so handlers
// set only the fields of their own reply. When packing fails, nothing is sent.
template <typename Record, typename Pack>
void Answer(CalendarServer* server, CldrRequestEntry* entry, Record* reply, Pack pack) {
    reply->transaction = entry->request[0];
    reply->message = static_cast<std::uint8_t>(entry->request[1] + 1);
    std::uint8_t* payload = pack(reply->message, reply);
    if (!payload) {
        std::fprintf(stderr, "SRVCLDR : no memory for the reply to 0x%02X\n", entry->request[1]);
        return;
    }
    srvcldr_reply_hdr_copy(entry->request, payload);
    srvcldr_reply_send(server, entry, payload);
}

// The request may be null here, but the entry itself must not be.
void Dropped(const CldrRequestEntry* entry) {
    std::fprintf(stderr, "SRVCLDR : short request 0x%02X, dropped\n", entry->request ? entry->request[1] : 0);
}

// A one-byte settings record: the store's status.
std::uint8_t SettingWrite(std::uint16_t record, std::uint8_t value) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(1));
    // Without a block nothing is written, and the caller sees the same kind of status as from a
    // store that is full.
    if (!block) return PMM_NO_SPACE;
    *block = value;
    return cldr_store_ports()->record_write(CLDR_SETTINGS_GROUP, record, block, 1);
}
std::uint8_t SettingRead(std::uint16_t record, std::uint8_t* value) {
    *value = 0;
    const std::uint8_t st = cldr_store_ports()->record_read(CLDR_SETTINGS_GROUP, record, 0, 1, value);
    // Cleared again after the call, so whatever a failed read left behind does not reach the
    // reply.
    if (st != PMM_OK) *value = 0;
    return st;
}

}  // namespace

void srvcldr_auto_delete_set_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_auto_delete_set_req request{};
    if (!cldr_kmf_auto_delete_set_req_unpack(entry->request, &request)) return Dropped(entry);
    cldr_auto_delete_set_resp reply{};
    // 255 is stored as 0 and asks for no purge. Any other value, 30 for example, is stored as it
    // is and raises the time request.
    if (request.days == kDefaultValue) {
        reply.status = srvcldr_status_from_pmm(SettingWrite(CLDR_SETTING_AUTO_DELETE, 0));
    } else {
        reply.status = srvcldr_status_from_pmm(SettingWrite(CLDR_SETTING_AUTO_DELETE, request.days));
        // The purge runs at once with the new days.
        srvcldr_time_request_set(server, CLDR_TREQ_TIME_CHANGED);
    }
    Answer(server, entry, &reply, cldr_kmf_auto_delete_set_resp_pack);
}

void srvcldr_auto_delete_get_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_auto_delete_get_resp reply{};
    // The get requests carry nothing to unpack. The value is read straight into the reply, where a
    // failed read leaves 0 days beside its status.
    reply.status = srvcldr_status_from_pmm(SettingRead(CLDR_SETTING_AUTO_DELETE, &reply.days));
    Answer(server, entry, &reply, cldr_kmf_auto_delete_get_resp_pack);
}

void srvcldr_date_format_set_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_date_format_set_req request{};
    if (!cldr_kmf_date_format_set_req_unpack(entry->request, &request)) return Dropped(entry);
    cldr_date_format_set_resp reply{};
    // The range of the format is not checked here; the status of srvcldr_date_format_set is passed
    // on as it is.
    reply.status = srvcldr_date_format_set(request.format);
    Answer(server, entry, &reply, cldr_kmf_date_format_set_resp_pack);
}

void srvcldr_date_format_get_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_date_format_get_resp reply{};
    std::uint8_t format = CLDR_DATE_FORMAT_DEFAULT;
    reply.status = srvcldr_date_format_get(&format) == 0 ? CLDR_STATUS_DONE : CLDR_STATUS_FAILED;
    // A failed read still answers with a usable format, the default, beside the failure status.
    reply.format = reply.status == CLDR_STATUS_DONE ? format : CLDR_DATE_FORMAT_DEFAULT;
    Answer(server, entry, &reply, cldr_kmf_date_format_get_resp_pack);
}

void srvcldr_week_start_set_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_week_start_set_req request{};
    if (!cldr_kmf_week_start_set_req_unpack(entry->request, &request)) return Dropped(entry);
    cldr_week_start_set_resp reply{};
    // The default is put in before the range check, which would otherwise refuse 255.
    const std::uint8_t value = request.week_start == kDefaultValue ? kWeekStartDefault : request.week_start;
    // Only 1 to 4 are stored. A request with 0 or 5 is answered as invalid and leaves the record
    // as it was.
    if (value < 1 || value > 4)
        reply.status = CLDR_STATUS_INVALID;
    else
        reply.status = SettingWrite(CLDR_SETTING_WEEK_START, value) == PMM_OK ? CLDR_STATUS_DONE : CLDR_STATUS_FAILED;
    Answer(server, entry, &reply, cldr_kmf_week_start_set_resp_pack);
}

void srvcldr_week_start_get_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_week_start_get_resp reply{};
    // A reply with week start 0 cannot come from a value the set handler stored, as that one
    // accepts nothing below 1.
    reply.status = srvcldr_status_from_pmm(SettingRead(CLDR_SETTING_WEEK_START, &reply.week_start));
    Answer(server, entry, &reply, cldr_kmf_week_start_get_resp_pack);
}

// Does not start or clear the hold alarm itself: it returns the time request code for its caller
// to act on. The first hold sets the flag and forgets any earlier alarm time. A repeated hold
// leaves both untouched, so the time of the running alarm is still known when it has to be
// cleared.
std::uint32_t srvcldr_alarm_hold_handle(CalendarServer* server, CldrRequestEntry* entry) {
    std::uint32_t code;
    if (!server->alarm_hold) {
        server->alarm_hold = 1;
        server->hold_alarm_time = 0;
        code = CLDR_TREQ_HOLD_START;
    } else {
        // The running hold alarm is cleared first; a fresh one follows.
        code = CLDR_TREQ_HOLD_CLEAR;
    }
    cldr_alarm_hold_resp reply{};
    reply.status = CLDR_STATUS_DONE;
    // The requester is answered before the caller acts on the code, so the done status says
    // nothing about the alarm itself.
    Answer(server, entry, &reply, cldr_kmf_alarm_hold_resp_pack);
    return code;
}

void srvcldr_alarm_release_handle(CalendarServer* server, CldrRequestEntry* entry) {
    server->alarm_hold = 0;
    // Zero means that no hold alarm is running. The time is needed to clear the alarm, so it is
    // reset only afterwards.
    if (server->hold_alarm_time != 0) {
        srvcldr_alarm_clear_send(server, server->hold_alarm_time);
        server->hold_alarm_time = 0;
    }
    CldrDateTime pending{};
    // Of the notes marked during the hold only the earliest is delivered here, with the time that
    // the search puts into pending.
    const std::uint16_t position = srvcldr_alarm_marked_earliest(server, &pending);
    if (position != CLDR_INDEX_NONE) srvcldr_alarm_deliver_marked(server, position, &pending);
    cldr_alarm_release_resp reply{};
    Answer(server, entry, &reply, cldr_kmf_alarm_release_resp_pack);
}
