// The calendar server object: the framework events, the request queue and
// its dispatcher, the common message replies, the time driver and the
// indications of the MTC server, the factory-reset source and the
// non-volatile data server.
#include "cldr_server_object.h"

#include <cstring>

#include "cldr_alarm.h"
#include "cldr_icon.h"
#include "cldr_msg.h"
#include "cldr_server_lowrange.h"
#include "cldr_time_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "time_msg.h"

namespace {

constexpr std::uint8_t kMtcResource = 0x15, kMtcStateInd = 0xC0;
constexpr std::uint8_t kResetResource = 0x30, kResetInd = 0x01;
constexpr std::uint8_t kNvdResource = 0x43, kNvdItemChangedInd = 0x0A;
constexpr std::uint8_t kDateTimeSettingsGroup = 0x37;
constexpr std::uint32_t kDateTimeSettingsItem = 0x00370000, kEveryItem = 0xFFFFFFFF;
constexpr std::uint8_t kCommonReply = 0xF0, kCommonScan = 0xF2;
constexpr std::uint16_t kOldNotesPurgeMask = 0x37F;
constexpr std::uint8_t kAlarmClass = 4, kClassRegister = 1;

CalendarServer g_server;
bool g_running = false;

const CldrRequestHandlerEntry* g_handlers = nullptr;
CldrLowrangeTranslate g_lowrange = nullptr;

const CldrRequestHandlerEntry* Handlers() { return g_handlers ? g_handlers : srvcldr_request_handlers; }

CldrRequestHandler HandlerOf(std::uint8_t id) {
    for (const CldrRequestHandlerEntry* e = Handlers(); e->run; ++e)
        if (e->id == id) return e->run;
    return nullptr;
}

std::uint32_t Available(const std::uint8_t* msg) { return msg ? kmf_payload_available(msg) : 0; }

std::uint8_t* ZeroedMessage(std::uint16_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memset(m, 0, length);
    return m;
}

bool WaitsForTime(std::uint8_t id) {
    return id == CLDR_NOTE_WRITE_REQ || id == CLDR_OLD_NOTES_DELETE_REQ || id == CLDR_ALARM_DONE_REQ;
}

CldrDateTime FromReading(const CldrDateTimeReading& r) {
    CldrDateTime now{};
    now.year = r.date.year;
    now.month = r.date.month;
    now.day = r.date.day;
    now.hour = r.time.hours;
    now.minute = r.time.minutes;
    now.second = r.time.seconds;
    return now;
}

// The answers with status 11 of a request that waited for the time.
void AnswerNoTime(CalendarServer* server, CldrRequestEntry* entry) {
    const std::uint8_t id = entry->request[1];
    std::uint8_t* reply = nullptr;
    if (id == CLDR_NOTE_WRITE_REQ) {
        cldr_note_write_resp r{};
        r.status = CLDR_STATUS_NO_TIME;
        r.note_id = 0;
        reply = cldr_kmf_note_write_resp_pack(CLDR_NOTE_WRITE_RESP, &r);
    } else if (id == CLDR_OLD_NOTES_DELETE_REQ) {
        cldr_old_notes_delete_resp r{};
        r.status = CLDR_STATUS_NO_TIME;
        reply = cldr_kmf_old_notes_delete_resp_pack(CLDR_OLD_NOTES_DELETE_RESP, &r);
    } else if (id == CLDR_ALARM_DONE_REQ) {
        srvcldr_alarm_done_fail(server, entry);
        return;
    }
    if (!reply) return;
    srvcldr_reply_hdr_copy(entry->request, reply);
    srvcldr_reply_send(server, entry, reply);
}

// Completes the waiting head with the current time.
void CompleteWaiting(CalendarServer* server, CldrRequestEntry* entry, const CldrDateTime* now) {
    switch (entry->request[1]) {
    case CLDR_NOTE_WRITE_REQ:
        srvcldr_note_write_run(server, entry, now);
        break;
    case CLDR_OLD_NOTES_DELETE_REQ:
        srvcldr_old_notes_delete_run(server, entry, now);
        break;
    case CLDR_ALARM_DONE_REQ:
        if (const std::uint32_t code = srvcldr_alarm_done(server, now, entry)) srvcldr_time_request_set(server, code);
        break;
    default:
        break;
    }
}

bool HeadWaits(const CalendarServer* server) { return server->queue && server->queue->waiting == 1; }

}  // namespace

