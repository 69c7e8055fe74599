/*
 * Sends what the calendar server has to say through one replaceable table of four calls: replies,
 * time requests, indications and requests to its own resource. Each send function drops a null
 * message, then loads the current table and hands the message on; replies to translated low-range
 * requests are converted first. The framework table is the default. The last two functions set up
 * and release the server's own parts.
 */
#include <atomic>
#include <cstring>

#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_server_lowrange.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "time_msg.h"

namespace {

void Reply(CalendarServer* server, CldrRequestEntry* entry, std::uint8_t* reply) {
    // With no requester to answer, the reply would have no owner, so it is freed here.
    if (!entry || !entry->requester) {
        CM_KMFMes_Free(reply);
        return;
    }
    ConnLayer_SendResponse(entry->requester, server, reply);
}

void Time(CalendarServer* server, std::uint8_t* request) { CM_ComMgr_SendToResource(TIME_RESOURCE, server, request); }

void Indication(CalendarServer* server, std::uint8_t* indication) {
    CM_ComMgr_SendIndWithResource(server, CLDR_RESOURCE, indication);
}

void Own(CalendarServer* server, std::uint8_t* request) { CM_ComMgr_SendToResource(CLDR_RESOURCE, server, request); }

constexpr CldrServerPorts kFramework = {Reply, Time, Indication, Own};
std::atomic<const CldrServerPorts*> g_ports{&kFramework};

}  // namespace

void srvcldr_ports_set(const CldrServerPorts* ports) { g_ports.store(ports ? ports : &kFramework); }

void srvcldr_reply_send(CalendarServer* server, CldrRequestEntry* entry, std::uint8_t* reply) {
    // A non-zero lowrange_id marks a translated request, so its reply must be turned back. The
    // result may be null, hence the second test.
    if (reply && entry && entry->lowrange_id != 0) reply = srvcldr_lowrange_reply(entry, reply);
    if (reply) g_ports.load()->reply(server, entry, reply);
}
void srvcldr_time_send(CalendarServer* server, std::uint8_t* request) {
    if (request) g_ports.load()->time(server, request);
}
void srvcldr_indication_send(CalendarServer* server, std::uint8_t* indication) {
    if (indication) g_ports.load()->indication(server, indication);
}
void srvcldr_own_request_send(CalendarServer* server, std::uint8_t* request) {
    if (request) g_ports.load()->own(server, request);
}

// The reply id is the request id plus one, so 0x10 is answered by 0x11.
void srvcldr_reply_hdr_copy(const std::uint8_t* request, std::uint8_t* reply) {
    if (!request || !reply) return;
    reply[0] = request[0];
    reply[1] = static_cast<std::uint8_t>(request[1] + 1);
}

// Overwrites the pointers without freeing them, so it must run on a fresh or released server.
void srvcldr_server_parts_init(CalendarServer* server) {
    server->queue = nullptr;
    server->pending_time_request = CLDR_TREQ_NONE;
    server->current_alarm = nullptr;
    cldr_store_init(&server->store);
    server->alarms_armed = 0;
    server->alarm_hold = 0;
    server->hold_alarm_time = 0;
    server->list = static_cast<CldrNoteList*>(os_block_alloc(sizeof(CldrNoteList)));
    cldr_note_list_init(server->list);
}

// Queue entries are not released here.
void srvcldr_server_parts_free(CalendarServer* server) {
    os_block_dealloc(server->list);
    server->list = nullptr;
    os_block_dealloc(server->current_alarm);
    server->current_alarm = nullptr;
}