const std::uint16_t srvcldr_subscribed_keys[] = {0xFFFF, 0x3001, 0x1918, 0x1905, 0x1910, 0x15C0, 0x430A, 0};

void srvcldr_request_handlers_set(const CldrRequestHandlerEntry* table) { g_handlers = table; }
void srvcldr_lowrange_translate_set(CldrLowrangeTranslate translate) { g_lowrange = translate; }

// ---- The queue ----

bool srvcldr_request_queue(CalendarServer* server, void* requester, std::uint8_t* request) {
    if (!request) return false;
    if (Available(request) < 2) {
        // Nothing to dispatch on: neither an id to answer nor a transaction.
        CM_KMFMes_Free(request);
        return false;
    }
    auto* entry = static_cast<CldrRequestEntry*>(os_block_alloc(sizeof(CldrRequestEntry)));
    if (!entry) {
        CM_KMFMes_Free(request);
        return false;
    }
    entry->requester = requester ? ooc_as<void>(ooc_send0(requester, CL_DUPLICATE)) : nullptr;
    entry->request = request;
    entry->waiting = 0;
    entry->next = nullptr;
    entry->prev = nullptr;
    entry->lowrange_id = 0;
    if (!server->queue) {
        server->queue = entry;
    } else {
        CldrRequestEntry* tail = server->queue;
        while (tail->next) tail = tail->next;
        tail->next = entry;
        entry->prev = tail;
    }
    return true;
}

void srvcldr_request_remove(CalendarServer* server, CldrRequestEntry* entry) {
    if (!entry) return;
    CM_KMFMes_Free(entry->request);
    entry->request = nullptr;
    if (entry->requester) ooc_send0(entry->requester, CL_RELEASE);
    entry->requester = nullptr;
    if (entry->prev) entry->prev->next = entry->next;
    else if (server->queue == entry) server->queue = entry->next;
    if (entry->next) entry->next->prev = entry->prev;
    os_block_dealloc(entry);
}

void srvcldr_common_reply_send(CalendarServer* server, CldrRequestEntry* entry) {
    const std::uint8_t* req = entry->request;
    const std::uint32_t n = Available(req);
    const std::uint8_t id = req[1];
    const std::uint8_t b2 = n > 2 ? req[2] : 0;
    std::uint8_t* reply = nullptr;
    if (id == kCommonReply && b2 == 1) return;  // dropped: the end of an exchange of common replies
    if (id == kCommonReply && b2 == 2) {
        reply = ZeroedMessage(137);
        if (!reply) return;
        static constexpr std::uint8_t kInfo[] = {3, 1, 6, 3, 3, 1, 21};
        std::memcpy(reply + 2, kInfo, sizeof kInfo);
    } else {
        reply = ZeroedMessage(8);
        if (!reply) return;
        if (id == kCommonReply && b2 == 0x12) {
            reply[2] = 0x13, reply[3] = 1;
        } else if (id == kCommonReply) {
            reply[2] = 1, reply[3] = kCommonReply, reply[4] = 0, reply[5] = b2;
        } else if (id == kCommonScan) {
            // The first byte from byte 2 on that is not 0xF2, and its position.
            std::uint8_t pos = 0, found = 0;
            for (std::uint32_t i = 2; i < n && i - 2 < 254; ++i)
                if (req[i] != kCommonScan) {
                    pos = static_cast<std::uint8_t>(i - 1);
                    found = req[i];
                    break;
                }
            reply[2] = 1, reply[3] = kCommonScan, reply[4] = pos, reply[5] = found;
        } else {
            reply[2] = 1, reply[3] = id;
        }
    }
    reply[0] = req[0];
    reply[1] = kCommonReply;
    srvcldr_reply_send(server, entry, reply);
}

void srvcldr_request_dispatch(CalendarServer* server) {
    CldrRequestEntry* entry = server->queue;
    if (!entry) return;
    if (g_lowrange) {
        switch (g_lowrange(server, entry)) {
        case CLDR_LOWRANGE_DONE:
            srvcldr_request_remove(server, entry);
            return;
        case CLDR_LOWRANGE_TRANSLATED:
        case CLDR_LOWRANGE_NOT:
            break;
        }
        if (!entry->request || Available(entry->request) < 2) {
            srvcldr_request_remove(server, entry);
            return;
        }
    }
    const std::uint8_t id = entry->request[1];
    const bool served = WaitsForTime(id) || id == CLDR_ALARM_HOLD_REQ || HandlerOf(id);
    if (served && !srvcldr_request_readable(entry->request)) {
        srvcldr_request_refuse(server, entry);
        srvcldr_request_remove(server, entry);
        return;
    }
    if (WaitsForTime(id)) {
        entry->waiting = 1;
        srvcldr_time_read_send(server);
        return;
    }
    if (id == CLDR_ALARM_HOLD_REQ) {
        const std::uint32_t code = srvcldr_alarm_hold_handle(server, entry);
        srvcldr_request_remove(server, entry);
        server->pending_time_request = code;
        if (code == CLDR_TREQ_HOLD_CLEAR) srvcldr_alarm_clear_send(server, server->hold_alarm_time);
        else srvcldr_time_read_send(server);
        return;
    }
    if (CldrRequestHandler run = HandlerOf(id)) run(server, entry);
    else srvcldr_common_reply_send(server, entry);
    srvcldr_request_remove(server, entry);
}

void srvcldr_queue_run(CalendarServer* server) {
    while (server->pending_time_request == CLDR_TREQ_NONE && server->queue && server->queue->waiting != 1)
        srvcldr_request_dispatch(server);
}

// ---- The time driver ----

void srvcldr_time_available(CalendarServer* server, const CldrDateTime* now) {
    switch (server->pending_time_request) {
    case CLDR_TREQ_ALARM_CHECK: {
        const std::uint32_t code = (server->alarms_armed || server->alarm_hold) ? srvcldr_alarm_due_check(server, now)
                                                                                : CLDR_TREQ_RESCHEDULE;
        if (code) srvcldr_time_request_set(server, code);
        else server->pending_time_request = CLDR_TREQ_NONE;
        break;
    }
    case CLDR_TREQ_TIME_CHANGED: {
        std::uint8_t days = 0;
        if (cldr_store_ports()->record_read(CLDR_SETTINGS_GROUP, CLDR_SETTING_AUTO_DELETE, 0, 1, &days) == 0)
            srvcldr_old_notes_purge(server, now, days, kOldNotesPurgeMask);
        srvcldr_alarm_refs_update(server, now);
        srvcldr_time_request_set(server, CLDR_TREQ_ALARM_CHECK);
        break;
    }
    case CLDR_TREQ_RESCHEDULE:
        if (server->alarms_armed == 1 || server->alarm_hold) {
            srvcldr_alarm_drop(server);
            server->pending_time_request = srvcldr_alarm_schedule_next(server, now);
        } else {
            server->pending_time_request = CLDR_TREQ_NONE;
        }
        break;
    case CLDR_TREQ_HOLD_START:
        srvcldr_alarm_hold_start(server, now);
        server->pending_time_request = CLDR_TREQ_HOLD_SET;
        break;
    default:
        break;
    }
    if (server->pending_time_request == CLDR_TREQ_NONE && HeadWaits(server)) {
        CldrRequestEntry* head = server->queue;
        CompleteWaiting(server, head, now);
        srvcldr_request_remove(server, head);
    }
}

void srvcldr_time_unavailable(CalendarServer* server) {
    if (server->pending_time_request == CLDR_TREQ_HOLD_START) server->alarm_hold = 0;
    server->pending_time_request = CLDR_TREQ_NONE;
    if (HeadWaits(server)) {
        CldrRequestEntry* head = server->queue;
        AnswerNoTime(server, head);
        srvcldr_request_remove(server, head);
    }
}

void srvcldr_time_msg_handle(CalendarServer* server, const std::uint8_t* msg) {
    if (Available(msg) < 2) return;
    switch (msg[1]) {
    case TIME_CHANGED_IND:
    case TIME_DAY_TICK_IND:
        srvcldr_time_request_set(server, CLDR_TREQ_TIME_CHANGED);
        break;
    case TIME_GET_RESP: {
        CldrDateTimeReading r{};
        cldr_datetime_reply_read(msg, &r);
        if (r.status == TIME_OK && (r.kind == 3 || r.kind == 5)) {
            const CldrDateTime now = FromReading(r);
            srvcldr_time_available(server, &now);
        } else {
            srvcldr_time_unavailable(server);
        }
        break;
    }
    case TIME_ALARM_SET_RESP: {
        const std::uint32_t code = server->pending_time_request;
        // A set answered after the code came back to none answers the
        // later of two sets in flight (a time change rescheduled the alarm
        // while the first was outstanding, and the first's reply took the
        // code): the time server holds that alarm, so the record stays.
        const bool set = code == CLDR_TREQ_ALARM_SET || code == CLDR_TREQ_HOLD_SET || code == CLDR_TREQ_NONE;
        if (!(cldr_reply_status_get(msg) == TIME_OK && set)) srvcldr_alarm_drop(server);
        server->pending_time_request = CLDR_TREQ_NONE;
        break;
    }
    case TIME_REMINDER_EXPIRED_IND: {
        const std::uint32_t secs = cldr_alarm_time_get(msg, nullptr);
        if (!server->alarm_hold) srvcldr_alarm_expired(server, secs);
        else if (secs != 0 && secs == server->hold_alarm_time) srvcldr_alarm_hold_end(server);
        else srvcldr_alarm_expired_in_hold(server, secs);
        break;
    }
    case TIME_ALARM_DELETE_RESP:
        // Whatever the status: a hold alarm already rung or never set (the
        // time server answers 9) leaves nothing to clear either, and the
        // new hold must start.
        if (server->pending_time_request == CLDR_TREQ_HOLD_CLEAR) {
            server->alarm_hold = 1;
            server->hold_alarm_time = 0;
            srvcldr_time_request_set(server, CLDR_TREQ_HOLD_START);
        }
        break;
    default:
        break;
    }
}

// ---- Indications of other servers ----

void srvcldr_mtc_state_handle(CalendarServer* server, const std::uint8_t* msg) {
    const bool pair = Available(msg) >= 4 && msg[2] == 1 && msg[3] == 4;
    if (pair && !server->alarms_armed) {
        server->alarms_armed = 1;
        srvcldr_time_send(server, cldr_kmf_time_class_req_pack(kAlarmClass, kClassRegister));
        srvcldr_time_request_set(server, CLDR_TREQ_ALARM_CHECK);
    } else {
        server->alarms_armed = 0;
    }
}

void srvcldr_factory_reset(CalendarServer* server, const std::uint8_t* msg) {
    const bool notes = Available(msg) > 2 && msg[2] == 255;
    cldr_auto_delete_set_req days{};
    days.days = 255;
    srvcldr_own_request_send(server, cldr_kmf_auto_delete_set_req_pack(CLDR_AUTO_DELETE_SET_REQ, &days));
    cldr_week_start_set_req week{};
    week.week_start = 255;
    srvcldr_own_request_send(server, cldr_kmf_week_start_set_req_pack(CLDR_WEEK_START_SET_REQ, &week));
    if (!notes) return;
    for (std::uint8_t category = 0; category < CLDR_CATEGORIES; ++category) {
        cldr_notes_delete_all_req all{};
        all.type_mask = 0xFFFF;
        all.reserved4 = 0xFFFFFFFF;
        all.category = category;
        srvcldr_own_request_send(server, cldr_kmf_notes_delete_all_req_pack(CLDR_NOTES_DELETE_ALL_REQ, &all));
    }
}

void srvcldr_nvd_item_changed(CalendarServer* server, const std::uint8_t* msg) {
    if (Available(msg) < 8 || msg[2] != kDateTimeSettingsGroup) return;
    const std::uint32_t item = static_cast<std::uint32_t>(msg[4]) << 24 | static_cast<std::uint32_t>(msg[5]) << 16 |
                               static_cast<std::uint32_t>(msg[6]) << 8 | msg[7];
    if (item != kDateTimeSettingsItem && item != kEveryItem) return;
    std::uint8_t format = 0;
    if (srvcldr_date_format_get(&format) != 0) return;
    cldr_date_format_ind ind{};
    ind.format = format;
    srvcldr_indication_send(server, cldr_kmf_date_format_ind_pack(CLDR_DATE_FORMAT_IND, &ind));
}

// ---- Receiving ----

void srvcldr_message_handle(CalendarServer* server, void* sender, std::uint8_t* msg, std::uint16_t key) {
    if (!msg) return;
    const std::uint32_t before = server->pending_time_request;
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8), id = static_cast<std::uint8_t>(key);
    if (resource == CLDR_RESOURCE) {
        srvcldr_request_queue(server, sender, msg);
    } else {
        if (resource == kMtcResource && id == kMtcStateInd) srvcldr_mtc_state_handle(server, msg);
        else if (resource == TIME_RESOURCE) srvcldr_time_msg_handle(server, msg);
        else if (resource == kResetResource && id == kResetInd) srvcldr_factory_reset(server, msg);
        else if (resource == kNvdResource && id == kNvdItemChangedInd) srvcldr_nvd_item_changed(server, msg);
        CM_KMFMes_Free(msg);
    }
    srvcldr_queue_run(server);
    // A request waiting for the time is completed only by a date-and-time
    // reply that finds no time request pending: when the alarm operations
    // took the replies and the code has just come back, ask again.
    if (before != CLDR_TREQ_NONE && server->pending_time_request == CLDR_TREQ_NONE && HeadWaits(server))
        srvcldr_time_read_send(server);
}

// ---- Lifecycle ----

void srvcldr_server_start(CalendarServer* server) {
    srvcldr_lowrange_install();
    srvcldr_settings_load(&server->store);
    srvcldr_index_load(&server->store);
    srvcldr_time_request_set(server, CLDR_TREQ_TIME_CHANGED);
}

void srvcldr_server_finalise(CalendarServer* server) {
    srvcldr_alarm_drop(server);
    if (server->store.reserved_record >= 0) {
        cldr_store_ports()->group_discard_open(CLDR_NOTE_GROUP);
        server->store.reserved_record = -1;
        server->store.reserved_size = 0;
    }
    while (server->queue) srvcldr_request_remove(server, server->queue);
    srvcldr_server_parts_free(server);
    srvcldr_icon_table_free();
}

// ---- The framework object ----

namespace {

const std::uint16_t* const kSubscriptions[] = {srvcldr_subscribed_keys, nullptr};

OocWord Construct(void* o, std::uint16_t ev, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&CalendarServer_Class, o, ev, a1, a2, a3);
    auto* server = static_cast<CalendarServer*>(o);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), CLDR_RESOURCE);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    srvcldr_server_parts_init(server);
    srvcldr_icon_table_build();
    g_running = true;
    return 0;
}

OocWord Start(void* o, std::uint16_t ev, OocWord a1, OocWord a2, OocWord a3) {
    srvcldr_server_start(static_cast<CalendarServer*>(o));
    return ooc_send_super(&CalendarServer_Class, o, ev, a1, a2, a3);
}

OocWord Finalise(void* o, std::uint16_t ev, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&CalendarServer_Class, o, ev, a1, a2, a3);
    srvcldr_server_finalise(static_cast<CalendarServer*>(o));
    if (static_cast<ConnLayer*>(o)->app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    g_running = false;
    return r;
}

OocWord Receive(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    srvcldr_message_handle(static_cast<CalendarServer*>(o), ooc_as<void>(a1), ooc_as<std::uint8_t>(a2),
                           static_cast<std::uint16_t>(a3));
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_START, Start},      {OOC_FINALIZE, Finalise},
                            {CL_MESSAGE_IN, Receive},   {0, nullptr}};

}  // namespace

const OocClass CalendarServer_Class = {&CalendarServer_Class, &ConnLayer_Class, kEvents, 4, sizeof(CalendarServer),
                                       "CalendarServer"};

void* CalendarServer_create_instance(std::uint16_t object) {
    std::memset(static_cast<void*>(&g_server), 0, sizeof g_server);
    g_server.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    void* server = ooc_new(&CalendarServer_Class, &g_server, object, CLDR_RESOURCE);
    if (!server || !CM_ComMgr_Record(server)) return nullptr;
    return server;
}

void CalendarServer_create(std::uint16_t object) { CalendarServer_create_instance(object); }

CalendarServer* srvcldr_server() { return g_running ? &g_server : nullptr; }
